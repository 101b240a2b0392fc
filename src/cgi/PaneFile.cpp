/*
 * Reads a pane file's bytes into UTF-8 through TextEncoding::Recognize, and writes pane text back
 * as the bytes of either a file encoding or a charset a page declares. When encoding fails, the
 * text is scanned again for the distinct characters the target cannot hold, each kept with its
 * code point and first line, and a message naming them is built. Both PaneTextBytes overloads
 * share that scan and message and differ only in their encoder and holds test.
 */
#include "cgi/PaneFile.h"

#include <cstdio>

#include "text/Charsets.h"

TTextEncoding ReadPaneText(std::string_view bytes, std::string& utf8) { return TextEncoding::Recognize(bytes, utf8); }

namespace {

// The distinct characters of the text for which `holds` says no, as UnheldCharacters.
template <class Holds>
std::vector<TUnheldCharacter> CharactersNotHeld(std::string_view utf8, const Holds& holds, size_t most) {
    std::vector<TUnheldCharacter> found;
    int line = 1;
    // The scan stops once `most` distinct characters are found; ASCII bytes are never reported and
    // only count lines at each '\n'.
    for (size_t i = 0; i < utf8.size() && found.size() < most;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = TextEncoding::Decode(utf8, i, cp);
        // A byte that is no UTF-8 has no character to write in any encoding.
        if (n == 0) n = 1, cp = c;
        else if (holds(cp)) {
            i += n;
            continue;
        }
        // A one-byte entry is a stray byte, turned into UTF-8 through windows-1252 so the message
        // stays valid text.
        const std::string character =
            n == 1 ? TextEncoding::Windows1252ToUtf8(utf8.substr(i, 1)) : std::string(utf8.substr(i, n));
        bool seen = false;
        for (const TUnheldCharacter& f : found) seen = seen || f.Character == character;
        if (!seen) found.push_back({character, cp, line});
        i += n;
    }
    return found;
}

// The box's text for characters a file's encoding or a charset cannot hold.
std::string NotHeldText(std::string_view name, const std::vector<TUnheldCharacter>& unheld) {
    std::string why = "The file is kept in " + std::string(name) + ", which has no character for:";
    for (const TUnheldCharacter& c : unheld) why += "\r\n" + NameCharacter(c) + " on line " + std::to_string(c.Line);
    why += "\r\n\r\nNothing was saved. Replace these characters and save again.";
    return why;
}

}   // namespace

std::vector<TUnheldCharacter> UnheldCharacters(std::string_view utf8, TTextEncoding encoding, size_t most) {
    return CharactersNotHeld(
        utf8, [encoding](char32_t cp) { return TextEncoding::Holds(encoding, cp); }, most);
}

std::string NameCharacter(const TUnheldCharacter& c) {
    char number[16];
    // %04X pads to four hex digits at least: 0x41 gives "U+0041", 0x1F600 gives "U+1F600".
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c.CodePoint));
    return "\"" + c.Character + "\" (" + number + ")";
}

bool PaneTextBytes(std::string_view utf8, TTextEncoding encoding, std::string& bytes, std::string& why) {
    // The text is scanned a second time only when encoding fails.
    if (TextEncoding::Encode(utf8, encoding, bytes)) return true;
    why = NotHeldText(TextEncoding::Name(encoding), UnheldCharacters(utf8, encoding));
    return false;
}

bool PaneTextBytes(std::string_view utf8, std::string_view charset, std::string& bytes, std::string& why) {
    if (Charsets::Encode(utf8, charset, bytes)) return true;
    why = NotHeldText(charset, CharactersNotHeld(
                                   utf8, [charset](char32_t cp) { return Charsets::Holds(charset, cp); }, 10));
    return false;
}
