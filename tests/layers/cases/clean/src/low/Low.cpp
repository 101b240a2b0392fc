// Fixture: what the standard library's own code calls in the C library
// (memcpy, strlen, malloc, snprintf, pthread_create for std::thread, nanosleep
// for std::this_thread::sleep_for, errno) and calls through the platform
// layer's header are no calls on the system.
#include "low/Low.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Process.h"

std::string Joined(const char* a, const char* b) {
    std::vector<char> text(std::strlen(a) + std::strlen(b) + 1);
    std::memcpy(text.data(), a, std::strlen(a));
    std::snprintf(text.data() + std::strlen(a), std::strlen(b) + 1, "%s", b);
    void* block = std::malloc(16);
    std::free(block);
    std::thread worker([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    worker.join();
    errno = 0;
    StopProcess(0);
    return std::string(text.data()) + std::to_string(std::atoi("1"));
}
