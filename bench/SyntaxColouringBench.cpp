// Syntax colouring of Perl text in the editor engine: our line parser
// (through the editor's highlighter) against the engine's own Perl lexer
// (QsciLexerPerl), side by side on the same text. Our parser runs with the
// built-in Perl scheme (`Ours`) and with the scheme users get, the shipped
// "perl.sch" read from its file (`Shipped`: the built-in one plus POD, and
// the text after __END__ or __DATA__ coloured as comment).
//   - every .pm file of the perl core library, each as a document of its own,
//     coloured as just loaded;
//   - one document of 100,000 lines made of them, coloured as just loaded, in
//     two corpora (the argument `corpus`): 0, the first 100,000 lines of the
//     library's files in name order, whose first module ends with __END__ at
//     line 19, so that the engine's lexer takes the remaining 99,981 lines as
//     data while the built-in scheme lexes them as code; 1, the same files
//     each cut at its __END__ or __DATA__ line (code and POD only), so that
//     every highlighter lexes the whole document (`data lines` counts the
//     lines after the document's first __END__ or __DATA__ line);
//   - how often the two agree on the class of each character of the fair
//     corpus (comment, string, number, keyword, variable or other), so that a
//     speed ratio is read beside the detail each gives;
//   - re-colouring after a one-character edit at the top, in the middle and
//     at the end of that file: both colour what an editor does after a key,
//     from the edit to the end of the screen (60 lines), the edit timed apart.
// The engine's lexer runs with folding off, so both only colour; neither
// editor sends the engine's insertion and deletion reports (the script editor
// does not while no accessibility client is active; each one costs a count of
// the characters from the top), so that the edits cost alike.
//
//   cmake -S . -B build-bench -DVOSTRANE_BENCH=ON && cmake --build build-bench --target bench_syntax_colouring
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_syntax_colouring
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <Qsci/qscidocument.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include "platform/editor/SyntaxLexer.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

using Sci = QsciScintillaBase;

#ifndef PERL_CORE_LIBRARY
#define PERL_CORE_LIBRARY "/usr/share/perl/5.36"
#endif
#ifndef SHIPPED_PERL_SCHEME
#define SHIPPED_PERL_SCHEME "data/Syntax/perl.sch"
#endif

struct Corpus {
    std::vector<std::string> Files;   // each .pm file, in name order
    std::string Large;   // 100,000 lines made of them
    std::string LargeCode;   // 100,000 lines of them, each cut at its __END__ / __DATA__
    long long FileLines = 0;
};

// The first 100,000 lines of the text, repeated from its start if it is shorter.
std::string FirstLines(const std::string& all) {
    std::string out;
    int lines = 0;
    std::size_t pos = 0;
    while (lines < 100000) {
        const std::size_t nl = all.find('\n', pos);
        out.append(all, pos, nl - pos + 1);
        ++lines;
        pos = nl + 1 >= all.size() ? 0 : nl + 1;
    }
    return out;
}

// A file's text up to its __END__ or __DATA__ line (which ends the program).
std::string CodePart(const std::string& file) {
    std::size_t pos = 0;
    while (pos < file.size()) {
        if (file.compare(pos, 7, "__END__") == 0 || file.compare(pos, 8, "__DATA__") == 0) return file.substr(0, pos);
        const std::size_t nl = file.find('\n', pos);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return file;
}

// The lines after the text's first __END__ or __DATA__ line.
long long DataLines(const std::string& text) {
    const std::size_t code = CodePart(text).size();
    if (code == text.size()) return 0;
    return static_cast<long long>(std::count(text.begin() + static_cast<std::ptrdiff_t>(code), text.end(), '\n')) - 1;
}

const Corpus& Text() {
    static const Corpus c = [] {
        Corpus c;
        std::vector<std::filesystem::path> paths;
        const std::filesystem::path root = std::filesystem::canonical(PERL_CORE_LIBRARY);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".pm") paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        std::string all, code;
        for (const auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), {});
            if (!s.empty() && s.back() != '\n') s += '\n';
            for (char ch : s) c.FileLines += ch == '\n';
            all += s;
            code += CodePart(s);
            c.Files.push_back(std::move(s));
        }
        c.Large = FirstLines(all);
        c.LargeCode = FirstLines(code);
        return c;
    }();
    return c;
}

void SetBytes(QsciScintilla& e, const std::string& bytes) {
    e.SendScintilla(Sci::SCI_CLEARALL);
    e.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    e.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
}

