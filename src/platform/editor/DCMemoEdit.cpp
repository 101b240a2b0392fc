// The editing operations of the script editor: clipboard, the selection as
// lines and its replacement, insertion at the caret, column blocks, block
// indent, case changes, bookmarks at the caret and bracket matching.
//
// Every operation that changes text is one step of undo. Columns count
// characters (TDCMemo::ColumnOf); bytes that are no valid UTF-8 pass through
// every operation unchanged.
#include <algorithm>
#include <set>

#include <QChar>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/DCMemo.h"
#include "platform/editor/EditReports.h"
#include "platform/editor/EngineCalls.h"
#include "platform/editor/SyntaxLexer.h"
#include "platform/vcl/Clipbrd.h"
#include "text/TextEncoding.h"

namespace {

using Sci = QsciScintillaBase;
using EngineCalls::S;

// Groups the changes made while it lives into one step of undo.
struct UndoStep {
    const QsciScintilla* v;
    explicit UndoStep(const QsciScintilla* view) : v(view) { S(v, Sci::SCI_BEGINUNDOACTION); }
    ~UndoStep() { S(v, Sci::SCI_ENDUNDOACTION); }
};

std::string Range(const QsciScintilla* v, long a, long b) {
    if (b <= a) return {};
    const char* p = reinterpret_cast<const char*>(S(v, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), b - a));
    return p ? std::string(p, static_cast<size_t>(b - a)) : std::string();
}

void ReplaceRange(const QsciScintilla* v, long a, long b, const std::string& text) {
    S(v, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(a));
    S(v, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(b));
    v->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.data());
}

// Splits at CR LF, lone CR and lone LF; a text ending in a line end gives an
// empty last piece.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// One selection range of the engine (the rows of a column block, or the one range).
struct Span {
    long a, b;
};
std::vector<Span> Spans(const QsciScintilla* v) {
    std::vector<Span> out;
    const long n = S(v, Sci::SCI_GETSELECTIONS);
    for (long i = 0; i < n; ++i)
        out.push_back({S(v, Sci::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i)),
                       S(v, Sci::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i))});
    std::sort(out.begin(), out.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
    return out;
}

// ---- case changes on UTF-8 bytes ----

enum class CaseChange { Upper, Lower, Invert };

// One character becomes one character (the simple case mapping), so columns
// stay where they were; a byte that is no valid sequence is kept.
std::string ChangeCase(const std::string& text, CaseChange how, TTextEncoding encoding) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = TextEncoding::Decode(text, i, cp);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        char32_t to = cp;
        if (how == CaseChange::Upper || (how == CaseChange::Invert && QChar::isLower(cp))) to = QChar::toUpper(cp);
        else if (how == CaseChange::Lower || (how == CaseChange::Invert && QChar::isUpper(cp))) to = QChar::toLower(cp);
        // "µ" has no upper case in windows-1252 (its "Μ" is Greek): it stays.
        if (!TextEncoding::Holds(encoding, to)) to = cp;
        TextEncoding::AppendUtf8(out, to);
        i += len;
    }
    return out;
}

}   // namespace

int TDCMemo::CharacterCount(const std::string& bytes) {
    int n = 0;
    for (size_t i = 0; i < bytes.size(); ++n) {
        char32_t cp = 0;
        const size_t len = TextEncoding::Decode(bytes, i, cp);
        i += len > 0 ? len : 1;
    }
    return n;
}

std::string TDCMemo::CharAtCaret() const {
    const QsciScintilla* v = View();
    const long pos = S(v, Sci::SCI_GETCURRENTPOS);
    const long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    if (pos >= S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))) return {};
    return Range(v, pos, S(v, Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(pos)));
}

// ---- clipboard ----

bool TDCMemo::CanPaste() const { return Clipboard()->HasFormat(CF_TEXT); }
void TDCMemo::CutToClipboard() {
    S(View(), Sci::SCI_CUT);
    NoteCaret();
}
void TDCMemo::CopyToClipboard() { S(View(), Sci::SCI_COPY); }
void TDCMemo::PasteFromClipboard() {
    // A text the script's encoding cannot hold is refused here, with its
    // message; the engine's own paste refuses it too (TEditorView).
    if (!TextEncoding::IsUtf8(source_->Encoding())) {
        std::string text = Clipboard()->AsText();
        if (!source_->AcceptInsert(text)) return;
    }
    S(View(), Sci::SCI_PASTE);
    NoteCaret();
}
void TDCMemo::DeleteSelection() {
    S(View(), Sci::SCI_CLEAR);
    NoteCaret();
}

