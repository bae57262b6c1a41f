// The print routine that the Verilator runtime's VL_PRINTF stands for in this build: it goes where runtime_hooks.h says.
#ifndef VERILATOR_RUNTIME_RUNTIME_PRINT_H_
#define VERILATOR_RUNTIME_RUNTIME_PRINT_H_

// printf's contract, on the stream or buffer that runtime_messages_to or runtime_messages_into chose.
int runtime_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // VERILATOR_RUNTIME_RUNTIME_PRINT_H_