// Whether the current document is coloured to its end, some of it in another
// style than the given plain one.
bool StyledToEnd(QsciScintilla& e, int plain) {
    const long n = e.SendScintilla(Sci::SCI_GETLENGTH);
    if (e.SendScintilla(Sci::SCI_GETENDSTYLED) < n) return false;
    for (long p = 0; p < n; p += 97)
        if (e.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p)) != plain) return true;
    return false;
}

// The editor is told before each change only (what the highlighter needs).
void QuietEdits(QsciScintilla& e) {
    e.SendScintilla(Sci::SCI_SETMODEVENTMASK,
                    static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
}

// An editor coloured by our parser, or by the engine's Perl lexer.
struct Ours {
    QsciScintilla Editor;
    TSyntaxParser Parser;
    TSyntaxLexer* Lexer;
    Ours() {
        Editor.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
        QuietEdits(Editor);
        LoadBuiltInPerlScheme(Parser);
        Lexer = new TSyntaxLexer(&Editor);
        Lexer->SetParser(&Parser);
        Attach();
    }
    void Attach() { Editor.setLexer(Lexer); }
    bool Coloured() { return StyledToEnd(Editor, TSyntaxLexer::FirstEngineStyle); }
    long long LinesParsed() const { return Lexer->LinesParsed(); }
    void ColourAll() {
        Lexer->Invalidate();
        Editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }
};

// Our parser with the shipped scheme, read from its file as a script window
// reads it.
struct Shipped : Ours {
    Shipped() {
        TSyntaxScheme& scheme = Parser.SyntaxScheme();
        scheme.LoadFromFile(SHIPPED_PERL_SCHEME);
        scheme.Rebuild();
        Lexer->Invalidate();
    }
};

struct Engine {
    QsciScintilla Editor;
    QsciLexerPerl* Lexer;
    Engine() {
        Editor.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
        QuietEdits(Editor);
        Lexer = new QsciLexerPerl(&Editor);
        Attach();
    }
    void Attach() {
        Editor.setLexer(Lexer);
        Editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold", "0");
    }
    bool Coloured() { return StyledToEnd(Editor, 0); }
    long long LinesParsed() const { return -1; }   // not counted by the engine
    // The engine's lexer colours the whole range whatever was coloured before.
    void ColourAll() { Editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L); }
};

// Both colour documents just loaded: the text is set again before each round
// (not timed), so that neither finds styles or line states of the round before.
template <class E>
void ColourCoreLibraryFiles(benchmark::State& state) {
    E e;
    const std::vector<std::string>& files = Text().Files;
    std::vector<std::unique_ptr<QsciDocument>> docs;
    for (const std::string& f : files) {
        docs.push_back(std::make_unique<QsciDocument>());
        e.Editor.setDocument(*docs.back());
        e.Attach();   // the engine keeps the lexer per document
        SetBytes(e.Editor, f);
    }
    e.ColourAll();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < docs.size(); ++i) {
            e.Editor.setDocument(*docs[i]);
            SetBytes(e.Editor, files[i]);
        }
        state.ResumeTiming();
        for (const auto& d : docs) {
            e.Editor.setDocument(*d);
            e.ColourAll();
        }
    }
    if (!e.Coloured()) state.SkipWithError("the text was not coloured");
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(Text().FileLines), benchmark::Counter::kIsIterationInvariantRate);
}

template <class E>
void ColourLargeFile(benchmark::State& state) {
    const std::string& text = state.range(0) == 0 ? Text().Large : Text().LargeCode;
    E e;
    SetBytes(e.Editor, text);
    e.ColourAll();
    for (auto _ : state) {
        state.PauseTiming();
        SetBytes(e.Editor, text);
        state.ResumeTiming();
        e.ColourAll();
    }
    if (!e.Coloured()) state.SkipWithError("the text was not coloured");
    state.counters["lines/s"] = benchmark::Counter(100000.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["data lines"] = static_cast<double>(DataLines(text));
}

// One character typed at a line and taken away again, in turns; after each
// edit the engine is asked to colour from the edit to the end of the screen
// (60 lines on), as painting does, and only that is timed (the edit itself
// costs the same whoever colours; its mean time is reported as "edit us").
template <class E>
void RecolourAfterEdit(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    E e;
    SetBytes(e.Editor, Text().Large);
    e.ColourAll();
    const auto line = static_cast<unsigned long>(state.range(0));
    const long pos = e.Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long screenEnd = e.Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 60);   // the end: -1
    bool typed = false;
    double editSeconds = 0;
    const long long parsedBefore = e.LinesParsed();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (typed) e.Editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), 1L);
        else e.Editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), " ");
        typed = !typed;
        const auto t1 = Clock::now();
        e.Editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(pos), screenEnd);
        const auto t2 = Clock::now();
        editSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    if (e.Editor.SendScintilla(Sci::SCI_GETENDSTYLED) < screenEnd) state.SkipWithError("the screen was not coloured");
    state.counters["edit us"] = benchmark::Counter(editSeconds * 1e6, benchmark::Counter::kAvgIterations);
    if (e.LinesParsed() >= 0)
        state.counters["lines parsed"] =
            benchmark::Counter(static_cast<double>(e.LinesParsed() - parsedBefore), benchmark::Counter::kAvgIterations);
}

