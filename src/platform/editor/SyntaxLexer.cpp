#include "platform/editor/SyntaxLexer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/DCMemo.h"
#include "platform/vcl/QtBridge.h"

namespace {

using Sci = QsciScintillaBase;

long Send(const QsciScintilla* e, unsigned msg, unsigned long w = 0, long l = 0) { return e->SendScintilla(msg, w, l); }

QColor ToQColor(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    if ((u & 0xFF000000u) == 0x80000000u) {
        // A system colour: the toolkit's palette stands for the system's.
        const QPalette pal = QApplication::palette();
        switch (u & 0xFFu) {
            case 5:
                return pal.color(QPalette::Base);   // clWindow
            case 8:
                return pal.color(QPalette::Text);   // clWindowText
            case 13:
                return pal.color(QPalette::Highlight);   // clHighlight
            case 14:
                return pal.color(QPalette::HighlightedText);   // clHighlightText
            case 15:
                return pal.color(QPalette::Button);   // clBtnFace
            case 18:
                return pal.color(QPalette::ButtonText);   // clBtnText
            default:
                return pal.color(QPalette::WindowText);
        }
    }
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

// The family to draw a named face with: the face itself when it is fixed-pitch,
// else the system's fixed-pitch face (column blocks are measured in pixels).
QString FixedFamily(const std::string& name) {
    static std::map<std::string, QString> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    QFont f(Platform::ToQ(name));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    QString family =
        QFontInfo(f).fixedPitch() ? f.family() : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    cache.emplace(name, family);
    return family;
}

bool SameLook(const QFont& a, const QColor& af, const QColor& ab, const QFont& b, const QColor& bf, const QColor& bb) {
    return a.family() == b.family() && a.pointSize() == b.pointSize() && a.bold() == b.bold() &&
           a.italic() == b.italic() && a.underline() == b.underline() && a.strikeOut() == b.strikeOut() && af == bf &&
           ab == bb;
}

// The end of the line that starts at p: the first CR or LF from there on, or n
// (a text without CR is only searched for LF).
std::size_t LineEnd(const char* text, std::size_t p, std::size_t n, bool crs) {
    const void* lf = std::memchr(text + p, '\n', n - p);
    const std::size_t q = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : n;
    const void* cr = crs ? std::memchr(text + p, '\r', q - p) : nullptr;
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : q;
}

bool UrlChar(unsigned char c) { return c > 32 && c != 127 && !std::strchr("\"'<>`{}|\\^", c); }

// Finds the lines of a text that can hold a URL at all: every prefix that
// MarkUrls knows has a ':' or '.' with fixed characters about it ("p://",
// "s://", "e://", "to:", "ws:", "www."; letters in either case). The text is
// searched for ':' and '.' from one to the next, across lines, so that a line
// without them costs no search of its own.
class TUrlCandidates {
public:
    TUrlCandidates(const char* text, std::size_t n)
        : s_(reinterpret_cast<const unsigned char*>(text)), n_(n), colon_(Find(':', 0)), dot_(Find('.', 0)) {}

    // Whether the line [p, q) holds such a ':' or '.'; lines are asked in order.
    bool LineMayHoldUrl(std::size_t p, std::size_t q) {
        return Search(colon_, ':', p, q, [&](std::size_t m) { return ColonFits(m, p, q); }) ||
               Search(dot_, '.', p, q, [&](std::size_t m) { return DotFits(m, p); });
    }

private:
    static unsigned Lower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
    bool ColonFits(std::size_t m, std::size_t p, std::size_t q) const {
        if (m >= p + 1 && m + 2 < q && s_[m + 1] == '/' && s_[m + 2] == '/') {
            const unsigned b = Lower(s_[m - 1]);
            if (b == 'p' || b == 's' || b == 'e') return true;
        }
        if (m < p + 2) return false;
        const unsigned a = Lower(s_[m - 2]), b = Lower(s_[m - 1]);
        return (a == 't' && b == 'o') || (a == 'w' && b == 's');
    }
    bool DotFits(std::size_t m, std::size_t p) const {
        return m >= p + 3 && Lower(s_[m - 1]) == 'w' && Lower(s_[m - 2]) == 'w' && Lower(s_[m - 3]) == 'w';
    }
    // The first c at or after p (n_: none).
    std::size_t Find(char c, std::size_t p) const {
        const void* at = p < n_ ? std::memchr(s_ + p, c, n_ - p) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - s_) : n_;
    }
    // at: the first c at or after the end of the lines asked before.
    template <class Fits>
    bool Search(std::size_t& at, char c, std::size_t p, std::size_t q, Fits fits) const {
        if (at < p) at = Find(c, p);
        for (; at < q; at = Find(c, at + 1))
            if (fits(at)) return true;
        return false;
    }

    const unsigned char* s_;
    std::size_t n_;
    std::size_t colon_, dot_;
};

}   // namespace

