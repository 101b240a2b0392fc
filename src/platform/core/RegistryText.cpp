/*
 * Writes and reads the settings store's text form. WriteRegistryText walks the keys in folded-path
 * order, writing each key's line and then its values, with every field escaped. ReadRegistryText
 * parses one line at a time and files each value under the last K line read. On any error it
 * clears keys, so a partly read file leaves nothing behind.
 */
#include "platform/core/RegistryText.h"

#include <vector>

namespace Platform {

namespace {

const char* const kHeader = "VOSTRANE-REGISTRY 1";
const char* const kEnd = "END";

// The leading ':' keeps an empty name a non-empty field that Unescape can accept. Bytes at or
// below the blank, bytes from 0x7F up, and '%' become %XX, so "a b" is written ":a%20b" and never
// holds the blank that SplitBlanks splits on.
std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string r = ":";
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

int HexValue(char h) {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& field, std::string& out) {
    if (field.empty() || field[0] != ':') return false;
    out.clear();
    for (size_t i = 1; i < field.size(); ++i) {
        char c = field[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // Two more characters must follow '%'. For the field ":%4" (size 3, i = 1), i + 2 is 3 and
        // reaches the size, so the field is rejected.
        if (i + 2 >= field.size()) return false;
        int a = HexValue(field[i + 1]), b = HexValue(field[i + 2]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return true;
}

// Splits on each single blank and keeps empty pieces, so doubled or trailing blanks add a field
// and fail the field-count checks. The result always has at least one piece, so f[0] always
// exists.
std::vector<std::string> SplitBlanks(const std::string& line) {
    std::vector<std::string> r;
    std::string cur;
    for (char c : line) {
        if (c == ' ') {
            r.push_back(cur);
            cur.clear();
        } else cur += c;
    }
    r.push_back(cur);
    return r;
}

}   // namespace

std::string RegistryFold(const std::string& name) {
    std::string r = name;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string WriteRegistryText(const RegistryKeys& keys) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [f, k] : keys) {
        out += "K " + Escape(k.path) + "\n";
        for (const auto& [vf, v] : k.values)
            out += std::string(v.kind == RegistryValueKind::Text ? "S " : "N ") + Escape(v.name) + " " +
                   Escape(v.data) + "\n";
    }
    out += std::string(kEnd) + "\n";
    return out;
}

bool ReadRegistryText(const std::string& text, RegistryKeys& keys, std::string& error) {
    keys.clear();
    auto fail = [&](const std::string& why) {
        keys.clear();
        error = why;
        return false;
    };
    size_t pos = 0;
    int n = 0;
    RegistryKey* cur = nullptr;
    bool ended = false;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // Every line the writer writes ends with "\n": a line without one is
        // the rest of a file that was cut short.
        if (eol == std::string::npos) return fail("the file ends in the middle of a line");
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++n;
        if (ended) return fail("line " + std::to_string(n) + " follows the end");
        if (n == 1) {
            if (line != kHeader) return fail("unknown header");
            continue;
        }
        if (line == kEnd) {
            ended = true;
            continue;
        }
        if (line.empty()) continue;
        auto f = SplitBlanks(line);
        std::string a, b;
        if (f[0] == "K" && f.size() == 2 && Unescape(f[1], a)) {
            // A later K line whose path folds to the same key reuses that key: it keeps the key's
            // values and takes the later spelling of the path.
            cur = &keys[RegistryFold(a)];
            cur->path = a;
        } else if ((f[0] == "S" || f[0] == "N") && f.size() == 3 && cur && Unescape(f[1], a) && Unescape(f[2], b)) {
            RegistryValue& v = cur->values[RegistryFold(a)];
            v.name = a;
            v.kind = f[0] == "S" ? RegistryValueKind::Text : RegistryValueKind::Number;
            v.data = b;
        } else {
            return fail("line " + std::to_string(n) + " is not a key or a value");
        }
    }
    if (n == 0) return fail("the file is empty");
    if (!ended) return fail("the file ends before its last line");
    return true;
}

}   // namespace Platform
