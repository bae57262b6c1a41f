// The print routine that the Verilator runtime's VL_PRINTF stands for in this build: it goes where runtime_hooks.h says.
#ifndef VERILATED_RUNTIME_PRINT_H_
#define VERILATED_RUNTIME_PRINT_H_

// printf's contract, on the stream or buffer that runtime_messages_to or runtime_messages_into chose.
int runtime_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // VERILATED_RUNTIME_PRINT_H_
