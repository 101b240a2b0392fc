// The user's files the panes of a script window hold (the window's own list of
// them): each is read in its encoding, shown as characters, typed into with
// real keys, saved in the encoding it was read in (a character it cannot hold
// named, nothing written), and follows a rename made in the Directory Window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "cgi/CgiWindowPart.h"
#include "cgi/QueryFile.h"
#include "mainbar/SlotState.h"
#include "text/TextEncoding.h"
#include "run/OutputPane.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace fs = std::filesystem;

namespace {

// Types a character no key of the test's keyboard has ("Ł"), as an input
// method hands it over: a key press carrying the text.
void TypeCharacter(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text), release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// How a user opens, types into and saves the file of one pane.
struct PaneDriver {
    std::function<void(const std::string& path)> open;
    std::function<std::string()> shown;   // the pane's text, as characters (UTF-8)
    std::function<QWidget*()> focus;   // the control that takes the keys, its caret at the end
    std::function<void()> save;
};

class PaneFilesTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(NewScriptWindow("s.cgi", "#!/usr/bin/perl\nprint \"x\";\n"));
        W = ScriptWindow(CurrentSlot());
        W->Show();
        QApplication::setActiveWindow(W->Handle());
        dir = Root() + "/files";
        fs::create_directories(dir);
    }

    TCgiWindowPart* Cgi() { return CgiPart(W); }
    // The text pane's widget, on its page, with the keyboard and the caret at the end.
    QWidget* Focused(TWinControl* pane, int stdInputPage, int page = 0) {
        W->PageControl1->SetActivePageIndex(page);
        if (stdInputPage >= 0) W->PageControl2->SetActivePageIndex(stdInputPage);
        QWidget* widget = pane->Handle();
        widget->setFocus();
        vt::WaitUntil([&] { return widget->hasFocus(); });
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        return widget;
    }
    // The Value cell of row 1 opened by a click, as a user opens it.
    QWidget* ValueCell() {
        // The rows take typing only while the query string is not typed by hand.
        if (Cgi()->HandEditing()) Cgi()->ToolButton27->Click();
        W->PageControl1->SetActivePageIndex(0);
        W->PageControl2->SetActivePageIndex(0);
        auto* table = qobject_cast<QTableView*>(W->MLStringGrid1->Handle());
        const QModelIndex cell = table->model()->index(1, 3);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QWidget* editor = nullptr;
        vt::WaitUntil([&] {
            editor = table->indexWidget(cell);
            return editor && editor->hasFocus();
        });
        if (editor) QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        return editor;
    }

    // One driver for each pane of the window's list of held files.
    std::map<std::string, PaneDriver> Drivers() {
        std::map<std::string, PaneDriver> d;
        d["query file"] = {[this](const std::string& p) {
                               QueueAnswer("Open", mrOk, p);
                               Cgi()->ToolButton8->Click();
                           },
                           [this] { return W->MLStringGrid1->Cells(3, 1); }, [this] { return ValueCell(); },
                           [this] { Cgi()->ToolButton9->Click(); }};
        d["query string file"] = {[this](const std::string& p) {
                                      if (!Cgi()->HandEditing()) Cgi()->ToolButton27->Click();
                                      QueueAnswer("Open", mrOk, p);
                                      Cgi()->ToolButton20->Click();
                                  },
                                  [this] { return W->MemoEx1->Text(); }, [this] { return Focused(W->MemoEx1, 0); },
                                  [this] { Cgi()->ToolButton21->Click(); }};
        d["form page source"] = {[this](const std::string& p) {
                                     // "Edit" down: the page opens as its source.
                                     W->ToolButton46->SetDown(true);
                                     QueueAnswer("Open", mrOk, p);
                                     Cgi()->ToolButton37Click(nullptr);
                                 },
                                 [this] { return W->SynEdit3->Head(W->SynEdit3->TextLength()); },
                                 [this] { return Focused(W->SynEdit3, 4); }, [this] { Cgi()->ToolButton38->Click(); }};
        d["input file"] = {[this](const std::string& p) {
                               QueueAnswer("Open", mrOk, p);
                               Cgi()->ToolButton34->Click();
                               W->StringGrid3->SetRow(W->StringGrid3->RowCount() - 1);
                               Cgi()->ToolButton6->Click();
                           },
                           [this] { return W->SynEdit2->Head(W->SynEdit2->TextLength()); },
                           [this] { return Focused(W->SynEdit2, 3); }, [this] { Cgi()->ToolButton12->Click(); }};
        // The output pane only writes its file: "Save As" names it.
        d["output file"] = {[this](const std::string& p) {
                                W->SynEdit4->SetText("out\n");
                                QueueAnswer("Save As", mrOk, p);
                                OutputPanePart(W)->ToolButton32->Click();
                            },
                            [this] { return W->SynEdit4->Head(W->SynEdit4->TextLength()); },
                            [this] {
                                OutputPanePart(W)->ShowOutputAsText();
                                return Focused(W->SynEdit4, -1, 2);
                            },
                            [this] { OutputPanePart(W)->ToolButton31->Click(); }};
        return d;
    }
    // Whether some box of the test so far says `what` (every box is read).
    bool SomeBoxSays(const std::string& what) {
        bool said = false;
        for (const std::string& t : BoxTexts()) said = said || t.find(what) != std::string::npos;
        return said;
    }

    TMF_CodSlot* W = nullptr;
    std::string dir;
};

