#include "platform/editor/DCMemo.h"
#include "text/TextEncoding.h"
#include "platform/core/LargeMemory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>
#include <QTimer>
#include <QInputMethodEvent>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/EditReports.h"
#include "platform/editor/EngineCalls.h"
#include "platform/editor/PreparedText.h"
#include "platform/editor/TextSearch.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"

namespace {

using Sci = QsciScintillaBase;
using EngineCalls::S;
using EngineCalls::SP;

// Engine markers: gutter images 0 to 11, then a pool for whole-line text
// styles, and one for the one-shot highlight.
constexpr int kImageCount = 12;
constexpr int kFirstStyleMarker = 12;
constexpr int kLastStyleMarker = 29;
// An invisible marker on every line that carries a note, so that the lines
// with notes are found without asking every line.
constexpr int kNoteMarker = 30;
constexpr int kHighlightMarker = 31;
// The one-shot highlight draws the style's text colour through this indicator.
constexpr int kHighlightIndicator = 20;
// The markers that go with their lines: all but the debugger's current line.
constexpr unsigned kFollowingMarkers = ~(1u << kHighlightMarker);
// From this size on a closed text's memory is handed back to the system.
constexpr size_t kLargeText = size_t{4} << 20;
void DropWarmFor(size_t length);   // below, with the copies made behind
// The hidden engine's reports: before a deletion, an undo step of the
// program's own; and the deletion made, while a step is open for its marks.
// Before an insertion too, for the lines' origins (TLineOrigins): a report
// that costs no count either.
constexpr unsigned long kMarksEvents = QsciScintillaBase::SC_MOD_BEFOREDELETE | QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                       QsciScintillaBase::SC_MOD_CONTAINER;
constexpr unsigned kImageMask = (1u << kImageCount) - 1;
// Line notes are drawn in this engine style, one the text styles and the
// highlighters leave alone (32 to 39 are the engine's own).
constexpr long kNoteStyle = Sci::STYLE_CALLTIP;
constexpr unsigned kStyleMarkerMask = ((1u << (kLastStyleMarker + 1)) - 1) & ~((1u << kFirstStyleMarker) - 1);
// Lines with a whole-line style draw their text in the style's foreground
// through this indicator (its value is the colour).
constexpr int kStyleForeIndicator = 21;

// Every live editor, for the one overwrite mode they share.
std::set<TDCMemo*>& Editors() {
    // Never destroyed: the end of a session that the toolkit or the engine
    // ends with exit() runs from an exit handler, after the statics made
    // later than that handler have been destroyed.
    static auto* s = new std::set<TDCMemo*>;
    return *s;
}
bool g_overwrite = false;

// Programmatic replacement of a whole text does not count as an edit.
int g_quiet = 0;
struct Quiet {
    Quiet() { ++g_quiet; }
    ~Quiet() { --g_quiet; }
};

void Append(std::string& out, const char* p, size_t n) { out.append(p, n); }

const char* LineEndOf(TOutFormatType f) { return f == ofWindows ? "\r\n" : f == ofMac ? "\r" : "\n"; }

QFont FixedFont(const std::string& name, int size) {
    QFont f(Platform::ToQ(name));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    if (size > 0) f.setPointSize(size);
    if (!QFontInfo(f).fixedPitch()) {
        QFont sys = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (size > 0) sys.setPointSize(size);
        return sys;
    }
    return f;
}

// The gutter image of bookmark n: its digit on a small yellow tab.
QImage BookmarkImage(int n) {
    static QImage images[10];
    QImage& img = images[n];
    if (!img.isNull()) return img;
    img = QImage(14, 15, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 160));
    p.setBrush(QColor(255, 240, 120));
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 14), 2, 2);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 14, 15), Qt::AlignCenter, QString::number(n));
    return img;
}

void DefineImages(QsciScintilla* v) {
    // "BreakPoint": a red circle; "Bookmark0".."Bookmark9": the digit; "Assembler": a green arrow.
    v->SendScintilla(Sci::SCI_MARKERDEFINE, 0UL, static_cast<long>(Sci::SC_MARK_CIRCLE));
    v->SendScintilla(Sci::SCI_MARKERSETFORE, 0UL, QColor(128, 0, 0));
    v->SendScintilla(Sci::SCI_MARKERSETBACK, 0UL, QColor(230, 0, 0));
    for (int n = 0; n <= 9; ++n) v->markerDefine(BookmarkImage(n), 1 + n);
    v->SendScintilla(Sci::SCI_MARKERDEFINE, 11UL, static_cast<long>(Sci::SC_MARK_SHORTARROW));
    v->SendScintilla(Sci::SCI_MARKERSETBACK, 11UL, QColor(0, 160, 0));
    v->SendScintilla(Sci::SCI_SETMARGINTYPEN, 1UL, static_cast<long>(Sci::SC_MARGIN_SYMBOL));
    v->SendScintilla(Sci::SCI_SETMARGINMASKN, 1UL, static_cast<long>(kImageMask));
    // Clicks in the line-number margin count as gutter clicks too.
    v->SendScintilla(Sci::SCI_SETMARGINSENSITIVEN, 0UL, 1L);
    v->SendScintilla(Sci::SCI_SETMARGINSENSITIVEN, 1UL, 1L);
    // Line notes show boxed under their lines.
    v->SendScintilla(Sci::SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(Sci::ANNOTATION_BOXED));
    v->SendScintilla(Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(kNoteMarker),
                     static_cast<long>(Sci::SC_MARK_EMPTY));
    v->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0UL, 0L);
    v->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 2UL, 0L);
    v->SendScintilla(Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(kStyleForeIndicator),
                     static_cast<long>(Sci::INDIC_TEXTFORE));
    v->SendScintilla(Sci::SCI_INDICSETFLAGS, static_cast<unsigned long>(kStyleForeIndicator),
                     static_cast<long>(Sci::SC_INDICFLAG_VALUEBEFORE));   // the value is the colour
}

long ColourValue(TColor c) {
    // The engine's colour value (red in the low byte) marked as a value.
    return static_cast<long>((c & 0xFFFFFF) | Sci::SC_INDICVALUEBIT);
}

