// The histories of the search dialogs in the settings key "\Search": values
// named by a prefix letter and a position 1..N ("F1".."F30" Find, "T" and "R"
// Replace, "G1".."G10" Go to Line). Position 1 is the newest entry; "-" marks
// an empty position. Failures of the store end a step silently.
#pragma once

#include <string>
#include <vector>

class TSearchHistory {
public:
    TSearchHistory(char prefix, int size) : prefix_(prefix), size_(size) {}
    // Reads the stored entries, newest first, empty positions squeezed out; a
    // missing or empty position is written back as "-". Keeps what it read.
    std::vector<std::string> Load();
    // Records an accepted text (nothing for "" or "-"): it goes to position 1,
    // the entries loaded before follow it, and an older copy becomes "-".
    void Record(const std::string& text);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::string Name(int n) const { return std::string(1, prefix_) + std::to_string(n); }
    char prefix_;
    int size_;
    std::vector<std::string> entries_;
};
