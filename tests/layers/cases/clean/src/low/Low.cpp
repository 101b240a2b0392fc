// Fixture: the C standard library's functions as C++ declares them (memcpy,
// strlen, malloc, snprintf, isalnum, strtol for std::stoi), what the standard
// library's own code calls in the C library (pthread_* for std::mutex,
// std::call_once and std::condition_variable, errno) and calls through the
// platform layer's header are no use of the C library outside the layer.
#include "low/Low.h"

#include <cerrno>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Process.h"

std::string Joined(const char* a, const char* b) {
    std::vector<char> text(std::strlen(a) + std::strlen(b) + 1);
    std::memcpy(text.data(), a, std::strlen(a));
    std::snprintf(text.data() + std::strlen(a), std::strlen(b) + 1, "%s", b);
    void* block = std::malloc(16);
    std::free(block);
    static std::once_flag once;
    std::call_once(once, [] {});
    std::mutex lock;
    std::condition_variable woken;
    std::unique_lock<std::mutex> held(lock);
    woken.wait_for(held, std::chrono::milliseconds(1));
    const bool word = std::isalnum(static_cast<unsigned char>(*a)) != 0;
    errno = 0;
    StopProcess(0);
    return std::string(text.data()) + std::to_string(std::atoi("1") + std::stoi("2") + word);
}
