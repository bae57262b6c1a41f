// A ser2net process for the tests, serving one serial device on a free loopback port until the object goes.
#ifndef TESTS_SUPPORT_SER2NET_PROCESS_H_
#define TESTS_SUPPORT_SER2NET_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

class Ser2netProcess {
  public:
    struct Settings {
        // The gensios in front of TCP: "telnet(rfc2217)" as a board's server has it, "telnet" for a Telnet
        // server without RFC 2217, "" for plain TCP.
        std::string protocol = "telnet(rfc2217)";
        // The loopback address it listens on: "127.0.0.1" or "::1".
        std::string host = "127.0.0.1";
        // Started as labgrid's exporter starts it for a serial port: the configuration given on the command line
        // (labgrid_exporter_arguments), on every address, and protocol and host above left aside.
        bool as_labgrid_exporter = false;
    };

    // Writes dir/ser2net.yaml for device, starts `ser2net -n -c dir/ser2net.yaml` (or ser2net with the labgrid
    // exporter's arguments) and waits until it listens.
    Ser2netProcess(const std::string& dir, const std::string& device) : Ser2netProcess(dir, device, Settings{}) {}
    Ser2netProcess(const std::string& dir, const std::string& device, const Settings& settings);
    ~Ser2netProcess();
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // rfc2217://127.0.0.1:N or rfc2217://[::1]:N, as SIM_CRC32_PORT takes it.
    std::string address() const;
    // Ends ser2net (SIGTERM, SIGKILL if it does not go) and waits for it; its connections close with it.
    void stop();
    // What ser2net wrote on its standard output and error.
    std::string log() const;

    // The configuration of one connection of ser2net: device served at the accepter, one user at a time.
    static std::string config(const std::string& accepter, const std::string& device);
    // The arguments after "ser2net" with which labgrid's exporter serves device on port: debug output in the
    // foreground, RFC 2217 as a server, no UUCP lock, the port's speed and local, ten connections at once.
    static std::vector<std::string> labgrid_exporter_arguments(const std::string& device, int port);

  private:
    void start(const std::string& dir, const std::string& device, const Settings& settings);

    // Removes the UUCP lock file that ser2net, ended by SIGKILL, had no time to remove from the system's lock
    // directory (where it keeps them, whatever the test's own lock directory), if it still names that ser2net.
    void remove_lock_of_killed();

    pid_t pid_ = -1;
    std::string device_;
    int port_ = 0;
    std::string host_;
    std::string log_path_;
};

// A TCP port on host that nothing listens on just now.
int free_tcp_port(const std::string& host);

// Whether this machine can listen on IPv6's loopback address.
bool has_ipv6_loopback();

#endif  // TESTS_SUPPORT_SER2NET_PROCESS_H_
