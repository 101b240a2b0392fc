// Layer-internal: colours an editor view through a syntax parser, one line at
// a time. The parser's end state of each line is kept in the engine's line
// state; the lexer keeps each line's start state and whether the line is
// still as it was parsed, so an edit re-colours from the edited line only
// until a line starts in the state it started in before.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <Qsci/qscilexercustom.h>

#include "syntax/SyntaxParser.h"

class QsciScintilla;

// Memory for the per-line records that comes zeroed from the system and is
// not written when the records are made: a script of hundreds of thousands
// of lines gets its records (a few MB) without every page of them being
// touched at its first paint, only the pages of the lines coloured. Only for
// types whose zero bytes are their zero value.
template <class T>
struct TZeroedAllocator {
    using value_type = T;
    TZeroedAllocator() = default;
    template <class U>
    TZeroedAllocator(const TZeroedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    // A new element keeps the zero it came with; an explicit value is written.
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const TZeroedAllocator<U>&) const {
        return true;
    }
};
template <class T>
using TLineRecords = std::vector<T, TZeroedAllocator<T>>;

class TSyntaxLexer : public QsciLexerCustom, public ISyntaxBuffer {
    Q_OBJECT
public:
    // The FontIDs map onto engine styles from here on: below lie the editor's
    // own text styles, and Scintilla reserves 32 to 39.
    static constexpr int FirstEngineStyle = 64;

    explicit TSyntaxLexer(QObject* parent = nullptr);
    ~TSyntaxLexer() override;

    TSimpleParser* Parser() const { return parser_; }
    void SetParser(TSimpleParser* parser);

    // URLs in the text are drawn with FontID 12 (the scheme's URL attribute).
    bool UrlHighlighting() const { return urls_; }
    void SetUrlHighlighting(bool on);

    // Defines the engine styles from the parser's fonts (again after the
    // editor's font was set, which resets every style).
    void ApplyStyles();
    // Every line is to be parsed again (the next styling request colours it).
    void Invalidate();

    // The engine style a FontID is drawn with.
    int EngineStyleOf(int fontID) const { return styleOf_[static_cast<std::size_t>(fontID & 0xFF)]; }
    // Lines parsed since the lexer was created (for tests and measurements).
    long long LinesParsed() const { return linesParsed_; }
    // The state a line ended in when it was last parsed (0 for a line not
    // parsed since the lexer last lost its records). The lexer keeps the line
    // states itself: giving each to the engine costs a change report per line.
    TLineParseState LineState(int line) const;

    // QsciLexer
    const char* language() const override { return "Syntax scheme"; }
    QString description(int style) const override;
    QColor color(int style) const override;
    QColor paper(int style) const override;
    QFont font(int style) const override;
    bool eolFill(int style) const override;
    int styleBitsNeeded() const override { return 8; }
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

    // ISyntaxBuffer
    void ParserFontsChanged(TSimpleParser& parser) override;
    void ParserDestroyed(TSimpleParser& parser) override;

private:
    void TextModified(int position, int modificationType);
    // Brings the per-line records up to the change last announced.
    void FinishEdit();
    void SyncLines(int lineCount);
    void RestyleVisible();

    TSimpleParser* parser_ = nullptr;
    bool urls_ = true;
    long long linesParsed_ = 0;

    // Per line: whether it is as it was parsed, the state it was parsed from
    // and the state it ended in (the line state the next line starts from).
    TLineRecords<std::uint8_t> parsed_;
    TLineRecords<TLineParseState> start_;
    TLineRecords<TLineParseState> end_;
    void* document_ = nullptr;
    // The change announced and not yet taken into the records: its line and
    // the line count before it.
    bool editPending_ = false;
    long editLine_ = 0;
    long editLineCount_ = 0;

    // FontID -> engine style, and what each engine style in use looks like.
    std::array<int, 256> styleOf_{};
    std::array<std::uint8_t, 256> styleByte_{};   // the same as bytes, for the colouring loop
    struct Look {
        QFont Font;
        QColor Fore, Back;
    };
    std::vector<Look> looks_;   // index: engine style - FirstEngineStyle
    Look default_;   // the editor's default style when the lexer was attached

    std::vector<char> styles_;
};

// Marks the URLs of a line: their characters get the given byte (the style of FontID 12).
void MarkUrls(std::string_view text, std::uint8_t* attrs, std::uint8_t url);
