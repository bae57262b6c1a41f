// What the client has yet to send on the network line, in order: the data it holds, commands and answers.
#ifndef SERIAL_RFC2217_RFC2217_OUTGOING_H_
#define SERIAL_RFC2217_RFC2217_OUTGOING_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class Rfc2217Outgoing {
  public:
    // A data byte, encoded for Telnet.
    void add_data(uint8_t byte);
    // Telnet bytes of a command or a negotiation answer, whole.
    void add_control(const std::string& bytes);

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    // The encoded data bytes among them.
    size_t data_size() const { return data_size_; }

    // The bytes that may go next, in one piece: none while the server suspends data and data come first.
    const char* next(bool data_suspended, size_t* count) const;
    bool front_is_data() const { return !segments_.empty() && segments_.front().data; }
    // count of those bytes went out.
    void sent(size_t count);

  private:
    struct Segment {
        bool data;
        std::string bytes;
        size_t sent;
    };
    std::deque<Segment> segments_;
    size_t size_ = 0;
    size_t data_size_ = 0;
};

#endif  // SERIAL_RFC2217_RFC2217_OUTGOING_H_
