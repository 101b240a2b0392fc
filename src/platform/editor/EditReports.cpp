#include "platform/editor/EditReports.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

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

struct Watched {
    TEditorView* View;
    bool Pending = false;
    long LinesBefore = 0;
};

std::vector<Watched>& Views()
{
    static std::vector<Watched> v;
    return v;
}

// Whether an accessibility client is active, as the toolkit last told.
bool g_clientActive = false;
bool ReportsOn() { return g_clientActive; }

void ApplyMask(TEditorView* view)
{
    view->SendScintilla(Sci::SCI_SETMODEVENTMASK, ReportsOn() ? static_cast<unsigned long>(Sci::SC_MODEVENTMASKALL) : kWithoutTextReports);
}

// The toolkit makes a view's accessibility interface as soon as the view is
// shown, client or not, and the editor's own interface then turns the caret
// position into a character offset at every repaint that moved something,
// counting from the top. While no client is active the views get a plain
// widget's interface instead (this factory, installed after the editor's, is
// asked first).
QAccessibleInterface* PlainWhileInactive(const QString&, QObject* object)
{
    if (g_clientActive)
        return nullptr;
    // Compared by address: the toolkit also asks about objects being built or torn down.
    const auto it = std::find_if(Views().begin(), Views().end(),
                                 [object](const Watched& w) { return static_cast<QObject*>(w.View) == object; });
    return it == Views().end() ? nullptr : new QAccessibleWidget(it->View, QAccessible::EditableText);
}

// When a client comes or goes: the engine's reports switch on or off, and
// the interfaces made so far are dropped, so that the next one asked for is
// the editor's own or the plain one.
struct Observer : QAccessible::ActivationObserver {
    void accessibilityActiveChanged(bool active) override
    {
        Flush();
        g_clientActive = active;
        for (const Watched& w : Views()) {
            ApplyMask(w.View);
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.View))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
    }
};

void BeforeChange(TEditorView* view)
{
    if (ReportsOn())
        return;   // the engine reports the change itself
    auto it = std::find_if(Views().begin(), Views().end(), [view](const Watched& w) { return w.View == view; });
    if (it == Views().end() || it->Pending)
        return;
    it->Pending = true;
    it->LinesBefore = view->SendScintilla(Sci::SCI_GETLINECOUNT);
    if (!g_pending) {
        g_pending = true;
        // Whatever made the change outside an event of the view or an engine
        // call of the layer is announced when control returns to the event loop.
        QTimer::singleShot(0, [] { Flush(); });
    }
}

} // namespace

void Flush()
{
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
            auto it = std::find_if(Views().begin(), Views().end(), [view](const Watched& w) { return w.View == view; });
            if (it == Views().end())
                continue;
            const bool linesMoved = it->LinesBefore != 0;
            emit view->textChanged();
            if (linesMoved && std::any_of(Views().begin(), Views().end(), [view](const Watched& w) { return w.View == view; }))
                emit view->linesChanged();
        }
    }
}

} // namespace EditReports

TEditorView::TEditorView(QWidget* parent) : QsciScintilla(parent)
{
    using namespace EditReports;
    static Observer* observer = [] {
        g_clientActive = QAccessible::isActive();
        QAccessible::installFactory(PlainWhileInactive);
        auto* o = new Observer;
        QAccessible::installActivationObserver(o);
        return o;
    }();
    (void)observer;
    Views().push_back({this});
    ApplyMask(this);
    // The text below the visible lines is coloured while the program waits
    // for input, so that a jump to the end of a long script finds it coloured.
    SendScintilla(Sci::SCI_SETIDLESTYLING, static_cast<unsigned long>(Sci::SC_IDLESTYLING_ALL));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int, int) {
                if (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE))
                    BeforeChange(this);
            });
}

TEditorView::~TEditorView()
{
    auto& v = EditReports::Views();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const EditReports::Watched& w) { return w.View == this; }), v.end());
}

bool TEditorView::event(QEvent* e)
{
    const bool r = QsciScintilla::event(e);
    EditReports::FlushPending();
    return r;
}

bool TEditorView::viewportEvent(QEvent* e)
{
    const bool r = QsciScintilla::viewportEvent(e);
    EditReports::FlushPending();
    return r;
}
