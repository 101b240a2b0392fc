/*
 * Maps charset labels to encoding names, finds the charset that a Content-Type value, an HTML head
 * or an accept-charset list declares, and converts between UTF-8 and a charset. Every lookup and
 * conversion first turns a label into its canonical name through kLabels (NameOf, Canonical).
 * OwnOf then picks one of the five encodings converted here, and any other name goes to the
 * Converter held in gConverter. Decode and EncodeHeld each branch on that same Own kind, and
 * Encode and Holds are built on EncodeHeld, which reports how far a text could be encoded. The
 * converter pointer is the only shared state: SetConverter stores it and each conversion loads it.
 */
#include "text/Charsets.h"

#include <atomic>
#include <cstring>

namespace {

// The labels browsers know and the encoding each names.
struct Label {
    // Both views point at string literals with static storage, so an entry never dangles.
    std::string_view label, name;
};
// Every label is lower case with no surrounding blanks, because Canonical compares it against a
// folded, trimmed label. A lookup walks the table in order, and the first equal label wins.
constexpr Label kLabels[] = {
    // UTF-8
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    // Latin-1 and ASCII are windows-1252 in a browser.
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    // ISO-8859-15
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    // UTF-16
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    // The other single-byte charsets.
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    // The multi-byte charsets.
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"cn-big5", "Big5"},
    {"csbig5", "Big5"},
    {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"},
    {"csksc56011987", "EUC-KR"},
    {"euc-kr", "EUC-KR"},
    {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"windows-949", "EUC-KR"},
};

// These are the blanks HTML counts as whitespace: space, tab, LF, CR and form feed. A vertical tab
// is not one.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only ASCII letters, one byte for one byte, so a folded string keeps the length and
// positions of its source. FromContentType and FromMeta rely on this to cut values out of the
// unfolded text.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

// The characters of ISO-8859-15 that differ from Latin-1, by byte.
struct Swap {
    unsigned char byte;
    char32_t cp;
};
// Only these bytes differ. Every other byte has the same code point in both charsets, and
// Latin9Char and Latin9Byte fall back to that.
constexpr Swap kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                            {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

// A byte not in kLatin9 is its own code point: 0x41 gives U+0041, while 0xA4 gives U+20AC.
char32_t Latin9Char(unsigned char c) {
    for (const Swap& s : kLatin9)
        if (s.byte == c) return s.cp;
    return c;
}

// Returns the byte for the code point, or -1 when ISO-8859-15 has none. U+20AC gives 0xA4 through
// the first test. U+00A4 matches a listed byte in the second test and gives -1, because that byte
// now holds another character. U+0041 falls through to 0x41, and anything above 0xFF gives -1.
int Latin9Byte(char32_t cp) {
    for (const Swap& s : kLatin9) {
        if (s.cp == cp) return s.byte;
        if (s.byte == cp) return -1;
    }
    return cp <= 0xFF ? static_cast<int>(cp) : -1;
}

// The charsets converted in this file; None hands the work to the registered converter.
enum class Own { None, Utf8, Windows1252, Latin9, Utf16LE, Utf16BE };

// Compares exactly, letter case included, so it expects the canonical spelling that NameOf gives.
// A label such as "utf8" must go through NameOf first.
Own OwnOf(std::string_view name) {
    if (name == Charsets::kUtf8) return Own::Utf8;
    if (name == Charsets::kWindows1252) return Own::Windows1252;
    if (name == Charsets::kIso8859_15) return Own::Latin9;
    if (name == Charsets::kUtf16LE) return Own::Utf16LE;
    if (name == Charsets::kUtf16BE) return Own::Utf16BE;
    return Own::None;
}

// The canonical name of a label, or the text itself when it is no label (a
// name a converter may still know).
std::string NameOf(std::string_view charset) {
    // A known label becomes its canonical name. Unknown text is only trimmed, not folded, and is
    // passed on as written.
    std::string name = Charsets::Canonical(charset);
    return name.empty() ? std::string(TrimBlanks(charset)) : name;
}

// Only loaded and stored here, never deleted. Being atomic lets a call read the pointer while
// another thread stores it, but the converter behind it must still outlive every use.
std::atomic<const Charsets::Converter*> gConverter{nullptr};

// UTF-16 bytes as UTF-8, a lone surrogate or a cut unit as U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEnd) {
    // Reads the two bytes at i as one 16-bit unit in the chosen byte order; callers keep i + 1
    // inside the text.
    const auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEnd ? (a << 8) | b : (b << 8) | a);
    };
    size_t i = 0;
    // A byte order mark is skipped only when it reads as U+FEFF in the chosen order: FF FE for
    // little end, FE FF for big end. The reversed pair decodes as U+FFFE and stays.
    if (bytes.size() >= 2 && unit(0) == 0xFEFF) i = 2;
    std::string out;
    out.reserve(bytes.size());
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        // A high surrogate followed by a low one forms a pair, and i skips the second unit. For
        // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        TextEncoding::AppendUtf8(out, cp);
    }
    // An odd byte left at the end is a cut unit and gives one U+FFFD.
    if (i < bytes.size()) TextEncoding::AppendUtf8(out, 0xFFFD);
    return out;
}

