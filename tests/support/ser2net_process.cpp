// Starting ser2net on a configuration of the tests' own, waiting until it listens, and stopping it.
#include "support/ser2net_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/scratch.h"
#include "support/signal_to.h"

namespace {

// Whether the kernel lists a listening TCP socket on port (in /proc/net/tcp or tcp6).
bool listening_on(int port) {
    char wanted[8];
    snprintf(wanted, sizeof wanted, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
        }
    }
    return false;
}

// A socket bound to port 0 of host, so that the kernel picks the port; -1 if host cannot be bound.
int bound_socket(const std::string& host) {
    const bool v6 = host.find(':') != std::string::npos;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_storage address{};
    socklen_t length;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, host.c_str(), &a->sin_addr);
        length = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int free_tcp_port(const std::string& host) {
    const int fd = bound_socket(host);
    if (fd < 0) throw std::runtime_error("cannot bind " + host);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool has_ipv6_loopback() {
    const int fd = bound_socket("::1");
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string Ser2netProcess::config(const std::string& accepter, const std::string& device) {
    return "connection: &board\n"
           "  accepter: " + accepter + "\n"
           "  connector: serialdev," + device + ",115200n81,local,rtscts\n"
           "  options:\n"
           "    max-connections: 1\n";
}

std::vector<std::string> Ser2netProcess::labgrid_exporter_arguments(const std::string& device, int port) {
    return {"-d", "-n",
            "-Y", "connection: &con01#  accepter: telnet(rfc2217,mode=server),tcp," + std::to_string(port),
            "-Y", "  connector: serialdev(nouucplock=true)," + device + ",115200n81,local",
            "-Y", "  options:",
            "-Y", "    max-connections: 10"};
}

Ser2netProcess::Ser2netProcess(const std::string& dir, const std::string& device, const Settings& settings)
    : device_(device), host_(settings.host), log_path_(dir + "/ser2net.log") {
    // The port is free when picked but may be taken before ser2net binds it: then another one is tried.
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) start(dir, device, settings);
    if (pid_ < 0) throw std::runtime_error("ser2net did not start listening: " + log());
}

Ser2netProcess::~Ser2netProcess() { stop(); }

void Ser2netProcess::start(const std::string& dir, const std::string& device, const Settings& settings) {
    port_ = free_tcp_port(settings.host);
    const std::string tcp = "tcp," + settings.host + "," + std::to_string(port_);
    const std::string config_path = dir + "/ser2net.yaml";
    std::ofstream(config_path) << config(settings.protocol.empty() ? tcp : settings.protocol + "," + tcp, device);
    std::vector<std::string> words{"ser2net"};
    if (settings.as_labgrid_exporter) {
        const std::vector<std::string> exporter = labgrid_exporter_arguments(device, port_);
        words.insert(words.end(), exporter.begin(), exporter.end());
    } else {
        words.insert(words.end(), {"-n", "-c", config_path});
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int log = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
        execv(SER2NET_BINARY, argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return;  // it gave up, on a port taken meanwhile perhaps
        if (listening_on(port_)) {
            pid_ = pid;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signal_to(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void Ser2netProcess::remove_lock_of_killed() {
    // ser2net names its lock LCK.. and the device's path, without a leading /dev/ and each / as _.
    std::string name = device_.rfind("/dev/", 0) == 0 ? device_.substr(5) : device_;
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char* lock_dir : {"/run/lock", "/var/lock"}) {
        const std::string lock_file = std::string(lock_dir) + "/LCK.." + name;
        long owner = 0;
        std::ifstream(lock_file) >> owner;
        if (owner == static_cast<long>(pid_)) unlink(lock_file.c_str());
    }
}

std::string Ser2netProcess::address() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "rfc2217://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

// ser2net 4.3 told to end soon after its device hung up can spin on write errors to the device for ever,
// deaf to SIGTERM: it gets 3 seconds, then SIGKILL.
void Ser2netProcess::stop() {
    if (pid_ <= 0) return;
    signal_to(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            signal_to(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            remove_lock_of_killed();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string Ser2netProcess::log() const { return text_of_file(log_path_); }