// ---- the selection as lines ----

std::string TDCMemo::SelectionAsLines() const {
    const QsciScintilla* v = View();
    std::string out;
    if (!HasSelection()) return out;
    if (SelectionType() == stColumn) {
        for (const Span& s : Spans(v)) out += Range(v, s.a, s.b) + "\r\n";
        return out;
    }
    const long a = S(v, Sci::SCI_GETSELECTIONSTART), b = S(v, Sci::SCI_GETSELECTIONEND);
    for (const std::string& line : SplitLines(Range(v, a, b))) out += line + "\r\n";
    return out;
}

void TDCMemo::ReplaceSelection(const std::string& given) {
    std::string text = given;
    if (!source_->AcceptInsert(text)) return;
    QsciScintilla* v = View();
    const std::vector<std::string> lines = SplitLines(text);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    UndoStep step(v);
    if (SelectionType() == stColumn) {
        std::vector<Span> rows = Spans(v);
        if (rows.size() == lines.size()) {
            // Row by row from the bottom, so the rows above keep their positions.
            const long anchor = S(v, Sci::SCI_GETRECTANGULARSELECTIONANCHOR);
            const long caret = S(v, Sci::SCI_GETRECTANGULARSELECTIONCARET);
            const int aLine = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(anchor)));
            const int cLine = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
            const int aCol = ColumnOf(v, anchor), cCol = ColumnOf(v, caret);
            int widest = 0;
            for (size_t i = rows.size(); i-- > 0;) {
                ReplaceRange(v, rows[i].a, rows[i].b, lines[i]);
                const long end = rows[i].a + static_cast<long>(lines[i].size());
                widest = std::max(widest, ColumnOf(v, end) - ColumnOf(v, rows[i].a));
            }
            // The block covers the new rows.
            const int left = std::min(aCol, cCol);
            S(v, Sci::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(PosOf(v, aLine, left)));
            S(v, Sci::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(PosOf(v, cLine, left + widest)));
            NoteCaret();
            return;
        }
        // Another number of lines: the block goes and the text stands at its top-left corner.
        const long top = rows.empty() ? S(v, Sci::SCI_GETCURRENTPOS) : rows.front().a;
        S(v, Sci::SCI_CLEAR);
        S(v, Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(top));
    }
    const long a = S(v, Sci::SCI_GETSELECTIONSTART);
    v->SendScintilla(Sci::SCI_REPLACESEL, static_cast<uintptr_t>(0), joined.c_str());
    S(v, Sci::SCI_SETSEL, static_cast<unsigned long>(a), a + static_cast<long>(joined.size()));
    NoteCaret();
}

void TDCMemo::InsertAtCaret(const std::string& given) {
    std::string text = given;
    if (!source_->AcceptInsert(text)) return;
    QsciScintilla* v = View();
    const long pos = S(v, Sci::SCI_GETCURRENTPOS);
    const long virt =
        S(v, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, static_cast<unsigned long>(S(v, Sci::SCI_GETMAINSELECTION)));
    std::string out(static_cast<size_t>(std::max(0L, virt)), ' ');
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    UndoStep step(v);
    S(v, Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(pos));
    v->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), out.c_str());
    S(v, Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos + static_cast<long>(out.size())));
    S(v, Sci::SCI_CHOOSECARETX);
    NoteCaret();
}

void TDCMemo::ToColumnSelection() {
    QsciScintilla* v = View();
    if (SelectionType() != stNormal) return;
    const long anchor = S(v, Sci::SCI_GETANCHOR), caret = S(v, Sci::SCI_GETCURRENTPOS);
    S(v, Sci::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(anchor));
    S(v, Sci::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(caret));
    NoteCaret();
}

// ---- block indent ----

