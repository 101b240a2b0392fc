// The quick path of the line parser (tokens settled by their first byte, lines
// of a scheme whose root enters no block, engine styles written as the tokens
// are) against the plain reading that tries every rule token by token: both
// must give every line the same bytes and the same end state, for several
// schemes, on the perl core library and on generated lines full of the
// characters the rules turn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"
#include "syntax/SyntaxScheme.h"

#include "SchemeTestUtil.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Lines of a text, split at LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Lines made of pieces that open, close and escape what the schemes know.
std::string GeneratedText(unsigned seed, int lines, bool zeros) {
    static const char* const pieces[] = {
        "my",    "$x",    "@a",         "%h",     "$#",      "$$",     "$",       "@",          "%",   "print",
        "Print", "PRINT", "printf",     "0x1F",   "0x",      "0b101",  "12.5e-3", "7.",         "1e",  "-7",
        "-",     " ",     "  ",         "\t",     "#",       "# c",    "\"",      "'",          "`",   "\\",
        "\\\"",  "=pod",  "=cut",       "=head1", "__END__", "(",      "<",       "((",         "{",   "}",
        ";",     ",",     ",x",         "a,b",    "::",      "->",     "/*",      "*/",         "/",   "=",
        "==",    "if",    "sub",        "$_",     "${^W}",   "STDERR", "<%",      "%>",         "rem", "mer",
        "x_1",   "\x7f",  "\xc3\xa9",   "&",      "!",       "~",      "abc$",    "$abc$",      "[",   "]",
        "q",     "qw",    "http://x.y", "<<",     ">>",      "&&",     "'it''s'", "\"a\\\"b\"", "0",   "09"};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> count(0, 14);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (int l = 0; l < lines; ++l) {
        const int n = count(rng);
        for (int k = 0; k < n; ++k) text += pieces[pick(rng)];
        if (zeros && rng() % 97 == 0) text += '\0';
        text += '\n';
    }
    return text;
}

// A scheme for each way the quick path can be taken or left.
void CaseInsensitivePerl(TSyntaxScheme& s) {
    BuildPerlScheme(s);
    s.SyntaxBlocks[0].CaseSensitive = false;
}

void AddPair(TBlockTokenList& list, const char* left, const char* right, std::int32_t fontID) {
    TBlockToken& t = list.Add();
    t.LeftDelimiter = left;
    t.RightDelimiter = right;
    t.FontID = fontID;
}

void AffixesAndDirectives(TSyntaxScheme& s) {
    BuildPerlScheme(s);
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.UseSuffixedIdentifiers = b.UsePrefixedSuffixedIdentifiers = true;
    b.IdentSuffixes.Add().LeftDelimiter = "$";
    AddPair(b.IdentPrefixesSuffixes, "<%", "%>", -1);
    b.IdentPrefixes.Add().LeftDelimiter = "$$";   // after the one-character "$": never the first to match
    b.UseLineDirectives = true;
    b.LineDirectivePrefix = "=";
    b.FIDirective = 12;
    b.UseFullLineComments = true;
    b.FullLineCommentDelimiters.Add().LeftDelimiter = ";";
    b.UseMultiLineStrings = true;
    AddPair(b.MultiLineStringDelimiters, "<<", ">>", 5);
    b.UseMultiLineComments = true;
    AddPair(b.MultiLineCommentDelimiters, "rem", "mer", 4);
    b.UseSuffixedNumbers = b.UseMultipleNumSuffixes = true;
    b.NumSuffixes.Add().LeftDelimiter = "q";
    b.FirstIdentChars.Include(',');
    b.OtherIdentChars.Include(',');
}

struct SchemeCase {
    const char* Name;
    std::function<void(TSyntaxParser&)> Load;
};

std::vector<SchemeCase> Schemes() {
    auto from = [](void (*build)(TSyntaxScheme&)) {
        return [build](TSyntaxParser& p) {
            TSyntaxScheme s;
            build(s);
            p.SetSyntaxScheme(s);
        };
    };
    std::vector<SchemeCase> cases = {
        {"built-in Perl", [](TSyntaxParser& p) { LoadBuiltInPerlScheme(p); }},
        {"Perl ignoring case", from(CaseInsensitivePerl)},
        {"affixes, directives, multi-line strings", from(AffixesAndDirectives)},
        {"child block", from(schemetest::FillRichScheme)},
    };
#ifdef VOSTRANE_DATA_DIR
    for (const char* name : {"perl.sch", "perld.sch"})
        cases.push_back({name, [name](TSyntaxParser& p) {
                             p.SyntaxScheme().LoadFromFile(std::string(VOSTRANE_DATA_DIR) + "/Syntax/" + name);
                         }});
#endif
    return cases;
}

// Colours the lines with the quick path and with the plain reading, each
// line starting in the state the line before ended in, as the editor does;
// also the quick path writing engine styles against the plain FontIDs mapped.
void ExpectSameColours(const SchemeCase& scheme, const std::vector<std::string_view>& lines) {
    TSyntaxParser quick, plain;
    scheme.Load(quick);
    scheme.Load(plain);
    plain.QuickScan = false;
    std::array<std::uint8_t, 256> map{};
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(255 - i);

    std::vector<std::uint8_t> a, b, mapped;
    TLineParseState sa = 0, sb = 0, sm = 0;
    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size() && mismatches < 5; ++i) {
        const std::string_view line = lines[i];
        TSimpleParser::InitLineAttrs(a, line.size());
        TSimpleParser::InitLineAttrs(b, line.size());
        const TLineParseState ea = quick.ParseLine(line, sa, a);
        const TLineParseState eb = plain.ParseLine(line, sb, b);
        // The mapped form takes the line up to its first character 0.
        const std::string_view cut = line.substr(0, std::min(line.find('\0'), line.size()));
        mapped.assign(line.size(), 0);
        const TLineParseState em = quick.ParseLineMapped(cut, sm, mapped, map);
        std::vector<std::uint8_t> expectMapped(b);
        for (std::uint8_t& v : expectMapped) v = map[v];
        if (ea != eb || a != b || em != eb || mapped != expectMapped) {
            ++mismatches;
            ADD_FAILURE() << scheme.Name << ", line " << i << " \"" << line << "\" from state " << sb
                          << ": quick ends in " << ea << ", mapped in " << em << ", plain in " << eb;
        }
        sa = ea;
        sb = eb;
        sm = em;
    }
}

TEST(QuickScan, GeneratedLinesColourAsThePlainReading) {
    const std::string text = GeneratedText(20261213, 20000, true);
    const std::vector<std::string_view> lines = SplitLines(text);
    for (const SchemeCase& scheme : Schemes()) ExpectSameColours(scheme, lines);
}

TEST(QuickScan, CoreLibraryColoursAsThePlainReading) {
    const std::filesystem::path root = "/usr/share/perl/5.36";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "the perl core library is not at " << root;
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".pm") all += ReadBytes(e.path()) + "\n";
    const std::vector<std::string_view> lines = SplitLines(all);
    for (const SchemeCase& scheme : Schemes()) ExpectSameColours(scheme, lines);
}

}   // namespace
