#include "cgi/PaneFile.h"

#include <cstdio>

TTextEncoding ReadPaneText(std::string_view bytes, std::string& utf8) { return TextEncoding::Recognize(bytes, utf8); }

std::vector<TUnheldCharacter> UnheldCharacters(std::string_view utf8, TTextEncoding encoding, size_t most) {
    std::vector<TUnheldCharacter> found;
    int line = 1;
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
        else if (TextEncoding::Holds(encoding, cp)) {
            i += n;
            continue;
        }
        const std::string character =
            n == 1 ? TextEncoding::Windows1252ToUtf8(utf8.substr(i, 1)) : std::string(utf8.substr(i, n));
        bool seen = false;
        for (const TUnheldCharacter& f : found) seen = seen || f.Character == character;
        if (!seen) found.push_back({character, cp, line});
        i += n;
    }
    return found;
}

std::string NameCharacter(const TUnheldCharacter& c) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c.CodePoint));
    return "\"" + c.Character + "\" (" + number + ")";
}

bool PaneTextBytes(std::string_view utf8, TTextEncoding encoding, std::string& bytes, std::string& why) {
    if (TextEncoding::Encode(utf8, encoding, bytes)) return true;
    const std::vector<TUnheldCharacter> unheld = UnheldCharacters(utf8, encoding);
    why = "The file is kept in " + std::string(TextEncoding::Name(encoding)) + ", which has no character for:";
    for (const TUnheldCharacter& c : unheld) why += "\r\n" + NameCharacter(c) + " on line " + std::to_string(c.Line);
    why += "\r\n\r\nNothing was saved. Replace these characters and save again.";
    return false;
}