// Draws the text of [line] in a colour through an indicator of the document.
void FillLineFore(QsciScintilla* e, int indicator, int line, TColor fore) {
    const long a = S(e, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long b = S(e, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (b <= a) return;
    S(e, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    S(e, Sci::SCI_SETINDICATORVALUE, static_cast<unsigned long>(ColourValue(fore)));
    S(e, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(a), b - a);
}

// Clears an indicator where it is set, run by run: only the ranges it held
// change (and are reported and repainted), not the whole text.
void ClearIndicator(QsciScintilla* e, int indicator) {
    const auto ind = static_cast<unsigned long>(indicator);
    const long length = S(e, Sci::SCI_GETLENGTH);
    S(e, Sci::SCI_SETINDICATORCURRENT, ind);
    for (long pos = 0; pos < length;) {
        const long end = S(e, Sci::SCI_INDICATOREND, ind, pos);
        if (end <= pos) break;   // the indicator is set nowhere
        if (S(e, Sci::SCI_INDICATORVALUEAT, ind, pos))
            S(e, Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(pos), end - pos);
        pos = end;
    }
}

}   // namespace

// ---- TMemoSource ---------------------------------------------------------------------

TMemoSource::TMemoSource(TComponent* owner) : TComponent(owner), engine_(new QsciScintilla) {
    engine_->hide();
    // Nothing listens to the hidden engine's change reports, and each one
    // costs a count of the characters before the change (EditReports.h).
    // The reports before a deletion and of the undo of a mark's step are
    // taken (MarksChanged): they cost no such count.
    S(engine_, Sci::SCI_SETMODEVENTMASK, kMarksEvents);
    QObject::connect(engine_, &QsciScintillaBase::SCN_MODIFIED, engine_,
                     [this](int position, int type, const char*, int length, int, int, int, int, int token, int) {
                         MarksChanged(type, position, length, token);
                     });
    S(engine_, Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    S(engine_, Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
    ResetLineOrigins();
}

TMemoSource::~TMemoSource() {
    EditReports::AwaitCopies(S(engine_, Sci::SCI_GETDOCPOINTER));
    const auto length = static_cast<size_t>(S(engine_, Sci::SCI_GETLENGTH));
    for (TDCMemo* m : std::vector<TDCMemo*>(views_)) m->SetMemoSource(nullptr);
    // No view names the first document any more; the engine's own record is
    // dropped with it without a word to the engine.
    if (firstDocument_) engine_->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, firstDocument_);
    delete engine_;
    // A large text's memory goes back to the system with it.
    if (length >= kLargeText) {
        DropWarmFor(length);
        Platform::GiveBackFreeMemory();
    }
}

void TMemoSource::Attach(TDCMemo* memo) {
    if (std::find(views_.begin(), views_.end(), memo) == views_.end()) views_.push_back(memo);
}

void TMemoSource::Detach(TDCMemo* memo) { views_.erase(std::remove(views_.begin(), views_.end(), memo), views_.end()); }

int TMemoSource::LineCount() const {
    const long len = S(engine_, Sci::SCI_GETLENGTH);
    if (len == 0) return 0;
    int n = static_cast<int>(S(engine_, Sci::SCI_GETLINECOUNT));
    // A final line end adds no line.
    if (S(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(n - 1)) == len) --n;
    return n;
}

int TMemoSource::LineStart(int line) const {
    return static_cast<int>(S(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}
int TMemoSource::LineEnd(int line) const {
    return static_cast<int>(S(engine_, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
}

std::string TMemoSource::Lines(int line) const {
    if (line < 0 || line >= LineCount()) throw EListError("List index out of bounds (" + IntToStr(line) + ")");
    const int a = LineStart(line), b = LineEnd(line);
    const char* p = reinterpret_cast<const char*>(
        S(engine_, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), static_cast<long>(b - a)));
    return p ? std::string(p, static_cast<size_t>(b - a)) : std::string();
}

void TMemoSource::SetLines(int line, const std::string& text) {
    if (line < 0 || line >= LineCount()) throw EListError("List index out of bounds (" + IntToStr(line) + ")");
    std::string t = text;
    if (!AcceptInsert(t)) return;
    S(engine_, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(LineStart(line)));
    S(engine_, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(LineEnd(line)));
    SP(engine_, Sci::SCI_REPLACETARGET, t.size(), t.data());
}

void TMemoSource::AddLine(const std::string& text) { InsertLine(LineCount(), text); }

void TMemoSource::InsertLine(int line, const std::string& given) {
    const int n = LineCount();
    if (line < 0 || line > n) throw EListError("List index out of bounds (" + IntToStr(line) + ")");
    std::string text = given;
    if (!AcceptInsert(text)) return;
    const long len = S(engine_, Sci::SCI_GETLENGTH);
    if (line < n) {
        std::string s = text + "\n";
        SP(engine_, Sci::SCI_INSERTTEXT, static_cast<unsigned long>(LineStart(line)), s.c_str());
        return;
    }
    // After the last line: the text ends with a line end unless it is empty.
    std::string s;
    if (len > 0 &&
        S(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(S(engine_, Sci::SCI_GETLINECOUNT) - 1)) != len)
        s = "\n";
    s += text + "\n";
    SP(engine_, Sci::SCI_APPENDTEXT, s.size(), s.data());
}

void TMemoSource::DeleteLine(int line) {
    if (line < 0 || line >= LineCount()) throw EListError("List index out of bounds (" + IntToStr(line) + ")");
    const long a = LineStart(line);
    const long b = S(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    S(engine_, Sci::SCI_DELETERANGE, static_cast<unsigned long>(a), b < 0 ? S(engine_, Sci::SCI_GETLENGTH) - a : b - a);
}

std::string TMemoSource::RawText() const {
    const long len = S(engine_, Sci::SCI_GETLENGTH);
    const char* p = static_cast<const char*>(engine_->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return p ? std::string(p, static_cast<size_t>(len)) : std::string();
}

std::string_view TMemoSource::RawTextInPlace() const {
    const long len = S(engine_, Sci::SCI_GETLENGTH);
    const char* p = static_cast<const char*>(engine_->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return p ? std::string_view(p, static_cast<size_t>(len)) : std::string_view();
}

// ---- copies made behind ----------------------------------------------------------------

namespace {
// The documents whose text a copy reads in place, each with its count.
struct CopiesReading {
    std::mutex Lock;
    std::condition_variable Done;
    std::map<long, int> Documents;
    std::atomic<int> Count{0};
};
CopiesReading& Copies() {
    static auto* c = new CopiesReading;   // never destroyed: a copy may end after the statics
    return *c;
}
}   // namespace

void EditReports::AwaitCopies(long document) {
    CopiesReading& c = Copies();
    if (c.Count.load() == 0) return;
    std::unique_lock<std::mutex> lock(c.Lock);
    c.Done.wait(lock, [&] { return c.Documents.find(document) == c.Documents.end(); });
}

namespace {
// Memory a copy made behind has touched, kept for the next copy: here fresh
// memory costs several milliseconds a megabyte when first touched, touched
// memory a fraction of one. One buffer, of the largest text copied (up to
// kWarmLimit), which the copy reads the engine's text into, so that the
// engine's text is lent only for as long as a copy into such memory takes.
constexpr size_t kWarmLimit = size_t{1} << 30;
struct WarmMemory {
    std::mutex Lock;
    std::string Buffer;
};
WarmMemory& Warm() {
    static auto* w = new WarmMemory;   // never destroyed: a copy may end after the statics
    return *w;
}
std::string TakeWarm() {
    std::lock_guard<std::mutex> lock(Warm().Lock);
    return std::move(Warm().Buffer);
}
void GiveBackWarm(std::string buffer) {
    if (buffer.capacity() > kWarmLimit) return;
    std::lock_guard<std::mutex> lock(Warm().Lock);
    if (buffer.capacity() > Warm().Buffer.capacity()) Warm().Buffer = std::move(buffer);
}
// A text of `length` bytes gone with its window: the buffer kept for copies
// of a text as large goes too (the next copy of a smaller text makes its own).
void DropWarmFor(size_t length) {
    std::string gone;
    std::lock_guard<std::mutex> lock(Warm().Lock);
    if (Warm().Buffer.capacity() <= 2 * length + (size_t{1} << 20)) gone.swap(Warm().Buffer);
}
}   // namespace

std::shared_future<std::string> TMemoSource::EncodedTextBehind() const { return TextBehind(encoding_); }

std::shared_future<std::string> TMemoSource::RawTextBehind() const { return TextBehind(teUtf8); }

std::shared_future<std::string> TMemoSource::TextBehind(TTextEncoding encoding) const {
    // The engine's text in one piece; it stays where it is until the next
    // change, which waits for the copy (AwaitCopies).
    const long length = S(engine_, Sci::SCI_GETLENGTH);
    const char* text = static_cast<const char*>(engine_->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    const long document = S(engine_, Sci::SCI_GETDOCPOINTER);
    const std::string_view lent(text ? text : "", text ? static_cast<size_t>(length) : 0);
    // A text kept as its bytes is copied as they stand.
    const auto bytes = encoding == teBytes ? std::make_shared<const std::string>(ownBytes_) : nullptr;
    CopiesReading& c = Copies();
    {
        std::lock_guard<std::mutex> lock(c.Lock);
        ++c.Documents[document];
        ++c.Count;
    }
    // The engine's text is let go as soon as it has been read.
    auto done = [document] {
        CopiesReading& c = Copies();
        {
            std::lock_guard<std::mutex> lock(c.Lock);
            if (--c.Documents[document] == 0) c.Documents.erase(document);
            --c.Count;
        }
        c.Done.notify_all();
    };
    auto copy = [lent, encoding, bytes, done] {
        std::string out;
        if (bytes) {
            done();
            out = *bytes;
            return out;
        }
        std::string warm = TakeWarm();
        try {
            if (warm.capacity() < lent.size()) {
                // Room for the text to grow a little before the next copy.
                warm = std::string();
                Platform::ReserveLarge(warm, lent.size() + lent.size() / 8);
            }
            warm.assign(lent);
        } catch (...) {
            done();
            throw;
        }
        done();
        if (encoding == teUtf8) {
            Platform::ReserveLarge(out, warm.size());
            out.assign(warm);
        } else {
            TextEncoding::Encode(warm, encoding, out, nullptr, true);
        }
        GiveBackWarm(std::move(warm));
        return out;
    };
    auto made = std::make_shared<std::promise<std::string>>();
    std::shared_future<std::string> result = made->get_future().share();
    auto run = [made, copy] {
        try {
            made->set_value(copy());
        } catch (...) {
            made->set_exception(std::current_exception());
        }
    };
    try {
        // Fresh memory for a copy of tens of megabytes costs this machine's
        // window far more than the reading: it is touched on that thread.
        std::thread(run).detach();
    } catch (const std::system_error&) {
        // No thread: the copy is made here.
        run();
    }
    return result;
}

std::string TMemoSource::EncodedText() const {
    if (encoding_ == teBytes) return ownBytes_;
    // A UTF-8 text is its own bytes: one copy of the engine's, not two.
    if (encoding_ == teUtf8) return RawText();
    std::string out;
    TextEncoding::Encode(RawText(), encoding_, out, nullptr, true);
    return out;
}

std::string TMemoSource::ToOwnBytes(const std::string& text) const {
    const TTextEncoding form = TextEncoding::FormEncoding(encoding_);
    if (form == teUtf8) return text;
    std::string out;
    TextEncoding::Utf8ToWindows1252(text, out, nullptr, true);
    return out;
}

std::string TMemoSource::FromOwnBytes(const std::string& bytes) const {
    return TextEncoding::FormEncoding(encoding_) == teUtf8 ? bytes : TextEncoding::Windows1252ToUtf8(bytes);
}

bool TMemoSource::Admit(std::string& text, std::string& unheld) const {
    unheld.clear();
    if (TextEncoding::IsUtf8(encoding_)) return true;
    // A text kept as its bytes is read-only: nothing goes in.
    if (encoding_ == teBytes) return false;
    if (!TextEncoding::IsUtf8Text(text)) {
        text = TextEncoding::Windows1252ToUtf8(text);
        return true;
    }
    unheld = TextEncoding::FirstUnheld(text, encoding_);
    return unheld.empty();
}

bool TMemoSource::AcceptInsert(std::string& text) const {
    std::string unheld;
    if (Admit(text, unheld)) return true;
    if (!unheld.empty()) SayUnheld(unheld, "Nothing was inserted.");
    return false;
}

void TMemoSource::SayUnheld(const std::string& unheld, const std::string& outcome) const {
    MessageDlg(
        "This script is kept in " + EncodingName() + ", which has no character \"" + unheld + "\".\r\n" + outcome,
        mtError, TMsgDlgButtons() << mbOK, 0);
}

std::string TMemoSource::Text() const {
    std::string out;
    const int n = LineCount();
    for (int i = 0; i < n; ++i) out += Lines(i) + "\r\n";
    return out;
}

void TMemoSource::ReplaceRaw(const std::string& raw, bool wasBytes) {
    EditReports::AwaitCopies(S(engine_, Sci::SCI_GETDOCPOINTER));
    Quiet q;
    // Read-only keeps the user from typing; the program still loads text. A
    // text kept as its bytes is read-only for as long as it stands.
    const bool readOnly = (S(engine_, Sci::SCI_GETREADONLY) != 0 && !wasBytes) || encoding_ == teBytes;
    S(engine_, Sci::SCI_SETREADONLY, 0);
    S(engine_, Sci::SCI_SETUNDOCOLLECTION, 0);
    S(engine_, Sci::SCI_CLEARALL);
    S(engine_, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(-1));
    S(engine_, Sci::SCI_ANNOTATIONCLEARALL);
    // Buffers of the text's size and room for typing, made before the text
    // goes in (TPreparedText::kEngineRoom).
    S(engine_, Sci::SCI_ALLOCATE, static_cast<unsigned long>(raw.size()) + TPreparedText::kEngineRoom);
    SP(engine_, Sci::SCI_APPENDTEXT, raw.size(), raw.data());
    S(engine_, Sci::SCI_SETUNDOCOLLECTION, 1);
    S(engine_, Sci::SCI_EMPTYUNDOBUFFER);
    takenMarks_.clear();
    ResetLineOrigins();
    S(engine_, Sci::SCI_SETSAVEPOINT);
    S(engine_, Sci::SCI_SETREADONLY, readOnly ? 1 : 0);
    Notify();
}

namespace {
// What the engine keeps with a document rather than with a view: the
// settings that a document taken in later must have again.
struct DocumentSettings {
    static constexpr unsigned kNumbers[] = {
        Sci::SCI_GETCODEPAGE, Sci::SCI_GETEOLMODE,    Sci::SCI_GETTABWIDTH,           Sci::SCI_GETINDENT,
        Sci::SCI_GETUSETABS,  Sci::SCI_GETTABINDENTS, Sci::SCI_GETBACKSPACEUNINDENTS, Sci::SCI_GETLINEENDTYPESALLOWED,
        Sci::SCI_GETREADONLY};
    static constexpr unsigned kSetNumbers[] = {
        Sci::SCI_SETCODEPAGE, Sci::SCI_SETEOLMODE,    Sci::SCI_SETTABWIDTH,           Sci::SCI_SETINDENT,
        Sci::SCI_SETUSETABS,  Sci::SCI_SETTABINDENTS, Sci::SCI_SETBACKSPACEUNINDENTS, Sci::SCI_SETLINEENDTYPESALLOWED,
        Sci::SCI_SETREADONLY};
    static constexpr unsigned kCharSets[] = {Sci::SCI_GETWORDCHARS, Sci::SCI_GETWHITESPACECHARS,
                                             Sci::SCI_GETPUNCTUATIONCHARS};
    static constexpr unsigned kSetCharSets[] = {Sci::SCI_SETWORDCHARS, Sci::SCI_SETWHITESPACECHARS,
                                                Sci::SCI_SETPUNCTUATIONCHARS};
    long numbers[std::size(kNumbers)] = {};
    std::string chars[std::size(kCharSets)];

    explicit DocumentSettings(const QsciScintilla* e) {
        for (size_t i = 0; i < std::size(kNumbers); ++i) numbers[i] = e->SendScintilla(kNumbers[i]);
        for (size_t i = 0; i < std::size(kCharSets); ++i) {
            const long n = e->SendScintilla(kCharSets[i], 0UL, static_cast<void*>(nullptr));
            chars[i].assign(static_cast<size_t>(std::max(n, 0L)) + 1, '\0');
            e->SendScintilla(kCharSets[i], 0UL, static_cast<void*>(chars[i].data()));
            chars[i].resize(static_cast<size_t>(std::max(n, 0L)));
        }
    }
    bool ReadOnly() const { return numbers[std::size(kNumbers) - 1] != 0; }
    void SetReadOnly(bool v) { numbers[std::size(kNumbers) - 1] = v ? 1 : 0; }
    void ApplyTo(const QsciScintilla* e) const {
        for (size_t i = 0; i < std::size(kNumbers); ++i)
            e->SendScintilla(kSetNumbers[i], static_cast<unsigned long>(numbers[i]));
        for (size_t i = 0; i < std::size(kCharSets); ++i) e->SendScintilla(kSetCharSets[i], 0UL, chars[i].c_str());
    }
};
}   // namespace

bool TMemoSource::TakePreparedText(TPreparedText& prepared) {
    void* doc = prepared.TakeDocument();
    if (!doc) return false;
    EditReports::AwaitCopies(S(engine_, Sci::SCI_GETDOCPOINTER));
    const bool wasBytes = encoding_ == teBytes;
    encoding_ = prepared.Encoding();
    ownBytes_ = encoding_ == teBytes ? prepared.TakeBytes() : std::string();
    Quiet q;
    DocumentSettings settings(engine_);
    settings.SetReadOnly((settings.ReadOnly() && !wasBytes) || encoding_ == teBytes);
    // The toolkit's records of the document that the engine and the views
    // share (QsciDocument) learn of no other: they go on naming the first
    // one, which is therefore kept, emptied, until the engine goes. A
    // document taken in before is named by none and goes with its last view.
    if (!firstDocument_) {
        firstDocument_ = reinterpret_cast<void*>(engine_->SendScintilla(Sci::SCI_GETDOCPOINTER));
        engine_->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, firstDocument_);
        S(engine_, Sci::SCI_SETREADONLY, 0);
        S(engine_, Sci::SCI_SETUNDOCOLLECTION, 0);
        S(engine_, Sci::SCI_CLEARALL);
    }
    // The engine first, given the settings before any view lays the text out
    // (a view takes the code page's representations of bytes as it switches).
    engine_->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
    engine_->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, doc);   // the engine holds it now
    // The loader's spaces after the text go; their place stays free. No view
    // shows the document yet, and it holds no marks.
    S(engine_, Sci::SCI_SETUNDOCOLLECTION, 0);
    const long length = S(engine_, Sci::SCI_GETLENGTH);
    S(engine_, Sci::SCI_DELETERANGE, static_cast<unsigned long>(length - TPreparedText::kEngineRoom),
      TPreparedText::kEngineRoom);
    settings.ApplyTo(engine_);
    for (TDCMemo* m : views_)
        if (QsciScintilla* v = m->View()) v->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
    // The loader collected no undo; from here on edits are undone as usual.
    S(engine_, Sci::SCI_SETUNDOCOLLECTION, 1);
    S(engine_, Sci::SCI_EMPTYUNDOBUFFER);
    takenMarks_.clear();
    ResetLineOrigins();
    S(engine_, Sci::SCI_SETSAVEPOINT);
    Notify();
    // What the engine's reports of the change would have set off (the
    // line-number margin's width among them), as for a text put in.
    for (TDCMemo* m : std::vector<TDCMemo*>(views_))
        if (QsciScintilla* v = m->View()) {
            emit v->textChanged();
            emit v->linesChanged();
        }
    return true;
}

void TMemoSource::Notify() {
    for (TDCMemo* m : views_) m->SourceReplaced();
}

void TMemoSource::SetText(const std::string& text) {
    std::string utf8;
    const bool wasBytes = encoding_ == teBytes;
    encoding_ = TextEncoding::Recognize(text, utf8);
    ownBytes_ = encoding_ == teBytes ? text : std::string();
    ReplaceRaw(utf8, wasBytes);
}

void TMemoSource::LoadFromFile(const std::string& path) { SetText(LoadFileBytes(path)); }

namespace {
// The bytes of a save from the engine's text: every line (cut where the
// engine's lines end: CR LF, CR, LF; a final line end adds no line) followed
// by the line end of the format, in the encoding. A character the encoding
// lacks stops it, with its line.
std::string BytesToSave(std::string_view raw, TOutFormatType format, TTextEncoding encoding) {
    const char* eol = LineEndOf(format);
    const size_t eolLen = std::char_traits<char>::length(eol);
    std::string out;
    Platform::ReserveLarge(out, raw.size() + raw.size() / 16 + 16);
    for (size_t at = 0; at < raw.size();) {
        size_t end = at;
        while (end < raw.size() && raw[end] != '\n' && raw[end] != '\r') ++end;
        Append(out, raw.data() + at, end - at);
        out.append(eol, eolLen);
        if (end == raw.size()) break;
        at = end + (raw[end] == '\r' && end + 1 < raw.size() && raw[end + 1] == '\n' ? 2 : 1);
    }
    if (encoding == teUtf8) return out;
    // Never a UTF-8 character among the code page's bytes: a character the
    // code page lacks (none can be put in) stops the write, with its line.
    std::string encoded, unheld;
    if (!TextEncoding::Encode(out, encoding, encoded, &unheld)) {
        int line = 1;
        for (const char c : out.substr(0, out.find(unheld)))
            if (c == '\n' || (c == '\r' && format == ofMac)) ++line;
        const std::string name = TextEncoding::Name(encoding);
        throw EWriteError("The script cannot be saved in " + name + ": line " + IntToStr(line) + " holds \"" + unheld +
                          "\", which " + name + " has no character for.");
    }
    return encoded;
}
}   // namespace

std::string TMemoSource::SavedBytes() const {
    // A text kept as its bytes (read-only) is written as those bytes, in no
    // other form.
    if (encoding_ == teBytes) return ownBytes_;
    return BytesToSave(RawTextInPlace(), outFormat_, encoding_);
}

TMemoSource::TSaveCopy TMemoSource::SaveCopyBehind() const {
    // A text kept as its bytes is copied as those bytes (TextBehind).
    return TSaveCopy{TextBehind(encoding_ == teBytes ? teBytes : teUtf8), outFormat_, encoding_};
}

std::string TMemoSource::TSaveCopy::Bytes() const {
    if (Encoding == teBytes) return Text.get();
    return BytesToSave(Text.get(), Format, Encoding);
}

void TMemoSource::SaveToFile(const std::string& path) const { SaveFileBytes(path, SavedBytes()); }

void TMemoSource::ExportToHtml(const std::string& path, const std::string& title) const {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlText(title) +
                      "</title>\n</head>\n<body>\n<pre style=\"font-family: 'Courier New', monospace\">\n";
    const int n = LineCount();
    for (int i = 0; i < n; ++i) {
        const int st = LineStyle(i);
        std::string line = HtmlText(Lines(i));
        if (st > 0 && st < static_cast<int>(styles_.size())) {
            const TTextStyle& s = styles_[static_cast<size_t>(st)];
            char buf[64];
            std::snprintf(buf, sizeof buf, "<span style=\"background:#%02x%02x%02x\">", s.Background & 0xFF,
                          (s.Background >> 8) & 0xFF, (s.Background >> 16) & 0xFF);
            line = buf + line + "</span>";
        }
        out += line + "\n";
    }
    out += "</pre>\n</body>\n</html>\n";
    SaveFileBytes(path, out);
}

namespace {

// One UTF-16 unit as an RTF Unicode escape (a signed 16-bit number) with "?"
// for readers that know no Unicode. The "?" is written as a hex escape: some
// readers (unrtf) skip the whole word that follows the escape, not only its
// one substitute character.
void AppendRtfUnit(std::string& out, unsigned unit) {
    out += "\\u" + std::to_string(unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit)) + "\\'3f";
}
}   // namespace

void TMemoSource::ExportToRtf(const std::string& path) const {
    // Characters beyond ASCII go out as Unicode escapes (a pair of UTF-16
    // halves beyond U+FFFF); a byte that is not part of a UTF-8 character
    // stays the code-page byte it was.
    std::string out = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fmodern Courier New;}}\n\\f0\\fs20\n";
    const int n = LineCount();
    for (int i = 0; i < n; ++i) {
        const std::string line = Lines(i);
        for (size_t j = 0; j < line.size(); ++j) {
            const unsigned char c = static_cast<unsigned char>(line[j]);
            char32_t cp = 0;
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (const size_t len = c >= 0x80 ? TextEncoding::Decode(line, j, cp) : 0; len > 0) {
                if (cp > 0xFFFF) {
                    AppendRtfUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
                    AppendRtfUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    AppendRtfUnit(out, cp);
                }
                j += len - 1;
            } else if (c >= 0x80 || c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\'%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += "\\par\n";
    }
    out += "}\n";
    SaveFileBytes(path, out);
}

bool TMemoSource::Modified() const { return S(engine_, Sci::SCI_GETMODIFY) != 0; }

void TMemoSource::SetModified(bool m) {
    if (!m) S(engine_, Sci::SCI_SETSAVEPOINT);
    // A buffer is marked modified only by an edit; setting true has no engine counterpart.
}

bool TMemoSource::CanUndo() const { return S(engine_, Sci::SCI_CANUNDO) != 0; }
bool TMemoSource::CanRedo() const { return S(engine_, Sci::SCI_CANREDO) != 0; }
void TMemoSource::Undo() { S(engine_, Sci::SCI_UNDO); }
void TMemoSource::Redo() { S(engine_, Sci::SCI_REDO); }
void TMemoSource::BeginUndoGroup() { S(engine_, Sci::SCI_BEGINUNDOACTION); }
void TMemoSource::EndUndoGroup() { S(engine_, Sci::SCI_ENDUNDOACTION); }

const std::vector<std::string>& TMemoSource::GutterImageNames() {
    static const std::vector<std::string> names = {"BreakPoint", "Bookmark0", "Bookmark1", "Bookmark2",
                                                   "Bookmark3",  "Bookmark4", "Bookmark5", "Bookmark6",
                                                   "Bookmark7",  "Bookmark8", "Bookmark9", "Assembler"};
    return names;
}

int TMemoSource::GutterImageIndex(const std::string& name) {
    const auto& n = GutterImageNames();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

unsigned TMemoSource::LineFlags(int line) const {
    if (line < 0 || line >= LineCount()) return 0;
    return static_cast<unsigned>(S(engine_, Sci::SCI_MARKERGET, static_cast<unsigned long>(line))) & kImageMask;
}

void TMemoSource::SetLineFlags(int line, unsigned flags) {
    if (line < 0 || line >= LineCount()) return;
    const unsigned old = LineFlags(line);
    const unsigned add = flags & ~old & kImageMask, remove = old & ~flags & kImageMask;
    for (int i = 0; i < kImageCount; ++i) {
        if (add & (1u << i)) S(engine_, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), static_cast<long>(i));
        if (remove & (1u << i))
            S(engine_, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line), static_cast<long>(i));
    }
}

bool TMemoSource::AnyLineFlag(int bit) const {
    if (bit < 0 || bit >= kImageCount) return false;
    return S(engine_, Sci::SCI_MARKERNEXT, 0UL, 1L << bit) >= 0;
}

std::vector<int> TMemoSource::LinesWithFlag(int bit) const {
    std::vector<int> lines;
    if (bit < 0 || bit >= kImageCount) return lines;
    const int count = LineCount();
    for (long line = S(engine_, Sci::SCI_MARKERNEXT, 0UL, 1L << bit); line >= 0 && line < count;
         line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), 1L << bit))
        lines.push_back(static_cast<int>(line));
    return lines;
}

// ---- marks that go with their lines -----------------------------------------------------

void TMemoSource::MarksChanged(int type, long position, long length, int token) {
    if (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) OriginsBefore(type, position);
    if (type & Sci::SC_MOD_BEFOREINSERT) {
        return;
    } else if (type & Sci::SC_MOD_BEFOREDELETE) {
        MarksBeforeDelete(type, position, length);
    } else if ((type & Sci::SC_MOD_DELETETEXT) && marksStepOpen_) {
        // The deletion is in the step with its record: the step ends.
        marksStepOpen_ = false;
        S(engine_, Sci::SCI_SETMODEVENTMASK, kMarksEvents);
        S(engine_, Sci::SCI_ENDUNDOACTION);
    } else if ((type & Sci::SC_MOD_CONTAINER) && (type & Sci::SC_PERFORMED_UNDO)) {
        MarksUndone(token > 0 ? token : position);
    }
}

void TMemoSource::MarksBeforeDelete(int type, long position, long length) {
    const long first = S(engine_, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long last = S(engine_, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position + length));
    if (last <= first) return;   // within a line: every line stays
    // The lines that carry marks, from the first to the last one touched.
    std::vector<long> marked;
    for (long line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(first), kFollowingMarkers);
         line >= 0 && line <= last;
         line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), kFollowingMarkers))
        marked.push_back(line);
    if (marked.empty()) return;
    // A user's deletion is recorded in its undo step, ahead of it, so that
    // the undo puts back the marks once the text is back.
    if ((type & Sci::SC_PERFORMED_USER) && S(engine_, Sci::SCI_GETUNDOCOLLECTION)) {
        TakenMarks taken{first, std::vector<unsigned>(static_cast<size_t>(last - first + 1), 0u)};
        for (long line : marked)
            taken.Masks[static_cast<size_t>(line - first)] =
                static_cast<unsigned>(S(engine_, Sci::SCI_MARKERGET, static_cast<unsigned long>(line))) &
                kFollowingMarkers;
        takenMarks_.push_back(std::move(taken));
        S(engine_, Sci::SCI_BEGINUNDOACTION);
        S(engine_, Sci::SCI_ADDUNDOACTION, takenMarks_.size(), 0L);
        marksStepOpen_ = true;
        S(engine_, Sci::SCI_SETMODEVENTMASK, kMarksEvents | Sci::SC_MOD_DELETETEXT);
    }
    // The engine gives the line left the marks of every line removed; the
    // lines deleted whole take theirs away: those from the start of the
    // first line when the deletion begins there, else the lines after it.
    const long column = position - S(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    for (long line : marked)
        if (line < last && (line > first || column == 0))
            for (int mk = 0; mk < 32; ++mk)
                if (kFollowingMarkers & (1u << mk))
                    S(engine_, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line), static_cast<long>(mk));
}

void TMemoSource::MarksUndone(long record) {
    if (record < 1 || static_cast<size_t>(record) > takenMarks_.size()) return;
    // The deletion is undone and its lines are back: each gets its marks.
    const TakenMarks& taken = takenMarks_[static_cast<size_t>(record - 1)];
    bool changed = false;
    for (size_t i = 0; i < taken.Masks.size(); ++i) {
        const auto line = static_cast<unsigned long>(taken.Line + static_cast<long>(i));
        const unsigned now = static_cast<unsigned>(S(engine_, Sci::SCI_MARKERGET, line)) & kFollowingMarkers;
        if (now == taken.Masks[i]) continue;
        for (int mk = 0; mk < 32; ++mk)
            if ((now & ~taken.Masks[i]) & (1u << mk)) S(engine_, Sci::SCI_MARKERDELETE, line, static_cast<long>(mk));
        S(engine_, Sci::SCI_MARKERADDSET, line, static_cast<long>(taken.Masks[i]));
        changed = true;
    }
    // A line style back on its line takes its text colour with it.
    if (changed) RefreshLineFore();
}

// ---- where each line came from ----------------------------------------------------------

namespace {
// An engine call that announces nothing: the origins are kept while changes
// are being made, whose announcement is the caller's.
long Ask(const QsciScintilla* e, unsigned msg, unsigned long w = 0) { return e->SendScintilla(msg, w, 0L); }
}   // namespace

void TMemoSource::OriginsBefore(int type, long position) {
    CompleteOriginChange();
    OriginChange& c = originChange_;
    c.Open = true;
    c.Line = Ask(engine_, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    // The text before the change's place is the same before and after it.
    c.AtStart = Ask(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(c.Line)) == position;
    c.LinesBefore = Ask(engine_, Sci::SCI_GETLINECOUNT);
    c.Made = (type & Sci::SC_PERFORMED_UNDO)   ? TLineOrigins::Made::Undone
             : (type & Sci::SC_PERFORMED_REDO) ? TLineOrigins::Made::Redone
                                               : TLineOrigins::Made::Done;
    c.Recorded = Ask(engine_, Sci::SCI_GETUNDOCOLLECTION) != 0;
}

void TMemoSource::CompleteOriginChange() const {
    if (!originChange_.Open) return;
    const OriginChange c = originChange_;
    originChange_.Open = false;
    // Nothing else changed the text since the report before the change.
    const long lines = Ask(engine_, Sci::SCI_GETLINECOUNT);
    const long added = lines - c.LinesBefore;
    const int origin = origins_.Origin(static_cast<int>(c.Line));
    const bool keepLast =
        added > 0 && !c.AtStart && c.Made == TLineOrigins::Made::Done && origin >= 0 && KeepsLast(c.Line, origin);
    origins_.Change(static_cast<int>(c.Line), c.AtStart, static_cast<int>(added), c.Made, c.Recorded, keepLast);
    if (origins_.Count() != lines) {
        // Out of step with the engine (no change should bring this about):
        // every line is new rather than any given a wrong origin.
        origins_.Reset(static_cast<int>(lines));
    }
}

void TMemoSource::ReplaceKeepingOrigins(long l0, long l1, bool atStart, const std::vector<long>& after,
                                        const std::function<void()>& change) {
    CompleteOriginChange();
    std::vector<int> kept(static_cast<size_t>(l1 - l0 + 1));
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = origins_.Origin(static_cast<int>(l0) + static_cast<int>(i));
    const long linesBefore = Ask(engine_, Sci::SCI_GETLINECOUNT);
    change();
    CompleteOriginChange();
    const long last = l1 + Ask(engine_, Sci::SCI_GETLINECOUNT) - linesBefore;
    // The engine kept one line of the stretch (the first, or from its start
    // the last), whose origin the undo of the change leaves as it stands:
    // it keeps it. The lines the engine put in are new but those that stand
    // for lines that were there.
    for (long l = l0; l <= last; ++l)
        if (l != (atStart ? last : l0)) origins_.Set(static_cast<int>(l), -1);
    for (size_t i = 0; i < kept.size() && i < after.size(); ++i)
        if (after[i] <= last) origins_.Set(static_cast<int>(after[i]), kept[i]);
}

bool TMemoSource::KeepsLast(long line, int origin) const {
    if (!originText_.valid()) return false;
    const std::string& text = originText_.get();
    if (originStarts_.empty()) {
        originStarts_.push_back(0);
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            originStarts_.push_back(at + 1);
    }
    if (static_cast<size_t>(origin) >= originStarts_.size()) return false;
    const size_t from = originStarts_[static_cast<size_t>(origin)];
    const size_t to = static_cast<size_t>(origin) + 1 < originStarts_.size()
                          ? originStarts_[static_cast<size_t>(origin) + 1] - 1
                          : text.size();
    const std::string_view own(text.data() + from, to - from);
    // The first piece and the last, as the split left them.
    auto lineText = [this](long l) {
        const long a = Ask(engine_, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
        const long b = Ask(engine_, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
        const char* p = reinterpret_cast<const char*>(
            engine_->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), b - a));
        return p ? std::string_view(p, static_cast<size_t>(b - a)) : std::string_view();
    };
    // How much of the line's own text a piece holds: the start and the end
    // they share. The first piece keeps the line's origin when it begins as
    // the line began (a line split by Enter); text typed in front of the
    // line's own (Home, text, Enter) leaves it to the last piece, when that
    // holds more of the line.
    auto shared = [&own](std::string_view piece, size_t& start) {
        const size_t n = std::min(piece.size(), own.size());
        size_t end = 0;
        start = 0;
        while (start < n && piece[start] == own[start]) ++start;
        while (end < n - start && piece[piece.size() - 1 - end] == own[own.size() - 1 - end]) ++end;
        return start + end;
    };
    size_t firstStart = 0, lastStart = 0;
    const size_t first = shared(lineText(line), firstStart);
    if (firstStart > 0) return false;
    const long last = line + Ask(engine_, Sci::SCI_GETLINECOUNT) - originChange_.LinesBefore;
    return shared(lineText(last), lastStart) > first;
}

void TMemoSource::ResetLineOrigins() {
    originText_ = {};
    std::vector<size_t>().swap(originStarts_);
    originChange_.Open = false;
    origins_.Reset(static_cast<int>(Ask(engine_, Sci::SCI_GETLINECOUNT)));
}

void TMemoSource::StartLineOrigins() {
    CompleteOriginChange();
    originText_ = RawTextBehind();
    std::vector<size_t>().swap(originStarts_);
    origins_.Restart(static_cast<int>(Ask(engine_, Sci::SCI_GETLINECOUNT)));
}

int TMemoSource::LineOrigin(int line) const {
    CompleteOriginChange();
    return origins_.Origin(line);
}

int TMemoSource::LineOfOrigin(int origin) const {
    CompleteOriginChange();
    return origins_.LineOf(origin);
}

bool TMemoSource::LineOriginsLostStep() const {
    CompleteOriginChange();
    return origins_.LostStep();
}

// ---- line notes --------------------------------------------------------------------------

void TMemoSource::SetLineNote(int line, const std::string& text) {
    if (line < 0 || line >= static_cast<int>(S(engine_, Sci::SCI_GETLINECOUNT))) return;
    if (text.empty()) {
        SP(engine_, Sci::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), nullptr);
        S(engine_, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line), kNoteMarker);
        return;
    }
    SP(engine_, Sci::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), text.c_str());
    S(engine_, Sci::SCI_ANNOTATIONSETSTYLE, static_cast<unsigned long>(line), kNoteStyle);
    if (!(S(engine_, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)) & (1L << kNoteMarker)))
        S(engine_, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), kNoteMarker);
}

