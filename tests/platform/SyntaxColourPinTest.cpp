// The exact colours the line parser gives a sizeable sample of real Perl in
// the editor engine: every style byte and every line state of a few perl core
// library modules (and of a text with every kind of line end, URLs and a
// character 0), folded into one checksum per document. The checksums were
// taken from the colouring as it is meant to be; any change in what a
// character is coloured with, or in the state a line ends in, shows here.
// Also after edits: a character typed and taken away again, lines joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <Qsci/qsciscintilla.h>

#include "platform/editor/SyntaxLexer.h"
#include "support/Fixture.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

using Sci = QsciScintillaBase;

const char* const CoreLibrary = "/usr/share/perl/5.36/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SyntaxColourPinTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        editor = new QsciScintilla;
        editor->SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
        LoadBuiltInPerlScheme(parser);
        lexer = new TSyntaxLexer(editor);
        lexer->SetParser(&parser);
        editor->setLexer(lexer);
    }
    void TearDown() override {
        delete editor;
        vt::AppTest::TearDown();
    }
    long Send(unsigned msg, unsigned long w = 0, long l = 0) const { return editor->SendScintilla(msg, w, l); }
    void SetText(const std::string& bytes) {
        Send(Sci::SCI_CLEARALL);
        editor->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    }
    // Colours what is not coloured yet; FNV-1a over every style byte and every line state.
    std::uint64_t Checksum() {
        Send(Sci::SCI_COLOURISE, static_cast<unsigned long>(Send(Sci::SCI_GETENDSTYLED)), -1);
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](std::uint32_t v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        const long n = Send(Sci::SCI_GETLENGTH);
        EXPECT_EQ(Send(Sci::SCI_GETENDSTYLED), n);
        for (long p = 0; p < n; ++p)
            mix(static_cast<std::uint32_t>(Send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p))));
        const long lines = Send(Sci::SCI_GETLINECOUNT);
        for (long l = 0; l < lines; ++l) mix(static_cast<std::uint32_t>(lexer->LineState(static_cast<int>(l))));
        return h;
    }
    // The styles after a character typed at the start of a line, and after it is taken away again.
    std::uint64_t ChecksumAfterEdits(long line) {
        const long pos = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        editor->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "\"");
        std::uint64_t h = Checksum();
        Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), 1);
        h = h * 31 + Checksum();
        // The line joined with the one before.
        Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos - 1), 1);
        return h * 31 + Checksum();
    }

    QsciScintilla* editor = nullptr;
    TSyntaxParser parser;
    TSyntaxLexer* lexer = nullptr;
};

// FNV-1a of a text's bytes.
std::uint64_t Fingerprint(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

constexpr std::uint64_t kInputTextBalanced = 15962088879973218512ull, kInputPodSimple = 9181185131633865632ull,
                        kInputCpan = 15923419713663188979ull, kInputMathBigInt = 5575117823441137672ull,
                        kInputWholeLibrary = 1337691785322261006ull;

TEST_F(SyntaxColourPinTest, CoreLibraryModulesKeepTheirColours) {
    struct Case {
        const char* File;
        std::uint64_t Input;   // the file's bytes the colours were recorded on
        std::uint64_t Whole;   // coloured from the top
        std::uint64_t AfterEdits;   // after the edits at line 40
    };
    const Case cases[] = {
        {"Text/Balanced.pm", kInputTextBalanced, 13050864940446784114ull, 5125702445305437643ull},
        {"Pod/Simple.pm", kInputPodSimple, 4696517388748358476ull, 8712475938525914400ull},
        {"CPAN.pm", kInputCpan, 11563898250529492660ull, 958619949392517743ull},
        {"Math/BigInt.pm", kInputMathBigInt, 6055268854938677048ull, 12831565042703117536ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = std::string(CoreLibrary) + c.File;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "the perl core library is not at " << CoreLibrary;
        const std::string bytes = ReadFile(path);
        // Another perl release (or a security update of the library) is other
        // text: the recorded colours say nothing about it.
        if (Fingerprint(bytes) != c.Input)
            GTEST_SKIP() << c.File << " is not the text the colours were recorded on (" << Fingerprint(bytes) << ")";
        SetText(bytes);
        EXPECT_EQ(Checksum(), c.Whole);
        EXPECT_EQ(ChecksumAfterEdits(40), c.AfterEdits);
    }
}

// The parser alone over every module of the core library: each FontID and
// each line's end state, as the editor would ask for them line by line.
TEST_F(SyntaxColourPinTest, WholeCoreLibraryKeepsItsFontIDs) {
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::exists(CoreLibrary))
        for (const auto& e : std::filesystem::recursive_directory_iterator(CoreLibrary))
            if (e.is_regular_file() && e.path().extension() == ".pm") paths.push_back(e.path());
    if (paths.empty()) GTEST_SKIP() << "the perl core library is not at " << CoreLibrary;
    std::sort(paths.begin(), paths.end());
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint32_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    std::uint64_t input = 1469598103934665603ull;
    for (const auto& p : paths) input = input * 31 + Fingerprint(ReadFile(p.string()));
    if (input != kInputWholeLibrary)
        GTEST_SKIP() << "the core library is not the one the colours were recorded on (" << input << ")";
    std::vector<std::uint8_t> attrs;
    for (const auto& p : paths) {
        const std::string text = ReadFile(p.string());
        TLineParseState state = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            TSimpleParser::InitLineAttrs(attrs, nl - pos);
            state = parser.ParseLine(std::string_view(text).substr(pos, nl - pos), state, attrs);
            for (std::uint8_t a : attrs) mix(a);
            mix(state);
            pos = nl + 1;
        }
    }
    EXPECT_EQ(h, 16475679134886822653ull);
}

TEST_F(SyntaxColourPinTest, LineEndsUrlsAndCharacterZeroKeepTheirColours) {
    std::string text =
        "my $u = 'http://example.org/a?b=1';  # see www.example.org, or WWW.X.Y.\r\n"
        "print \"mailto:someone\\@example.org\\\n still the string\";\r"
        "$x = 0x1F + 3.5e-2 + 17; # ftp://host/file.\n"
        "s/a/b/g; tr/a-z/A-Z/; qw(a b c); $^W; ${^WARNING_BITS}; @ARGV\n"
        "line with a ";
    text += '\0';
    text += " zero and a,comma,in words: file://x\n\n\r\r\n\tsub f { return wantarray ? @_ : $_[0] }\n";
    SetText(text);
    EXPECT_EQ(Checksum(), 8113652685099750973ull);
    lexer->SetUrlHighlighting(false);
    EXPECT_EQ(Checksum(), 8476596501388659315ull);
}

}   // namespace