// ---------------------------------------------------------------------------

void MarkUrls(std::string_view text, std::uint8_t* attrs, std::uint8_t url) {
    struct Prefix {
        const char* Text;
        std::size_t Length;
    };
    static const Prefix prefixes[] = {{"http://", 7}, {"https://", 8}, {"ftp://", 6}, {"file://", 7},
                                      {"mailto:", 7}, {"news:", 5},    {"www.", 4}};
    // Only these bytes can begin a URL; every other byte is passed over at once.
    static const std::array<bool, 256> first = [] {
        std::array<bool, 256> t{};
        for (const Prefix& p : prefixes) {
            t[static_cast<unsigned char>(p.Text[0])] = true;
            t[static_cast<unsigned char>(p.Text[0] - 32)] = true;
        }
        return t;
    }();
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    auto word = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };

    // Every prefix has a colon or "ww" in it: a line with neither has no URL.
    if (text.find(':') == std::string_view::npos && text.find("ww") == std::string_view::npos &&
        text.find("WW") == std::string_view::npos)
        return;
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Every prefix has a ':' or a '.' 3 to 6 bytes after its first byte: the
    // positions before the next such byte are passed over in one step.
    std::size_t mark = 0;   // the first ':' or '.' at i + 3 or later
    while (i < n) {
        if (mark < i + 3) {
            mark = i + 3;
            while (mark < n && text[mark] != ':' && text[mark] != '.') ++mark;
            if (mark >= n) break;
        }
        if (mark > i + 6) i = mark - 6;
        const auto c = static_cast<unsigned char>(text[i]);
        // A URL starts at the beginning of a word.
        if (!first[c] || (i > 0 && word(static_cast<unsigned char>(text[i - 1])))) {
            ++i;
            continue;
        }
        std::size_t prefix = 0;
        for (const Prefix& p : prefixes) {
            if (n - i < p.Length) continue;
            std::size_t k = 0;
            while (k < p.Length &&
                   lower(static_cast<unsigned char>(text[i + k])) == static_cast<unsigned char>(p.Text[k]))
                ++k;
            if (k == p.Length) {
                prefix = p.Length;
                break;
            }
        }
        if (prefix == 0) {
            ++i;
            continue;
        }
        std::size_t j = i + prefix;
        while (j < n && UrlChar(static_cast<unsigned char>(text[j]))) ++j;
        // Closing punctuation after a URL belongs to the sentence.
        while (j > i + prefix && std::strchr(".,;:!?)]", text[j - 1])) --j;
        if (j > i + prefix) {
            std::memset(attrs + i, url, j - i);
            i = j;
        } else {
            i += prefix;
        }
    }
}

// ---------------------------------------------------------------------------

TSyntaxLexer::TSyntaxLexer(QObject* parent) : QsciLexerCustom(parent) {
    styleOf_.fill(FirstEngineStyle);
    styleByte_.fill(FirstEngineStyle);
    default_.Font = QFont(FixedFamily("Courier New"), 10);
    default_.Fore = Qt::black;
    default_.Back = Qt::white;
    looks_.push_back(default_);
}

TSyntaxLexer::~TSyntaxLexer() {
    if (parser_) parser_->DetachBuffer(this);
}

void TSyntaxLexer::SetParser(TSimpleParser* parser) {
    if (parser == parser_) return;
    if (parser_) parser_->DetachBuffer(this);
    parser_ = parser;
    if (parser_) parser_->AttachBuffer(this);
    ApplyStyles();
    RestyleVisible();
}