std::vector<int> TMemoSource::LinesWithNote() const {
    // The marker of a removed line may have joined the line that took in its
    // rest: a line counts only while it holds a note's text too.
    std::vector<int> lines;
    const long count = S(engine_, Sci::SCI_GETLINECOUNT);
    for (long line = S(engine_, Sci::SCI_MARKERNEXT, 0UL, 1L << kNoteMarker); line >= 0 && line < count;
         line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), 1L << kNoteMarker))
        if (S(engine_, Sci::SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line), 0L) > 0)
            lines.push_back(static_cast<int>(line));
    return lines;
}

std::string TMemoSource::LineNote(int line) const {
    if (line < 0 || line >= static_cast<int>(S(engine_, Sci::SCI_GETLINECOUNT))) return "";
    const long n = S(engine_, Sci::SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line), 0L);
    if (n <= 0) return "";
    std::string text(static_cast<size_t>(n) + 1, '\0');
    engine_->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line),
                           static_cast<void*>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

void TMemoSource::ClearLineNotes() {
    // Only the lines with a note: the engine's clearing of all notes reports
    // a change for every line of the text, each through the toolkit's
    // signals. A note's line carries the note marker wherever edits took it
    // (a removed line's marker and note both go to the line before).
    const unsigned long mask = 1UL << kNoteMarker;
    for (long line = S(engine_, Sci::SCI_MARKERNEXT, 0UL, mask); line >= 0;
         line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask)) {
        if (S(engine_, Sci::SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line), 0L) > 0)
            SP(engine_, Sci::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), nullptr);
        S(engine_, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line), kNoteMarker);
    }
}

