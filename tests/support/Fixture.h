// The shared test fixture: a private HOME and XDG folders and a private program
// folder per test, modal boxes answered from a script and recorded, pauses
// shortened, and the whole application started as the program starts it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"

namespace vt {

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
    std::vector<Platform::ModalRequest> boxes;
    // The next modal requests are answered with these, in order; when none is
    // queued, a box gets its first button (Yes before OK before Cancel) and a
    // dialog is cancelled.
    void QueueAnswer(int result, const std::string& text = "");
    void QueueAnswer(std::function<Platform::ModalAnswer(const Platform::ModalRequest&)> answer);
    // Texts of the recorded message boxes.
    std::vector<std::string> BoxTexts() const;
    // The numbered error codes shown so far ("\r\n   Error: N     ").
    std::vector<int> ErrorCodes() const;

    // Starts the application as the program does (the five forms, then the
    // main bar shown), with an optional command line; StopApp closes the main
    // bar as a user does and destroys the forms.
    void StartApp(const std::vector<std::string>& args = {});
    void StopApp();
    // Lets queued events run (timers, sockets) for about this long.
    void Pump(int milliseconds = 0);
    // Lets events run until slot k's process has ended (a safety limit of
    // 30 s, never a measure); whether it ended.
    bool WaitForScriptEnd(int k);
    // Runs the current window's script (Run/Continue) in slot k, waits for its
    // end, lets the poll read it and returns the output pane's text.
    std::string RunScript(int k);

private:
    std::string root_, programDir_;
    std::deque<std::function<Platform::ModalAnswer(const Platform::ModalRequest&)>> answers_;
    bool appRunning_ = false;
};

// Lets queued events run (timers, sockets) for about this long. (Tests run no
// application event loop; a nested QEventLoop would end at once once the
// program has quit.)
void PumpEvents(int milliseconds);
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

}  // namespace vt