namespace {
// The first and last line a block command works on: a selection ending at the
// start of a later line leaves that line out.
std::pair<int, int> BlockLines(const QsciScintilla* v) {
    const long a = S(v, Sci::SCI_GETSELECTIONSTART), b = S(v, Sci::SCI_GETSELECTIONEND);
    const int first = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(a)));
    int last = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(b)));
    if (last > first && S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last)) == b) --last;
    return {first, last};
}
}   // namespace

void TDCMemo::IndentBlock() {
    QsciScintilla* v = View();
    if (!HasSelection()) return;
    const int width = std::max(1, BlockIndent());
    const auto [first, last] = BlockLines(v);
    const std::string blanks(static_cast<size_t>(width), ' ');
    UndoStep step(v);
    for (int line = first; line <= last; ++line) {
        const long a = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long e = S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        if (e == a) continue;
        // The blanks go after the line's leading blanks and tabs: put before a
        // tab they would vanish in it (the tab still ends at its tab stop).
        long p = a;
        for (char c;
             p < e &&
             ((c = static_cast<char>(S(v, Sci::SCI_GETCHARAT, static_cast<unsigned long>(p)))) == ' ' || c == '\t');)
            ++p;
        ReplaceRange(v, p, p, blanks);   // keeps the selection, as SCI_INSERTTEXT would not
    }
    NoteCaret();
}

void TDCMemo::UnindentBlock() {
    QsciScintilla* v = View();
    if (!HasSelection()) return;
    const int width = std::max(1, BlockIndent());
    const int tab = std::max(1, static_cast<int>(S(v, Sci::SCI_GETTABWIDTH)));
    const auto [first, last] = BlockLines(v);
    UndoStep step(v);
    for (int line = first; line <= last; ++line) {
        const long a = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long e = S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const std::string text = Range(v, a, e);
        // The line's indent (its leading blanks and tabs, a tab reaching to
        // its tab stop) becomes `width` columns narrower: its leading part
        // that fits stays as it is, tabs included, and blanks make up the
        // rest. Block Indent puts its blanks after the indent, so Block
        // Outdent takes them away again and gives the line back.
        int columns = 0;
        size_t n = 0;
        for (; n < text.size() && (text[n] == ' ' || text[n] == '\t'); ++n)
            columns = text[n] == ' ' ? columns + 1 : (columns / tab + 1) * tab;
        const int target = std::max(0, columns - width);
        int kept = 0;
        size_t k = 0;
        for (int next; k < n && (next = text[k] == ' ' ? kept + 1 : (kept / tab + 1) * tab) <= target; ++k) kept = next;
        const std::string keep = text.substr(0, k) + std::string(static_cast<size_t>(target - kept), ' ');
        if (keep != text.substr(0, n)) ReplaceRange(v, a, a + static_cast<long>(n), keep);
    }
    NoteCaret();
}

// ---- case changes ----

namespace {
void ChangeSelectionCase(TDCMemo* memo, CaseChange how) {
    QsciScintilla* v = memo->View();
    if (!memo->HasSelection()) return;
    // Every character keeps its column, so the selection is put back by columns.
    const bool column = memo->SelectionType() == stColumn;
    const long anchor = column ? S(v, Sci::SCI_GETRECTANGULARSELECTIONANCHOR) : S(v, Sci::SCI_GETANCHOR);
    const long caret = column ? S(v, Sci::SCI_GETRECTANGULARSELECTIONCARET) : S(v, Sci::SCI_GETCURRENTPOS);
    const long aVirt = column ? S(v, Sci::SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE) : 0;
    const long cVirt = column ? S(v, Sci::SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE) : 0;
    const int aLine = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(anchor)));
    const int cLine = static_cast<int>(S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    const int aCol = TDCMemo::ColumnOf(v, anchor), cCol = TDCMemo::ColumnOf(v, caret);
    const std::vector<Span> spans = Spans(v);
    {
        UndoStep step(v);
        // Line by line, from the last: each line stays the line it was
        // (a line end is never taken out and put in again).
        for (size_t i = spans.size(); i-- > 0;) {
            const long first = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(spans[i].a));
            for (long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(spans[i].b)); line >= first;
                 --line) {
                const long a = std::max(spans[i].a, S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
                const long b =
                    std::min(spans[i].b, S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
                if (b <= a) continue;
                const std::string before = Range(v, a, b);
                const std::string after = ChangeCase(before, how, memo->MemoSource()->Encoding());
                if (after != before) ReplaceRange(v, a, b, after);
            }
        }
    }
    const long na = TDCMemo::PosOf(v, aLine, aCol), nc = TDCMemo::PosOf(v, cLine, cCol);
    if (column) {
        S(v, Sci::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(na));
        S(v, Sci::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(nc));
        S(v, Sci::SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE, static_cast<unsigned long>(aVirt));
        S(v, Sci::SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE, static_cast<unsigned long>(cVirt));
    } else {
        S(v, Sci::SCI_SETSEL, static_cast<unsigned long>(na), nc);
    }
    memo->NoteCaret();
}
}   // namespace