// Writes the code point as one or two UTF-16 units, each in the chosen byte order, with no byte
// order mark.
void AppendUtf16(std::string& out, char32_t cp, bool bigEnd) {
    const auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEnd ? hi : lo;
        out += bigEnd ? lo : hi;
    };
    // U+1F600 splits as 0xF600 >> 10 = 0x3D and 0xF600 & 0x3FF = 0x200, giving D83D DE00.
    if (cp >= 0x10000) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        unit(cp);
    }
}

}   // namespace

namespace Charsets {

// Searches kLabels in order after trimming and folding the label: " Latin1 " becomes "latin1" and
// gives "windows-1252". An empty label, or one with non-ASCII letters, finds nothing and gives an
// empty string.
std::string Canonical(std::string_view label) {
    const std::string folded = Folded(TrimBlanks(label));
    for (const Label& l : kLabels)
        if (l.label == folded) return std::string(l.name);
    return {};
}

// Searches the folded copy for each "charset" and returns the first that is a parameter name
// followed by "=". Because folding keeps positions, the value is cut from the unfolded text and
// keeps its case.
std::string FromContentType(std::string_view contentType) {
    const std::string folded = Folded(contentType);
    for (size_t at = folded.find("charset"); at != std::string::npos; at = folded.find("charset", at + 1)) {
        // A parameter's name: after ";" (or at the start of a meta content's
        // text), blanks between.
        size_t before = at;
        while (before > 0 && IsBlank(folded[before - 1])) --before;
        // Only a "charset" at the very start or after ";" (blanks allowed between) counts. So
        // "text/html; xcharset=a; charset=b" skips the first hit and gives "b".
        if (before > 0 && folded[before - 1] != ';') continue;
        // 7 is the length of "charset".
        size_t i = at + 7;
        while (i < folded.size() && IsBlank(folded[i])) ++i;
        // A hit not followed by "=" is skipped, and the search goes on from the next position.
        if (i >= folded.size() || folded[i] != '=') continue;
        ++i;
        while (i < folded.size() && IsBlank(folded[i])) ++i;
        if (i < folded.size() && (folded[i] == '"' || folded[i] == '\'')) {
            const char quote = folded[i];
            const size_t end = folded.find(quote, i + 1);
            // An unclosed quote ends the search with an empty answer rather than trying later
            // hits.
            if (end == std::string::npos) return {};
            return std::string(TrimBlanks(contentType.substr(i + 1, end - i - 1)));
        }
        size_t end = i;
        while (end < folded.size() && folded[end] != ';' && !IsBlank(folded[end])) ++end;
        // An unquoted value runs to ";" or a blank and is not trimmed, so "charset=utf-8 ;x" gives
        // "utf-8" and "charset=;" gives an empty string.
        return std::string(contentType.substr(i, end - i));
    }
    return {};
}

namespace {

// The value of an attribute of a tag's text (the part after the tag's name),
// and whether it is there.
bool Attribute(std::string_view tag, std::string_view name, std::string& value) {
    // Walks the tag's text one attribute at a time. `name` is compared with a folded attribute
    // name, so it must be lower case. The value keeps its case and loses its quotes, and the first
    // attribute with that name wins.
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
        const size_t start = i;
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        const std::string attr = Folded(tag.substr(start, i - start));
        while (i < tag.size() && IsBlank(tag[i])) ++i;
        std::string v;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && IsBlank(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i];
                const size_t end = tag.find(quote, i + 1);
                // An unclosed quote takes the rest of the tag as the value.
                const size_t stop = end == std::string_view::npos ? tag.size() : end;
                v = std::string(tag.substr(i + 1, stop - i - 1));
                i = stop == tag.size() ? stop : stop + 1;
            } else {
                // An unquoted value runs to the next blank; a "/" or quote inside it is kept.
                const size_t s = i;
                while (i < tag.size() && !IsBlank(tag[i])) ++i;
                v = std::string(tag.substr(s, i - s));
            }
        }
        // An empty name, as with a bare "=", is never matched. If nothing was consumed, one
        // character is skipped so the loop always moves on.
        if (attr.empty()) {
            if (i == start) ++i;
            continue;
        }
        // A match without "=" still answers true, with an empty value.
        if (attr == name) {
            value = v;
            return true;
        }
    }
    return false;
}

}   // namespace