// The classes both highlighters are compared on.
enum TokenClass { Comment, String, Number, Keyword, Variable, Other, ClassCount };
constexpr std::array<const char*, ClassCount> ClassNames = {"comment", "string",   "number",
                                                            "keyword", "variable", "other"};

// The class of a FontID of the Perl schemes (the same FontIDs in the built-in
// and the shipped one), as the user sees it: 14 is the keyword set of perl's
// special variables and handles; other variables are drawn as plain text
// (FontID 0, which looks as the identifiers' 11 and the symbols' 9 do).
TokenClass ClassOfFontID(std::uint8_t id) {
    switch (id) {
        case 1:
        case 2:
        case 3:
            return Number;
        case 4:
            return Comment;
        case 5:
        case 6:
        case 7:
            return String;
        case 8:
        case 10:
        case 13:
            return Keyword;
        case 14:
            return Variable;
        default:
            return Other;
    }
}

// The class of a style of the engine's Perl lexer. POD is comment (the
// shipped scheme colours it so); here-documents, q/qq/qw/qx and the variables
// interpolated in strings are strings; patterns, substitutions and
// transliterations (which no scheme colours as a string) are other.
TokenClass ClassOfEngineStyle(int style) {
    switch (style) {
        case QsciLexerPerl::Comment:
        case QsciLexerPerl::POD:
        case QsciLexerPerl::PODVerbatim:
        case QsciLexerPerl::DataSection:
            return Comment;
        case QsciLexerPerl::Number:
            return Number;
        case QsciLexerPerl::Keyword:
            return Keyword;
        case QsciLexerPerl::Scalar:
        case QsciLexerPerl::Array:
        case QsciLexerPerl::Hash:
        case QsciLexerPerl::SymbolTable:
            return Variable;
        case QsciLexerPerl::DoubleQuotedString:
        case QsciLexerPerl::SingleQuotedString:
        case QsciLexerPerl::Backticks:
        case QsciLexerPerl::HereDocumentDelimiter:
        case QsciLexerPerl::SingleQuotedHereDocument:
        case QsciLexerPerl::DoubleQuotedHereDocument:
        case QsciLexerPerl::BacktickHereDocument:
        case QsciLexerPerl::QuotedStringQ:
        case QsciLexerPerl::QuotedStringQQ:
        case QsciLexerPerl::QuotedStringQX:
        case QsciLexerPerl::QuotedStringQW:
        case QsciLexerPerl::DoubleQuotedStringVar:
        case QsciLexerPerl::BackticksVar:
        case QsciLexerPerl::DoubleQuotedHereDocumentVar:
        case QsciLexerPerl::BacktickHereDocumentVar:
        case QsciLexerPerl::QuotedStringQQVar:
        case QsciLexerPerl::QuotedStringQXVar:
            return String;
        default:
            return Other;
    }
}

