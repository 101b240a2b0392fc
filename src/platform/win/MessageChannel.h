// The wire form of window messages between two instances of the program: a
// per-user local socket named after the receiving window's class.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

struct ChannelFrame {
    enum : std::uint32_t { kFind = 1, kSend = 2 };
    std::uint32_t kind = 0;
    std::uint32_t message = 0;       // kSend
    std::int64_t wParam = 0;         // kSend
    std::int64_t lParam = 0;         // kSend
    std::uint32_t titleLength = 0;   // kFind: the title's bytes follow the frame
    std::uint32_t reserved = 0;
};

std::string MessageChannelPath(const std::string& className);

}  // namespace Platform
