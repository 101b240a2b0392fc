/*
 * Gives each test a private root under /tmp with HOME and the XDG folders inside it, and a program
 * folder whose data folders link to the build's. SetUp installs a modal responder that records
 * every box in `boxes`, then answers it from the front of the queue, from the standing answer, or
 * with its first button. StartApp and StopApp bring the application up and down between SetUp and
 * TearDown. TearDown reports unexpected boxes and answer faults, undoes the platform overrides and
 * deletes the root. WaitUntil raises the polling counter while it checks a condition, so reading
 * boxes inside that condition marks none of them.
 */
#include "support/Fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "run/RunSlots.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/UserInput.h"

namespace vt {

int Run(const std::string& command) {
    int rc = std::system(command.c_str());
    // A command ended by a signal, or one that could not be run, gives -1 rather than a raw wait
    // status.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A missing file streams no bytes, so the result is the empty string.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int StartProgram(const std::vector<std::string>& args, const std::string& folder) {
    std::string exe = BinDir() + "/vostrane";
    std::vector<std::string> store = {exe};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into `store`, which stays alive in the child until execv replaces it.
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Exit codes follow the shell's convention: 126 when the folder cannot be entered, 127
        // when the executable cannot be run. The parent gets the pid, or -1 if fork failed.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

std::string BinDir() {
    char buf[4096];
    // readlink writes no terminating null, so only n bytes are taken. On failure n is -1, the path
    // is empty, and so is the result. Example: "/b/bin/vt_tests" gives "/b/bin".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/'));
}

namespace {
// file:line of a place in a test, the file named from the tests' folder.
std::string Where(const std::source_location& where) {
    std::string file = where.file_name();
    const size_t at = file.rfind("/tests/");
    if (at != std::string::npos) file = file.substr(at + 7);
    return file + ":" + std::to_string(where.line());
}
}   // namespace

void AppTest::SetUp() {
    // mkdtemp fills in the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/vostrane-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char* d : {"/.config", "/.local", "/.local/share", "/.cache", "/run", "/prog"})
        mkdir((root_ + d).c_str(), 0700);
    // Overwrites the real variables, so everything the program writes under HOME or XDG lands in
    // the test's root.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    // FAIL returns from SetUp, so nothing below it runs.
    if (chdir(root_.c_str()) != 0) FAIL() << "cannot enter " << root_;

    // A private program folder whose data files are those of the build.
    programDir_ = root_ + "/prog";
    const std::string bin = BinDir();
    for (const char* d : {"Syntax", "Icons", "Code Library", "perlfunc", "help"}) {
        std::string src = bin + "/" + d, dst = programDir_ + "/" + d;
        // A link is made even to a folder the build lacks. Only when the link cannot be made does
        // an empty folder stand in its place.
        if (symlink(src.c_str(), dst.c_str()) != 0) mkdir(dst.c_str(), 0700);
    }
    // The program's own path now points into the private program folder. The registry cache is
    // emptied so values from an earlier test are not reused.
    Platform::SetModuleFileNameOverride(programDir_ + "/vostrane");
    Platform::ResetRegistryCache();
    Platform::SetSleepScale(0);
    Platform::ResetSleptMilliseconds();
    Platform::SetVersionOverride(0, 0, 0);
    Platform::SetModalResponder([this](const Platform::ModalRequest& req) {
        boxes.push_back(req);
        if (!answers_.empty()) {
            Queued q = answers_.front();
            // Only the front of the queue is tried, so queued answers must come in the order their
            // boxes appear.
            if (NamesBox(q.box, req)) {
                answers_.pop_front();
                return q.answer(req);
            }
            // The box the answer was queued for did not come (or not yet):
            // this one goes on as one nobody answered, the answer stays.
            answerFaults_.push_back(Where(q.where) + " queued an answer for \"" + q.box + "\", but a " + req.kind +
                                    " came: \"" + req.caption + "\" " + req.prompt + req.text);
        } else if (standing_) {
            // A standing answer skips MarkAnsweredByNobody, so its boxes never count as
            // unexpected.
            return standing_(req);
        }
        // A box or dialog the test queued no answer for: answered with its
        // first button (a dialog cancelled) so that the test goes on; one
        // the test never looks at fails it at its end.
        boxes.MarkAnsweredByNobody();
        Platform::ModalAnswer a;
        if (req.kind == "MessageDlg") {
            // The first button present, in the order Yes, OK, No, Cancel, is the answer. Example:
            // {mbOK, mbCancel} gives mrOk.
            for (TMsgDlgBtn b : {mbYes, mbOK, mbNo, mbCancel}) {
                if (req.buttons.Contains(b)) {
                    a.result = b == mbYes ? mrYes : b == mbOK ? mrOk : b == mbNo ? mrNo : mrCancel;
                    break;
                }
            }
        } else {
            // Every kind other than a MessageDlg (file dialogs, input boxes) is cancelled.
            a.result = mrCancel;
        }
        return a;
    });
}

void AppTest::TearDown() {
    // A fault a test set on a system call never reaches the next test.
    Sys::ResetFaults();
    // Boxes of the test answered by nobody and never looked at: boxes nobody
    // expected. (What closing the program at the test's end asks, such as
    // saving a changed script, is the fixture's doing and not counted.)
    for (const Platform::ModalRequest& req : boxes.Unexpected())
        ADD_FAILURE() << "a " << req.kind << " nobody expected: \"" << req.caption << "\" " << req.prompt << req.text;
    // Answers are collected after the program is closed, so an answer queued for a box that
    // closing raises can still be taken.
    if (appRunning_) StopApp();
    // Answers queued for boxes that never came, and boxes that met another's.
    for (const std::string& fault : TakeAnswerFaults()) ADD_FAILURE() << fault;
    standing_ = nullptr;
    boxes = RecordedBoxes();
    Platform::SetModalResponder(nullptr);
    Platform::SetModuleFileNameOverride("");
    Platform::ResetRegistryCache();
    // Leaves the root before deleting it. A failed chdir is ignored.
    if (chdir("/tmp") != 0) {}
    vt::Run("rm -rf '" + root_ + "'");
}

// The scratch folder lies under XDG_DATA_HOME, as SetUp set it.
std::string AppTest::Scratch() const { return root_ + "/.local/share/vostrane/TEMP/VOSTRANE/"; }

void AppTest::QueueAnswer(const std::string& box, int result, const std::string& text, std::source_location where) {
    QueueAnswer(
        box,
        [result, text](const Platform::ModalRequest&) {
            Platform::ModalAnswer a;
            a.result = result;
            a.text = text;
            return a;
        },
        where);
}

void AppTest::QueueAnswer(const std::string& box, Answer answer, std::source_location where) {
    answers_.push_back({box, std::move(answer), where});
}

std::vector<std::string> AppTest::TakeAnswerFaults() {
    std::vector<std::string> out = std::move(answerFaults_);
    // The moved-from vector is cleared to leave it in a known, empty state.
    answerFaults_.clear();
    for (const Queued& q : answers_)
        out.push_back(Where(q.where) + " queued an answer for \"" + q.box + "\", which never came");
    // The queue is emptied, so TearDown does not report these answers a second time.
    answers_.clear();
    return out;
}

bool NamesBox(const std::string& name, const Platform::ModalRequest& req) {
    // An empty name never matches, so an answer queued under "" can only fail.
    if (name.empty()) return false;
    // A file dialog without a title of its own shows the toolkit's.
    std::string caption = req.caption;
    if (caption.empty() && req.kind == "OpenDialog") caption = "Open";
    if (caption.empty() && req.kind == "SaveDialog") caption = "Save As";
    // The caption must match whole, the text and prompt only in part. Example: "Save" does not
    // name an untitled SaveDialog, because its caption "Save As" is not equal to it.
    return name == caption || req.text.find(name) != std::string::npos || req.prompt.find(name) != std::string::npos;
}

BoxList<std::string> AppTest::BoxTexts() const {
    std::vector<std::string> r;
    std::vector<size_t> from;
    // Unmarked is used so that building the list marks nothing. Only reading elements marks them,
    // through `from`.
    const std::vector<Platform::ModalRequest>& all = boxes.Unmarked();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != "MessageDlg") continue;
        r.push_back(all[i].text);
        from.push_back(i);
    }
    return BoxList<std::string>(&boxes, std::move(r), std::move(from));
}

