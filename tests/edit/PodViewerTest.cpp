// The Pod Viewer with the real perl and Pod::Html: the page of a script with
// and without POD, the scratch files, the window, and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "edit/PodViewer.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Classes.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class PodViewerTest : public vt::PerlAppTest {
protected:
    void Open(const std::string& caption, const std::string& text) { ASSERT_TRUE(NewScriptWindow(caption, text)); }
    void View() {
        MF_Start->PodViewer1->SetEnabled(true);
        MF_Start->PodViewer1->Click();
    }
    // Lets the window's timer wait for the converter (a safety limit only).
    void WaitForConverter() {
        for (int i = 0; i < 3000 && MF_POD->Converting(); ++i) {
            Pump(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(MF_POD->Converting());
        Pump();   // the box of a failed conversion follows its last tick
    }
    // A stand-in for perl: a shell script with the given body.
    std::string FakePerl(const std::string& body) {
        const std::string path = Root() + "/fakeperl";
        vt::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0700);
        return path;
    }
};

TEST_F(PodViewerTest, ShowsTheScriptsPodAndReloadsOnTheNextUse) {
    Open("Greeting.pm",
         "package Greeting;\n\n=head1 NAME\n\nGreeting - says hello\n\n=head1 SYNOPSIS\n\n  use "
         "Greeting;\n\n=cut\n\n1;\n");
    View();
    // The command returns at once; the window waits for the converter.
    EXPECT_TRUE(MF_POD->Visible());
    EXPECT_EQ(MF_POD->Caption(), "Pod Viewer - Greeting.pm");
    EXPECT_EQ(MF_POD->Width(), 630);
    EXPECT_EQ(MF_POD->Height(), 420);
    EXPECT_TRUE(ToolLaunches.PodViewerLaunched);
    WaitForConverter();
    EXPECT_TRUE(ErrorCodes().empty());

    const std::string page = vt::ReadFile(Scratch() + "POD_HTML.html");
    EXPECT_NE(page.find("<title>POD Documentation</title>"), std::string::npos);
    EXPECT_NE(page.find("Greeting - says hello"), std::string::npos);
    EXPECT_NE(page.find("SYNOPSIS"), std::string::npos);
    EXPECT_EQ(MF_POD->CppWebBrowser1->LocationURL(), "file://" + Scratch() + "POD_HTML.html");
    // The scratch files, Pod::Html's cache among them; the script is the editor's text.
    EXPECT_EQ(vt::ReadFile(Scratch() + "POD_HTML.pod"), ScriptWindow(0)->MemoSource1->SavedBytes());
    EXPECT_NE(vt::ReadFile(Scratch() + "POD_HTML.pl").find("use Pod::Html;\n"), std::string::npos);
    EXPECT_TRUE(FileExists(Scratch() + "pod2htmd.tmp"));
    EXPECT_FALSE(ScriptWindow(0)->ScriptModified);

    // A second use while the window is open keeps its size, names the new script
    // and shows the new page; for a script without POD the page says so.
    MF_POD->SetBounds(MF_POD->Left(), MF_POD->Top(), 700, 500);
    Open("plain.pl", "#!/usr/bin/perl\nprint \"no pod\\n\";\n");
    View();
    EXPECT_EQ(MF_POD->Caption(), "Pod Viewer - plain.pl");
    EXPECT_EQ(MF_POD->Width(), 700);
    WaitForConverter();
    EXPECT_TRUE(ErrorCodes().empty());
    const std::string empty = vt::ReadFile(Scratch() + "POD_HTML.html");
    EXPECT_EQ(empty.find("Greeting"), std::string::npos);
    EXPECT_NE(empty.find("<body>\n<p>This script holds no POD documentation.</p>\n</body>"), std::string::npos);
    EXPECT_EQ(MF_POD->CppWebBrowser1->LocationURL(), "file://" + Scratch() + "POD_HTML.html");

    // Closing only hides; the next use sets the size back.
    MF_POD->Close();
    Pump();
    EXPECT_FALSE(MF_POD->Visible());
    View();
    EXPECT_EQ(MF_POD->Width(), 630);
    WaitForConverter();
}

