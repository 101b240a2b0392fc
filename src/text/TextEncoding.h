// The encodings a script is kept in on the disk.
//
// The editor engine holds every text as UTF-8. A file that begins with the
// byte order mark of UTF-16 or UTF-32 is a text in that encoding (little or
// big end first), turned into UTF-8 as it is read and written back in it, the
// mark first. A UTF-8 file that begins with the UTF-8 mark keeps it the same
// way (teUtf8Bom): the mark is no character of the text, and is written once
// before it. A script whose bytes are UTF-8 stays UTF-8; any other script is
// taken as windows-1252, the code page the system's scripts were written in on
// its first platform: its bytes are turned into UTF-8 as it is read and back
// into windows-1252 as it is written or run, so that a script saved unchanged
// is the same bytes again. Text put into a windows-1252 script must be
// characters the code page has; the editor refuses any other
// (TMemoSource::AcceptInsert).
//
// A file that holds a NUL byte without such a mark (UTF-16 without its mark,
// a binary file), or whose mark names an encoding its bytes are not in, is no
// text the editor can write back: it is kept as its bytes (teBytes), shown
// as windows-1252 characters, read-only, and written only as those bytes.
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <string>
#include <string_view>

// teUtf8Bom: UTF-8 whose file begins with the UTF-8 byte order mark, kept
// before the text as the marks of UTF-16 and UTF-32 are.
enum TTextEncoding { teUtf8 = 0, teWindows1252 = 1, teUtf16LE, teUtf16BE, teUtf32LE, teUtf32BE, teBytes, teUtf8Bom };

namespace TextEncoding {

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4) and its code
// point; 0 when the bytes there are not one.
size_t Decode(std::string_view s, size_t i, char32_t& cp);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8Text(std::string_view s);

// Whether the byte is a trailing byte of a UTF-8 sequence (10xxxxxx).
inline bool IsTrailByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The place of the character that byte i of UTF-8 text belongs to: back over
// trailing bytes, so that a cut there never splits a character (0 and
// s.size() stay as they are).
size_t CharStart(std::string_view s, size_t i);

// The place after the character that begins before byte i: on over trailing
// bytes.
size_t CharEnd(std::string_view s, size_t i);

// How many characters the UTF-8 text holds (its bytes that are no trailing
// bytes).
size_t CharCount(std::string_view s);

// The length of the text less a UTF-8 sequence at its end that is begun but
// not complete (as a chunk cut short ends): the place to cut so that the
// sequence goes with the bytes that follow.
size_t WholeLength(std::string_view s);

// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes as UTF-8 text: each byte that is no part of a well-formed
// sequence becomes U+FFFD, as a browser shows it.
std::string RepairUtf8(std::string_view bytes);

// The name the status bar shows: "UTF-8", "windows-1252", "UTF-16LE" ...
const char* Name(TTextEncoding encoding);

// Whether the encoding is one of UTF-16 and UTF-32, whose files begin with a
// byte order mark.
bool IsWide(TTextEncoding encoding);

// Whether a file in the encoding begins with a byte order mark (UTF-16,
// UTF-32, UTF-8 with its mark).
bool HasMark(TTextEncoding encoding);

// The byte order mark of the encoding; empty for one without.
std::string_view Mark(TTextEncoding encoding);

// Whether the encoding's text is UTF-8 byte for byte after its mark (UTF-8,
// with or without the mark).
bool IsUtf8(TTextEncoding encoding);

// The encoding a form page in the script's encoding sends its fields in,
// as a browser does: windows-1252 for a windows-1252 page, UTF-8 for any
// other (a browser sends the form of a UTF-16 page in UTF-8).
TTextEncoding FormEncoding(TTextEncoding encoding);

// The encoding of a file's bytes, by the rules above, and its text as UTF-8
// (`utf8`; without the byte order mark).
TTextEncoding Recognize(std::string_view bytes, std::string& utf8);

// UTF-8 text as the bytes of the encoding (UTF-16 and UTF-32 with their byte
// order mark first). False at the first character the encoding has no bytes
// for, or a byte that is no UTF-8: `unheld` gets it as it stands in the text,
// and `out` is incomplete. With `keepUnheld` the conversion goes on: a
// character windows-1252 lacks stays as its UTF-8 bytes, a byte that is no
// UTF-8 is taken as the windows-1252 character of that byte. teBytes is
// converted as windows-1252.
bool Encode(std::string_view utf8, TTextEncoding encoding, std::string& out, std::string* unheld = nullptr,
            bool keepUnheld = false);

// The UTF-8 text as the bytes a form in the encoding sends (FormEncoding):
// in windows-1252 a character the code page lacks becomes "&#" + its
// decimal number + ";", as a browser sends it. A text whose bytes are no
// UTF-8 is 8-bit text already: it is sent as it is.
std::string FormBytes(std::string_view text, TTextEncoding encoding);

// windows-1252 bytes as UTF-8, one character per byte. The five bytes the
// code page leaves without a character (81, 8D, 8F, 90, 9D) become the
// control characters of the same number (U+0081 ...), which are written back
// as those bytes: every byte comes back as it was.
std::string Windows1252ToUtf8(std::string_view bytes);

// The windows-1252 byte of a character (0..255); -1 when the code page has none.
int Windows1252Byte(char32_t cp);

// Whether the encoding has the character (a Unicode code point); UTF-16 and
// UTF-32 have every one.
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
