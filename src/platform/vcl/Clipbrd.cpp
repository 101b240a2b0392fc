// The clipboard: text in and out through the toolkit, and whether it holds
// text, kept from the clipboard's change notifications (Clipbrd.h).
//
// Divisions: the X owner's formats asked from a thread; the watch that keeps
// the answer on the interface thread; the class library's clipboard.
#include "platform/vcl/Clipbrd.h"

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <xcb/xcb.h>

#include "platform/vcl/QtBridge.h"

namespace {

// ---- The X owner's formats, asked from a thread ----

// How long the owner of the clipboard has to name its formats. An owner that
// takes longer is taken for one that does not answer at all.
constexpr int kOwnerAnswerLimitMs = 2000;

// Asks the program that owns the X clipboard which formats it offers (its
// TARGETS), over a connection of its own on a thread of its own, so that no
// owner can hold the interface. Each question carries a number; only the
// newest one is asked, and a question that a newer one overtakes is dropped.
class XFormatProbe {
public:
    using Answer = std::function<void(std::uint64_t question, bool text)>;

    // answer runs on the probe's thread, under its lock, never after the
    // probe's destructor has begun.
    explicit XFormatProbe(Answer answer) : answer_(std::move(answer)), worker_([this] { Run(); }) {}

    ~XFormatProbe() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void Ask(std::uint64_t question) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wanted_ = question;
        }
        wake_.notify_all();
    }

private:
    enum class Outcome { Answered, Overtaken, Stopped, ConnectionLost };

    struct Atoms {
        xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, property = XCB_ATOM_NONE, incr = XCB_ATOM_NONE;
        xcb_atom_t text[5] = {XCB_ATOM_STRING, XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE};
    };

    void Run() {
        xcb_connection_t* c = nullptr;
        std::uint64_t asked = 0;
        for (;;) {
            std::uint64_t question;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || wanted_ != asked; });
                if (stop_) break;
                question = wanted_;
            }
            asked = question;
            if (!c) c = Connect();
            bool text = false;
            Outcome outcome = c ? AskOwner(c, question, &text) : Outcome::Answered;
            if (outcome == Outcome::Stopped) break;
            if (outcome == Outcome::Overtaken) continue;
            if (outcome == Outcome::ConnectionLost) {
                xcb_disconnect(c);
                c = nullptr;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) break;
            answer_(question, text);
        }
        if (c) xcb_disconnect(c);
    }

    xcb_connection_t* Connect() {
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            return nullptr;
        }
        root_ = it.data->root;
        const char* names[] = {"CLIPBOARD", "TARGETS",    "VOSTRANE_CLIPBOARD_FORMATS", "INCR", "UTF8_STRING",
                               "TEXT",      "text/plain", "text/plain;charset=utf-8"};
        xcb_atom_t* found[] = {&atoms_.clipboard, &atoms_.targets, &atoms_.property, &atoms_.incr,
                               &atoms_.text[1],   &atoms_.text[2], &atoms_.text[3],  &atoms_.text[4]};
        xcb_intern_atom_cookie_t cookies[8];
        for (int i = 0; i < 8; ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        for (int i = 0; i < 8; ++i) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
            *found[i] = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(r);
        }
        return c;
    }

    bool Current(std::uint64_t question, Outcome* outcome) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) *outcome = Outcome::Stopped;
        else if (wanted_ != question) *outcome = Outcome::Overtaken;
        else return true;
        return false;
    }

    Outcome AskOwner(xcb_connection_t* c, std::uint64_t question, bool* text) {
        // A window for this question alone: a late answer to an earlier one
        // goes to a window that no longer exists.
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_convert_selection(c, w, atoms_.clipboard, atoms_.targets, atoms_.property, XCB_CURRENT_TIME);
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOwnerAnswerLimitMs);
        Outcome outcome = Outcome::Answered;
        bool answered = false;
        while (!answered) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                    if (n->requestor == w) {
                        answered = true;
                        *text = n->property != XCB_ATOM_NONE && OffersText(c, w);
                    }
                }
                std::free(e);
            }
            if (answered) break;
            if (xcb_connection_has_error(c)) return Outcome::ConnectionLost;
            if (!Current(question, &outcome)) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) break;   // no answer: no text to be had from this owner
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            // Short steps, so that a newer question or the end is seen soon.
            poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        }
        xcb_destroy_window(c, w);
        xcb_flush(c);
        return outcome;
    }

    bool OffersText(xcb_connection_t* c, xcb_window_t w) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 1, w, atoms_.property, XCB_ATOM_ANY, 0, 4096), nullptr);
        if (!r) return false;
        bool text = false;
        if (r->type == atoms_.incr) {
            text = true;   // a list too long for one answer; the paste itself will tell
        } else if (r->format == 32) {
            const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            for (int i = 0; i < n && !text; ++i)
                for (xcb_atom_t t : atoms_.text)
                    if (t != XCB_ATOM_NONE && list[i] == t) text = true;
        }
        std::free(r);
        return text;
    }

    Answer answer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t wanted_ = 0;
    bool stop_ = false;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    Atoms atoms_;
    std::thread worker_;   // last: it starts once everything above exists
};

