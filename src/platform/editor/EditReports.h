// Layer-internal: how a script editor's view learns that its text changed.
//
// The engine's report of each insertion and deletion also goes to the
// toolkit's accessibility support, which turns the byte position into a
// character offset by counting the characters from the top of the document:
// in a 10 MB script that is tens of milliseconds for every key, once per view
// that receives the report. The views made here are therefore never sent
// those reports. They are told before each change (a report the
// accessibility support ignores), and once the change is made, as soon as
// the event or the layer's engine call that made it returns, the view emits
// its textChanged (and, when the line count moved, linesChanged) signal as
// the engine's report would have. While an accessibility client is active,
// the layer tells it of each change, of the caret and of the selection
// itself, with offsets taken from the engine's index of line starts
// (EditorAccessible.h).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>

class QEvent;

class TEditorView : public QsciScintilla {
public:
    explicit TEditorView(QWidget* parent = nullptr);
    ~TEditorView() override;
    // Asked with every text the user puts in through the view (UTF-8): keys
    // and input methods, paste and drop, an accessibility client's insert
    // and replace; before the engine puts it in, which then puts in the text
    // as the call leaves it. False refuses it (the view's editor says why,
    // once the call that brought the text has returned).
    std::function<bool(std::string& text)> AdmitText;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    // Answers the engine's request for colours up to the position when no
    // highlighter colours the text.
    void StylePlain(int position);
};

namespace EditReports {
// Whether some view has changes it has not announced yet.
extern bool g_pending;
// Announces the changes of every view that has some.
void Flush();
inline void FlushPending() {
    if (g_pending) Flush();
}
// Waits until no copy is reading the text of the engine's document in place
// (TMemoSource::EncodedTextBehind): called before every change of a text.
void AwaitCopies(long document);
}   // namespace EditReports
