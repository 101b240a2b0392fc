/*
 * Bodies of the string list's members: index checks that throw EListError naming the bad index, an
 * exact linear search, and the conversion between the list and one text that loading and saving
 * pass through.
 */
#include "platform/vcl/Classes.h"

const std::string& TStringList::Strings(int i) const {
    if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return items_[static_cast<size_t>(i)];
}

void TStringList::Insert(int i, const std::string& s) {
    // Unlike Strings and Delete, i may equal Count(): inserting there appends.
    if (i < 0 || i > Count()) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    items_.insert(items_.begin() + i, s);
}

void TStringList::Delete(int i) {
    if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    items_.erase(items_.begin() + i);
}

int TStringList::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

std::string TStringList::Text() const {
    std::string r;
    for (const auto& s : items_) {
        r += s;
        // Every line, the last too, is followed by the break, so an empty list gives an empty
        // text.
        r += lineBreak_;
    }
    return r;
}

void TStringList::SetText(const std::string& text) {
    items_.clear();
    std::string cur;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            items_.push_back(cur);
            cur.clear();
            // A CR followed directly by LF is one line end: skipping the LF keeps "a\r\nb" two
            // lines, not three.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
        ++i;
    }
    // Only a non-empty tail is kept: "a\nb" and "a\nb\n" both give a, b, while "\n" gives one
    // empty line.
    if (!cur.empty()) items_.push_back(cur);
}

// A list loaded here is saved with lineBreak_, not with the file's own line ends.
void TStringList::LoadFromFile(const std::string& path) { SetText(LoadFileBytes(path)); }

void TStringList::SaveToFile(const std::string& path) const { SaveFileBytes(path, Text()); }
void TStringList::SaveToScratchFile(const std::string& path) const { SaveScratchFileBytes(path, Text()); }
