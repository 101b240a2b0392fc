#include "edit/SearchHistory.h"

#include <exception>

#include "mainbar/SettingsStore.h"

std::vector<std::string> TSearchHistory::Load() {
    entries_.clear();
    Platform::RegistryBurst burst;   // the empty entries written back, in one write
    TSettingsStore store;
    try {
        if (store.OpenKey("\\Search")) {
            for (int n = 1; n <= size_; ++n) {
                const std::string value = store.Read(Name(n));
                if (value.empty()) store.Write(Name(n), "-");
                else if (value != "-") entries_.push_back(value);
            }
        }
    } catch (const std::exception&) {
        // The list keeps what was read so far.
    }
    store.CloseKey();
    return entries_;
}

void TSearchHistory::Record(const std::string& text) {
    if (text.empty() || text == "-") return;
    Platform::RegistryBurst burst;   // the entries moved down, in one write
    TSettingsStore store;
    try {
        if (store.OpenKey("\\Search")) {
            store.Write(Name(1), text);
            // The list as loaded moves down one position; the rest keep their values.
            for (int n = 2; n <= size_ && n <= static_cast<int>(entries_.size()) + 1; ++n)
                store.Write(Name(n), entries_[static_cast<size_t>(n - 2)]);
            for (int n = 2; n <= size_; ++n)
                if (store.Read(Name(n)) == text) store.Write(Name(n), "-");
        }
    } catch (const std::exception&) {
        // A failing store ends the step; what was written stays.
    }
    store.CloseKey();
}