std::string FromMeta(std::string_view html) {
    // substr clamps to the text, so a page shorter than 1024 bytes is read whole. A meta cut off
    // by the limit is parsed as far as it goes.
    const std::string_view head = html.substr(0, 1024);
    const std::string folded = Folded(head);
    for (size_t i = 0; i < folded.size();) {
        // A comment is skipped whole, so a meta inside it is ignored. An unclosed comment hides
        // the rest of the head, and the answer is empty.
        if (folded.compare(i, 4, "<!--") == 0) {
            const size_t end = folded.find("-->", i + 4);
            if (end == std::string::npos) return {};
            i = end + 3;
            continue;
        }
        // "<meta" must be followed by a blank or "/", so "<metadata" and a "<meta" ending at the
        // last byte do not count.
        if (folded.compare(i, 5, "<meta") == 0 && i + 5 < folded.size() &&
            (IsBlank(folded[i + 5]) || folded[i + 5] == '/')) {
            const size_t end = folded.find('>', i + 5);
            // Cut from the unfolded head, so attribute values keep their case. The tag's text ends
            // at the first ">" or at the end of the head.
            const std::string_view tag = head.substr(i + 5, (end == std::string::npos ? folded.size() : end) - (i + 5));
            std::string value;
            // A charset attribute wins over http-equiv wherever it stands in the tag. It also ends
            // the search even when its value is blank.
            if (Attribute(tag, "charset", value)) return std::string(TrimBlanks(value));
            std::string equiv, content;
            if (Attribute(tag, "http-equiv", equiv) && Folded(TrimBlanks(equiv)) == "content-type" &&
                Attribute(tag, "content", content)) {
                // The content value is read as a Content-Type value, whose parser also accepts
                // text that starts with "charset=".
                const std::string declared = FromContentType(content);
                // A meta whose content declares no charset does not end the search; later metas
                // are still tried.
                if (!declared.empty()) return declared;
            }
            // A meta with no closing ">" is the last thing read.
            if (end == std::string::npos) return {};
            i = end + 1;
            continue;
        }
        ++i;
    }
    return {};
}

// Splits at blanks and commas and returns the canonical name of the first known label: "x-foo,
// latin1 utf-8" skips "x-foo" and gives "windows-1252". Unlike FromContentType and FromMeta, the
// answer is a canonical name rather than the label as written.
std::string FromAcceptCharset(std::string_view list) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (IsBlank(list[i]) || list[i] == ',')) ++i;
        const size_t start = i;
        while (i < list.size() && !IsBlank(list[i]) && list[i] != ',') ++i;
        if (i > start) {
            std::string name = Canonical(list.substr(start, i - start));
            if (!name.empty()) return name;
        }
    }
    return {};
}

// A file kept as plain bytes is windows-1252, and any UTF-8 kind of file is "UTF-8". Every other
// encoding is named by TextEncoding::Name.
std::string OfEncoding(TTextEncoding encoding) {
    if (encoding == teBytes) return std::string(kWindows1252);
    if (TextEncoding::IsUtf8(encoding)) return std::string(kUtf8);
    return TextEncoding::Name(encoding);
}

bool Convertible(std::string_view charset) {
    const std::string name = NameOf(charset);
    // The five Own encodings are convertible with no converter registered. Any other charset needs
    // a non-empty name that the converter knows.
    if (OwnOf(name) != Own::None) return true;
    const Converter* c = gConverter.load();
    return c && !name.empty() && c->Knows(name);
}

bool Decode(std::string_view bytes, std::string_view charset, std::string& utf8) {
    // Cleared first, so every false answer below leaves utf8 empty.
    utf8.clear();
    const std::string name = NameOf(charset);
    switch (OwnOf(name)) {
        case Own::Utf8:
            // Only a UTF-8 byte order mark at the very start is dropped; one further in stays.
            if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
            utf8 = TextEncoding::RepairUtf8(bytes);
            return true;
        case Own::Windows1252:
            utf8 = TextEncoding::Windows1252ToUtf8(bytes);
            return true;
        case Own::Latin9:
            // Each byte gives one code point. An eighth more room is reserved, since a byte of
            // 0x80 or more takes two or three UTF-8 bytes.
            utf8.reserve(bytes.size() + bytes.size() / 8);
            for (const char ch : bytes) TextEncoding::AppendUtf8(utf8, Latin9Char(static_cast<unsigned char>(ch)));
            return true;
        case Own::Utf16LE:
        case Own::Utf16BE:
            // OwnOf is asked again to pick the byte order; true means big end.
            utf8 = Utf16ToUtf8(bytes, OwnOf(name) == Own::Utf16BE);
            return true;
        case Own::None:
            break;
    }
    const Converter* c = gConverter.load();
    // Reached only for Own::None. Without a converter, or for a name it does not know, nothing is
    // converted.
    if (!c || name.empty() || !c->Knows(name)) return false;
    if (!c->ToUtf8(name, bytes, utf8)) {
        // A failed conversion is also reported with utf8 empty, as on the path above.
        utf8.clear();
        return false;
    }
    return true;
}