void TMemoSource::SetTextStyles(const std::vector<TTextStyle>& styles) {
    styles_ = styles;
    styleMarker_.assign(styles_.size(), -1);
    // Lines keep their style markers; a list of another length frees the pool.
    for (TDCMemo* m : views_) ApplyStylesTo(m->View());
    RefreshLineFore();
}

int TMemoSource::FindTextStyle(const std::string& name) const {
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].Name == name) return static_cast<int>(i);
    return -1;
}

int TMemoSource::LineStyle(int line) const {
    if (line < 0 || line >= LineCount()) return 0;
    const unsigned mask = static_cast<unsigned>(S(engine_, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    for (size_t i = 0; i < styleMarker_.size(); ++i)
        if (styleMarker_[i] >= 0 && (mask & (1u << styleMarker_[i]))) return static_cast<int>(i);
    return 0;
}

void TMemoSource::SetLineStyle(int line, int styleIndex) {
    if (line < 0 || line >= LineCount()) return;
    for (TDCMemo* m : views_)
        if (m->HighlightedLine() >= 0) m->HighlightLine(-1, 0);
    for (int mk = kFirstStyleMarker; mk <= kLastStyleMarker; ++mk)
        S(engine_, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line), mk);
    if (styleIndex <= 0 || styleIndex >= static_cast<int>(styles_.size())) {
        RefreshLineFore();
        return;
    }
    int& mk = styleMarker_[static_cast<size_t>(styleIndex)];
    if (mk < 0) {
        // Markers are taken from a pool on first use of a style; the pool is
        // larger than the number of styles any caller puts on whole lines.
        std::vector<bool> used(32, false);
        for (int m : styleMarker_)
            if (m >= 0) used[static_cast<size_t>(m)] = true;
        for (int c = kFirstStyleMarker; c <= kLastStyleMarker && mk < 0; ++c)
            if (!used[static_cast<size_t>(c)]) mk = c;
        if (mk < 0) return;
        for (TDCMemo* m : views_) ApplyStylesTo(m->View());
    }
    S(engine_, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), mk);
    RefreshLineFore();
}

