// The longest wait of one read or write on any line, which the policy and the network line both keep to.
#ifndef SERIAL_COM_TIMEOUT_H_
#define SERIAL_COM_TIMEOUT_H_

// Longest wait of one com_read or com_write, in milliseconds; a line that stalls longer has failed.
constexpr int com_timeout_ms = 2000;

#endif  // SERIAL_COM_TIMEOUT_H_
