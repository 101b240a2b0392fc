#include "platform/editor/EditReports.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/editor/EditorAccessible.h"

namespace EditReports {

bool g_pending = false;

namespace {

using Sci = QsciScintillaBase;

// The engine sends a change to the view when any bit of its kind and flags is
// in the mask, so the mask without the reports of insertions and deletions
// names only kinds of change and none of the flags (user, undo, redo, first
// step...) that the insertions and deletions carry too.
constexpr unsigned long kWithoutTextReports =
    Sci::SC_MOD_CHANGESTYLE | Sci::SC_MOD_CHANGEFOLD | Sci::SC_MOD_CHANGEMARKER | Sci::SC_MOD_BEFOREINSERT |
    Sci::SC_MOD_BEFOREDELETE | Sci::SC_MOD_CHANGEINDICATOR | Sci::SC_MOD_CHANGELINESTATE | Sci::SC_MOD_CHANGEMARGIN |
    Sci::SC_MOD_CHANGEANNOTATION | Sci::SC_MOD_CONTAINER | Sci::SC_MOD_LEXERSTATE | Sci::SC_MOD_CHANGETABSTOPS;

// One insertion or deletion as an accessibility client is told of it: where,
// in characters, and the text. An insertion's text is read once it is made.
struct TextReport {
    bool Insert = false;
    bool Open = false;   // an insertion whose text is still to be read
    int Offset = 0;
    long Position = 0, Length = 0;
    QString Text;
};

struct Watched {
    TEditorView* View;
    bool Pending = false;
    long LinesBefore = 0;
    std::vector<TextReport> Reports;   // while a client listens
    int Caret = -1, SelectionStart = -1, SelectionEnd = -1;   // as last told
};

std::vector<Watched>& Views() {
    // Never destroyed: the end of a session that the toolkit or the engine
    // ends with exit() runs from an exit handler, after the statics made
    // later than that handler have been destroyed.
    static auto* v = new std::vector<Watched>;
    return *v;
}

// Whether an accessibility client is active, as the toolkit last told.
bool g_clientActive = false;

std::vector<Watched>::iterator Find(const TEditorView* view) {
    return std::find_if(Views().begin(), Views().end(), [view](const Watched& w) { return w.View == view; });
}

// The editor's own accessibility interface and its reports of changes turn
// every byte position into a character offset by counting from the top of
// the text; the views are made with interfaces and reports of the layer's own
// (EditorAccessible.h) instead. The factory, installed after the editor's,
// is asked first.
QAccessibleInterface* LayerInterface(const QString&, QObject* object) {
    // Compared by address: the toolkit also asks about objects being built or torn down.
    const auto it = std::find_if(Views().begin(), Views().end(),
                                 [object](const Watched& w) { return static_cast<QObject*>(w.View) == object; });
    return it == Views().end() ? nullptr : EditorAccess::NewInterface(it->View);
}

// When a client comes or goes: what is due is told first; without a client
// the engine need not keep its index of line starts in characters.
struct Observer : QAccessible::ActivationObserver {
    void accessibilityActiveChanged(bool active) override {
        Flush();
        g_clientActive = active;
        for (Watched& w : Views()) {
            w.Reports.clear();
            w.Caret = w.SelectionStart = w.SelectionEnd = -1;
            if (!active) EditorAccess::ReleaseCharacterIndex(w.View);
        }
    }
};

// The insertion reported last has been made by the time anything else happens.
void CloseInsert(Watched& w) {
    if (!w.Reports.empty() && w.Reports.back().Open) {
        TextReport& r = w.Reports.back();
        r.Text = EditorAccess::TextOf(w.View, r.Position, r.Position + r.Length);
        r.Open = false;
    }
}

void BeforeChange(TEditorView* view, int type, long position, long length) {
    auto it = Find(view);
    if (it == Views().end()) return;
    if (g_clientActive) {
        // The offset of the change's place is the same before and after it.
        CloseInsert(*it);
        TextReport r;
        r.Insert = (type & Sci::SC_MOD_BEFOREINSERT) != 0;
        r.Open = r.Insert;
        r.Offset = EditorAccess::OffsetOf(view, position);
        r.Position = position;
        r.Length = length;
        if (!r.Insert) r.Text = EditorAccess::TextOf(view, position, position + length);
        it->Reports.push_back(std::move(r));
    }
    if (it->Pending) return;
    it->Pending = true;
    it->LinesBefore = view->SendScintilla(Sci::SCI_GETLINECOUNT);
    if (!g_pending) {
        g_pending = true;
        // Whatever made the change outside an event of the view or an engine
        // call of the layer is announced when control returns to the event loop.
        QTimer::singleShot(0, [] { Flush(); });
    }
}

// The caret and the selection as the client is told of them, after a repaint
// that may have moved them.
void CaretMoved(TEditorView* view) {
    auto it = Find(view);
    if (!g_clientActive || it == Views().end()) return;
    const int caret = EditorAccess::OffsetOf(view, view->SendScintilla(Sci::SCI_GETCURRENTPOS));
    const long a = view->SendScintilla(Sci::SCI_GETSELECTIONSTART), b = view->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const int start = a == b ? -1 : EditorAccess::OffsetOf(view, a);
    const int end = a == b ? -1 : EditorAccess::OffsetOf(view, b);
    if (start != it->SelectionStart || end != it->SelectionEnd) {
        it->SelectionStart = start;
        it->SelectionEnd = end;
        if (start >= 0) {
            QAccessibleTextSelectionEvent ev(view, start, end);
            ev.setCursorPosition(caret);
            EditorAccess::Tell(&ev);
        }
    }
    if (caret != it->Caret) {
        it->Caret = caret;
        QAccessibleTextCursorEvent ev(view, caret);
        EditorAccess::Tell(&ev);
    }
}

// What the client is told of the changes of a view, in the order they were made.
void TellClient(TEditorView* view, std::vector<TextReport> reports) {
    for (const TextReport& r : reports) {
        if (Find(view) == Views().end()) return;   // the view went while the client was told
        if (r.Insert) {
            QAccessibleTextInsertEvent ev(view, r.Offset, r.Text);
            EditorAccess::Tell(&ev);
        } else {
            QAccessibleTextRemoveEvent ev(view, r.Offset, r.Text);
            EditorAccess::Tell(&ev);
        }
    }
}

}   // namespace

void Flush() {
    while (g_pending) {
        g_pending = false;
        // Handlers may change text again (and so set g_pending) or destroy views.
        std::vector<TEditorView*> due;
        for (Watched& w : Views())
            if (w.Pending) {
                w.Pending = false;
                due.push_back(w.View);
                const long lines = w.View->SendScintilla(Sci::SCI_GETLINECOUNT);
                w.LinesBefore = lines - w.LinesBefore;   // now: lines added
            }
        for (TEditorView* view : due) {
            auto it = Find(view);
            if (it == Views().end()) continue;
            const bool linesMoved = it->LinesBefore != 0;
            if (!it->Reports.empty()) {
                CloseInsert(*it);
                std::vector<TextReport> reports;
                reports.swap(it->Reports);
                TellClient(view, std::move(reports));
                if (Find(view) == Views().end()) continue;
            }
            emit view->textChanged();
            if (linesMoved &&
                std::any_of(Views().begin(), Views().end(), [view](const Watched& w) { return w.View == view; }))
                emit view->linesChanged();
        }
    }
}

}   // namespace EditReports

