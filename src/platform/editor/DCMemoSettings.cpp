// The script editor's settings over the QScintilla engine: the option sets,
// the metrics, the editor's own colours and the code templates.
//
// Options with an engine counterpart act at once. Those without one keep
// their value (the getters return it) and act as near as the engine allows:
// moTripleClick (the engine always selects the line on a triple click),
// soGroupUndo (the engine always groups typing), soPersistentBlocks (a caret
// move always ends the selection), soCursorOnTabs (the caret always steps
// over a tab), moDisableDrag (the engine offers no switch for dragging text)
// and moDrawLineSeparator (no separators between lines) are kept but change
// nothing.
#include "platform/editor/DCMemo.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

namespace {

using Sci = QsciScintillaBase;

// The number of pixels the line numbers of a text with `lines` lines need.
int LineNumberWidth(QsciScintilla* v, int lines) {
    const std::string digits(std::to_string(std::max(lines, 1)).size() + 1, '9');
    return static_cast<int>(v->SendScintilla(Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_LINENUMBER),
                                             digits.c_str())) +
           4;
}

}   // namespace

struct TDCMemoSettings : QObject {
    TDCMemo* memo = nullptr;
    TMemoOptions options{moDrawGutter,          moThumbTracking,    moOverwriteCaret, moLeftIndent,
                         moLineNumbersOnGutter, moLimitLineNumbers, moColorSyntax};
    TStringsOptions strings{soForceCutCopy, soFindTextAtCursor, soOverwriteBlocks};
    TLineSeparatorOptions separator;
    bool wordWrap = false;
    int blockIndent = 2;
    std::string tabStops = "8";
    int gutterWidth = 32;
    int marginPos = 80;
    int leftIndent = 4;
    TColor textFore = 0x000000, textBack = 0xFFFFFF;
    TColor selFore = 0xFFFFFF, selBack = 0x800000;
    TColor matchFore = 0x00FF00, matchBack = 0x000000;
    bool textColorsSet = false, selectionColorsSet = false;
    std::vector<TDCMemo::CodeTemplate> templates;
    QPointer<QsciLexer> savedLexer;   // the highlighter while syntax colouring is off

    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            if (k->key() == Qt::Key_J && k->modifiers() == Qt::ControlModifier) {
                bool done = false;
                Platform::Guard([&] { done = memo->ExpandCodeTemplate(); });
                return done;
            }
            if (k->key() == Qt::Key_Insert) QTimer::singleShot(0, this, [this] { UpdateCaret(); });
        } else if (ev->type() == QEvent::FocusIn) {
            UpdateCaret();
        }
        return false;
    }

    // Word wrap makes the engine lay out every line above the one shown (all
    // of them at Ctrl+End, 36 s for 50 MB of short lines): a text longer
    // than kMostWrappedBytes is shown unwrapped while it is that long.
    static constexpr long kMostWrappedBytes = 1024 * 1024;
    void ApplyWrap() {
        QsciScintilla* v = memo->View();
        const bool wrap = wordWrap && v->SendScintilla(Sci::SCI_GETLENGTH) <= kMostWrappedBytes;
        const auto mode = wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone;
        if (v->wrapMode() != mode) v->setWrapMode(mode);
    }

    // With moOverwriteCaret the caret is a block while the editors overwrite.
    void UpdateCaret() {
        QsciScintilla* v = memo->View();
        const bool block = options.Contains(moOverwriteCaret) && TDCMemo::OverwriteMode();
        v->SendScintilla(Sci::SCI_SETCARETSTYLE,
                         static_cast<unsigned long>(block ? Sci::CARETSTYLE_BLOCK : Sci::CARETSTYLE_LINE));
    }
};

TDCMemoSettings& TDCMemo::Settings() const {
    if (!settings_) {
        auto s = std::make_shared<TDCMemoSettings>();
        s->memo = const_cast<TDCMemo*>(this);
        QsciScintilla* v = View();
        v->installEventFilter(s.get());
        // "Double click line": a double click selects the whole line.
        QObject::connect(v, &QsciScintillaBase::SCN_DOUBLECLICK, s.get(), [this](int, int line, int) {
            if (!Settings().options.Contains(moDblClickLine)) return;
            QsciScintilla* view = View();
            const long a = view->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const long b = view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
            view->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(a), b);
        });
        // Line numbers grow with the text.
        TDCMemo* self = s->memo;
        QObject::connect(v, &QsciScintilla::linesChanged, s.get(), [self] {
            if (self->Settings().options.Contains(moLineNumbers)) self->Repaint();
        });
        // A text that grew past the length word wrap allows, or shrank below it.
        TDCMemoSettings* settings = s.get();
        QObject::connect(v, &QsciScintilla::textChanged, s.get(), [settings] { settings->ApplyWrap(); });
        const_cast<TDCMemo*>(this)->settings_ = s;
    }
    return *settings_;
}