void TSyntaxLexer::SetUrlHighlighting(bool on) {
    if (on == urls_) return;
    urls_ = on;
    RestyleVisible();
}

void TSyntaxLexer::ApplyStyles() {
    QsciScintilla* e = editor();
    if (e) {
        // What the editor draws without a scheme: its default style.
        // The name's length is asked first: a font name from the settings can
        // be of any length.
        const long length = e->SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(Sci::STYLE_DEFAULT),
                                             static_cast<char*>(nullptr));
        if (length > 0) {
            std::string family(static_cast<size_t>(length) + 1, '\0');
            e->SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(Sci::STYLE_DEFAULT), family.data());
            family.resize(static_cast<size_t>(length));
            default_.Font = QFont(QString::fromLatin1(family.c_str()),
                                  static_cast<int>(Send(e, Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT)));
        }
        default_.Fore = QColor(static_cast<QRgb>(Send(e, Sci::SCI_STYLEGETFORE, Sci::STYLE_DEFAULT)));
        default_.Back = QColor(static_cast<QRgb>(Send(e, Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT)));
        // Scintilla keeps colours as 0x00BBGGRR.
        default_.Fore = QColor(default_.Fore.blue(), default_.Fore.green(), default_.Fore.red());
        default_.Back = QColor(default_.Back.blue(), default_.Back.green(), default_.Back.red());
    }

    looks_.clear();
    styleOf_.fill(FirstEngineStyle);
    auto lookOf = [&](std::int32_t fontID) {
        const TFontRecord& r = parser_->GetFont(fontID);
        TColor back = clWindow;
        parser_->GetBackColor(fontID, back);
        Look l;
        l.Font = QFont(FixedFamily(r.Name), r.Size() > 0 ? r.Size() : 10);
        l.Font.setBold(r.Style.Contains(fsBold));
        l.Font.setItalic(r.Style.Contains(fsItalic));
        l.Font.setUnderline(r.Style.Contains(fsUnderline));
        l.Font.setStrikeOut(r.Style.Contains(fsStrikeOut));
        l.Fore = ToQColor(r.Color);
        l.Back = ToQColor(back);
        return l;
    };
    auto slotOf = [&](const Look& l) {
        for (std::size_t k = 0; k < looks_.size(); ++k)
            if (SameLook(looks_[k].Font, looks_[k].Fore, looks_[k].Back, l.Font, l.Fore, l.Back))
                return static_cast<int>(k);
        // FontIDs that look alike share an engine style; beyond the styles the
        // engine has, a FontID takes the default look.
        if (FirstEngineStyle + static_cast<int>(looks_.size()) > Sci::STYLE_MAX) return 0;
        looks_.push_back(l);
        return static_cast<int>(looks_.size()) - 1;
    };
    if (parser_) {
        slotOf(lookOf(-1));   // the default look first: the fallback of every FontID
        for (int id = 0; id < 256; ++id) styleOf_[static_cast<std::size_t>(id)] = FirstEngineStyle + slotOf(lookOf(id));
    } else {
        looks_.push_back(default_);
    }
    for (std::size_t id = 0; id < 256; ++id) styleByte_[id] = static_cast<std::uint8_t>(styleOf_[id]);

    if (!e) return;
    for (std::size_t k = 0; k < looks_.size(); ++k) {
        const unsigned long st = static_cast<unsigned long>(FirstEngineStyle + static_cast<int>(k));
        const Look& l = looks_[k];
        const QByteArray family = l.Font.family().toLatin1();
        e->SendScintilla(Sci::SCI_STYLESETFONT, st, family.constData());
        e->SendScintilla(Sci::SCI_STYLESETSIZE, st, static_cast<long>(l.Font.pointSize()));
        e->SendScintilla(Sci::SCI_STYLESETBOLD, st, static_cast<long>(l.Font.bold()));
        e->SendScintilla(Sci::SCI_STYLESETITALIC, st, static_cast<long>(l.Font.italic()));
        e->SendScintilla(Sci::SCI_STYLESETUNDERLINE, st, static_cast<long>(l.Font.underline()));
        e->SendScintilla(Sci::SCI_STYLESETFORE, st, l.Fore);
        e->SendScintilla(Sci::SCI_STYLESETBACK, st, l.Back);
    }
    e->viewport()->update();
}

