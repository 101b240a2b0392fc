// The shared test fixture: a private HOME and XDG folders and a private program
// folder per test, modal boxes answered from a script and recorded, pauses
// shortened, and the whole application started as the program starts it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"

namespace vt {

// Whether the test is polling for a condition (inside WaitUntil): what it
// reads of its boxes there is no look at them.
bool Polling();

class RecordedBoxes;

// How many of the items the condition holds for, marking each of them.
template <class Items, class Pred, class MarkItem>
size_t CountMarking(const Items& items, Pred pred, MarkItem mark) {
    size_t n = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (pred(items[i])) {
            mark(i);
            ++n;
        }
    return n;
}

// What a test reads of its boxes (their texts, their error codes): reading an
// element, comparing the list, walking over it (the loop's body reads each) or
// finding the elements a condition holds for (only those) marks the boxes
// they came from as looked at; its size does not. It is no container to a
// matcher (it names no iterator type): a matcher walks every element, so it
// would mark boxes it did not match as read; compare the whole list, or find
// the elements the test is after.
template <class T>
class BoxList {
public:
    using value_type = T;
    BoxList(const RecordedBoxes* boxes, std::vector<T> items, std::vector<size_t> from)
        : boxes_(boxes), items_(std::move(items)), from_(std::move(from)) {}
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](size_t i) const {
        Mark(i);
        return items_[i];
    }
    const T& at(size_t i) const {
        Mark(i);
        return items_.at(i);
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[items_.size() - 1]; }
    typename std::vector<T>::const_iterator begin() const {
        MarkAll();
        return items_.begin();
    }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }
    // How many elements the condition holds for; those alone count as read.
    template <class Pred>
    size_t CountIf(Pred pred) const {
        return CountMarking(items_, pred, [this](size_t i) { Mark(i); });
    }
    // A copy is no read: what the test then reads of the copy does not count.
    operator std::vector<T>() const { return items_; }
    friend bool operator==(const BoxList& a, const std::vector<T>& b) {
        a.MarkAll();
        return a.items_ == b;
    }
    // A failed comparison shows the elements (showing them is no read).
    friend void PrintTo(const BoxList& list, std::ostream* os) { *os << ::testing::PrintToString(list.items_); }

private:
    void Mark(size_t i) const;
    void MarkAll() const {
        for (size_t i = 0; i < items_.size(); ++i) Mark(i);
    }
    const RecordedBoxes* boxes_;
    std::vector<T> items_;
    std::vector<size_t> from_;   // the index in the recorded boxes of each element
};

// The modal requests of a test, in order. Reading one of them (by its index,
// the first or the last, or in a walk over them) marks it as looked at by the
// test; their count does not, nor does any read while the test polls for a
// condition, nor clearing them: a box answered by nobody that the test
// cleared unread still counts as unexpected at its end.
class RecordedBoxes {
public:
    using Box = Platform::ModalRequest;
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Box& operator[](size_t i) const {
        Mark(i);
        return items_[i];
    }
    const Box& front() const { return (*this)[0]; }
    const Box& back() const { return (*this)[items_.size() - 1]; }
    std::vector<Box>::const_iterator begin() const {
        for (size_t i = 0; i < items_.size(); ++i) Mark(i);
        return items_.begin();
    }
    std::vector<Box>::const_iterator end() const { return items_.end(); }
    // How many requests the condition holds for; those alone count as looked
    // at (a walk over the list to count some kind marks them all).
    template <class Pred>
    size_t CountIf(Pred pred) const {
        return CountMarking(items_, pred, [this](size_t i) { Mark(i); });
    }
    // The first request the condition holds for (marked as looked at), or
    // none.
    template <class Pred>
    const Box* FindIf(Pred pred) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (pred(items_[i])) {
                Mark(i);
                return &items_[i];
            }
        return nullptr;
    }
    // A copy is no read, as for BoxList.
    operator std::vector<Box>() const { return items_; }
    void push_back(const Box& b) {
        items_.push_back(b);
        answeredByNobody_.push_back(false);
        seen_.push_back(false);
    }
    // Starts the list afresh; the boxes answered by nobody and not looked at
    // are kept aside for the check at the test's end.
    void clear() {
        // Only the list's own boxes: those kept aside already stay as they are.
        for (size_t i = 0; i < items_.size(); ++i)
            if (answeredByNobody_[i] && !seen_[i]) clearedUnread_.push_back(items_[i]);
        items_.clear();
        answeredByNobody_.clear();
        seen_.clear();
    }
    // The last request got no answer from the test.
    void MarkAnsweredByNobody() {
        if (!answeredByNobody_.empty()) answeredByNobody_.back() = true;
    }
    // The requests that got no answer from the test and that it has not
    // looked at (without marking them looked at).
    std::vector<Box> Unexpected() const {
        std::vector<Box> out = clearedUnread_;
        for (size_t i = 0; i < items_.size(); ++i)
            if (answeredByNobody_[i] && !seen_[i]) out.push_back(items_[i]);
        return out;
    }
    // Marks request i as looked at (not while the test polls).
    void Mark(size_t i) const {
        if (i < seen_.size() && !Polling()) seen_[i] = true;
    }
    // The requests as they are, marking none.
    const std::vector<Box>& Unmarked() const { return items_; }

private:
    std::vector<Box> items_;
    std::vector<bool> answeredByNobody_;
    mutable std::vector<bool> seen_;
    std::vector<Box> clearedUnread_;
};