// ---- The watch on the interface thread ----

// Keeps whether the clipboard holds text, from the toolkit's change
// notifications; lives as long as the application object.
class ClipboardWatch : public QObject {
public:
    explicit ClipboardWatch(QGuiApplication* app) : QObject(app) {
        QClipboard* board = QGuiApplication::clipboard();
        connect(board, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) Changed(true);
        });
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            probe_ = std::make_unique<XFormatProbe>([this](std::uint64_t question, bool text) {
                QMetaObject::invokeMethod(
                    this, [this, question, text] { Answered(question, text); }, Qt::QueuedConnection);
            });
        }
        Changed(false);
    }

    // The probe's thread ends before the object goes; answers it posted go
    // with the object.
    ~ClipboardWatch() override { probe_.reset(); }

    bool Text() const { return text_; }

private:
    void Changed(bool tell) {
        ++question_;
        QClipboard* board = QGuiApplication::clipboard();
        if (!probe_ || board->ownsClipboard()) {
            // The program's own data, or a platform that knows the formats
            // without asking the owner.
            const QMimeData* data = board->mimeData();
            Set(data && data->hasText(), tell);
            return;
        }
        // New contents of another program: no text until it says so.
        Set(false, tell);
        probe_->Ask(question_);
    }

    void Answered(std::uint64_t question, bool text) {
        if (question == question_) Set(text, true);
    }

    void Set(bool text, bool tell) {
        if (text == text_) return;
        text_ = text;
        if (tell && Clipboard()->OnChange) Clipboard()->OnChange();
    }

    bool text_ = false;
    std::uint64_t question_ = 0;
    std::unique_ptr<XFormatProbe> probe_;
};

ClipboardWatch* Watch() {
    static QPointer<ClipboardWatch> watch;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!watch && app) watch = new ClipboardWatch(app);
    return watch;
}

QClipboard* Board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}   // namespace

// ---- The class library's clipboard ----

bool TClipboard::HasFormat(unsigned format) const {
    if (format != CF_TEXT) return false;
    const ClipboardWatch* watch = Watch();
    return watch && watch->Text();
}

std::string TClipboard::AsText() const {
    QClipboard* b = Board();
    return b ? Platform::FromQ(b->text()) : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    Watch();   // the change this makes is seen
    if (QClipboard* b = Board()) b->setText(Platform::ToQ(text));
}

void TClipboard::Clear() {
    Watch();
    if (QClipboard* b = Board()) b->clear();
}

TClipboard* Clipboard() {
    // Never destroyed: the end of a session that the toolkit or the engine
    // ends with exit() runs from an exit handler, after the statics made
    // later than that handler have been destroyed.
    static TClipboard* clipboard = new TClipboard;
    return clipboard;
}
