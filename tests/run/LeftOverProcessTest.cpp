// Stop and exit end the processes a script started and left running after it
// ended itself: they would keep the slot's output files open.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// True while the process exists and is not a zombie.
bool Alive(pid_t pid) {
    std::string stat = vt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    size_t p = stat.rfind(')');
    return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

class LeftOverProcessTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
    }
public:
    void Exit() { StopApp(); }
};

TEST_F(LeftOverProcessTest, StopAndExitEndChildrenLeftBehind) {
    struct Case {
        const char* what;
        std::function<void(LeftOverProcessTest*)> end;
    };
    const std::vector<Case> cases = {
        {"Stop", [](LeftOverProcessTest*) { MF_Start->ToolButton21Click(nullptr); }},
        {"exit", [](LeftOverProcessTest* t) { t->Exit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!MF_Start) StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
        const std::string pidFile = Root() + "/child-" + c.what;
        ASSERT_TRUE(MF_Start->NewScriptWindow("left.pl", "#!/usr/bin/perl\n"
                                              "my $pid = fork();\n"
                                              "if ($pid == 0) { sleep 120; exit 0; }\n"
                                              "open(my $f, '>', '" + pidFile + "'); print $f $pid; close $f;\n"
                                              "print \"started\\n\";\n"));
        const int k = MF_Start->CurrentSlot();
        MF_Start->ToolButton17Click(nullptr);
        ASSERT_TRUE(WaitForScriptEnd(k));
        const pid_t child = static_cast<pid_t>(std::stol(vt::ReadFile(pidFile)));
        ASSERT_TRUE(Alive(child));
        c.end(this);
        for (int i = 0; i < 200 && Alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Alive(child));
        if (Alive(child)) kill(child, SIGKILL);
    }
}

}  // namespace
