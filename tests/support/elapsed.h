// Time that a wait took, as the tests hold it against the bounds a user relies on.
#ifndef TESTS_SUPPORT_ELAPSED_H_
#define TESTS_SUPPORT_ELAPSED_H_

#include <chrono>

// Whole milliseconds from since until now, on the steady clock.
inline long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

#endif  // TESTS_SUPPORT_ELAPSED_H_
