// The copy of a script that a run starts perl on. The script runs from the
// program as a web server runs it: the switches of its "#!" line take effect
// (the server's system starts the script through that line), compared with
// the same script run by lighttpd + mod_cgi; every line of the script runs
// under its own number, the first one too unless it is a "#!" line. And the
// copy is written while the window goes on: what the user does meanwhile
// acts as it did when the start held the window.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/core/SyscallFaults.h"
#include "platform/win/StartGate.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

namespace fs = std::filesystem;

// Bytes as hexadecimal digits, so that a difference in any byte shows.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string r;
    for (unsigned char c : bytes) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

// The bytes after the header block of a CGI answer ("" when it has none).
std::string Body(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

class RunCopyTest : public vt::PerlAppTest {
protected:
    void StartServer() {
        site = Root() + "/site";
        fs::create_directories(site);
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // An empty handler: the server has the system start the script
        // itself, through its "#!" line.
        vt::WriteFile(Root() + "/lighttpd.conf",
                      "server.document-root = \"" + site + "\"\nserver.port = " + std::to_string(port) +
                          "\nserver.bind = \"127.0.0.1\"\n"
                          "server.modules = (\"mod_cgi\")\n"
                          "cgi.assign = (\".cgi\" => \"\")\n"
                          "server.errorlog = \"" +
                          Root() + "/lighttpd.log\"\nserver.pid-file = \"" + Root() + "/lighttpd.pid\"\n");
        ASSERT_EQ(vt::Run("/usr/sbin/lighttpd -f '" + Root() + "/lighttpd.conf'"), 0)
            << vt::ReadFile(Root() + "/lighttpd.log");
        serverStarted = true;
    }
    void TearDown() override {
        if (serverStarted) vt::Run("kill $(cat '" + Root() + "/lighttpd.pid') 2>/dev/null");
        vt::PerlAppTest::TearDown();
    }

    // The answer of the server for the script with this query (HTTP/1.0: the
    // server closes the connection after it).
    std::string ThroughServer(const std::string& name, const std::string& script, const std::string& query) {
        const std::string path = site + "/" + name;
        vt::WriteFile(path, script);
        ::chmod(path.c_str(), 0755);
        QTcpSocket s;
        std::string answer;
        vt::WaitUntil([&] {
            s.abort();
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        });
        const std::string request = "GET /" + name + "?" + query + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        s.write(request.data(), static_cast<qint64>(request.size()));
        vt::WaitUntil([&] {
            s.waitForReadyRead(50);
            answer += s.readAll().toStdString();
            return s.state() == QAbstractSocket::UnconnectedState;
        });
        answer += s.readAll().toStdString();
        return answer;
    }

    TMF_CodSlot* Open(const std::string& caption, const std::string& text) {
        EXPECT_TRUE(NewScriptWindow(caption, text));
        return ScriptWindow(CurrentSlot());
    }
    // Presses a key in the script editor of window W, as a user does with the
    // window in front and the editor focused.
    void Press(TMF_CodSlot* W, Qt::Key key) {
        W->PageControl1->SetActivePageIndex(1);
        QWidget* view = W->DCMemo1->Handle();
        view->window()->show();
        view->window()->activateWindow();
        ASSERT_TRUE(vt::WaitUntil([view] { return view->window()->isActiveWindow(); }));
        view->setFocus();
        QTest::keyClick(view, key);
    }
    // Presses the key, waits for the run's end and lets the poll read it.
    void RunToEnd(TMF_CodSlot* W, Qt::Key key) {
        Press(W, key);
        ASSERT_TRUE(WaitForScriptEnd(W->SlotNumber));
        MF_Start->Timer2Timer(nullptr);
    }
    std::string Errors(TMF_CodSlot* W) {
        std::string all;
        for (int r = 0; r < 50 && !W->StringGrid1->Cells(0, r).empty(); ++r) all += W->StringGrid1->Cells(0, r) + "\n";
        return all;
    }

    // Types the text at the end of the editor's line (0-based), as a user
    // types it there.
    void TypeAtLineEnd(TMF_CodSlot* W, int line, const std::string& text) {
        W->PageControl1->SetActivePageIndex(1);
        W->DCMemo1->SetCaret(line, static_cast<int>(W->MemoSource1->Lines(line).size()));
        QWidget* view = W->DCMemo1->Handle();
        view->setFocus();
        QTest::keyClicks(view, QString::fromStdString(text));
    }

    std::string site;
    quint16 port = 0;
    bool serverStarted = false;
};

// The switches of the "#!" line: taint mode (a tainted value refused where the
// server refuses it), warnings, line ends added to every print, UTF-8 output.
// Run (F9), a debugger run (F5, then F9 to continue) and Syntax Check (F12)
// take them as the server's start does.
TEST_F(RunCopyTest, TheSwitchesOfTheHashBangLineTakeEffectAsUnderAWebServer) {
    if (!fs::exists("/usr/sbin/lighttpd")) GTEST_SKIP() << "lighttpd is not installed (scripts/setup installs it)";
    StartServer();
    const std::string header = "printf \"Content-Type: text/plain\\r\\n\\r\\n\";\n";
    const std::string report =
        "print 'taint=', ${^TAINT}, ' warn=', $^W;\n"
        "print eval { open(my $f, '>', $ENV{QUERY_STRING}); 1 } ? 'open' : substr($@, 0, 27);\n"
        "print \"e\\x{e9}\";\n";
    struct Case {
        const char* name;
        std::string hashBang;
    } cases[] = {
        {"taint", "#!/usr/bin/perl -T"},
        {"warnings", "#!/usr/bin/perl -w"},
        {"line ends", "#!/usr/bin/perl -l"},
        {"utf-8 output", "#!/usr/bin/perl -CS"},
        {"two switches in one argument, blanks around", "#!  /usr/bin/perl  -w -T  "},
        {"clustered", "#!/usr/bin/perl -wTCS"},
        {"none", "#!/usr/bin/perl"},
    };
    MF_Start->WarningsOn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = c.hashBang + "\n" + header + report;
        const std::string query = "no-such-folder/x";
        const std::string server = Body(ThroughServer("s.cgi", script, query));
        ASSERT_NE(server.find("taint="), std::string::npos) << vt::ReadFile(Root() + "/lighttpd.log");

        TMF_CodSlot* W = Open("s.cgi", script);
        W->MemoEx1->SetText(query);
        RunToEnd(W, Qt::Key_F9);
        EXPECT_EQ(Hex(Body(vt::ReadFile(OutputFilePath(W->SlotNumber)))), Hex(server)) << server;
        EXPECT_EQ(Errors(W), "");

        // The debugger: started, continued to the end of the script (where
        // it waits for its next command), then stopped.
        const int k = W->SlotNumber;
        Press(W, Qt::Key_F5);
        ASSERT_EQ(RunSlot(k).RunState, rsDebugging);
        Press(W, Qt::Key_F9);
        EXPECT_TRUE(vt::WaitUntil([&] { return Body(vt::ReadFile(OutputFilePath(k))).size() >= server.size(); }))
            << vt::ReadFile(PagerFilePath(k));
        EXPECT_EQ(Hex(Body(vt::ReadFile(OutputFilePath(k)))), Hex(server)) << server;
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));   // the half-second timer
        Press(W, Qt::Key_F4);
        EXPECT_EQ(RunSlot(k).RunState, rsIdle);

        RunToEnd(W, Qt::Key_F12);
        EXPECT_EQ(Errors(W), "s.cgi syntax OK\n");
        // The script is as it was read: it closes without a question.
        W->Close();
        Pump();
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// The first line runs unless it is a "#!" line perl reads, and every line of
// the script keeps its own number in perl's words.
TEST_F(RunCopyTest, TheFirstLineRunsUnlessItIsAHashBangLineAndLinesKeepTheirNumbers) {
    struct Case {
        const char* name;
        std::string script;
        std::string output, errors;
    } cases[] = {
        {"a first statement", "print \"first\\n\";\nwarn \"second\";\n", "first\n", "second at t.pl line 2.\n"},
        {"use strict first", "use strict;\n$x = 1;\nprint \"ran\\n\";\n", "",
         "Global symbol \"$x\" requires explicit package name (did you forget to declare \"my $x\"?) at t.pl "
         "line 2.\nExecution of t.pl aborted due to compilation errors.\n"},
        {"a #! line", "#!/usr/bin/perl\nprint \"one\\n\";\nwarn \"three\";\n", "one\n", "three at t.pl line 3.\n"},
        {"a #! line of another interpreter is a comment", "#!/bin/sh\nprint \"perl\\n\";\nwarn \"w\";\n", "perl\n",
         "w at t.pl line 3.\n"},
        {"one line", "print \"only\\n\";", "only\n", ""},
        {"__DATA__ keeps its lines", "print <DATA>;\n__DATA__\nd1\nd2\n", "d1\nd2\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMF_CodSlot* W = Open("t.pl", c.script);
        RunToEnd(W, Qt::Key_F9);
        EXPECT_EQ(W->SynEdit4->Text(), c.output);
        const std::string errors = Errors(W);
        EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << errors;
        if (c.errors.empty()) {
            EXPECT_EQ(errors, "");
        }
        // The script is as it was opened: it closes without a question.
        W->Close();
        Pump();
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// While the copy is still being written (the writer held here), the user
// goes on: the run has started (Stop can end it), an edit typed at once does
// not reach the run, F9 again ends that run and runs the edited script, and a
// close ends the run before its script ran. Each acts as when the start held
// the window until the copy was written.
TEST_F(RunCopyTest, WhatTheUserDoesWhileTheCopyIsWrittenActsAsBefore) {
    const std::string marker = Root() + "/ran";
    const std::string script =
        "#!/usr/bin/perl\nopen(my $m, '>>', '" + marker + "'); print $m 'r'; close $m;\nprint \"A\\n\";\n";
    struct Case {
        const char* name;
        bool editAfterRun, runAgain, close;
        std::string output;   // what the run shows ("-": the window is closed)
    } cases[] = {
        {"an edit right after F9 is not run", true, false, false, "A\n"},
        {"F9 again runs the edited script once", true, true, false, "A\n7"},
        {"F9 twice runs it once", false, true, false, "A\n"},
        {"a close ends the run before its script ran", false, false, true, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(marker.c_str());
        TMF_CodSlot* W = Open("w.pl", script);
        const int k = W->SlotNumber;
        Platform::HoldWritesBehind(true);
        Press(W, Qt::Key_F9);
        EXPECT_EQ(RunSlot(k).RunState, rsRunning);
        EXPECT_EQ(ProcessExitCode(k), STILL_ACTIVE);
        EXPECT_TRUE(W->SynEdit4->ReadOnly());
        EXPECT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));   // the half-second timer
        if (c.editAfterRun) {
            TypeAtLineEnd(W, 2, " print 7;");
            EXPECT_TRUE(ScriptSlots[k].EditedSinceRun);
        }
        if (c.runAgain) Press(W, Qt::Key_F9);
        if (c.close) {
            if (c.editAfterRun) QueueAnswer("Save changes to w.pl?", mrNo);   // not saved
            W->Close();
            Pump();
            EXPECT_FALSE(ScriptSlots[k].InUse);
        }
        Platform::HoldWritesBehind(false);
        Platform::FinishWritesBehind();
        if (c.close) {
            // The copy is written, and its script never ran.
            EXPECT_NE(vt::ReadFile(TempCopyPath(k)).find("print \"A\\n\""), std::string::npos);
            EXPECT_FALSE(fs::exists(marker));
            continue;
        }
        ASSERT_TRUE(WaitForScriptEnd(k));
        MF_Start->Timer2Timer(nullptr);
        EXPECT_EQ(W->SynEdit4->Text(), c.output);
        EXPECT_EQ(vt::ReadFile(marker), "r") << "the script ran once";
        EXPECT_EQ(ScriptSlots[k].EditedSinceRun, c.editAfterRun && !c.runAgain);
        EXPECT_EQ(RunSlot(k).RunState, rsIdle);
        if (c.editAfterRun) QueueAnswer("Save changes to w.pl?", mrNo);
        W->Close();
        Pump();
    }
    // The next window in the slot runs as ever.
    TMF_CodSlot* W = Open("n.pl", "#!/usr/bin/perl\nprint \"next\\n\";\n");
    RunToEnd(W, Qt::Key_F9);
    EXPECT_EQ(W->SynEdit4->Text(), "next\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

// A copy that cannot be written (the disk is full) is said as the command's
// error once the write has failed; its run ends without running anything,
// and the window runs again once the copy can be written.
TEST_F(RunCopyTest, ACopyThatCannotBeWrittenIsSaidAndNothingRuns) {
    TMF_CodSlot* W = Open("full.pl", "#!/usr/bin/perl\nprint \"ran\\n\";\n");
    const int k = W->SlotNumber;
    // The scratch folder's files are written in turn: on a file system
    // without unnamed files each new file carries its target's name, and
    // only the copy's write fails.
    Sys::Fail(Sys::Call::open, {.error = EOPNOTSUPP, .subject = ExtractFileDir(TempCopyPath(k)), .flags = O_TMPFILE});
    Sys::Fail(Sys::Call::write, {.error = ENOSPC, .subject = "temp1.cgi"});
    Press(W, Qt::Key_F9);
    ASSERT_TRUE(vt::WaitUntil([&] { return !BoxTexts().empty(); }));
    Sys::ResetFaults();
    EXPECT_NE(BoxTexts().at(0).find("Cannot write file \"" + TempCopyPath(k) + "\""), std::string::npos)
        << BoxTexts().at(0);
    ASSERT_TRUE(WaitForScriptEnd(k));
    MF_Start->Timer2Timer(nullptr);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_EQ(W->SynEdit4->Text().find("ran"), std::string::npos);
    boxes.clear();
    RunToEnd(W, Qt::Key_F9);
    EXPECT_EQ(W->SynEdit4->Text(), "ran\n");
    EXPECT_TRUE(BoxTexts().empty());
}

}   // namespace
