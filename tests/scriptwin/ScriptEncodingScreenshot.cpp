// Scripts in their own encoding, and files another program changes, on a real
// display with a window manager: the user types into a windows-1252 script
// with real keys (xdotool), saves it with Ctrl+S, and perl prints its
// strings as the script's bytes; a Save after another process changed the
// file asks in a real box, answered with a click at its button, and the user
// types on and saves again. Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "mainbar/SlotState.h"
#include "platform/vcl/Menus.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

// What perl prints (its standard output, as bytes) running the file.
std::string PerlPrints(const std::string& path) {
    std::string out;
    FILE* p = popen(("/usr/bin/perl '" + path + "'").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class ScriptEncodingScreenshot : public vt::ScreenAppTest {
protected:
    // The file opened with File > Open (its dialog answered by the fixture),
    // its window in front, and a click into its text, as a user gives it.
    TMF_CodSlot* Open(const std::string& path) {
        QueueAnswer("Open", mrOk, path);
        MF_Start->Open1->Action()->trigger();
        EXPECT_TRUE(vt::WaitUntil([] { return CurrentSlot() != kNoSlot; }));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        EXPECT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow() && vt::Settled(w->Handle()); }));
        QWidget* viewport = w->DCMemo1->View()->viewport();
        vt::ClickAt(viewport, QPoint(viewport->width() / 2, viewport->height() - 10));
        EXPECT_TRUE(vt::WaitUntil([w] { return w->DCMemo1->View()->hasFocus(); }));
        return w;
    }

    // The next box is the real one that `box` names (a part of its text);
    // when it is up, `press` names the button to click ("&Yes", "&No",
    // "OK"). Returns a flag that turns true once the click was made.
    std::shared_ptr<bool> AnswerRealBox(const std::string& box, const QString& press) {
        QueueAnswer(box, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        auto clicked = std::make_shared<bool>(false);
        auto driver = std::make_shared<QTimer>();
        driver->setInterval(50);
        QObject::connect(driver.get(), &QTimer::timeout, [driver, clicked, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || !vt::Settled(box)) return;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press) {
                    driver->stop();
                    vt::Shoot("encoding-box-" + QString(press).remove('&').toStdString());
                    vt::ClickAt(b, b->rect().center());
                    *clicked = true;
                }
        });
        driver->start();
        drivers_.push_back(driver);
        return clicked;
    }

    // Ctrl+S, as the user presses it, and the program done with it (its box
    // answered when it shows one).
    void PressSave() {
        vt::Keys("ctrl+s");
        vt::Keys("shift");   // a key more: the save key has surely been handled
    }

    // A keyboard with keys for "ü", "€", "é" and "☺" of their own, as a
    // user's national keyboard has them: xdotool then presses those keys
    // rather than binding a spare key for a moment (a binding it takes back
    // before the program has read the key, which then reads as no character).
    void KeysForTheCharacters() {
        const std::string map = Root() + "/keyboard.xkb";
        vt::WriteFile(map,
                      "xkb_keymap {\n"
                      "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                      "  xkb_types { include \"complete\" };\n"
                      "  xkb_compat { include \"complete\" };\n"
                      "  xkb_symbols { include \"pc+us+inet(evdev)\"\n"
                      "    key <FK20> { [ udiaeresis ] };\n"
                      "    key <FK21> { [ EuroSign ] };\n"
                      "    key <FK22> { [ eacute ] };\n"
                      "    key <FK23> { [ U263A ] };\n"
                      "  };\n"
                      "  xkb_geometry { include \"pc(pc105)\" };\n"
                      "};\n");
        ASSERT_EQ(vt::Run("xkbcomp -w 0 '" + map + "' \"$DISPLAY\" >/dev/null 2>&1"), 0);
        vt::DisplayCaughtUp();   // the program has read the new keyboard
    }

    std::vector<std::shared_ptr<QTimer>> drivers_;
};

