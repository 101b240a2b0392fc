// Charsets as a page declares them: in its Content-Type header, its meta
// charset, or a form's accept-charset.
//
// A declared name (a label: "latin1", "ISO_8859-15", "utf8" ...) stands for
// the encoding a browser takes it as, by the labels browsers share: every
// label of Latin-1 and of ASCII names windows-1252 (a browser shows 80 as
// "€" in an ISO-8859-1 page and sends "€" as %80 from its form), while
// ISO-8859-15 is itself (€ is A4 there). Canonical() gives that encoding's
// name, the name the rest of the program passes around.
//
// The library converts UTF-8, windows-1252, ISO-8859-15 and UTF-16LE/BE
// itself. Any other charset a page may declare (ISO-8859-2, KOI8-R,
// Shift_JIS, GBK ...) is converted by the converter the program registers
// (SetConverter; the platform layer's is the toolkit's); without one, or for
// a charset it does not know, Convertible() is false and Decode/Encode
// answer false.
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <string>
#include <string_view>

#include "text/TextEncoding.h"

namespace Charsets {

// The names of the charsets the library converts itself.
inline constexpr std::string_view kUtf8 = "UTF-8";
inline constexpr std::string_view kWindows1252 = "windows-1252";
inline constexpr std::string_view kIso8859_15 = "ISO-8859-15";
inline constexpr std::string_view kUtf16LE = "UTF-16LE";
inline constexpr std::string_view kUtf16BE = "UTF-16BE";

// The name of the encoding a label stands for ("latin1" -> "windows-1252",
// "iso8859-15" -> "ISO-8859-15", "utf8" -> "UTF-8"); letter case and blanks
// around the label do not count. Empty for a label browsers do not know.
std::string Canonical(std::string_view label);

// The charset a Content-Type value declares: the charset parameter's value
// as written, without quotes ("text/html; charset=\"ISO-8859-1\"" ->
// "ISO-8859-1"); empty when there is none.
std::string FromContentType(std::string_view contentType);

// The charset an HTML page declares in its first 1024 bytes, as a browser
// finds it before it reads the page: <meta charset="...">, or <meta
// http-equiv="Content-Type" content="...; charset=...">, outside comments.
// The label as written; empty when there is none.
std::string FromMeta(std::string_view html);

// The encoding a form's accept-charset list names (labels apart by blanks or
// commas): the first label that names an encoding; empty when none does.
std::string FromAcceptCharset(std::string_view list);

// The name of a script file's encoding as a charset ("UTF-8",
// "windows-1252", "UTF-16LE" ...; a file kept as bytes is windows-1252).
std::string OfEncoding(TTextEncoding encoding);

// Whether text in the charset (a label or a name) can be decoded and encoded:
// by the library itself or by the registered converter.
bool Convertible(std::string_view charset);

// Bytes in the charset as UTF-8, as a browser shows them: a byte sequence the
// charset does not define becomes U+FFFD. A UTF-8 or UTF-16 text loses the
// byte order mark of its own encoding at its start. False (utf8 empty) when the charset cannot be converted.
bool Decode(std::string_view bytes, std::string_view charset, std::string& utf8);

// UTF-8 text as the bytes of the charset (UTF-16 without a byte order mark).
// False at the first character the charset has no bytes for, or a byte that
// is no UTF-8: `unheld` gets it as it stands in the text and `out` is
// incomplete. False too when the charset cannot be converted (`unheld`
// empty).
bool Encode(std::string_view utf8, std::string_view charset, std::string& out, std::string* unheld = nullptr);

// Encodes the text up to the first character the charset lacks (or a byte
// that is no UTF-8): `out` gets the bytes of the text before it, and the
// answer is its place in `utf8` (utf8.size() when the charset holds the whole
// text; 0 when the charset cannot be converted).
size_t EncodeHeld(std::string_view utf8, std::string_view charset, std::string& out);

// Whether the charset has the character (a Unicode code point).
bool Holds(std::string_view charset, char32_t cp);

// What converts the charsets the library does not convert itself. Names are
// given as Canonical() says them.
class Converter {
public:
    virtual ~Converter() = default;
    // Whether the converter knows the charset.
    virtual bool Knows(std::string_view charset) const = 0;
    // The bytes as UTF-8 (what the charset does not define as U+FFFD); false
    // when the converter does not know the charset.
    virtual bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) const = 0;
    // UTF-8 text (well-formed) as the charset's bytes; false when the
    // charset lacks a character of it or the converter does not know it.
    virtual bool FromUtf8(std::string_view charset, std::string_view utf8, std::string& bytes) const = 0;
};

// Registers the converter (nullptr: none). It must outlive its use; set it
// at start-up, before any other thread converts.
void SetConverter(const Converter* converter);
const Converter* RegisteredConverter();

}   // namespace Charsets