void TDCMemo::UpperCaseSelection() { ChangeSelectionCase(this, CaseChange::Upper); }
void TDCMemo::LowerCaseSelection() { ChangeSelectionCase(this, CaseChange::Lower); }
void TDCMemo::InvertCaseSelection() { ChangeSelectionCase(this, CaseChange::Invert); }

// ---- bookmarks ----

void TDCMemo::ToggleBookmark(int n) {
    if (n < 0 || n > 9) return;
    const int line = CaretLine();
    if (source_->BookmarkLine(n) == line) source_->ClearBookmark(n);
    else source_->SetBookmark(n, line, CaretColumn());
}

void TDCMemo::GotoBookmark(int n) {
    const int line = source_->BookmarkLine(n);
    if (line < 0) return;
    SetCaret(line, source_->BookmarkColumn(n));
    ScrollToCaret();
}

// ---- brackets ----

namespace {
// The engine styles the colouring scheme gives brackets that stand in code;
// a bracket of another style stands inside a string, a comment or the like.
// Empty without a scheme (every bracket then counts as code).
std::set<int> CodeBracketStyles(const TDCMemo* memo) {
    std::set<int> styles;
    TSyntaxLexer* lexer = memo->SyntaxLexer();
    TSimpleParser* parser = memo->SyntaxParser();
    if (!lexer || !parser) return styles;
    const std::string probe = "( ) [ ] { }";
    std::vector<std::uint8_t> attrs(probe.size(), 0);
    parser->ParseLine(probe, 0, attrs);
    for (size_t i = 0; i < probe.size(); i += 2) styles.insert(lexer->EngineStyleOf(attrs[i]));
    return styles;
}

bool MatchBracket(TDCMemo* memo, const char* from) {
    QsciScintilla* v = memo->View();
    const long pos = S(v, Sci::SCI_GETCURRENTPOS);
    const long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    if (pos >= S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))) return false;
    const char c = static_cast<char>(S(v, Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos)));
    if (!std::char_traits<char>::find(from, 3, c)) return false;
    // The engine's match skips brackets of another text style (in strings and
    // comments), so the whole text is coloured first.
    S(v, Sci::SCI_COLOURISE, 0, -1);
    long partner = S(v, Sci::SCI_BRACEMATCH, static_cast<unsigned long>(pos), 0);
    // The engine pairs brackets of one style wherever they stand, so a
    // bracket in a string would pair with one in the next string: a bracket
    // outside code pairs only within its own stretch of that style.
    const std::set<int> code = CodeBracketStyles(memo);
    const auto styleAt = [v](long p) { return S(v, Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p)); };
    const long style = styleAt(pos);
    if (partner >= 0 && !code.empty() && !code.count(static_cast<int>(style))) {
        const long len = S(v, Sci::SCI_GETLENGTH);
        long start = pos, end = pos;
        while (start > 0 && styleAt(start - 1) == style) --start;
        while (end < len && styleAt(end) == style) ++end;
        if (partner < start || partner >= end) partner = -1;
    }
    if (partner < 0) return false;
    S(v, Sci::SCI_GOTOPOS, static_cast<unsigned long>(partner));
    S(v, Sci::SCI_CHOOSECARETX);
    memo->NoteCaret();
    return true;
}
}   // namespace

bool TDCMemo::MatchBracketForward() { return MatchBracket(this, "([{"); }
bool TDCMemo::MatchBracketBackward() { return MatchBracket(this, ")]}"); }