TEST_F(PodViewerTest, FailuresShowTheirCodes) {
    View();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1306});
    Open("a.pl", "=head1 A\n\n=cut\n");

    const std::string perl = MF_Start->PerlExe;
    MF_Start->PerlExe = "/no/such/perl";
    View();
    EXPECT_EQ(ErrorCodes().back(), 1307);
    EXPECT_FALSE(MF_POD->Visible());

    // The system can make no process for the converter (through the layer's
    // table of calls): the same code, and the script stays as it was.
    MF_Start->PerlExe = perl;
    const std::string text = ScriptWindow(0)->MemoSource1->RawText();
    boxes.clear();
    Sys::Fail(Sys::Call::posix_spawn, {.error = EAGAIN});
    View();
    EXPECT_EQ(Sys::Failures(Sys::Call::posix_spawn), 1);
    Sys::ResetFaults();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1307});
    EXPECT_FALSE(MF_POD->Visible());
    EXPECT_FALSE(ToolLaunches.PodViewerLaunched);
    EXPECT_EQ(ScriptWindow(0)->MemoSource1->RawText(), text);

    // A converter that ends without writing the page.
    MF_Start->PerlExe = FakePerl("exit 0");
    View();
    WaitForConverter();
    EXPECT_EQ(ErrorCodes().back(), 1309);

    // One that runs past the time limit: given up after 100 looks, left running.
    MF_Start->PerlExe = FakePerl("sleep 60");
    View();
    WaitForConverter();
    EXPECT_EQ(ErrorCodes().back(), 1308);
    EXPECT_EQ(ProcessExitCode(psPodViewer), STILL_ACTIVE);
    TerminateProcess(ChildProcessInfo(psPodViewer).hProcess, 0);
}

TEST(PodScript, PathsAreSafeLiteralsAndTheDocRootIsUsedWhenPresent) {
    char dir[] = "/tmp/vostrane-pod-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A scratch folder whose name could end a quoted string.
    const std::string scratch = std::string(dir) + "/it's \\ here/";
    const std::string docs = std::string(dir) + "/html";
    mkdir((docs).c_str(), 0700);
    mkdir((docs + "/lib").c_str(), 0700);
    vt::WriteFile(docs + "/index.html", "x");

    auto run = [&](const std::string& perlDoc) {
        TStringList lines;
        BuildPodScript(scratch, perlDoc, lines);
        // The same statement with pod2html replaced by a printer of its arguments.
        std::string code = "sub pod2html { print join(\"\\n\", @_), \"\\n\" }\n";
        for (int i = 0; i < lines.Count(); ++i)
            if (lines.Strings(i) != "use Pod::Html;") code += lines.Strings(i) + "\n";
        vt::WriteFile(std::string(dir) + "/t.pl", code);
        vt::Run(std::string("/usr/bin/perl ") + dir + "/t.pl > " + dir + "/out.txt");
        return std::make_pair(lines.Count(), vt::ReadFile(std::string(dir) + "/out.txt"));
    };
    auto [n1, args1] = run(docs + "/index.html");
    EXPECT_EQ(n1, 9);
    EXPECT_EQ(args1, "--title=POD Documentation\n--norecurse\n--htmlroot=" + docs + "/lib\n--infile=" + scratch +
                         "POD_HTML.pod\n--outfile=" + scratch + "POD_HTML.html\n");
    auto [n2, args2] = run(docs + "/missing.html");
    EXPECT_EQ(n2, 8);
    EXPECT_EQ(args2.find("--htmlroot"), std::string::npos);
    vt::Run(std::string("rm -rf '") + dir + "'");
}

}   // namespace
