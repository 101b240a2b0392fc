/*
 * Builds an application/x-www-form-urlencoded body from UTF-8 entries. Encode picks the submit
 * charset once, then runs each name and value through CrLf, Bytes and Percent, in that order. Line
 * ends are therefore fixed before charset conversion, and percent-encoding sees only the final
 * bytes. Bytes uses Charsets::EncodeHeld to encode as far as the charset allows and writes each
 * lacking character as a numeric reference.
 */
#include "text/FormEncoding.h"

#include "text/Charsets.h"
#include "text/TextEncoding.h"

namespace FormEncoding {

// accept-charset wins over the page's charset. UTF-16 and unconvertible names fall back to UTF-8.
std::string SubmitCharset(std::string_view pageCharset, std::string_view acceptCharset) {
    std::string name = Charsets::FromAcceptCharset(acceptCharset);
    if (name.empty()) name = Charsets::Canonical(pageCharset);
    if (name.empty() || name == Charsets::kUtf16LE || name == Charsets::kUtf16BE || !Charsets::Convertible(name))
        return std::string(Charsets::kUtf8);
    return name;
}

std::string Bytes(std::string_view utf8, std::string_view charset) {
    if (!TextEncoding::IsUtf8Text(utf8)) return std::string(utf8);
    // Applied again, so a label or an unconvertible charset passed here also falls back to UTF-8.
    const std::string name = SubmitCharset(charset);
    std::string out, part;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i + Charsets::EncodeHeld(utf8.substr(i), name, part);
        out += part;
        if (at >= utf8.size()) break;
        char32_t cp = 0;
        const size_t n = TextEncoding::Decode(utf8, at, cp);
        // The lacking character is written in decimal: U+4E2D in windows-1252 becomes "&#20013;".
        out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
        i = at + (n > 0 ? n : 1);
    }
    return out;
}

std::string Percent(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The UTF-8 bytes C3 A9 become "%C3%A9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string CrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // CR LF stays one pair: "a\r\rb\n" becomes "a\r\n\r\nb\r\n".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Encode(const std::vector<Entry>& entries, std::string_view charset) {
    const std::string name = SubmitCharset(charset);
    std::string out;
    for (const Entry& e : entries) {
        if (!out.empty()) out += '&';
        out += Percent(Bytes(CrLf(e.name), name));
        out += '=';
        out += Percent(Bytes(CrLf(e.value), name));
    }
    return out;
}

}   // namespace FormEncoding
