// The system clipboard, as the class library offers it.
//
// Whether the clipboard holds text is answered from what the clipboard last
// announced, never by asking the program that owns it at the moment of the
// question: on X every such question is a round trip to that program, and a
// program that does not answer (a hung one) would hold the interface for
// seconds each time. The layer learns of every change of the clipboard's
// owner; when the owner is another program it asks that program for its
// formats from a thread of its own, with a time limit, and an owner that does
// not answer within it counts as holding no text. OnChange tells the
// interface when the answer may have changed.
#pragma once

#include <functional>
#include <string>

// The clipboard format of plain text.
constexpr unsigned CF_TEXT = 1;

class TClipboard {
public:
    // True when the clipboard holds data of the format (CF_TEXT: text), as
    // last announced; never waits for the clipboard's owner.
    bool HasFormat(unsigned format) const;
    std::string AsText() const;
    void SetAsText(const std::string& text);
    void Clear();
    // Runs on the interface thread after the clipboard's contents changed
    // (another program took it, the program put text there) once it is known
    // whether they are text.
    std::function<void()> OnChange;
};

TClipboard* Clipboard();