void TMemoSource::RefreshLineFore() {
    ClearIndicator(engine_, kStyleForeIndicator);
    for (long line = S(engine_, Sci::SCI_MARKERNEXT, 0UL, kStyleMarkerMask); line >= 0;
         line = S(engine_, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), kStyleMarkerMask)) {
        const int st = LineStyle(static_cast<int>(line));
        if (st > 0)
            FillLineFore(engine_, kStyleForeIndicator, static_cast<int>(line),
                         styles_[static_cast<size_t>(st)].Foreground);
    }
}

void TMemoSource::ApplyStylesTo(QsciScintilla* v) const {
    if (!v) return;
    for (size_t i = 0; i < styles_.size(); ++i) {
        const TTextStyle& s = styles_[i];
        const unsigned long st = static_cast<unsigned long>(EngineStyle(static_cast<int>(i)));
        v->SendScintilla(Sci::SCI_STYLESETFORE, st, Platform::ToQColor(s.Foreground));
        v->SendScintilla(Sci::SCI_STYLESETBACK, st, Platform::ToQColor(s.Background));
        v->SendScintilla(Sci::SCI_STYLESETBOLD, st, static_cast<long>(s.Bold));
        v->SendScintilla(Sci::SCI_STYLESETITALIC, st, static_cast<long>(s.Italic));
        v->SendScintilla(Sci::SCI_STYLESETUNDERLINE, st, static_cast<long>(s.Underline));
        const int mk = i < styleMarker_.size() ? styleMarker_[i] : -1;
        if (mk >= 0) {
            v->SendScintilla(Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(mk),
                             static_cast<long>(Sci::SC_MARK_BACKGROUND));
            v->SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(mk), Platform::ToQColor(s.Background));
        }
    }
    // Line notes: dark red on pale yellow, italic.
    v->SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(kNoteStyle), QColor(128, 0, 0));
    v->SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(kNoteStyle), QColor(255, 250, 205));
    v->SendScintilla(Sci::SCI_STYLESETITALIC, static_cast<unsigned long>(kNoteStyle), 1L);
}

bool TMemoSource::BookmarkSet(int n) const { return BookmarkLine(n) >= 0; }

int TMemoSource::BookmarkLine(int n) const {
    if (n < 0 || n > 9) return -1;
    return static_cast<int>(S(engine_, Sci::SCI_MARKERNEXT, 0UL, 1L << (1 + n)));
}

void TMemoSource::SetBookmark(int n, int line, int column) {
    if (n < 0 || n > 9 || line < 0 || line >= LineCount()) return;
    bookmarkColumn_[n] = std::max(0, column);
    // A bookmark stands on one line only.
    S(engine_, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(1 + n));
    S(engine_, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), 1 + n);
}

void TMemoSource::ClearBookmark(int n) {
    if (n >= 0 && n <= 9) S(engine_, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(1 + n));
}

// ---- TDCMemo ---------------------------------------------------------------------------

struct TDCMemo::Impl : QObject {
    TDCMemo* memo;
    QsciScintilla* view;
    int lastLine = 0, lastCol = 0;
    long lastAnchor = 0, lastCaret = 0;
    // The keys the engine binds to upper case and to lower case (key and
    // alternate key each; 0 for none), taken from the engine.
    int caseKeys[4] = {};
    explicit Impl(TDCMemo* m, QsciScintilla* v) : memo(m), view(v) {
        QsciCommandSet* commands = v->standardCommands();
        int i = 0;
        for (const QsciCommand::Command c : {QsciCommand::SelectionUpperCase, QsciCommand::SelectionLowerCase}) {
            QsciCommand* cmd = commands->find(c);
            caseKeys[i++] = cmd ? cmd->key() : 0;
            caseKeys[i++] = cmd ? cmd->alternateKey() : 0;
            if (cmd) {
                cmd->setKey(0);
                cmd->setAlternateKey(0);
            }
        }
    }
    // Reports a caret move once, whether the engine or a call of ours moved it
    // (the engine reports moves only when it repaints). A change of the caret
    // or of the selection ends the one-shot highlight.
    void CheckCaret() {
        const long anchor = S(view, Sci::SCI_GETANCHOR), caret = S(view, Sci::SCI_GETCURRENTPOS);
        if (anchor != lastAnchor || caret != lastCaret) {
            lastAnchor = anchor;
            lastCaret = caret;
            if (memo->highlightLine_ >= 0) memo->HighlightLine(-1, 0);
        }
        const int line = memo->CaretLine(), col = memo->CaretColumn();
        if (line == lastLine && col == lastCol) return;
        lastLine = line;
        lastCol = col;
        if (memo->highlightLine_ >= 0) memo->HighlightLine(-1, 0);
        if (memo->OnStateChange) Platform::Guard([&] { memo->OnStateChange(memo, msCaretPosition); });
    }
    // The current selection becomes the one the highlight belongs to.
    void TakeSelection() {
        lastAnchor = S(view, Sci::SCI_GETANCHOR);
        lastCaret = S(view, Sci::SCI_GETCURRENTPOS);
    }
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::ShortcutOverride || ev->type() == QEvent::KeyPress) {
            // A key of the main menu (Ctrl+T, Ctrl+U, Ctrl+Z ...) is the menu's,
            // not the engine's own binding; while its item is disabled it does nothing.
            auto* k = static_cast<QKeyEvent*>(ev);
            const int key = k->keyCombination().toCombined() & ~Qt::KeypadModifier;
            if ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && Platform::IsApplicationShortcut(key)) {
                ev->ignore();
                return true;
            }
        }
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::InputMethod) {
            // A typed character the script's encoding lacks goes not in: the
            // message says why.
            const QString typed = ev->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(ev)->text()
                                                                 : static_cast<QInputMethodEvent*>(ev)->commitString();
            auto* editor = static_cast<TEditorView*>(view);
            if (!typed.isEmpty() && typed.at(0).isPrint() && !view->isReadOnly() && editor->AdmitText) {
                std::string text = Platform::FromQ(typed);
                if (!editor->AdmitText(text)) return true;
            }
        }
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            // The engine's own case keys change the selection through the
            // editor's case change, which keeps to the script's encoding.
            const int key = k->keyCombination().toCombined() & ~Qt::KeypadModifier;
            if (key != 0 && (key == caseKeys[0] || key == caseKeys[1])) {
                Platform::Guard([&] { memo->UpperCaseSelection(); });
                return true;
            }
            if (key != 0 && (key == caseKeys[2] || key == caseKeys[3])) {
                Platform::Guard([&] { memo->LowerCaseSelection(); });
                return true;
            }
            if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) {
                TDCMemo::SetOverwriteMode(!g_overwrite);
                if (memo->OnStateChange) Platform::Guard([&] { memo->OnStateChange(memo, msOverwrite); });
                return true;
            }
        }
        return false;
    }
};