// A windows-1252 script (written with CR LF line ends) opens with its
// characters shown, the status bar naming its encoding; characters typed
// with real keys are saved as the code page's bytes and the line ends as the
// chosen Saving Format's (Unix); a character the code page lacks is refused
// with a message; perl, run on the saved file and by the program, prints the
// strings as windows-1252 bytes.
TEST_F(ScriptEncodingScreenshot, TypingIntoAWindows1252ScriptSavesAndRunsItsOwnBytes) {
    KeysForTheCharacters();
    const std::string path = Root() + "/cafe.pl";
    vt::WriteFile(path, "#!/usr/bin/perl\r\nprint \"caf\xe9\\n\";\r\n");
    TMF_CodSlot* w = Open(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->MemoSource1->Lines(1), "print \"caf\xc3\xa9\\n\";");
    EXPECT_EQ(w->StatusBar1->PanelText(2), " windows-1252");
    vt::Shoot("encoding-cp1252-opened");

    // A new line at the end, typed.
    vt::Keys("ctrl+End");
    vt::Xdo("type --delay 30 'print \"\xc3\xbc\xe2\x82\xac\\n\";'");
    ASSERT_TRUE(vt::WaitUntil([w] {
        return w->MemoSource1->LineCount() == 3 && w->MemoSource1->Lines(2) == "print \"\xc3\xbc\xe2\x82\xac\\n\";";
    })) << w->MemoSource1->Text();
    PressSave();
    const std::string saved = "#!/usr/bin/perl\nprint \"caf\xe9\\n\";\nprint \"\xfc\x80\\n\";\n";
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == saved; })) << vt::ReadFile(path);
    EXPECT_FALSE(w->ScriptModified);
    EXPECT_EQ(PerlPrints(path), "caf\xe9\n\xfc\x80\n");

    // A character windows-1252 lacks: the message, answered with its button,
    // and nothing typed.
    vt::Keys("Left Left Left Left");   // before \n";
    const std::shared_ptr<bool> clicked = AnswerRealBox("which has no character", "OK");
    vt::Xdo("type --delay 30 '\xe2\x98\xba'");
    ASSERT_TRUE(vt::WaitUntil([&] { return *clicked && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
              "This script is kept in windows-1252, which has no character \"\xe2\x98\xba\".\r\nNothing was inserted.");
    EXPECT_FALSE(w->ScriptModified);
    // The user types on where the caret stood.
    ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }));
    vt::Xdo("type --delay 30 '\xc3\xa9'");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->Lines(2) == "print \"\xc3\xbc\xe2\x82\xac\xc3\xa9\\n\";"; }))
        << w->MemoSource1->Lines(2);
    PressSave();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path).find("\xfc\x80\xe9") != std::string::npos; }))
        << vt::ReadFile(path);
    EXPECT_EQ(vt::ReadFile(path), "#!/usr/bin/perl\nprint \"caf\xe9\\n\";\nprint \"\xfc\x80\xe9\\n\";\n");
    EXPECT_EQ(w->StatusBar1->PanelText(2), " windows-1252");
    vt::Shoot("encoding-cp1252-saved");

    // The program's own run reads the script's bytes.
    RunScript(w->SlotNumber);
    EXPECT_EQ(vt::ReadFile(Scratch() + "Out1" + std::to_string(w->SlotNumber) + ".txt"), "caf\xe9\n\xfc\x80\xe9\n");
}

// UTF-16LE text with its byte order mark, as a Windows editor writes it.
std::string Utf16Le(const std::string& utf8) {
    std::string out = "\xff\xfe";
    for (const QChar c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

// A UTF-16 script (CR LF line ends, as the Windows saving format writes
// them) is edited in its own encoding: a character typed with real keys and
// taken back with Ctrl+Z, then Ctrl+S, leaves the file byte for byte as it
// was; a character typed and saved is written in UTF-16; the program's run
// prints what perl prints running the file itself.
TEST_F(ScriptEncodingScreenshot, AUtf16ScriptIsEditedAndSavedInItsOwnEncoding) {
    KeysForTheCharacters();
    MF_Start->Windows1->Action()->trigger();   // File > Saving Format > Windows: CR LF
    const std::string path = Root() + "/wide.pl";
    const std::string text = "#!/usr/bin/perl\r\nprint \"caf\xc3\xa9\\n\";\r\n";
    vt::WriteFile(path, Utf16Le(text));
    TMF_CodSlot* w = Open(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->MemoSource1->Lines(1), "print \"caf\xc3\xa9\\n\";");
    EXPECT_EQ(w->StatusBar1->PanelText(2), " UTF-16LE");
    vt::Shoot("encoding-utf16-opened");

    // A letter typed and taken back: the file is written as it was.
    vt::Keys("ctrl+End");
    vt::Xdo("type --delay 30 'x'");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->LineCount() == 3; })) << w->MemoSource1->Text();
    vt::Keys("ctrl+z");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->LineCount() == 2; })) << w->MemoSource1->Text();
    ASSERT_TRUE(w->ScriptModified);
    PressSave();
    ASSERT_TRUE(vt::WaitUntil([w] { return !w->ScriptModified; }));
    EXPECT_EQ(vt::ReadFile(path), Utf16Le(text));

    // A character typed and saved: UTF-16, the line ends CR LF.
    vt::Xdo("type --delay 30 '# \xe2\x98\xba\xc3\xbc'");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->LineCount() == 3; })) << w->MemoSource1->Text();
    PressSave();
    const std::string saved = Utf16Le(text + "# \xe2\x98\xba\xc3\xbc\r\n");
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == saved; })) << vt::ReadFile(path);
    EXPECT_TRUE(BoxTexts().empty());
    vt::Shoot("encoding-utf16-saved");

    // The program's run reads the script as perl reads the file.
    RunScript(w->SlotNumber);
    EXPECT_EQ(vt::ReadFile(Scratch() + "Out1" + std::to_string(w->SlotNumber) + ".txt"), PerlPrints(path));
    EXPECT_EQ(PerlPrints(path), "caf\xe9\n");
}