// ---- encodings ----

std::string In(TTextEncoding e, const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(TextEncoding::Encode(utf8, e, out)) << utf8;
    return out;
}
// ISO-8859-15 is read as windows-1252 (nothing declares it): its A4, the euro
// sign, shows as "¤", and is written back as A4.
std::string Latin9(const std::string& utf8) {
    std::string out = In(teWindows1252, utf8);
    for (char& c : out)
        if (c == '\x80') c = '\xA4';
    return out;
}
std::string AsShownLatin9(std::string utf8) {
    for (size_t at; (at = utf8.find("€")) != std::string::npos;) utf8.replace(at, 3, "¤");
    return utf8;
}

struct EncodingCase {
    const char* name;
    std::function<std::string(const std::string&)> bytes;   // the file's bytes of a UTF-8 text
    std::function<std::string(const std::string&)> shown;   // the text as the pane shows it
    bool eightBit;   // cannot hold every character
};
const auto kSame = [](const std::string& s) { return s; };
const std::vector<EncodingCase> kEncodings = {
    {"UTF-8", kSame, kSame, false},
    {"UTF-8 with its mark", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }, kSame, false},
    {"windows-1252", [](const std::string& s) { return In(teWindows1252, s); }, kSame, true},
    {"ISO-8859-15", Latin9, AsShownLatin9, true},
    {"UTF-16LE", [](const std::string& s) { return In(teUtf16LE, s); }, kSame, false},
    {"UTF-16BE", [](const std::string& s) { return In(teUtf16BE, s); }, kSame, false},
    {"UTF-32LE", [](const std::string& s) { return In(teUtf32LE, s); }, kSame, false},
    {"UTF-32BE", [](const std::string& s) { return In(teUtf32BE, s); }, kSame, false},
};

// A query file of one row whose Value holds `value`, its cells made bytes by `bytes`.
std::string QueryFileOf(const std::string& value, const std::function<std::string(const std::string&)>& bytes) {
    TQueryRows rows(QueryRowCount);
    rows[0] = {QueryKind::OneLineTextBox, "name", bytes(value), bytes("Grüße")};
    return EncodeQueryFile(rows);
}
// The same row in the old layout (key and value only).
std::string OldQueryFileOf(const std::string& value, const std::function<std::string(const std::string&)>& bytes) {
    std::string file(OldQueryFileSize, '\0');
    const std::string key = "name", v = bytes(value);
    file.replace(0, key.size(), key);
    file.replace(257, v.size(), v);
    return file;
}