TEditorView::TEditorView(QWidget* parent) : QsciScintilla(parent) {
    using namespace EditReports;
    static Observer* observer = [] {
        g_clientActive = QAccessible::isActive();
        QAccessible::installFactory(LayerInterface);
        auto* o = new Observer;
        QAccessible::installActivationObserver(o);
        return o;
    }();
    (void)observer;
    Views().push_back(Watched{this, false, 0, {}, -1, -1, -1});
    SendScintilla(Sci::SCI_SETMODEVENTMASK, kWithoutTextReports);
    // The text below the visible lines is coloured while the program waits
    // for input, so that a jump to the end of a long script finds it coloured.
    SendScintilla(Sci::SCI_SETIDLESTYLING, static_cast<unsigned long>(Sci::SC_IDLESTYLING_ALL));
    // The lines on the screen keep their layout between repaints (the engine
    // keeps only the caret's line otherwise): a screen of long lines is laid
    // out once, not again at each scrolled line (170 ms against 10 ms for
    // 100 lines of 10 KB).
    SendScintilla(Sci::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(Sci::SC_CACHE_PAGE));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                if (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) {
                    AwaitCopies(SendScintilla(SCI_GETDOCPOINTER));
                    BeforeChange(this, type, position, length);
                }
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { CaretMoved(this); });
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) { StylePlain(position); });
}

void TEditorView::StylePlain(int position) {
    // Without a highlighter the engine still asks the view to colour the text
    // and, while the text stays uncoloured, asks again each time it waits for
    // input (idle styling): a view that never answers keeps the program busy.
    // A document that no view colours is marked as coloured in the plain style.
    if (lexer()) return;
    const long doc = SendScintilla(SCI_GETDOCPOINTER);
    for (const EditReports::Watched& w : EditReports::Views())
        if (w.View != this && w.View->lexer() && w.View->SendScintilla(SCI_GETDOCPOINTER) == doc)
            return;   // that view's highlighter colours the shared text
    const long from = SendScintilla(SCI_GETENDSTYLED);
    const long to = std::min<long>(position, SendScintilla(SCI_GETLENGTH));
    if (to <= from) return;
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(from));
    SendScintilla(SCI_SETSTYLING, static_cast<unsigned long>(to - from), 0L);
}

QByteArray TEditorView::fromMimeData(const QMimeData* source, bool& rectangular) const {
    QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
    if (!AdmitText || text.isEmpty()) return text;
    std::string t(text.constData(), static_cast<size_t>(text.size()));
    // Nothing goes in when refused; the message waits until the engine's
    // paste or drop has returned (no box inside the engine's own call).
    if (!AdmitText(t)) return QByteArray();
    return QByteArray(t.data(), static_cast<qsizetype>(t.size()));
}

TEditorView::~TEditorView() {
    auto& v = EditReports::Views();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const EditReports::Watched& w) { return w.View == this; }),
            v.end());
}

bool TEditorView::event(QEvent* e) {
    const bool r = QsciScintilla::event(e);
    EditReports::FlushPending();
    return r;
}

bool TEditorView::viewportEvent(QEvent* e) {
    const bool r = QsciScintilla::viewportEvent(e);
    EditReports::FlushPending();
    return r;
}
