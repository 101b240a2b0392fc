// "Paste" against other programs that own the X clipboard, on a real display
// (scripts/xvfb-test): one that never answers, one that offers text, and one
// that goes away. Caret moves must never ask the owner (a hung owner would
// hold every key); "Paste" follows the clipboard's change notifications.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

// Another program that takes the X clipboard over a connection of its own,
// served by a thread of its own. A hung owner counts the requests it gets
// and answers none; a text owner offers UTF8_STRING and hands its text over.
class ClipboardOwner {
public:
    enum Kind { Hung, OffersText };

    ClipboardOwner(Kind kind, std::string text = "") : kind_(kind), text_(std::move(text)) {
        c_ = xcb_connect(nullptr, nullptr);
        EXPECT_FALSE(xcb_connection_has_error(c_));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = Atom("CLIPBOARD");
        targets_ = Atom("TARGETS");
        utf8_ = Atom("UTF8_STRING");
        marker_ = Atom("VOSTRANE_TEST_MARKER");
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        thread_ = std::thread([this] { Serve(); });
    }

    // The connection closes: the clipboard has no owner any more.
    ~ClipboardOwner() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }

    // Requests from others (the program) so far.
    int Requests() const { return requests_; }

    // Asks the owner itself for its formats. The server hands the owner the
    // requests in the order it took them, so once this one has come, every
    // request the program made before the call has come too.
    void SendMarker() {
        markerSeen_ = false;
        xcb_convert_selection(c_, window_, clipboard_, targets_, marker_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    bool MarkerSeen() const { return markerSeen_; }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    void Serve() {
        while (!stop_) {
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, 20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    Request(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                std::free(e);
            }
        }
    }

    void Request(const xcb_selection_request_event_t& r) {
        if (r.requestor == window_ && r.property == marker_) {
            markerSeen_ = true;
            return;
        }
        ++requests_;
        if (kind_ == Hung) return;
        xcb_atom_t property = r.property;
        if (r.target == targets_) {
            const xcb_atom_t list[] = {targets_, utf8_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32, 2, list);
        } else if (r.target == utf8_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, utf8_, 8,
                                static_cast<uint32_t>(text_.size()), text_.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
    }

    Kind kind_;
    std::string text_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0, marker_ = 0;
    std::atomic<bool> stop_{false}, markerSeen_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

class XClipboardTest : public vt::AppTest {
protected:
    // A script window of twenty lines with the editor focused by a click.
    TMF_CodSlot* OpenFocusedScript() {
        std::string text = "#!/usr/bin/perl\n";
        for (int i = 1; i < 20; ++i) text += "print \"line " + std::to_string(i) + "\\n\";\n";
        if (!NewScriptWindow("clip.pl", text)) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        w->Show();
        QWidget* editor = w->DCMemo1->Handle();
        editor->window()->activateWindow();
        if (!vt::WaitUntil([editor] { return editor->window()->isActiveWindow(); })) return nullptr;
        return ClickIntoEditor(w) ? w : nullptr;
    }
    // A click into the editor's first line: its window comes to the front
    // with the editor focused (after a click on the main bar, keys go there).
    static bool ClickIntoEditor(TMF_CodSlot* w) {
        QWidget* editor = w->DCMemo1->Handle();
        vt::ClickAt(editor, QPoint(editor->width() / 2, 8));
        return vt::WaitUntil([&] { return editor->window()->isActiveWindow() && editor->hasFocus(); });
    }
    static bool PasteOn() { return MF_Start->Paste1->Enabled() && MF_Start->ToolButton10->Enabled(); }
    static bool PasteOff() { return !MF_Start->Paste1->Enabled() && !MF_Start->ToolButton10->Enabled(); }
    static QPoint Middle(QWidget* w) { return QPoint(w->width() / 2, w->height() / 2); }
};

TEST_F(XClipboardTest, PasteFollowsOwnersAndCaretMovesNeverAskThem) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    StartApp();
    TMF_CodSlot* w = OpenFocusedScript();
    ASSERT_NE(w, nullptr);

    // The program's own copy: a line selected with the keyboard, "Copy" clicked.
    w->DCMemo1->SetCaret(1, 0);
    vt::Keys("shift+End");
    ASSERT_TRUE(vt::WaitUntil([&] { return MF_Start->ToolButton9->Enabled(); }));
    vt::ClickAt(MF_Start->ToolButton9->Handle(), Middle(MF_Start->ToolButton9->Handle()));
    EXPECT_TRUE(vt::WaitUntil(PasteOn));

    {
        // A program that takes the clipboard and never answers: "Paste" goes
        // off, and the program asks that owner once, from the side.
        ClipboardOwner hung(ClipboardOwner::Hung);
        EXPECT_TRUE(vt::WaitUntil([&] { return PasteOff() && hung.Requests() >= 1; }));
        const int asked = hung.Requests();
        ASSERT_TRUE(ClickIntoEditor(w));
        // Five arrow keys move the caret five lines, without asking the owner
        // anything (each question would hold the key for seconds).
        w->DCMemo1->SetCaret(2, 0);
        vt::Keys("Down Down Down Down Down");
        EXPECT_TRUE(vt::WaitUntil([&] { return w->DCMemo1->CaretLine() == 7; }, 60000))
            << "caret on line " << w->DCMemo1->CaretLine();
        hung.SendMarker();
        ASSERT_TRUE(vt::WaitUntil([&] { return hung.MarkerSeen(); }));
        EXPECT_EQ(hung.Requests(), asked);
        EXPECT_TRUE(PasteOff());
    }

    {
        // A program that offers text: "Paste" comes on by itself, and the
        // "Paste" button puts that text at the caret.
        ClipboardOwner owner(ClipboardOwner::OffersText, "# handed over");
        EXPECT_TRUE(vt::WaitUntil(PasteOn));
        w->DCMemo1->SetCaret(9, 0);
        vt::ClickAt(MF_Start->ToolButton10->Handle(), Middle(MF_Start->ToolButton10->Handle()));
        EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->Lines(9).rfind("# handed over", 0) == 0; }))
            << w->MemoSource1->Lines(9);
    }
    // That program has ended: nobody owns the clipboard and "Paste" goes off.
    EXPECT_TRUE(vt::WaitUntil(PasteOff));
}

}   // namespace
