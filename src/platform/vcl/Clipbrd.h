// The system clipboard, as the class library offers it.
#pragma once

#include <string>

// The clipboard format of plain text.
constexpr unsigned CF_TEXT = 1;

class TClipboard {
public:
    // True when the clipboard holds data of the format (CF_TEXT: text).
    bool HasFormat(unsigned format) const;
    std::string AsText() const;
    void SetAsText(const std::string& text);
    void Clear();
};

TClipboard* Clipboard();