void TSyntaxLexer::Invalidate() {
    FinishEdit();
    std::fill(parsed_.begin(), parsed_.end(), 0);
}

// Every line is parsed again, the visible ones at the next paint.
void TSyntaxLexer::RestyleVisible() {
    Invalidate();
    if (QsciScintilla* e = editor()) {
        Send(e, Sci::SCI_STARTSTYLING, 0);
        e->viewport()->update();
    }
}

QString TSyntaxLexer::description(int style) const {
    const int k = style - FirstEngineStyle;
    return k >= 0 && k < static_cast<int>(looks_.size()) ? QStringLiteral("FontID style %1").arg(k) : QString();
}

QColor TSyntaxLexer::color(int style) const {
    const int k = style - FirstEngineStyle;
    return k >= 0 && k < static_cast<int>(looks_.size()) ? looks_[static_cast<std::size_t>(k)].Fore : default_.Fore;
}

QColor TSyntaxLexer::paper(int style) const {
    const int k = style - FirstEngineStyle;
    return k >= 0 && k < static_cast<int>(looks_.size()) ? looks_[static_cast<std::size_t>(k)].Back : default_.Back;
}

QFont TSyntaxLexer::font(int style) const {
    const int k = style - FirstEngineStyle;
    return k >= 0 && k < static_cast<int>(looks_.size()) ? looks_[static_cast<std::size_t>(k)].Font : default_.Font;
}

bool TSyntaxLexer::eolFill(int) const { return false; }

void TSyntaxLexer::setEditor(QsciScintilla* e) {
    if (QsciScintilla* old = editor()) disconnect(old, &QsciScintillaBase::SCN_MODIFIED, this, nullptr);
    QsciLexerCustom::setEditor(e);
    parsed_.clear();
    start_.clear();
    end_.clear();
    editPending_ = false;
    document_ = nullptr;
    if (!e) return;
    document_ = reinterpret_cast<void*>(Send(e, Sci::SCI_GETDOCPOINTER));
    connect(e, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                TextModified(position, type);
            });
    // The editor's own default style is kept: the scheme's styles are separate.
    ApplyStyles();
}

void TSyntaxLexer::ParserFontsChanged(TSimpleParser&) {
    ApplyStyles();
    RestyleVisible();
}

void TSyntaxLexer::ParserDestroyed(TSimpleParser& parser) {
    if (&parser != parser_) return;
    parser_ = nullptr;
    ApplyStyles();
    RestyleVisible();
}

TLineParseState TSyntaxLexer::LineState(int line) const {
    const auto i = static_cast<std::size_t>(line);
    return line >= 0 && i < parsed_.size() && parsed_[i] ? end_[i] : 0;
}

void TSyntaxLexer::SyncLines(int lineCount) {
    const auto n = static_cast<std::size_t>(std::max(lineCount, 0));
    if (parsed_.size() != n) {
        // Fresh records, zero from the allocator (not written over here:
        // their pages are touched only as lines are coloured).
        parsed_ = TLineRecords<std::uint8_t>();
        start_ = TLineRecords<TLineParseState>();
        end_ = TLineRecords<TLineParseState>();
        parsed_.resize(n);
        start_.resize(n);
        end_.resize(n);
    }
}

// Told before each insertion and deletion (the reports after them are not
// always sent, EditReports.h): the change before it is complete by then, and
// the line of the position is the same before the change as after it.
void TSyntaxLexer::TextModified(int position, int type) {
    if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE))) return;
    FinishEdit();
    QsciScintilla* e = editor();
    if (!e || parsed_.empty()) return;
    editLine_ = Send(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    editLineCount_ = Send(e, Sci::SCI_GETLINECOUNT);
    editPending_ = true;
}