TDCMemo::TDCMemo(TComponent* owner) : TWinControl(owner, new TEditorView) {
    auto* v = static_cast<QsciScintilla*>(Handle());
    impl_ = new Impl(this, v);
    v->installEventFilter(impl_);
    // What the user puts in through the view passes the text's one check; a
    // character the script's encoding lacks goes not in, and the message
    // comes once the engine's call (or the event) has returned.
    static_cast<TEditorView*>(v)->AdmitText = [this](std::string& text) {
        if (!source_) return true;
        std::string unheld;
        if (source_->Admit(text, unheld)) return true;
        if (!unheld.empty())
            QTimer::singleShot(0, impl_, [this, unheld] {
                if (source_) Platform::Guard([&] { source_->SayUnheld(unheld, "Nothing was inserted."); });
            });
        return false;
    };
    Platform::BindContextMenu(v, &popupMenu_);   // no stock menu: the form's own or none
    Editors().insert(this);
    S(v, Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
    DefineImages(v);
    SetGutterWidth(32);
    SetFont(fontName_, fontSize_);
    ApplyOverwrite();

    QObject::connect(v, &QsciScintilla::textChanged, impl_, [this] {
        if (highlightLine_ >= 0) HighlightLine(-1, 0);
        if (source_ && S(source_->Engine(), Sci::SCI_MARKERNEXT, 0UL, kStyleMarkerMask) >= 0)
            source_->RefreshLineFore();
        if (g_quiet) return;
        if (OnChange) Platform::Guard([&] { OnChange(this); });
        if (OnStateChange) Platform::Guard([&] { OnStateChange(this, msText | msModified); });
        impl_->CheckCaret();
    });
    QObject::connect(v, &QsciScintilla::selectionChanged, impl_, [this] {
        if (g_quiet) return;
        if (OnSelectionChange) Platform::Guard([&] { OnSelectionChange(this); });
        impl_->CheckCaret();
    });
    QObject::connect(v, &QsciScintilla::cursorPositionChanged, impl_, [this](int, int) { impl_->CheckCaret(); });
    QObject::connect(v, &QsciScintilla::marginClicked, impl_, [this](int, int line, Qt::KeyboardModifiers) {
        // A click beside a line first puts the caret on that line, as a click
        // in the text does; the gutter handler then acts on the caret line.
        SetCaret(line, 0);
        if (OnClickGutter) Platform::Guard([&] { OnClickGutter(this, line); });
    });
    SetMemoSource(nullptr);
}

TDCMemo::~TDCMemo() {
    Editors().erase(this);
    if (source_) source_->Detach(this);
    delete ownSource_;
    delete impl_;
}

QsciScintilla* TDCMemo::View() const { return static_cast<QsciScintilla*>(Handle()); }

int TDCMemo::ShownLineCount() const { return static_cast<int>(S(View(), Sci::SCI_GETLINECOUNT)); }

void TDCMemo::SetMemoSource(TMemoSource* source) {
    if (source_) source_->Detach(this);
    if (!source) {
        // Without a buffer of its own choosing the editor keeps a private one.
        if (!ownSource_) ownSource_ = new TMemoSource(nullptr);
        source = ownSource_;
    }
    source_ = source;
    source_->Attach(this);
    QsciScintilla* v = View();
    if (v) {
        Quiet q;
        v->setDocument(source_->Engine()->document());
        // The toolkit's record of the shared document names the one the
        // source began with; a text taken in since (TakePreparedText) is
        // another document, which the view is then given directly.
        void* doc = reinterpret_cast<void*>(source_->Engine()->SendScintilla(Sci::SCI_GETDOCPOINTER));
        if (reinterpret_cast<void*>(v->SendScintilla(Sci::SCI_GETDOCPOINTER)) != doc)
            v->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
        S(v, Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
        DefineImages(v);
        SetFont(fontName_, fontSize_);
        SetGutterWidth(32);
    }
}

void TDCMemo::SourceReplaced() {
    highlightLine_ = -1;
    if (QsciScintilla* v = View()) {
        Quiet q;
        // The caret to the top without asking the engine to scroll it into
        // view: that lays out the caret's whole line, seconds for a line of
        // tens of megabytes. The view shows the top anyway.
        S(v, Sci::SCI_SETEMPTYSELECTION, 0);
        S(v, Sci::SCI_SETFIRSTVISIBLELINE, 0);
        S(v, Sci::SCI_SETXOFFSET, 0);
    }
    impl_->lastLine = impl_->lastCol = 0;
    impl_->TakeSelection();
}

int TDCMemo::CaretLine() const {
    const long pos = S(View(), Sci::SCI_GETCURRENTPOS);
    return static_cast<int>(S(View(), Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}

int TDCMemo::CaretColumn() const { return ColumnOf(View(), S(View(), Sci::SCI_GETCURRENTPOS)); }

void TDCMemo::NoteCaret() { impl_->CheckCaret(); }

// Columns count characters: a multi-byte UTF-8 sequence is one column, so is a
// tab, so is a byte that is no valid sequence.
int TDCMemo::ColumnOf(const QsciScintilla* v, long pos) {
    const long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    const long a = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return static_cast<int>(S(v, Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(a), pos));
}

long TDCMemo::PosOf(const QsciScintilla* v, int line, int col) {
    const long lines = S(v, Sci::SCI_GETLINECOUNT);
    line = std::clamp<int>(line, 0, static_cast<int>(lines - 1));
    const long a = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long b = S(v, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long n = S(v, Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(a), b);
    if (col <= 0) return a;
    if (col >= n) return b;
    return S(v, Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(a), col);
}

void TDCMemo::SetCaret(int line, int column) {
    S(View(), Sci::SCI_GOTOPOS, static_cast<unsigned long>(PosOf(View(), line, column)));
    S(View(), Sci::SCI_CHOOSECARETX);   // up and down keys go on from this column
    impl_->CheckCaret();
}

bool TDCMemo::HasSelection() const { return SelectionType() != stNone; }

TSelectionType TDCMemo::SelectionType() const {
    if (S(View(), Sci::SCI_GETSELECTIONEMPTY)) return stNone;
    return S(View(), Sci::SCI_SELECTIONISRECTANGLE) ? stColumn : stNormal;
}

std::string TDCMemo::SelText() const {
    // Each range of the selection, a column block's rows joined by line ends.
    const QsciScintilla* v = View();
    std::string out;
    const long n = S(v, Sci::SCI_GETSELECTIONS);
    for (long i = 0; i < n; ++i) {
        const long a = S(v, Sci::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
        const long b = S(v, Sci::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
        if (i > 0) out += '\n';
        const char* p =
            reinterpret_cast<const char*>(S(v, Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), b - a));
        if (p && b > a) out.append(p, static_cast<size_t>(b - a));
    }
    return out;
}

void TDCMemo::SetSelection(int line1, int col1, int line2, int col2) {
    S(View(), Sci::SCI_SETSEL, static_cast<unsigned long>(PosOf(View(), line1, col1)), PosOf(View(), line2, col2));
    S(View(), Sci::SCI_CHOOSECARETX);
    impl_->CheckCaret();
}

void TDCMemo::SetColumnBlock(int line1, int col1, int line2, int col2) {
    S(View(), Sci::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(PosOf(View(), line1, col1)));
    S(View(), Sci::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(PosOf(View(), line2, col2)));
    impl_->CheckCaret();
}

void TDCMemo::SelectAll() { S(View(), Sci::SCI_SELECTALL); }

void TDCMemo::ClearSelection() {
    const long pos = S(View(), Sci::SCI_GETCURRENTPOS);
    S(View(), Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(pos));
}

void TDCMemo::InsertText(const std::string& given) {
    std::string text = given;
    if (!source_->AcceptInsert(text)) return;
    SP(View(), Sci::SCI_REPLACESEL, 0, text.c_str());
}

void TDCMemo::SetFont(const std::string& name, int size) {
    fontName_ = name;
    fontSize_ = size > 0 ? std::min(size, kMaxFontSize) : 10;
    QsciScintilla* v = View();
    QFont f = FixedFont(fontName_, fontSize_);
    const QByteArray family = f.family().toUtf8();
    // Every style takes the fixed-pitch font: column blocks are measured in pixels.
    SP(v, Sci::SCI_STYLESETFONT, Sci::STYLE_DEFAULT, family.constData());
    S(v, Sci::SCI_STYLESETSIZE, Sci::STYLE_DEFAULT, f.pointSize() > 0 ? f.pointSize() : fontSize_);
    S(v, Sci::SCI_STYLECLEARALL);
    if (source_) source_->ApplyStylesTo(v);
    ApplySyntaxStyles();   // the highlighter's styles were cleared with the rest
}

void TDCMemo::SetGutterWidth(int pixels) {
    S(View(), Sci::SCI_SETMARGINWIDTHN, 1, std::clamp(pixels, 0, kMaxGutterWidth));
}

void TDCMemo::SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }   // read when the menu opens

void TDCMemo::SetReadOnly(bool v) {
    // A text kept as its bytes stays read-only.
    S(View(), Sci::SCI_SETREADONLY, v || (source_ && source_->Encoding() == teBytes) ? 1 : 0);
}

bool TDCMemo::OverwriteMode() { return g_overwrite; }

void TDCMemo::SetOverwriteMode(bool v) {
    g_overwrite = v;
    for (TDCMemo* m : Editors()) m->ApplyOverwrite();
}

void TDCMemo::ApplyOverwrite() { S(View(), Sci::SCI_SETOVERTYPE, g_overwrite ? 1 : 0); }

void TDCMemo::HighlightLine(int line, int styleIndex) {
    QsciScintilla* v = View();
    if (highlightLine_ >= 0) {
        // The old highlight goes from where it is: its line, or the line
        // edits have moved its marker to; the text colour from its ranges.
        long at = highlightLine_;
        if (!(S(v, Sci::SCI_MARKERGET, static_cast<unsigned long>(at)) & (1L << kHighlightMarker)))
            at = S(v, Sci::SCI_MARKERNEXT, 0UL, 1L << kHighlightMarker);
        if (at >= 0) S(v, Sci::SCI_MARKERDELETE, static_cast<unsigned long>(at), kHighlightMarker);
        ClearIndicator(v, kHighlightIndicator);
    }
    highlightLine_ = highlightStyle_ = -1;
    if (line < 0 || line >= source_->LineCount()) return;
    TColor back = 0x00C0FFC0, fore = -1;
    if (styleIndex >= 0 && styleIndex < static_cast<int>(source_->TextStyles().size())) {
        back = source_->TextStyles()[static_cast<size_t>(styleIndex)].Background;
        fore = source_->TextStyles()[static_cast<size_t>(styleIndex)].Foreground;
    }
    v->SendScintilla(Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(kHighlightMarker),
                     static_cast<long>(Sci::SC_MARK_BACKGROUND));
    v->SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(kHighlightMarker), Platform::ToQColor(back));
    S(v, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), kHighlightMarker);
    if (fore >= 0) {
        // The text of the line takes the style's colour too (white on navy for "Marked Block").
        v->SendScintilla(Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(kHighlightIndicator),
                         static_cast<long>(Sci::INDIC_TEXTFORE));
        v->SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(kHighlightIndicator),
                         Platform::ToQColor(fore));
        const long a = source_->LineStart(line), b = source_->LineEnd(line);
        S(v, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kHighlightIndicator));
        if (b > a) S(v, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(a), b - a);
    }
    highlightLine_ = line;
    highlightStyle_ = styleIndex;
    impl_->TakeSelection();
}

void TDCMemo::ScrollToCaret() { S(View(), Sci::SCI_SCROLLCARET); }

namespace {
// The printer the real print dialog sets up, kept for the next print.
QsciPrinter& SharedPrinter() {
    static QsciPrinter* p = new QsciPrinter(QPrinter::HighResolution);
    return *p;
}

void RegisterPrintDialog() {
    static bool done = false;
    if (done) return;
    done = true;
    Platform::RegisterModalKind("PrintDialog", [](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        QPrintDialog dialog(&SharedPrinter());
        dialog.setWindowTitle(Platform::ToQ(req.caption));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, req.selectionAvailable);
        a.result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
        a.selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
        return a;
    });
}
}   // namespace

void TDCMemo::Print(const std::string& title) {
    RegisterPrintDialog();
    Platform::ModalRequest req;
    req.kind = "PrintDialog";
    req.caption = "Print";
    req.text = title;
    req.selectionAvailable = HasSelection();
    const Platform::ModalAnswer a = Platform::RunModal(req);
    if (a.result != mrOk) return;
    QsciPrinter pdf(QPrinter::HighResolution);
    QsciPrinter* printer = &SharedPrinter();
    if (!a.text.empty()) {
        // An answer that names a file prints into that file (a PDF).
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(Platform::ToQ(a.text));
        printer = &pdf;
    }
    printer->setDocName(Platform::ToQ(title));
    printer->setMagnification(0);
    int from = -1, to = -1;
    if (a.selectionOnly && req.selectionAvailable) {
        from = static_cast<int>(
            S(View(), Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(S(View(), Sci::SCI_GETSELECTIONSTART))));
        to = static_cast<int>(
            S(View(), Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(S(View(), Sci::SCI_GETSELECTIONEND))));
    }
    printer->printRange(View(), from, to);
}