template <class T>
void BoxList<T>::Mark(size_t i) const {
    if (i < from_.size()) boxes_->Mark(from_[i]);
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's private root folder (HOME), and the program folder that
    // stands beside the executable (it holds the program's data files).
    const std::string& Root() const { return root_; }
    const std::string& ProgramDir() const { return programDir_; }
    // The scratch folder the program uses, with its final "/".
    std::string Scratch() const;

    // Every modal request so far, in order.
    RecordedBoxes boxes;
    // The next modal requests are answered with these, in order. Each answer
    // names the box it is for: the box's caption, or a part of its text (or
    // of an input box's prompt; a file dialog without a title of its own is
    // "Open" or "Save As"). A box that another name was queued for gets
    // no queued answer and fails the test (the answer stays for the box it
    // names); an answer still queued at the test's end (after the program is
    // closed) fails it too: a question that went away. A request with no
    // answer queued gets its first button (Yes before OK before Cancel), a
    // dialog is cancelled, and the test goes on; unless the test reads that
    // box afterwards (through `boxes`, BoxTexts or ErrorCodes; their count is
    // no read, nor is a poll in WaitUntil), it fails the test at its end: a
    // box nobody expected.
    using Answer = std::function<Platform::ModalAnswer(const Platform::ModalRequest&)>;
    void QueueAnswer(const std::string& box, int result, const std::string& text = "",
                     std::source_location where = std::source_location::current());
    void QueueAnswer(const std::string& box, Answer answer,
                     std::source_location where = std::source_location::current());
    // From now on, a box that meets no queued answer gets this one (a box
    // shown on the screen for the test to answer there, say) rather than its
    // first button, and counts as expected.
    void AnswerFromNowOn(Answer answer) { standing_ = std::move(answer); }
    // What went wrong with the queued answers so far (a box that met an
    // answer queued for another, answers no box took), each said once; the
    // test's end fails on each. Taking them clears them and the queue.
    std::vector<std::string> TakeAnswerFaults();
    // Texts of the recorded message boxes.
    BoxList<std::string> BoxTexts() const;
    // The numbered error codes shown so far ("\r\n   Error: N     ").
    BoxList<int> ErrorCodes() const;

    // Starts the application as the program does (the five forms, then the
    // main bar shown), with an optional command line; StopApp closes the main
    // bar as a user does and destroys the forms. The bar's start-up timer for
    // the Tip window is turned off again unless keepStartupTips is set: left
    // on, the Tip window opens half a second later in the middle of whatever
    // the test does (sooner or later on a loaded machine), takes the answers
    // queued for other boxes and is counted among the test's boxes.
    void StartApp(const std::vector<std::string>& args = {});
    bool keepStartupTips = false;
    void StopApp();
    // An earlier test's application ended with the toolkit's exit, after
    // which every nested loop (a box's or a dialog's) ends at once until the
    // toolkit's main loop has run again: runs it once, ending at once. Tests
    // that show real boxes and dialogs call it before StartApp.
    static void RunMainLoopOnce();
    // Lets queued events run (timers, sockets) for about this long.
    void Pump(int milliseconds = 0);
    // Hands the path to the main bar as a second start does: one character a
    // message, lParam 1 while more follow and `last` with the last one; then
    // lets events run.
    void HandOver(const std::string& path, long last = 0);
    // Lets events run until slot k's process has ended (a safety limit of
    // 30 s, never a measure); whether it ended.
    bool WaitForScriptEnd(int k);
    // Runs the current window's script in slot k with a click on the main
    // bar's Run/Continue button, waits until the run has ended and the
    // program has read its output, and returns the output pane's text.
    std::string RunScript(int k);
    // Run/Continue's tool button clicked where it stands on the main bar.
    void ClickRun();
    // Lets events run until a run of slot k in another process than `before`
    // (the slot's process id before the run was asked for) has ended and the
    // program has read its output to the end; whether that came (a safety
    // limit of 30 s).
    bool WaitForRunRead(int k, std::uint32_t before);

private:
    std::string root_, programDir_;
    struct Queued {
        std::string box;
        Answer answer;
        std::source_location where;
    };
    std::deque<Queued> answers_;
    std::vector<std::string> answerFaults_;
    Answer standing_;
    bool appRunning_ = false;
};

// The application started, with the system perl as the scripts' interpreter:
// the start of the tests that run scripts and the tools that call perl.
class PerlAppTest : public AppTest {
protected:
    void SetUp() override;
};

// Lets queued events run (timers, sockets) for about this long. (Tests run no
// application event loop; a nested QEventLoop would end at once once the
// program has quit.)
void PumpEvents(int milliseconds);
// Lets every event posted to the program so far run: posts one more and waits
// (up to the hang limit) until it arrives, as posted events arrive in order.
// What a test checks did not happen afterwards would have come before it.
bool RunPostedEvents();
// How long a wait for a condition may take before the test calls it a hang.
// A limit, never a measure: a loaded machine takes seconds for what an idle
// one does in milliseconds, so it is generous.
constexpr int kHangLimitMs = 30000;
// Lets events run until the condition holds or about ms have passed; whether
// it holds. A test waits for what it is about to check with this, never for a
// fixed time.
bool WaitUntil(const std::function<bool()>& condition, int ms = kHangLimitMs);
// Whether `name` names the box: its caption, or a part of its text or prompt.
bool NamesBox(const std::string& name, const Platform::ModalRequest& req);
// Runs a shell command; returns its exit status.
int Run(const std::string& command);
// Bytes of a file ("" when missing).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The folder of the test executable (the build's bin folder).
std::string BinDir();
// Starts the real program (BinDir()/vostrane) with the arguments as raw
// bytes, in `folder` when given; returns its process id.
int StartProgram(const std::vector<std::string>& args, const std::string& folder = "");

}   // namespace vt