TMemoOptions TDCMemo::Options() const { return Settings().options; }
void TDCMemo::SetOptions(const TMemoOptions& options) {
    Settings().options = options;
    Repaint();
}
TStringsOptions TDCMemo::StringsOptions() const { return Settings().strings; }
void TDCMemo::SetStringsOptions(const TStringsOptions& options) {
    Settings().strings = options;
    Repaint();
}
void TDCMemo::SetLineSeparatorOptions(const TLineSeparatorOptions& o) {
    Settings().separator = o;
    Repaint();
}
bool TDCMemo::WordWrap() const { return Settings().wordWrap; }
void TDCMemo::SetWordWrap(bool v) {
    Settings().wordWrap = v;
    Repaint();
}
int TDCMemo::BlockIndent() const { return Settings().blockIndent; }
void TDCMemo::SetBlockIndent(int columns) {
    Settings().blockIndent = columns;
    Repaint();
}
void TDCMemo::SetTabStops(const std::string& stops) {
    Settings().tabStops = stops;
    Repaint();
}
int TDCMemo::GutterWidth() const { return static_cast<int>(View()->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1UL)); }
void TDCMemo::SetMarginPos(int column) {
    Settings().marginPos = column;
    Repaint();
}
int TDCMemo::LeftIndent() const { return Settings().leftIndent; }
void TDCMemo::SetLeftIndent(int pixels) {
    Settings().leftIndent = pixels;
    Repaint();
}

void TDCMemo::SetTextColors(TColor fore, TColor back) {
    auto& s = Settings();
    s.textFore = fore;
    s.textBack = back;
    s.textColorsSet = true;
    Repaint();
}

void TDCMemo::SetSelectionColors(TColor fore, TColor back) {
    auto& s = Settings();
    s.selFore = fore;
    s.selBack = back;
    s.selectionColorsSet = true;
    Repaint();
}

void TDCMemo::SetSearchMatchColors(TColor fore, TColor back) {
    Settings().matchFore = fore;
    Settings().matchBack = back;
}

TColor TDCMemo::TextBackColor() const { return Settings().textBack; }
TColor TDCMemo::SearchMatchFore() const { return Settings().matchFore; }
TColor TDCMemo::SearchMatchBack() const { return Settings().matchBack; }

const std::vector<TDCMemo::CodeTemplate>& TDCMemo::CodeTemplates() const { return Settings().templates; }
void TDCMemo::SetCodeTemplates(const std::vector<CodeTemplate>& templates) { Settings().templates = templates; }

bool TDCMemo::ExpandCodeTemplate() {
    QsciScintilla* v = View();
    const long pos = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = v->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    const long lineStart = v->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    std::string before;
    if (pos > lineStart) {
        const char* p = reinterpret_cast<const char*>(
            v->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lineStart), pos - lineStart));
        if (p) before.assign(p, static_cast<size_t>(pos - lineStart));
    }
    size_t start = before.size();
    while (start > 0 && !std::isspace(static_cast<unsigned char>(before[start - 1]))) --start;
    const std::string word = before.substr(start);
    const std::string indent = before.substr(
        0, before.find_first_not_of(" \t") == std::string::npos ? before.size() : before.find_first_not_of(" \t"));
    for (const CodeTemplate& t : Settings().templates) {
        if (word.empty() || t.Name != word) continue;
        // The code's later lines take the indentation of the line; "|" marks the caret.
        std::string code;
        for (char c : t.Code) {
            if (c == '\r') continue;
            code += c;
            if (c == '\n') code += indent;
        }
        // A template holding a character the script's encoding lacks is
        // refused with a message; the word stays as typed.
        if (!source_->AcceptInsert(code)) return true;
        const size_t bar = code.find('|');
        if (bar != std::string::npos) code.erase(bar, 1);
        v->SendScintilla(Sci::SCI_BEGINUNDOACTION);
        v->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(pos - static_cast<long>(word.size())), pos);
        v->SendScintilla(Sci::SCI_REPLACESEL, 0UL, code.c_str());
        v->SendScintilla(Sci::SCI_ENDUNDOACTION);
        if (bar != std::string::npos)
            v->SendScintilla(Sci::SCI_GOTOPOS,
                             static_cast<unsigned long>(pos - static_cast<long>(word.size()) + static_cast<long>(bar)));
        return true;
    }
    return false;
}