TEST_F(PaneFilesTest, EveryPaneReadsTypesAndSavesItsFileInItsEncoding) {
    auto drivers = Drivers();
    const std::string line1 = "name=Jörg é €", text = line1 + "\r\nzwei";
    int n = 0;
    for (const THeldFile& held : ScriptWindowHeldFiles(W)) {
        ASSERT_TRUE(drivers.count(held.Pane)) << "no way to test the pane \"" << held.Pane << "\"";
        if (!held.Encoding) continue;   // the output keeps the run's bytes
        PaneDriver& pane = drivers[held.Pane];
        const bool query = held.Pane == "query file";
        for (const EncodingCase& e : kEncodings) {
            // A query file's cells are 8-bit: no UTF-16 or UTF-32, no mark; the old layout besides.
            std::vector<bool> layouts{false};
            if (query && (std::string(e.name).find("UTF-") == 0 && std::string(e.name) != "UTF-8")) continue;
            if (query && e.eightBit) layouts.push_back(true);
            for (const bool old : layouts) {
                SCOPED_TRACE(held.Pane + " in " + e.name + (old ? ", old layout" : ""));
                const std::string path = dir + "/f" + std::to_string(++n) + (query ? ".mrb" : ".txt");
                const std::string value = "Jörg é €";
                vt::WriteFile(
                    path, query ? (old ? OldQueryFileOf(value, e.bytes) : QueryFileOf(value, e.bytes)) : e.bytes(text));
                pane.open(path);
                ASSERT_EQ(*held.Path, path);
                if (query) {
                    EXPECT_EQ(pane.shown(), e.shown(value));
                    // Sent as the text it is (a UTF-8 script's form sends UTF-8).
                    EXPECT_EQ(W->MemoEx1->Text().substr(0, 21), "name=J%C3%B6rg+%C3%A9") << W->MemoEx1->Text();
                } else {
                    EXPECT_NE(pane.shown().find(e.shown(line1)), std::string::npos) << pane.shown();
                }

                QWidget* keys = pane.focus();
                ASSERT_NE(keys, nullptr);
                QTest::keyClicks(keys, "x");
                pane.save();
                std::string expected;
                if (query) {
                    TQueryRows rows(QueryRowCount);
                    rows[0] = {QueryKind::OneLineTextBox, "name", e.bytes(value + "x"), old ? "" : e.bytes("Grüße")};
                    expected = EncodeQueryFile(rows);
                } else {
                    expected = e.bytes(text + "x\r\n");
                }
                EXPECT_EQ(vt::ReadFile(path), expected);
                EXPECT_TRUE(BoxTexts().empty());

                // A character the file's encoding cannot hold is named, and nothing is written.
                if (!e.eightBit) continue;
                TypeCharacter(pane.focus(), QString::fromUtf8("Ł"));
                pane.save();
                EXPECT_TRUE(SomeBoxSays("\"Ł\" (U+0141)"));
                EXPECT_EQ(vt::ReadFile(path), expected);
                boxes.clear();
                // Taken out again, the text saves.
                QTest::keyClick(pane.focus(), Qt::Key_Backspace);
                if (query) Cgi()->QueryModified = true;
                pane.save();
                EXPECT_EQ(vt::ReadFile(path), expected);
                EXPECT_TRUE(BoxTexts().empty());
            }
        }
    }
}

