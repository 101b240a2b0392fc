// Fixture: the system reached through the C++ library: its file system, a
// file stream, a thread and a sleep.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

bool Exists(const std::string& path) { return std::filesystem::exists(path); }
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
void Later() {
    std::thread worker([] {});
    worker.join();
}
void Rest() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