void TSyntaxLexer::FinishEdit() {
    if (!editPending_) return;
    editPending_ = false;
    QsciScintilla* e = editor();
    if (!e || parsed_.empty()) return;
    if (reinterpret_cast<void*>(Send(e, Sci::SCI_GETDOCPOINTER)) != document_) {
        parsed_.clear();
        start_.clear();
        return;
    }
    const auto line = static_cast<std::size_t>(editLine_);
    const long linesAdded = Send(e, Sci::SCI_GETLINECOUNT) - editLineCount_;
    if (line >= parsed_.size()) {
        parsed_.clear();
        start_.clear();
        return;
    }
    // The edited line is no longer as it was parsed; inserted lines never were.
    const auto at = static_cast<std::ptrdiff_t>(line + 1);
    if (linesAdded > 0) {
        const auto n = static_cast<std::size_t>(linesAdded);
        parsed_.insert(parsed_.begin() + at, n, 0);
        start_.insert(start_.begin() + at, n, 0);
        end_.insert(end_.begin() + at, n, 0);
    } else if (linesAdded < 0) {
        const auto n =
            static_cast<std::ptrdiff_t>(std::min(static_cast<std::size_t>(-linesAdded), parsed_.size() - (line + 1)));
        parsed_.erase(parsed_.begin() + at, parsed_.begin() + at + n);
        start_.erase(start_.begin() + at, start_.begin() + at + n);
        end_.erase(end_.begin() + at, end_.begin() + at + n);
    }
    parsed_[line] = 0;
}

