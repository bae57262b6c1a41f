// A network line opened and closed in a child process whose close may wait far longer for the server than the test
// waits for the child, so that a close running on to its deadline after the server has closed is told apart from
// one that ended with the server's close by how it ended, not by how long it took.
#ifndef TESTS_SUPPORT_NETWORK_CLOSE_H_
#define TESTS_SUPPORT_NETWORK_CLOSE_H_

#include <chrono>
#include <ostream>
#include <string>

// How the close ended, as the child saw it: the server closed its side, the close's deadline passed first, the
// close failed, or the line never opened; or the child had not ended when the test's wait did.
enum class NetworkClose { by_server, at_deadline, failed, no_line, still_closing };

const char* to_string(NetworkClose end);
// Failures print the end in words.
inline std::ostream& operator<<(std::ostream& os, NetworkClose end) { return os << to_string(end); }

// Opens the line at address (rfc2217://HOST:PORT) in a child process and closes it there, the close given ten
// minutes to wait for the server's close; the test waits one minute for the child and kills it then if it has not
// ended. A close that runs on to its deadline after a server that closes at once is still waiting when the test
// stops it, however slow the machine, and a sound one has long ended.
NetworkClose close_in_a_child(const std::string& address);

#endif  // TESTS_SUPPORT_NETWORK_CLOSE_H_