// Every character of the fair corpus (code and POD only) but blanks, classed
// by each side: our parser with the built-in (`scheme:0`) or the shipped
// (`scheme:1`) Perl scheme, line by line from the state the line before ended
// in, as the script editor's highlighter drives it; the engine's Perl lexer
// through its editor, as in the timings. Counters: per class, the characters
// both put in it of those either does (`<class> %`), and over all characters
// the share both class alike (`agree %`); the table of which class each side
// gives each character goes to stderr. Not a timing: one pass.
void ClassAgreement(benchmark::State& state) {
    const std::string& text = Text().LargeCode;
    Engine engine;
    SetBytes(engine.Editor, text);
    engine.ColourAll();
    if (!engine.Coloured()) state.SkipWithError("the text was not coloured");
    TSyntaxParser parser;
    LoadBuiltInPerlScheme(parser);
    if (state.range(0) == 1) {
        parser.SyntaxScheme().LoadFromFile(SHIPPED_PERL_SCHEME);
        parser.SyntaxScheme().Rebuild();
    }
    // table[ours][engine]: characters so classed.
    std::array<std::array<long long, ClassCount>, ClassCount> table{};
    for (auto _ : state) {
        table = {};
        std::vector<std::uint8_t> attrs;
        TLineParseState s = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t nl = text.find('\n', pos);
            const std::string_view line(text.data() + pos, nl - pos);
            TSimpleParser::InitLineAttrs(attrs, line.size());
            s = parser.ParseLine(line, s, attrs);
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char ch = line[i];
                if (ch == ' ' || ch == '\t' || ch == '\r') continue;
                const auto style = static_cast<int>(
                    engine.Editor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos + i)));
                ++table[ClassOfFontID(attrs[i])][ClassOfEngineStyle(style)];
            }
            pos = nl + 1;
        }
    }
    long long all = 0, alike = 0;
    std::fprintf(stderr, "\nscheme:%d, rows ours, columns the engine's lexer (characters)\n%10s",
                 static_cast<int>(state.range(0)), "");
    for (const char* n : ClassNames) std::fprintf(stderr, "%10s", n);
    std::fprintf(stderr, "\n");
    for (int o = 0; o < ClassCount; ++o) {
        std::fprintf(stderr, "%10s", ClassNames[static_cast<std::size_t>(o)]);
        for (int e = 0; e < ClassCount; ++e) {
            const long long n = table[static_cast<std::size_t>(o)][static_cast<std::size_t>(e)];
            std::fprintf(stderr, "%10lld", n);
            all += n;
            alike += o == e ? n : 0;
        }
        std::fprintf(stderr, "\n");
    }
    for (int c = 0; c < Other; ++c) {
        long long either = 0;
        for (int k = 0; k < ClassCount; ++k)
            either += table[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] +
                      table[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
        const long long both = table[static_cast<std::size_t>(c)][static_cast<std::size_t>(c)];
        either -= both;
        state.counters[std::string(ClassNames[static_cast<std::size_t>(c)]) + " %"] =
            either > 0 ? 100.0 * static_cast<double>(both) / static_cast<double>(either) : 100.0;
    }
    state.counters["agree %"] = all > 0 ? 100.0 * static_cast<double>(alike) / static_cast<double>(all) : 0.0;
    if (table[Comment][Comment] == 0 || table[String][String] == 0) state.SkipWithError("nothing classed alike");
}

// The parser alone on the 100,000 lines, without the engine.
void ParseLargeFileOnly(benchmark::State& state) {
    TSyntaxParser parser;
    LoadBuiltInPerlScheme(parser);
    const std::string& text = Text().Large;
    std::vector<std::uint8_t> attrs;
    for (auto _ : state) {
        TLineParseState s = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t nl = text.find('\n', pos);
            const std::string_view line(text.data() + pos, nl - pos);
            TSimpleParser::InitLineAttrs(attrs, line.size());
            s = parser.ParseLine(line, s, attrs);
            pos = nl + 1;
        }
        benchmark::DoNotOptimize(s);
    }
    state.counters["lines/s"] = benchmark::Counter(100000.0, benchmark::Counter::kIsIterationInvariantRate);
}

}   // namespace

// Iteration caps keep the whole run short (bench/README).
BENCHMARK_TEMPLATE(ColourCoreLibraryFiles, Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(ColourCoreLibraryFiles, Shipped)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(ColourCoreLibraryFiles, Engine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(ColourLargeFile, Ours)
    ->ArgName("corpus")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_TEMPLATE(ColourLargeFile, Shipped)
    ->ArgName("corpus")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_TEMPLATE(ColourLargeFile, Engine)
    ->ArgName("corpus")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_TEMPLATE(RecolourAfterEdit, Ours)
    ->Arg(0)
    ->Arg(50000)
    ->Arg(99940)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK_TEMPLATE(RecolourAfterEdit, Shipped)
    ->Arg(0)
    ->Arg(50000)
    ->Arg(99940)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK_TEMPLATE(RecolourAfterEdit, Engine)
    ->Arg(0)
    ->Arg(50000)
    ->Arg(99940)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK(ClassAgreement)->ArgName("scheme")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ParseLargeFileOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
