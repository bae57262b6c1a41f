// The scripted RFC 2217 server: one client, its Telnet split into data and commands, answers as the script says.
#include "support/scripted_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/signal_to.h"

namespace {

void send_bytes(int fd, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

uint32_t big_endian(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The engine's CRC: most significant bit first, no reflection, no final XOR, in a 32-bit register.
uint32_t register_crc(uint32_t poly, uint32_t crc, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint32_t(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ poly : crc << 1;
    }
    return crc;
}

}  // namespace

ScriptedServer::ScriptedServer(Script script) : script_(script) { thread_ = std::thread([this] { serve(); }); }

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    thread_.join();
}

std::vector<uint8_t> ScriptedServer::data() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

std::vector<std::vector<uint8_t>> ScriptedServer::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void ScriptedServer::signal_at_break(int count, pid_t pid, int signal) {
    signal_at_break_ = count;
    signal_ = signal;
    signalled_pid_ = pid;
}

void ScriptedServer::serve() {
    int client = -1;
    while (!stop_ && client < 0) {
        pollfd entry{listener_.fd(), POLLIN, 0};
        if (poll(&entry, 1, 20) > 0) client = accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    if (script_.agree) send_bytes(client, {0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 44});
    bool set_up = false;
    bool resumed = false;
    while (!stop_) {
        pollfd entry{client, POLLIN, 0};
        if (poll(&entry, 1, 5) > 0) {
            uint8_t chunk[4096];
            const ssize_t n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) {
                // A server still taking down its side of the line, as ser2net does.
                std::this_thread::sleep_for(std::chrono::milliseconds(script_.close_delay_ms));
                break;
            }
            for (ssize_t i = 0; i < n; ++i) {
                const bool command = take(chunk[i]);
                if (command) note(command_);
                const bool purge = command && command_[0] == 12;  // PURGE-DATA
                if (purge && !script_.before_purge_reply.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    send_bytes(client, script_.before_purge_reply);
                }
                if (command && script_.reply) {
                    const bool otherwise = !script_.otherwise_to.empty() && command_ == script_.otherwise_to;
                    send_bytes(client, std::vector<uint8_t>{0xFF, 0xFA, 44, uint8_t(command_[0] + 100)});
                    send_bytes(client, otherwise ? script_.otherwise
                                                 : std::vector<uint8_t>(command_.begin() + 1, command_.end()));
                    send_bytes(client, {0xFF, 0xF0});
                }
                if (command && command_ == std::vector<uint8_t>{5, 6}) send_bytes(client, script_.after_break_lift);
                if (command && script_.answer_at_break_off && command_ == std::vector<uint8_t>{5, 6}) {
                    send_bytes(client, answer_since_break());
                }
                // DTR on is the last of the line's settings.
                if (!set_up && command_ == std::vector<uint8_t>{5, 8}) {
                    set_up = true;
                    if (script_.suspend_after_setup) send_bytes(client, {0xFF, 0xFA, 44, 108, 0xFF, 0xF0});
                }
            }
        }
        if (resume_ && !resumed) {
            resumed = true;
            send_bytes(client, {0xFF, 0xFA, 44, 109, 0xFF, 0xF0});
        }
        if (set_up && script_.flood_after_setup) {
            std::vector<uint8_t> notices;
            for (int i = 0; i < 500; ++i) notices.insert(notices.end(), {0xFF, 0xFA, 44, 107, 0x00, 0xFF, 0xF0});
            send(client, notices.data(), notices.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
    closed_ = true;
    close(client);
}

bool ScriptedServer::take(uint8_t byte) {
    switch (state_) {
        case 0:  // data
            if (byte == 0xFF) {
                state_ = 1;
            } else {
                keep(byte);
            }
            return false;
        case 1:  // after IAC
            state_ = byte == 0xFF ? 0 : byte == 0xFA ? 3 : byte >= 0xFB ? 2 : 0;
            if (byte == 0xFF) keep(0xFF);
            if (byte == 0xFA) body_.clear();
            return false;
        case 2:  // the option of WILL, WONT, DO, DONT: nothing to answer, the script has said it all
            state_ = 0;
            return false;
        case 3:  // subnegotiation
            if (byte == 0xFF) {
                state_ = 4;
            } else {
                body_.push_back(byte);
            }
            return false;
        default:  // IAC inside a subnegotiation
            if (byte == 0xFF) {
                body_.push_back(0xFF);
                state_ = 3;
                return false;
            }
            state_ = 0;
            if (body_.size() < 2 || body_[0] != 44) return false;
            command_.assign(body_.begin() + 1, body_.end());
            return true;
    }
}

void ScriptedServer::keep(uint8_t byte) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.push_back(byte);
}

void ScriptedServer::note(const std::vector<uint8_t>& command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
    }
    if (command == std::vector<uint8_t>{5, 5} && ++breaks_ == signal_at_break_ && signalled_pid_ > 0) {
        signal_to(signalled_pid_, signal_);
    }
}

std::vector<uint8_t> ScriptedServer::answer_since_break() {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t start = exchange_start_;
    exchange_start_ = data_.size();
    if (data_.size() - start < 8) return {};
    const uint8_t* exchange = data_.data() + start;
    const uint32_t crc = register_crc(big_endian(exchange), big_endian(exchange + 4), exchange + 8, data_.size() - start - 8);
    std::vector<uint8_t> escaped;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t byte = uint8_t(crc >> shift);
        escaped.push_back(byte);
        if (byte == 0xFF) escaped.push_back(0xFF);
    }
    return escaped;
}