// ---- find and replace ------------------------------------------------------------------
//
// The matching is TextSearch's (PCRE2, line by line, with limits on the work
// of each match); whole words are checked there, so that a regular expression
// obeys "Whole words only" too. Every search of a text of the engine reads
// the engine's bytes in place. A replace finds every match in the text as it
// was before the first change, as Perl's s///g finds them: one that changes
// the text as it goes works from a copy taken before, and a Replace All that
// asks nothing takes its copy only when its progress box lets events through.
// The texts of the messages are built by joining, never by formatting: the
// search text is data.

namespace {

constexpr int kMatchIndicator = 8;   // the first indicator free for containers

// Shows a hit: the caret after it (before it backward), the text in view and marked.
void ShowHit(QsciScintilla* e, TColor back, long a, long b, bool forward) {
    S(e, Sci::SCI_GOTOPOS, static_cast<unsigned long>(forward ? b : a));
    S(e, Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(forward ? a : b), forward ? b : a);
    S(e, Sci::SCI_INDICSETSTYLE, kMatchIndicator, Sci::INDIC_FULLBOX);
    e->SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(kMatchIndicator),
                     back == 0 ? QColor(255, 255, 0) : Platform::ToQColor(back));
    S(e, Sci::SCI_INDICSETALPHA, kMatchIndicator, 110);
    ClearIndicator(e, kMatchIndicator);
    S(e, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(a), b - a);
}

long Before(const QsciScintilla* e, long pos) { return S(e, Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(pos)); }

void NotFound(const std::string& text) {
    MessageDlg("Search string '" + text + "' not found", mtInformation, TMsgDlgButtons() << mbOK, 0);
}

void TooComplex(const std::string& text, long line) {
    MessageDlg("The regular expression '" + text + "' needs too much work on line " + std::to_string(line) +
                   "; the search was stopped there.",
               mtError, TMsgDlgButtons() << mbOK, 0);
}

const char* DocBytes(const QsciScintilla* e) {
    return static_cast<const char*>(e->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
}

// Replaces a..b of the engine's text. The engine's change report waits for
// the next layer call, so a run of these is announced once.
void ReplaceBytes(QsciScintilla* e, long a, long b, const std::string& with) {
    e->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(a), b);
    e->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(with.size()), with.data());
}

// Whether the engine holds exactly these bytes.
bool EngineHolds(const QsciScintilla* e, const std::string& text) {
    if (static_cast<std::size_t>(S(e, Sci::SCI_GETLENGTH)) != text.size()) return false;
    const char* p = DocBytes(e);
    return text.empty() || (p && std::memcmp(p, text.data(), text.size()) == 0);
}

// The line ends in a text (CR LF counts once).
long LineEndsIn(const std::string& t) {
    long n = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) ++n;
    return n;
}

// Matches this far apart or on different lines go in as separate changes
// when that is cheaper than one change over all the text between them: a
// change costs about as much as this many bytes of text changed.
constexpr std::size_t kChangeCost = 200;
// How much text the matches span before that choice is first made.
constexpr std::size_t kChoiceAfter = 64 * 1024;

// The replacements of a Replace All put into the engine as one change: the
// copy's text from the first match to the end of the last, every match
// replaced. Sparse matches are put in line by line instead (a run: the
// matches of one line, with the text between them), so that the text between
// lines is neither copied nor kept for undo; that is kept up only while the
// runs are few for the text they span, and while no replacement brings a line
// end (a change that adds or removes lines costs as much as all the lines).
struct Span {
    std::size_t first = 0, last = 0, count = 0;
    std::string with;
    // Where replacements that bring line ends stand in the copy, and how many.
    std::vector<std::pair<std::size_t, long>> lineEnds;
    struct Run {
        std::size_t first, last;   // in the copy
        std::size_t with;   // where its text starts in `with` (it ends where the next begins)
    };
    std::vector<Run> runs;
    bool byLines = true;

    // The matches come in the text's order; a match holds no line end.
    void Add(const char* doc, std::size_t a, std::size_t b, const std::string& w) {
        Gap(doc, a);
        with += w;
        Ended(doc, a, b, LineEndsIn(w));
    }
    // The same with the replacement built in place.
    void Add(const char* doc, const TextSearch::Match& m, const TextSearch::Replacement& r) {
        Gap(doc, m.a);
        const std::size_t at = with.size();
        r.AppendTo(with, doc, m);
        Ended(doc, m.a, m.b, r.CanHoldLineEnds() ? LineEndsIn(with.substr(at)) : 0);
    }
    // Before the match at a: the copy's text since the last match, or a new run.
    void Gap(const char* doc, std::size_t a) {
        if (count++ == 0) {
            first = a;
            if (byLines) runs.push_back({a, a, 0});
            return;
        }
        if (byLines && (a - last > kChangeCost ||
                        std::any_of(doc + last, doc + a, [](char c) { return c == '\n' || c == '\r'; }))) {
            runs.push_back({a, a, with.size()});
            if (a - first > kChoiceAfter && runs.size() * kChangeCost > a - first) Whole(doc);
            return;
        }
        with.append(doc + last, a - last);
    }
    void Ended(const char* doc, std::size_t a, std::size_t b, long newLines) {
        last = b;
        if (byLines) runs.back().last = b;
        if (newLines) {
            lineEnds.emplace_back(a, newLines);
            Whole(doc);
        }
    }
    // Gives up the runs: the text between them goes into `with`.
    void Whole(const char* doc) {
        if (!byLines) return;
        byLines = false;
        std::string all;
        all.reserve(with.capacity());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (i > 0) all.append(doc + runs[i - 1].last, runs[i].first - runs[i - 1].last);
            const std::size_t end = i + 1 < runs.size() ? runs[i + 1].with : with.size();
            all.append(with, runs[i].with, end - runs[i].with);
        }
        with.swap(all);
        runs.clear();
        runs.shrink_to_fit();
    }

    // Puts the replacements into the engine, whose text is the copy's moved
    // by delta from `first` on (doc: the copy, unchanged). Answers where the
    // caret goes: after the last replacement forward, before the first backward.
    long Apply(QsciScintilla* e, TMemoSource& source, const char* doc, long& delta, bool forward) {
        if (byLines && runs.size() * kChangeCost > last - first) Whole(doc);
        if (!byLines) return ApplyWhole(e, source, delta, forward);
        long shift = delta, caret = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::size_t end = i + 1 < runs.size() ? runs[i + 1].with : with.size();
            const long a = static_cast<long>(runs[i].first) + shift, b = static_cast<long>(runs[i].last) + shift;
            const auto n = static_cast<long>(end - runs[i].with);
            e->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(a), b);
            e->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(n), with.data() + runs[i].with);
            shift += n - (b - a);
            caret = a + n;
        }
        if (!forward) return static_cast<long>(first) + delta;
        delta = shift;
        return caret;
    }

    // As one change. The marks of the lines in between (bookmarks, break
    // points, line styles) stay on their lines, which the engine would
    // otherwise gather on the first.
    long ApplyWhole(QsciScintilla* e, TMemoSource& source, long& delta, bool forward) const {
        const long a = static_cast<long>(first) + delta, b = static_cast<long>(last) + delta;
        const auto line = [e](long p) {
            return e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(p));
        };
        const long l0 = line(a), l1 = line(b);
        long firstMask = 0;
        std::vector<std::pair<long, long>> marks;   // the line after the change, its marks
        if (l1 > l0) {
            firstMask = e->SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(l0));
            std::size_t k = 0;
            long added = 0;
            for (long l = e->SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(l0 + 1), -1L);
                 l >= 0 && l <= l1; l = e->SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(l + 1), -1L)) {
                for (; k < lineEnds.size() && line(static_cast<long>(lineEnds[k].first) + delta) < l; ++k)
                    added += lineEnds[k].second;
                marks.emplace_back(l + added, e->SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(l)));
            }
        }
        // Room for the text as it will be, made before the change: the engine
        // would otherwise grow its buffers (text and colours) by the whole
        // replacement and a margin, zero-filled, while the change is made.
        const long after = e->SendScintilla(Sci::SCI_GETLENGTH) - (b - a) + static_cast<long>(with.size());
        EngineCalls::Send(e, Sci::SCI_ALLOCATE, static_cast<unsigned long>(after + TPreparedText::kEngineRoom));
        // Each line of the stretch stays the line it was: where it stands
        // after the change, its line ends before it counted.
        std::vector<long> lineAfter(static_cast<std::size_t>(l1 - l0 + 1));
        long endsBefore = 0;
        for (std::size_t k = 0, i = 0; i < lineAfter.size(); ++i) {
            const long l = l0 + static_cast<long>(i);
            for (; k < lineEnds.size() && line(static_cast<long>(lineEnds[k].first) + delta) < l; ++k)
                endsBefore += lineEnds[k].second;
            lineAfter[i] = l + endsBefore;
        }
        source.ReplaceKeepingOrigins(l0, l1,
                                     a == e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l0)),
                                     lineAfter, [&] { ReplaceBytes(e, a, b, with); });
        if (!marks.empty()) {
            // The engine has moved them where its line starts went: all are set again.
            long added = 0;
            for (const auto& le : lineEnds) added += le.second;
            for (long l = e->SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(l0), -1L);
                 l >= 0 && l <= l1 + added;
                 l = e->SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(l + 1), -1L))
                e->SendScintilla(Sci::SCI_MARKERDELETE, static_cast<unsigned long>(l), -1L);
            e->SendScintilla(Sci::SCI_MARKERADDSET, static_cast<unsigned long>(l0), firstMask);
            for (const auto& [l, mask] : marks)
                e->SendScintilla(Sci::SCI_MARKERADDSET, static_cast<unsigned long>(l), mask);
        }
        if (!forward) return a;
        delta += static_cast<long>(with.size()) - (b - a);
        return a + static_cast<long>(with.size());
    }
};

}   // namespace

TSearchOptions& SearchOptions() {
    static TSearchOptions options;
    return options;
}

bool TMemoSource::ValidRegularExpression(const std::string& pattern) {
    return TextSearch::ValidRegularExpression(pattern);
}

QsciScintilla* TMemoSource::CaretEditor() const { return views_.empty() ? engine_ : views_.front()->View(); }

bool TMemoSource::ReadOnly() const { return S(engine_, Sci::SCI_GETREADONLY) != 0; }

bool TMemoSource::FindFirst() { return Search(true, false); }
bool TMemoSource::FindNext() { return Search(false, false); }
bool TMemoSource::Replace() { return Search(true, true); }