void TSyntaxLexer::styleText(int start, int end) {
    QsciScintilla* e = editor();
    if (!e) return;
    const long docLength = Send(e, Sci::SCI_GETLENGTH);
    end = static_cast<int>(std::min<long>(end, docLength));
    if (end <= start) return;
    if (!parser_) {
        Send(e, Sci::SCI_STARTSTYLING, static_cast<unsigned long>(start));
        Send(e, Sci::SCI_SETSTYLING, static_cast<unsigned long>(end - start), FirstEngineStyle);
        return;
    }
    FinishEdit();
    void* doc = reinterpret_cast<void*>(Send(e, Sci::SCI_GETDOCPOINTER));
    if (doc != document_) {
        document_ = doc;
        parsed_.clear();
    }
    const int lineCount = static_cast<int>(Send(e, Sci::SCI_GETLINECOUNT));
    SyncLines(lineCount);

    int first = static_cast<int>(Send(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    const int last = static_cast<int>(Send(e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1)));
    auto lineStart = [&](int line) {
        return line >= lineCount ? docLength : Send(e, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    const long rangeEnd = lineStart(last + 1);

    // The state the first line starts in: the end state of the line before.
    // Lines before it that this lexer holds no state for (it lost its records:
    // another document, the scheme changed) are coloured again from the
    // nearest line it has one for, or from the top.
    while (first > 0 && !parsed_[static_cast<std::size_t>(first - 1)]) --first;
    TLineParseState state = first > 0 ? end_[static_cast<std::size_t>(first - 1)] : 0;

    int i = first;
    while (i <= last) {
        const auto idx = static_cast<std::size_t>(i);
        if (parsed_[idx] && start_[idx] == state) {
            // The line and every line after it up to the next changed one are
            // as they were parsed: each starts in the state the line before ends in.
            const void* z = std::memchr(parsed_.data() + idx + 1, 0, parsed_.size() - idx - 1);
            const int next = z ? static_cast<int>(static_cast<const std::uint8_t*>(z) - parsed_.data()) : lineCount;
            if (next > last) {
                Send(e, Sci::SCI_STARTSTYLING, static_cast<unsigned long>(lineStart(next)));
                return;
            }
            state = end_[static_cast<std::size_t>(next - 1)];
            i = next;
            continue;
        }

        // Colour lines from here on, in one run of styles, until one is found as it was.
        const long runStart = lineStart(i);
        const auto runLength = static_cast<std::size_t>(rangeEnd - runStart);
        const char* text = reinterpret_cast<const char*>(
            Send(e, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(runStart), static_cast<long>(runLength)));
        if (!text) return;
        // One style byte per byte of the run: the style of text[k] goes to styles_[k].
        if (styles_.size() < runLength) styles_.resize(runLength);
        char* const styles = styles_.data();
        // Most texts hold no CR and no character 0: a long run is searched for
        // them (and for what a URL needs) once, and then no line is. A short
        // one (an edit, a screen) is searched line by line, since the run
        // mostly stops after a line or two.
        const bool wholeRun = runLength >= 16384;
        const bool crs = !wholeRun || std::memchr(text, '\r', runLength) != nullptr;
        const bool zeros = !wholeRun || std::memchr(text, 0, runLength) != nullptr;
        std::optional<TUrlCandidates> runUrls;
        if (wholeRun) runUrls.emplace(text, runLength);
        std::size_t p = 0;
        const int runFirst = i;
        while (i <= last && p < runLength) {
            const auto li = static_cast<std::size_t>(i);
            if (i > runFirst && parsed_[li] && start_[li] == state) break;
            // The line ends at CR LF, LF or CR, as the engine counts lines.
            std::size_t q = LineEnd(text, p, runLength, crs);
            std::size_t eol = 0;
            if (q < runLength) eol = text[q] == '\r' && q + 1 < runLength && text[q + 1] == '\n' ? 2 : 1;
            const std::size_t len = q - p;

            // The parser writes the engine style of each FontID straight
            // into the line's style bytes.
            // The line ends for the parser at its first character 0; the rest
            // takes the style of FontID 0.
            auto* const out = reinterpret_cast<std::uint8_t*>(styles + p);
            std::size_t parsedLength = len;
            if (zeros)
                if (const void* z = std::memchr(text + p, 0, len))
                    parsedLength = static_cast<std::size_t>(static_cast<const char*>(z) - (text + p));
            const TLineParseState endState = parser_->ParseLineMapped(std::string_view(text + p, parsedLength), state,
                                                                      std::span<std::uint8_t>(out, len), styleByte_);
            ++linesParsed_;
            if (urls_ && len &&
                (runUrls ? runUrls->LineMayHoldUrl(p, q) : TUrlCandidates(text + p, len).LineMayHoldUrl(0, len)))
                MarkUrls(std::string_view(text + p, len), out, styleByte_[12]);
            for (std::size_t k = 0; k < eol; ++k)
                out[len + k] = static_cast<char>(FirstEngineStyle);   // line ends take the default look

            end_[li] = endState;
            start_[li] = state;
            parsed_[li] = 1;
            state = endState;
            p = q + eol;
            ++i;
        }
        if (i == runFirst) break;   // nothing left to colour in the range
        Send(e, Sci::SCI_STARTSTYLING, static_cast<unsigned long>(runStart));
        e->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(p), styles);
    }
    // The line after the last one coloured keeps its colours only when it
    // starts in the state this line ended in; otherwise it is coloured again
    // when it is next asked for.
    const auto next = static_cast<std::size_t>(last + 1);
    if (next < parsed_.size() && parsed_[next] && start_[next] != state) parsed_[next] = 0;
}

// ---------------------------------------------------------------------------
// The editor's side: the buffer colours its text through the parser.

void TDCMemo::SetSyntaxParser(TSimpleParser* parser) {
    QsciScintilla* v = View();
    if (!syntaxLexer_) {
        if (!parser) return;
        syntaxLexer_ = new TSyntaxLexer(v);
    }
    syntaxLexer_->SetParser(parser);
    if (!v->lexer() && parser) {
        v->setLexer(syntaxLexer_);
        // With syntax colouring switched off the editor sets the highlighter aside again.
        if (!Options().Contains(moColorSyntax)) Repaint();
    }
}

TSimpleParser* TDCMemo::SyntaxParser() const { return syntaxLexer_ ? syntaxLexer_->Parser() : nullptr; }

bool TDCMemo::UrlHighlighting() const { return !syntaxLexer_ || syntaxLexer_->UrlHighlighting(); }

void TDCMemo::SetUrlHighlighting(bool on) {
    if (!syntaxLexer_) syntaxLexer_ = new TSyntaxLexer(View());
    syntaxLexer_->SetUrlHighlighting(on);
}

void TDCMemo::ApplySyntaxStyles() {
    if (syntaxLexer_) syntaxLexer_->ApplyStyles();
}

TSyntaxLexer* TDCMemo::SyntaxLexer() const { return syntaxLexer_; }