void TDCMemo::Repaint() {
    TDCMemoSettings& s = Settings();
    QsciScintilla* v = View();
    const TMemoOptions& o = s.options;
    const TStringsOptions& so = s.strings;

    // Metrics.
    int tab = 8;
    {
        std::istringstream in(s.tabStops);
        int first = 0;
        if (in >> first && first > 0) tab = first;
    }
    // Stored numbers can be anything: each is held within what the
    // Properties dialog accepts before the engine sees it.
    v->SendScintilla(Sci::SCI_SETTABWIDTH, static_cast<unsigned long>(std::clamp(tab, 1, kMaxTabStop)));
    v->SendScintilla(Sci::SCI_SETINDENT, static_cast<unsigned long>(std::clamp(s.blockIndent, 0, kMaxBlockIndent)));
    v->SendScintilla(Sci::SCI_SETMARGINLEFT, 0UL,
                     o.Contains(moLeftIndent) ? std::clamp(s.leftIndent, 0, kMaxLeftIndent) : 0L);

    // The gutter (the image margin) and the line numbers beside it.
    const int gutterNow = GutterWidth();
    if (gutterNow > 0) s.gutterWidth = gutterNow;
    SetGutterWidth(o.Contains(moDrawGutter) ? s.gutterWidth : 0);
    v->SendScintilla(Sci::SCI_SETMARGINTYPEN, 0UL, static_cast<long>(Sci::SC_MARGIN_NUMBER));
    v->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0UL, o.Contains(moLineNumbers) ? LineNumberWidth(v, v->lines()) : 0L);

    // The right margin line.
    v->SendScintilla(Sci::SCI_SETEDGECOLUMN, static_cast<unsigned long>(std::clamp(s.marginPos, 0, kMaxMarginPos)));
    v->SendScintilla(Sci::SCI_SETEDGEMODE,
                     static_cast<unsigned long>(o.Contains(moDrawMargin) ? Sci::EDGE_LINE : Sci::EDGE_NONE));

    // Caret and selection beyond the end of a line.
    long virtualSpace = Sci::SCVS_NONE;
    if (!so.Contains(soLimitEOL)) virtualSpace |= Sci::SCVS_USERACCESSIBLE;
    if (!o.Contains(moSelectOnlyText)) virtualSpace |= Sci::SCVS_RECTANGULARSELECTION;
    v->SendScintilla(Sci::SCI_SETVIRTUALSPACEOPTIONS, static_cast<unsigned long>(virtualSpace));

    // Typing.
    v->setAutoIndent(so.Contains(soAutoIndent));
    v->setIndentationsUseTabs(so.Contains(soUseTabCharacter));
    v->setBackspaceUnindents(so.Contains(soBackUnindents));
    // "Smart tab": Tab within the indentation indents to the next indentation step.
    v->setTabIndents(so.Contains(soSmartTab));

    // What is shown.
    v->setWhitespaceVisibility(o.Contains(moDrawSpecialSymbols) ? QsciScintilla::WsVisible
                                                                : QsciScintilla::WsInvisible);
    v->setEolVisibility(o.Contains(moDrawSpecialSymbols));
    s.ApplyWrap();

    // Syntax colouring: without it the highlighter is set aside and the text
    // shows in the plain style.
    // The engine gives the editor its own (proportional) font and colours
    // whenever the highlighter is set aside or back: the editor's font goes
    // back on every style, so the text and the right margin line (placed by
    // the width of a blank) stay where they were.
    if (!o.Contains(moColorSyntax)) {
        if (v->lexer()) {
            s.savedLexer = v->lexer();
            v->setLexer(nullptr);
            SetFont(fontName_, fontSize_);
        }
        v->SendScintilla(Sci::SCI_CLEARDOCUMENTSTYLE);
    } else if (s.savedLexer && !v->lexer()) {
        v->setLexer(s.savedLexer);
        s.savedLexer = nullptr;
        SetFont(fontName_, fontSize_);
        v->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }

    // The editor's own colours.
    if (s.textColorsSet) {
        v->SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(Sci::STYLE_DEFAULT),
                         Platform::ToQColor(s.textFore));
        v->SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(Sci::STYLE_DEFAULT),
                         Platform::ToQColor(s.textBack));
        v->SendScintilla(Sci::SCI_STYLESETBACK, 0UL, Platform::ToQColor(s.textBack));
    }
    if (s.selectionColorsSet) {
        v->SendScintilla(Sci::SCI_SETSELFORE, 1UL, Platform::ToQColor(s.selFore));
        v->SendScintilla(Sci::SCI_SETSELBACK, 1UL, Platform::ToQColor(s.selBack));
    }
    s.UpdateCaret();
    v->viewport()->update();
}