// The output pane keeps the run's bytes: a windows-1252 script's output is
// saved as windows-1252, with what was typed into it, and a character the
// code page cannot hold is named instead of being written as UTF-8.
TEST_F(PaneFilesTest, OutputIsSavedInTheEncodingItCameIn) {
    ASSERT_TRUE(NewScriptWindow("cp.pl", "#!/usr/bin/perl\nprint \"J\xF6rg \x80\\n\";\n"));
    const int k = CurrentSlot();
    W = ScriptWindow(k);
    W->Show();
    QApplication::setActiveWindow(W->Handle());
    RunScript(k);
    PaneDriver pane = Drivers()["output file"];
    ASSERT_EQ(pane.shown(), "Jörg €\n");
    QTest::keyClicks(pane.focus(), "x");
    const std::string path = dir + "/out.txt";
    QueueAnswer("Save As", mrOk, path);
    OutputPanePart(W)->ToolButton32->Click();
    EXPECT_EQ(vt::ReadFile(path), "J\xF6rg \x80\r\nx\r\n");
    TypeCharacter(pane.focus(), QString::fromUtf8("Ł"));
    pane.save();
    EXPECT_TRUE(SomeBoxSays("\"Ł\" (U+0141)"));
    EXPECT_EQ(vt::ReadFile(path), "J\xF6rg \x80\r\nx\r\n");
}

// ---- a rename in the Directory Window ----

TEST_F(PaneFilesTest, FilesThePanesHoldFollowARenameInTheDirectoryWindow) {
    auto drivers = Drivers();
    const std::string from = Root() + "/d";
    fs::create_directories(from);
    std::map<std::string, std::string> names;   // pane -> file name
    int n = 0;
    for (const THeldFile& held : ScriptWindowHeldFiles(W)) {
        ASSERT_TRUE(drivers.count(held.Pane)) << "no way to test the pane \"" << held.Pane << "\"";
        const bool query = held.Pane == "query file";
        const std::string name = "f" + std::to_string(++n) + (query ? ".mrb" : ".txt");
        if (query) vt::WriteFile(from + "/" + name, QueryFileOf("v", kSame));
        else if (held.Encoding) vt::WriteFile(from + "/" + name, "text\r\n");
        drivers[held.Pane].open(from + "/" + name);
        ASSERT_EQ(*held.Path, from + "/" + name) << held.Pane;
        names[held.Pane] = name;
    }
    EXPECT_TRUE(BoxTexts().empty());

    // As a user renames: F2 on the item, the new name typed, Enter. One file
    // first, then the folder that holds them all.
    const auto rename = [&](const std::string& folder, const std::string& item, const std::string& typed) {
        MF_Sub->BrowseToPath(folder);
        int at = -1;
        for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
            if (MF_Sub->ShellItems[i].DisplayName == item) at = static_cast<int>(i);
        ASSERT_GE(at, 0) << item;
        MF_Sub->lstvwVirtualList->SetSelected(at);
        auto* view = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        ASSERT_TRUE(MF_Sub->lstvwVirtualList->IsEditing());
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromStdString(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(vt::WaitUntil([&] { return fs::exists(folder + "/" + typed); })) << typed;
        ASSERT_TRUE(vt::RunPostedEvents());
    };
    rename(from, names["query file"], "renamed.mrb");
    names["query file"] = "renamed.mrb";
    rename(Root(), "d", "e");
    const std::string to = Root() + "/e";
    EXPECT_EQ(W->StringGrid3->Cells(2, 1), to + "/");   // the listed input file too

    std::vector<THeldFile> files = ScriptWindowHeldFiles(W);
    for (const THeldFile& held : files) EXPECT_EQ(*held.Path, to + "/" + names[held.Pane]) << held.Pane;
    // Each saved: the query rows last, as typing into them ends the hand-typed query string.
    std::stable_partition(files.begin(), files.end(), [](const THeldFile& f) { return f.Pane != "query file"; });
    W->Show();
    QApplication::setActiveWindow(W->Handle());
    for (const THeldFile& held : files) {
        SCOPED_TRACE(held.Pane);
        PaneDriver& pane = drivers[held.Pane];
        const std::string before = vt::ReadFile(to + "/" + names[held.Pane]);
        QTest::keyClicks(pane.focus(), "x");
        if (held.Pane == "query file") Cgi()->QueryModified = true;
        pane.save();
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_NE(vt::ReadFile(to + "/" + names[held.Pane]), before);
    }
    // Nothing was written under the old names.
    EXPECT_FALSE(fs::exists(from));
}

}   // namespace
