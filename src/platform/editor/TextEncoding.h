// The encodings a script is kept in on the disk.
//
// The editor engine holds every text as UTF-8. A script whose bytes are UTF-8
// stays UTF-8; any other script is taken as windows-1252, the code page the
// system's scripts were written in on its first platform: its bytes are
// turned into UTF-8 as it is read and back into windows-1252 as it is written
// or run, so that a script saved unchanged is the same bytes again. Text put
// into a windows-1252 script must be characters the code page has; the
// editor refuses any other (TMemoSource::AcceptInsert).
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <string>
#include <string_view>

enum TTextEncoding { teUtf8 = 0, teWindows1252 = 1 };

namespace TextEncoding {

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4) and its code
// point; 0 when the bytes there are not one.
size_t Decode(std::string_view s, size_t i, char32_t& cp);

// The name the status bar shows: "UTF-8" or "windows-1252".
const char* Name(TTextEncoding encoding);

// windows-1252 bytes as UTF-8, one character per byte. The five bytes the
// code page leaves without a character (81, 8D, 8F, 90, 9D) become the
// control characters of the same number (U+0081 ...), which are written back
// as those bytes: every byte comes back as it was.
std::string Windows1252ToUtf8(std::string_view bytes);

// Whether the encoding has the character (a Unicode code point).
bool Holds(TTextEncoding encoding, char32_t cp);

// The first character of the UTF-8 text that the encoding cannot hold, as
// UTF-8; empty when it holds them all. A byte that is no UTF-8 counts as
// not held (returned as that byte).
std::string FirstUnheld(std::string_view utf8, TTextEncoding encoding);

// UTF-8 text as windows-1252 bytes. False at the first character the code
// page has no byte for (or a byte that is no UTF-8): `unheld` gets it as it
// stands in the text, and `out` is incomplete. With `keepUnheld`, such a
// character is copied as its UTF-8 bytes instead and the answer is true.
bool Utf8ToWindows1252(std::string_view utf8, std::string& out, std::string* unheld = nullptr, bool keepUnheld = false);

}   // namespace TextEncoding