BoxList<int> AppTest::ErrorCodes() const {
    std::vector<int> r;
    std::vector<size_t> from;
    const std::string prefix = "\r\n   Error: ";
    const std::vector<Platform::ModalRequest>& all = boxes.Unmarked();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != "MessageDlg" || all[i].text.rfind(prefix, 0) != 0) continue;
        // rfind at 0 is a starts-with test. atoi stops at the first non-digit: "\r\n   Error: 12
        // " gives 12.
        r.push_back(std::atoi(all[i].text.c_str() + prefix.size()));
        from.push_back(i);
    }
    return BoxList<int>(&boxes, std::move(r), std::move(from));
}

void AppTest::RunMainLoopOnce() {
    // The exit is queued before exec starts, so the loop runs once and returns.
    QTimer::singleShot(0, [] { QApplication::exit(0); });
    QApplication::exec();
}

void AppTest::StartApp(const std::vector<std::string>& args) {
    // Static storage keeps the strings and pointers alive after StartApp returns. Each call
    // replaces their contents.
    static std::vector<std::string> argStore;
    argStore = {programDir_ + "/vostrane"};
    argStore.insert(argStore.end(), args.begin(), args.end());
    static std::vector<char*> argv;
    argv.clear();
    for (auto& a : argStore) argv.push_back(a.data());
    Platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    CreateApplicationForms();
    appRunning_ = true;
    if (!Application->Terminated() && Application->MainForm()) Application->MainForm()->Show();
    if (!keepStartupTips && MF_Start) MF_Start->Timer3->SetEnabled(false);
    Pump();
}

