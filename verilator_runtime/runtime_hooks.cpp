// The runtime's print and fatal-error routines, which it leaves to its user (VL_PRINTF, VL_USER_FATAL).
#include "verilator_runtime/runtime_hooks.h"

#include <cstdarg>
#include <cstdlib>

#include "verilator_runtime/runtime_print.h"
#include "verilated.h"

namespace {

FILE* message_stream = nullptr;  // null: standard output
std::string* message_text = nullptr;
int throwing_scopes = 0;

}  // namespace

void runtime_messages_to(FILE* stream) {
    message_stream = stream;
    message_text = nullptr;
}

void runtime_messages_into(std::string* text) {
    message_stream = nullptr;
    message_text = text;
}

int runtime_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = 0;
    if (message_text != nullptr) {
        va_list measure;
        va_copy(measure, args);
        length = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            std::string text(static_cast<size_t>(length) + 1, '\0');
            vsnprintf(&text[0], text.size(), format, args);
            text.resize(static_cast<size_t>(length));
            *message_text += text;
        }
    } else {
        length = vfprintf(message_stream != nullptr ? message_stream : stdout, format, args);
    }
    va_end(args);
    return length;
}

RuntimeFatalsThrow::RuntimeFatalsThrow() { ++throwing_scopes; }
RuntimeFatalsThrow::~RuntimeFatalsThrow() { --throwing_scopes; }

// What the runtime's own routine does, but for the exception where a caller asked for one.
void vl_fatal(const char* filename, int linenum, const char*, const char* msg) {
    Verilated::threadContextp()->gotError(true);
    Verilated::threadContextp()->gotFinish(true);
    if (throwing_scopes > 0) throw RuntimeFatal(msg);
    if (filename != nullptr && filename[0] != '\0') {
        runtime_printf("%%Error: %s:%d: %s\n", filename, linenum, msg);
    } else {
        runtime_printf("%%Error: %s\n", msg);
    }
    Verilated::runFlushCallbacks();
    runtime_printf("Aborting...\n");
    Verilated::runFlushCallbacks();
    Verilated::runExitCallbacks();
    std::abort();
}