bool TMemoSource::Search(bool first, bool replacing) {
    const TSearchOptions o = SearchOptions();   // a prompt's answer must not see a changed object
    QsciScintilla* e = CaretEditor();
    ClearIndicator(e, kMatchIndicator);
    if (o.TextToFind.empty()) return false;
    if (replacing && ReadOnly()) return false;
    TextSearch::Searcher searcher;
    TextSearch::Options how;
    how.RegularExpression = o.RegularExpr;
    how.CaseSensitive = o.CaseSensitive;
    how.WholeWords = o.WholeWordsOnly;
    how.AsciiWords = !TextEncoding::IsUtf8(encoding_);
    std::string error;
    if (!searcher.Prepare(o.TextToFind, how, error)) {
        if (searcher.TooLarge())
            MessageDlg("The search text is too long to search for (" + std::to_string(o.TextToFind.size()) +
                           " bytes; " + error + ").",
                       mtError, TMsgDlgButtons() << mbOK, 0);
        else
            MessageDlg("'" + o.TextToFind + "' is not a valid regular expression.", mtError, TMsgDlgButtons() << mbOK,
                       0);
        return false;
    }
    const bool forward = o.Direction == sdForward;
    const long len = S(e, Sci::SCI_GETLENGTH);
    const long caret = S(e, Sci::SCI_GETCURRENTPOS);
    // The scope: the whole text, or the selection (kept for the next finds).
    if (o.Scope == ssSelectedText && first) {
        if (!S(e, Sci::SCI_GETSELECTIONEMPTY)) {
            scopeStart_ = S(e, Sci::SCI_GETSELECTIONSTART);
            scopeEnd_ = S(e, Sci::SCI_GETSELECTIONEND);
        } else {
            scopeStart_ = scopeEnd_ = -1;
        }
    }
    long lo = 0, hi = len;
    if (o.Scope == ssSelectedText && scopeStart_ >= 0) {
        lo = std::min(scopeStart_, len);
        hi = std::min(scopeEnd_, len);
    }
    // The origin: the caret (inside the scope; elsewhere the scope's edge), or the edge.
    long from = forward ? lo : hi;
    if (!first || (o.Origin == soFromCursor && o.Scope == ssGlobal)) from = std::clamp(caret, lo, hi);
    else if (o.Origin == soFromCursor && caret > lo && caret < hi) from = caret;
    const TColor mark = views_.empty() ? 0 : views_.front()->SearchMatchBack();
    const auto size = [](long v) { return static_cast<std::size_t>(v); };

    if (!replacing) {
        const char* doc = DocBytes(e);
        TextSearch::Match m;
        TextSearch::Outcome r;
        if (forward) {
            // Find Next passes over an empty match where the last hit ended, or it would stand still.
            r = searcher.Next(doc, size(len), size(from), size(hi), !first, m);
        } else {
            r = searcher.Last(doc, size(len), size(lo), size(from), m);
            if (r == TextSearch::kFound && !first && m.a == m.b && static_cast<long>(m.a) == from) {
                r = from > lo ? searcher.Last(doc, size(len), size(lo), size(Before(e, from)), m) : TextSearch::kNone;
            }
        }
        if (r == TextSearch::kTooComplex) {
            TooComplex(o.TextToFind, searcher.TooComplexLine(doc));
            return false;
        }
        if (r == TextSearch::kNone) {
            NotFound(o.TextToFind);
            return false;
        }
        ShowHit(e, mark, static_cast<long>(m.a), static_cast<long>(m.b), forward);
        return true;
    }
    return ReplaceMatches(searcher, o, from, lo, hi);
}

namespace {

// The matches of a replace's scope, one after another in the text's order,
// as Perl's s///g finds them: the one place a replace looks for matches.
struct MatchRun {
    TextSearch::Searcher& searcher;
    const char* const& doc;   // the text searched; it moves to a copy when the program's events run
    std::size_t len;
    std::size_t start, pos, to;
    bool afterEmpty = false;
    TextSearch::Match m{};

    TextSearch::Outcome Next() {
        const TextSearch::Outcome r = searcher.Next(doc, len, pos, to, afterEmpty, m);
        if (r == TextSearch::kFound) {
            afterEmpty = m.a == m.b;
            pos = m.b;
        }
        return r;
    }
};

// A match found and its replacement, kept for a replace that goes backward.
struct Hit {
    std::size_t a, b;
    std::string with;
};

// Asks whether to replace the hit at a..b (shown and marked meanwhile).
int AskToReplace(QsciScintilla* e, TColor mark, const std::string& text, long a, long b, bool forward) {
    ShowHit(e, mark, a, b, forward);
    const int choice = MessageDlg("Replace this occurence of '" + text + "'?", mtConfirmation,
                                  TMsgDlgButtons() << mbYes << mbNo << mbCancel << mbAll, 0);
    ClearIndicator(e, kMatchIndicator);
    return choice;
}

}   // namespace

bool TMemoSource::ReplaceMatches(TextSearch::Searcher& searcher, const TSearchOptions& o, long from, long lo, long hi) {
    QsciScintilla* e = CaretEditor();
    const bool forward = o.Direction == sdForward;
    const TColor mark = views_.empty() ? 0 : views_.front()->SearchMatchBack();
    // The text the matches are found in, as it was before the first change
    // (as Perl's s///g finds them). A Replace All that asks nothing reads the
    // engine's own bytes, which nothing changes until its progress box lets
    // the program's events run: a copy is taken then. Every other replace
    // changes the text as it goes, and works from a copy from the start.
    std::string text;
    const char* doc = nullptr;
    std::size_t len = 0;
    bool copied = !(o.ReplaceAll && !o.PromptOnReplace);
    if (copied) {
        text = RawText();
        doc = text.data();
        len = text.size();
    } else {
        // (The length first: a layer call announces pending changes, whose handlers may change the text.)
        len = static_cast<std::size_t>(S(e, Sci::SCI_GETLENGTH));
        doc = DocBytes(e);
    }
    const auto copyBeforeEvents = [&] {
        if (copied) return;
        text.assign(doc, len);
        doc = text.data();
        copied = true;
    };
    const TextSearch::Replacement replacement(searcher.GroupCount(), o.ReplaceWith, o.RegularExpr);

    // Forward the matches from the origin to the scope's end, handled one
    // after another; backward those from the scope's start to the origin,
    // all found at once and handled from the last.
    const auto origin = static_cast<std::size_t>(from);
    const std::size_t start = forward ? origin : static_cast<std::size_t>(lo);
    MatchRun run{searcher, doc, len, start, start, forward ? static_cast<std::size_t>(hi) : origin};
    std::unique_ptr<Platform::Progress> progress;
    bool cancelled = false, complex = false;
    // Hands every further match of the run to `take`; with a progress box up
    // it shows how far the run has come and can be cancelled.
    const auto drain = [&](const auto& take) {
        for (std::size_t n = 1;; ++n) {
            const TextSearch::Outcome r = run.Next();
            if (r == TextSearch::kTooComplex) complex = true;
            if (r != TextSearch::kFound) return;
            take(run.m);
            if ((n & 255) == 0 && progress &&
                !progress->Step(static_cast<long long>(run.pos - run.start),
                                static_cast<long long>(run.to - run.start))) {
                cancelled = true;
                return;
            }
        }
    };
    std::vector<Hit> before;   // backward: the matches not handled yet
    bool collected = false;
    const auto nextHit = [&](Hit& h) {
        if (forward) {
            const TextSearch::Outcome r = run.Next();
            if (r == TextSearch::kTooComplex) complex = true;
            if (r != TextSearch::kFound) return false;
            h = {run.m.a, run.m.b, replacement.For(doc, run.m)};
            return true;
        }
        if (!collected) {
            collected = true;
            drain([&](const TextSearch::Match& m) { before.push_back({m.a, m.b, replacement.For(doc, m)}); });
        }
        if (complex || before.empty()) return false;
        h = std::move(before.back());
        before.pop_back();
        return true;
    };

    int found = 0;
    bool answer = false, began = false;
    bool all = o.ReplaceAll && !o.PromptOnReplace;
    long delta = 0;   // how far the engine's text has moved past the copy's, forward
    long caretAt = -1;
    const auto beginChange = [&] {
        if (!began) S(e, Sci::SCI_BEGINUNDOACTION);
        began = true;
    };
    // One occurrence after another, each asked about when the prompt is on,
    // until the answer is All (or, without Replace All, the first is replaced).
    // A replacement holding a character the script's encoding lacks (an
    // escape such as \x{263A}; what the groups take is the script's own) is
    // refused before anything changes: it is the same for every match.
    bool refused = false;
    const auto unheld = [&](const std::string& with) {
        if (TextEncoding::IsUtf8(encoding_)) return false;
        const std::string c = TextEncoding::FirstUnheld(with, encoding_);
        if (c.empty()) return false;
        SayUnheld(c, "Nothing was replaced.");
        refused = true;
        return true;
    };
    Hit h;
    while (!all && nextHit(h)) {
        if (unheld(h.with)) break;
        ++found;
        const long a = static_cast<long>(h.a) + delta, b = static_cast<long>(h.b) + delta;
        const int choice = o.PromptOnReplace ? AskToReplace(e, mark, o.TextToFind, a, b, forward) : mrYes;
        if (choice != mrYes && choice != mrNo && choice != mrAll) break;
        if (choice == mrNo) {
            caretAt = forward ? b : a;
        } else {
            beginChange();
            ReplaceBytes(e, a, b, h.with);
            if (forward) {
                delta += static_cast<long>(h.with.size()) - static_cast<long>(h.b - h.a);
                caretAt = a + static_cast<long>(h.with.size());
            } else {
                caretAt = a;
            }
        }
        all = choice == mrAll;
        if (!all && !o.ReplaceAll) {
            answer = true;
            break;
        }
    }
    // Every further occurrence without asking: first all of them found (a
    // long search shows its progress and can be cancelled before anything has
    // changed), then the text from the first to the last put in as one
    // change, so that a million matches cost what one does.
    if (all && !complex) {
        progress = std::make_unique<Platform::Progress>("Replace", "Replacing '" + o.TextToFind + "'...");
        progress->OnBeforeEvents = copyBeforeEvents;
        // What the engine holds now: the copy, with the replacements made at
        // the prompt when there were any.
        const std::string expected = began ? RawText() : std::string();
        Span span;
        // Room for twice the scope's bytes: the run is not copied as it
        // grows, and what it leaves unused is never touched (so never given
        // memory by the system).
        span.with.reserve(2 * (run.to - run.start) + 4096);
        if (collected) {
            for (const Hit& k : before) span.Add(doc, k.a, k.b, k.with);
            before.clear();
        } else {
            drain([&](const TextSearch::Match& m) { span.Add(doc, m, replacement); });
        }
        // While the box was up the program's events ran: should one of them
        // have changed this text, the matches no longer fit it.
        if (!cancelled && !complex && progress->Shown() && !EngineHolds(e, began ? expected : text)) cancelled = true;
        if (!cancelled && !complex && span.count > 0 && !unheld(span.with)) {
            found += static_cast<int>(span.count);
            beginChange();
            caretAt = span.Apply(e, *this, doc, delta, forward);
        }
    }
    if (began) S(e, Sci::SCI_ENDUNDOACTION);
    progress.reset();
    if (caretAt >= 0) S(e, Sci::SCI_GOTOPOS, static_cast<unsigned long>(caretAt));
    if (complex) {
        TooComplex(o.TextToFind, searcher.TooComplexLine(doc));
        return false;
    }
    if (cancelled || refused) return false;
    if (found == 0) NotFound(o.TextToFind);
    return answer;
}
