#include "cgi/PageCharset.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "text/Charsets.h"
#include "text/FormEncoding.h"

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// "Name: value" with a name of the characters HTTP allows in a header name.
bool IsHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!(std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c))) return false;
    }
    return true;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes of the tag whose name ends before `i`, up to its ">"; `i`
// ends after it (or at the end of the text).
Attributes ReadAttributes(std::string_view s, size_t& i) {
    Attributes out;
    while (i < s.size()) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == '/')) ++i;
        if (i >= s.size()) break;
        if (s[i] == '>') {
            ++i;
            break;
        }
        const size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '/' && s[i] != '>' && (s[i] != '=' || i == nameStart)) ++i;
        std::string name = Lower(s.substr(nameStart, i - nameStart));
        while (i < s.size() && IsSpace(s[i])) ++i;
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && IsSpace(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const size_t end = s.find(s[i], i + 1);
                const size_t stop = end == std::string_view::npos ? s.size() : end;
                value = std::string(s.substr(i + 1, stop - i - 1));
                i = end == std::string_view::npos ? s.size() : end + 1;
            } else {
                const size_t valueStart = i;
                while (i < s.size() && !IsSpace(s[i]) && s[i] != '>') ++i;
                value = std::string(s.substr(valueStart, i - valueStart));
            }
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

const std::string* Attribute(const Attributes& attributes, std::string_view name) {
    for (const auto& [n, v] : attributes)
        if (n == name) return &v;
    return nullptr;
}

// The tags of an HTML text in order: calls take(name, attributes) for
// each start tag (name in lower case) until take returns
// false. Comments, end tags, declarations and the text of scripts and style
// sheets are passed over.
template <class Take>
void ForEachTag(std::string_view s, Take take) {
    size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        if (s.compare(i, 4, "<!--") == 0) {
            const size_t end = s.find("-->", i + 4);
            if (end == std::string_view::npos) return;
            i = end + 3;
            continue;
        }
        if (i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
            size_t j = i + 1;
            while (j < s.size() && !IsSpace(s[j]) && s[j] != '/' && s[j] != '>') ++j;
            const std::string name = Lower(s.substr(i + 1, j - i - 1));
            const Attributes attributes = ReadAttributes(s, j);
            if (!take(name, attributes)) return;
            i = j;
            if (name == "script" || name == "style" || name == "textarea" || name == "title") {
                // Their text is no markup: the next tag is after their end tag.
                const std::string lower = Lower(s.substr(i));
                const size_t end = lower.find("</" + name);
                if (end == std::string::npos) return;
                i += end + 2;
            }
            continue;
        }
        if (i + 1 < s.size() && (s[i + 1] == '/' || s[i + 1] == '!' || s[i + 1] == '?')) {
            const size_t end = s.find('>', i + 1);
            if (end == std::string_view::npos) return;
            i = end + 1;
            continue;
        }
        ++i;
    }
}

}   // namespace

TPageDeclarations ReadPageDeclarations(std::string_view output) {
    TPageDeclarations page;
    // The CGI header block: header lines up to the first empty line.
    size_t at = 0;
    bool header = false;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string_view::npos) break;
        std::string_view line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        if (line.empty()) {
            page.IsPage = header;
            break;
        }
        if (!IsHeaderLine(line)) break;
        header = true;
        if (Lower(Trimmed(line.substr(0, line.find(':')))) == "content-type")
            page.ContentType = std::string(Trimmed(line.substr(line.find(':') + 1)));
    }
    if (!page.IsPage) {
        page.ContentType.clear();
        return page;
    }
    page.HeaderLabel = Charsets::FromContentType(page.ContentType);
    const std::string_view body = output.substr(at);
    if (body.substr(0, 3) == "\xEF\xBB\xBF") page.Bom = "UTF-8";
    else if (body.substr(0, 2) == "\xFF\xFE") page.Bom = "UTF-16LE";
    else if (body.substr(0, 2) == "\xFE\xFF") page.Bom = "UTF-16BE";
    page.MetaLabel = Charsets::FromMeta(body);
    ForEachTag(body, [&](const std::string& name, const Attributes& attributes) {
        if (name != "form") return true;
        page.HasForm = true;
        if (const std::string* accept = Attribute(attributes, "accept-charset")) page.AcceptCharset = *accept;
        return false;
    });
    return page;
}

std::string DeclaredPageEncoding(const TPageDeclarations& page) {
    if (!page.Bom.empty()) return page.Bom;
    if (std::string name = Charsets::Canonical(page.HeaderLabel); !name.empty()) return name;
    if (std::string name = Charsets::Canonical(page.MetaLabel); !name.empty()) {
        // A page that names UTF-16 in itself is read as ASCII to find that
        // name: it is no UTF-16 and reads as UTF-8.
        if (name == Charsets::kUtf16LE || name == Charsets::kUtf16BE) return std::string(Charsets::kUtf8);
        return name;
    }
    return "";
}

std::string PageEncoding(const TPageDeclarations& page) {
    std::string name = DeclaredPageEncoding(page);
    return name.empty() ? std::string(Charsets::kWindows1252) : name;
}

std::string PageFormEncoding(const TPageDeclarations& page) {
    return FormEncoding::SubmitCharset(PageEncoding(page), page.AcceptCharset);
}