void PerlAppTest::SetUp() {
    AppTest::SetUp();
    StartApp();
    ASSERT_NE(MF_Start, nullptr);
    MF_Start->PerlExe = "/usr/bin/perl";
}

void AppTest::StopApp() {
    if (!appRunning_) return;
    if (MF_Start && MF_Start->Showing()) MF_Start->Close();
    else if (MF_Start && !Application->Terminated()) MF_Start->HandleCloseRequest();
    Pump();
    DestroyApplication();
    appRunning_ = false;
}

bool AppTest::WaitForScriptEnd(int k) {
    return WaitUntil([k] { return ProcessExitCode(k) != STILL_ACTIVE; });
}

bool AppTest::WaitForRunRead(int k, std::uint32_t before) {
    return WaitUntil([k, before] {
        // The process id must have changed from `before`, so a slot still idle from an earlier run
        // does not pass. Example: with before 100 and the slot still at 100, the wait goes on.
        const TRunSlot& s = RunSlot(k);
        return s.ProcessInfo.dwProcessId != before && ProcessExitCode(k) != STILL_ACTIVE && !s.OutputCaptureActive &&
               s.RunState == rsIdle;
    });
}

void AppTest::ClickRun() {
    QWidget* button = MF_Start->ToolButton17->Handle();
    // The button's own part, left of its drop-down arrow.
    UserClick(button, QPoint(button->width() / 3, button->height() / 2));
}

std::string AppTest::RunScript(int k) {
    // Read before the click, since the run replaces the slot's process id.
    const DWORD before = RunSlot(k).ProcessInfo.dwProcessId;
    ClickRun();
    EXPECT_TRUE(WaitForRunRead(k, before)) << "the script did not end, or its output was not read";
    return ScriptWindow(k)->SynEdit4->Text();
}

void PumpEvents(int milliseconds) {
    QElapsedTimer t;
    t.start();
    // do-while: with 0 ms (Pump's default) the events are still processed once.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < milliseconds);
}

void AppTest::Pump(int milliseconds) { PumpEvents(milliseconds); }

void AppTest::HandOver(const std::string& path, long last) {
    for (size_t i = 0; i < path.size(); ++i) {
        TMessage m;
        m.Msg = WM_USER;
        // Going through signed char turns bytes above 127 negative: 0xE9 becomes -23.
        m.WParam = static_cast<signed char>(path[i]);
        // For "ab" with last 5, 'a' carries 1 and 'b' carries 5.
        m.LParam = i + 1 < path.size() ? 1 : last;
        MF_Start->Dispatch(m);
    }
    Pump();
}

bool RunPostedEvents() {
    // Shared ownership keeps the flag alive if the wait gives up and the event arrives after this
    // function has returned.
    auto came = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [came] { *came = true; }, Qt::QueuedConnection);
    return WaitUntil([came] { return *came; });
}

namespace {
// A counter rather than a flag, so a wait nested inside a condition still counts as polling when
// the inner one ends.
int polling = 0;
}

bool Polling() { return polling > 0; }

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    const auto holds = [&] {
        ++polling;
        const bool r = condition();
        --polling;
        return r;
    };
    while (!holds()) {
        // The condition is checked before the time, so it is evaluated at least once even when ms
        // is 0.
        if (t.elapsed() > ms) return false;
        // The waiting events, then a short rest rather than a busy loop that
        // would take the processor from the program's children.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}   // namespace vt
