// The wire form of window messages between two instances of the program (a
// per-user local socket named after the receiving window's class), and the
// decoder the receiving side reads it with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

struct ChannelFrame {
    enum : std::uint32_t { kFind = 1, kSend = 2 };
    std::uint32_t kind = 0;
    std::uint32_t message = 0;   // kSend
    std::int64_t wParam = 0;   // kSend
    std::int64_t lParam = 0;   // kSend
    std::uint32_t titleLength = 0;   // kFind: the title's bytes follow the frame
    std::uint32_t reserved = 0;
};

// Splits the bytes of one connection into frames. It holds at most one
// unfinished frame, so a peer cannot make it grow; anything that is not a
// frame breaks the connection for good.
class ChannelDecoder {
public:
    static constexpr std::uint32_t kMaxTitle = 4096;
    enum class Event { NeedMore, Find, Send, Broken };

    void Feed(const char* data, std::size_t size);
    // The next whole frame (with the title of a kFind), NeedMore until one is
    // complete, or Broken from the first byte that is not a frame on.
    Event Next(ChannelFrame& frame, std::string& title);
    bool HasFrame() const;
    std::size_t Buffered() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

}   // namespace Platform