// Decodes the UTF-8 one character at a time and appends each one's bytes. It returns the offset of
// the first character that cannot be encoded, or of the first byte that is not UTF-8, and out then
// holds the bytes of everything before it.
size_t EncodeHeld(std::string_view utf8, std::string_view charset, std::string& out) {
    out.clear();
    const std::string name = NameOf(charset);
    const Own own = OwnOf(name);
    const Converter* c = gConverter.load();
    // The same test as Convertible: an unconvertible charset gives 0 with out empty.
    if (own == Own::None && (!c || name.empty() || !c->Knows(name))) return 0;
    out.reserve(utf8.size());
    bool oneByOne = false;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const size_t n = TextEncoding::Decode(utf8, i, cp);
        // TextEncoding::Decode reports 0 for bytes that are not UTF-8, and encoding stops there.
        if (n == 0) return i;
        switch (own) {
            case Own::Utf8:
                // UTF-8 output copies the input bytes of each decoded character unchanged.
                out.append(utf8.substr(i, n));
                break;
            case Own::Windows1252:
            case Own::Latin9: {
                // A code point the single-byte charset lacks gives b < 0 and stops encoding there.
                // In ISO-8859-15, U+00A4 stops while U+20AC gives 0xA4.
                const int b = own == Own::Latin9 ? Latin9Byte(cp) : TextEncoding::Windows1252Byte(cp);
                if (b < 0) return i;
                out += static_cast<char>(b);
                break;
            }
            case Own::Utf16LE:
            case Own::Utf16BE:
                AppendUtf16(out, cp, own == Own::Utf16BE);
                break;
            case Own::None: {
                // A run of characters at once: the converter may keep a state
                // between them (ISO-2022-JP's shifts). Once a run is refused,
                // the character it lacks is looked for one by one.
                std::string bytes;
                // The run goes from i to the first byte that is not UTF-8, or to the end, since
                // the converter expects well-formed UTF-8. After a successful run, i lands there
                // and the next pass returns at that byte.
                if (!oneByOne) {
                    size_t end = i;
                    while (end < utf8.size()) {
                        char32_t c2 = 0;
                        const size_t m = TextEncoding::Decode(utf8, end, c2);
                        if (m == 0) break;
                        end += m;
                    }
                    if (c->FromUtf8(name, utf8.substr(i, end - i), bytes)) {
                        out += bytes;
                        i = end;
                        continue;
                    }
                    // From here on, every remaining character is sent alone, so the offset of the
                    // one the converter refuses can be returned. Bytes already appended for
                    // earlier characters stay in out.
                    oneByOne = true;
                }
                if (!c->FromUtf8(name, utf8.substr(i, n), bytes)) return i;
                out += bytes;
                break;
            }
        }
        i += n;
    }
    // Here i equals utf8.size(), because every character was encoded.
    return i;
}

// Convertible is checked first so an unconvertible charset returns false with unheld left empty,
// instead of EncodeHeld's 0 being read as a stop at the first character. Empty text in a
// convertible charset gives true with out empty.
bool Encode(std::string_view utf8, std::string_view charset, std::string& out, std::string* unheld) {
    if (unheld) unheld->clear();
    if (!Convertible(charset)) {
        out.clear();
        return false;
    }
    const size_t at = EncodeHeld(utf8, charset, out);
    if (at == utf8.size()) return true;
    // unheld gets the whole character at the stop, or a single byte when that byte is not UTF-8.
    if (unheld) {
        char32_t cp = 0;
        const size_t n = TextEncoding::Decode(utf8, at, cp);
        *unheld = std::string(utf8.substr(at, n > 0 ? n : 1));
    }
    return false;
}

bool Holds(std::string_view charset, char32_t cp) {
    // Surrogates and values above U+10FFFF are refused before encoding, since no UTF-8 text can
    // carry them. Any other code point is encoded alone through Encode, so an unconvertible
    // charset also gives false.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    std::string one, out;
    TextEncoding::AppendUtf8(one, cp);
    return Encode(one, charset, out);
}

// Only stores the pointer; the caller keeps ownership and must keep the converter alive.
void SetConverter(const Converter* converter) { gConverter.store(converter); }

const Converter* RegisteredConverter() { return gConverter.load(); }

}   // namespace Charsets