// A file that is no text the program writes back (UTF-16 without its byte
// order mark: NUL bytes) opens with a word about it, answered in the real
// box; typing changes nothing, and Save All in another saving format
// writes its bytes unchanged.
TEST_F(ScriptEncodingScreenshot, AFileKeptAsItsBytesIsShownReadOnlyAndNeverWrittenInAnotherForm) {
    const std::string path = Root() + "/nomark.pl";
    const std::string bytes = Utf16Le("print 1;\r\nprint 2;\r\n").substr(2);
    vt::WriteFile(path, bytes);
    QueueAnswer("Open", mrOk, path);   // the Open dialog, then the real box
    const std::shared_ptr<bool> clicked = AnswerRealBox("holds bytes that are no text", "OK");
    MF_Start->Open1->Action()->trigger();
    ASSERT_TRUE(vt::WaitUntil([&] { return *clicked && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The file\r\n" + path +
                                 "\r\nholds bytes that are no text in an encoding this program edits (a NUL byte, or "
                                 "a byte order mark its bytes do not follow).\r\nIt is shown read-only; saving "
                                 "writes its bytes unchanged.");
    ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() != kNoSlot; }));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow() && vt::Settled(w->Handle()); }));
    EXPECT_EQ(w->StatusBar1->PanelText(2), " bytes, read-only");
    QWidget* viewport = w->DCMemo1->View()->viewport();
    vt::ClickAt(viewport, QPoint(viewport->width() / 2, viewport->height() - 10));
    ASSERT_TRUE(vt::WaitUntil([w] { return w->DCMemo1->View()->hasFocus(); }));
    vt::Xdo("type --delay 30 'xy'");
    vt::Keys("Return");
    vt::Keys("shift");
    EXPECT_FALSE(w->ScriptModified);
    vt::Shoot("encoding-bytes-opened");
    // Unix line ends chosen, then Save All: every file is written again.
    MF_Start->Unix1->Action()->trigger();
    MF_Start->SaveAll1->Action()->trigger();
    EXPECT_EQ(vt::ReadFile(path), bytes);
    EXPECT_EQ(BoxTexts().size(), 1u);
}

// Save finds the file changed by another process since the window read it:
// the real box asks; "No" keeps the other program's file and the window
// unsaved; typing on and saving asks again, "Yes" writes the window's text;
// the next Save, with nothing changed outside, asks nothing.
TEST_F(ScriptEncodingScreenshot, SaveAsksBeforeWritingOverAnOutsideChange) {
    const std::string path = Root() + "/shared.pl";
    vt::WriteFile(path, "print 1;\n");
    TMF_CodSlot* w = Open(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->StatusBar1->PanelText(2), " UTF-8");
    vt::Keys("ctrl+Home");
    vt::Xdo("type --delay 30 '# mine'");
    vt::Keys("Return");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->Text() == "# mine\r\nprint 1;\r\n"; }));

    // Another program writes the file meanwhile.
    ASSERT_EQ(vt::Run("printf 'print 2;\\n' > '" + path + "'"), 0);
    std::shared_ptr<bool> clicked = AnswerRealBox("was changed on the disk", "&No");
    PressSave();
    ASSERT_TRUE(vt::WaitUntil([&] { return *clicked && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The file\r\n" + path +
                                 "\r\nwas changed on the disk since this window read or last saved it.\r\n\r\n"
                                 "Overwrite it with the text of this window?\r\n"
                                 "No keeps the file as it is on the disk; the window stays unsaved.");
    EXPECT_EQ(vt::ReadFile(path), "print 2;\n");
    EXPECT_TRUE(w->ScriptModified);
    EXPECT_TRUE(MF_Start->Save1->Enabled());

    // The user types on and saves again: asked again, and this time overwrites.
    ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }));
    vt::Xdo("type --delay 30 'my $x;'");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->Lines(1) == "my $x;print 1;"; })) << w->MemoSource1->Text();
    clicked = AnswerRealBox("was changed on the disk", "&Yes");
    PressSave();
    ASSERT_TRUE(vt::WaitUntil([&] { return *clicked && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(BoxTexts().size(), 2u);
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == "# mine\nmy $x;print 1;\n"; })) << vt::ReadFile(path);
    EXPECT_FALSE(w->ScriptModified);

    // Nothing changed outside since: the next Save writes without a word.
    ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }));
    vt::Keys("Return");
    vt::Xdo("type --delay 30 'print 3;'");
    ASSERT_TRUE(vt::WaitUntil([w] { return w->ScriptModified && w->MemoSource1->Lines(2) == "print 3;print 1;"; }))
        << w->MemoSource1->Text();
    PressSave();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == "# mine\nmy $x;\nprint 3;print 1;\n"; }))
        << vt::ReadFile(path);
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_FALSE(w->ScriptModified);
}

}   // namespace
