// The Verilator runtime's user hooks: where its messages go, and its fatal errors as exceptions where a caller catches them.
#ifndef VERILATOR_RUNTIME_RUNTIME_HOOKS_H_
#define VERILATOR_RUNTIME_RUNTIME_HOOKS_H_

#include <cstdio>
#include <stdexcept>
#include <string>

// The runtime's messages (its VL_PRINTF) go to stream: standard output until told otherwise, as the runtime's
// own routine sends them.
void runtime_messages_to(FILE* stream);
// ... or are kept in text, until the next call of either.
void runtime_messages_into(std::string* text);

// A fatal error of the runtime (a bad runtime argument, or one that asks it to stop, such as +verilator+help)
// inside a RuntimeFatalsThrow scope. what() is the runtime's message.
class RuntimeFatal : public std::runtime_error {
  public:
    explicit RuntimeFatal(const std::string& message) : std::runtime_error(message) {}
};

// While one of these lives, a fatal error of the runtime throws RuntimeFatal; outside, the runtime prints it
// and aborts as it always does.
class RuntimeFatalsThrow {
  public:
    RuntimeFatalsThrow();
    ~RuntimeFatalsThrow();
    RuntimeFatalsThrow(const RuntimeFatalsThrow&) = delete;
    RuntimeFatalsThrow& operator=(const RuntimeFatalsThrow&) = delete;
};

#endif  // VERILATOR_RUNTIME_RUNTIME_HOOKS_H_
