// The script editor over the real engine: bytes kept on load and save, the
// three line-end formats, lines, undo, flags, styles, bookmarks and events.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <unistd.h>

#include "platform/editor/DCMemo.h"
#include "platform/editor/PreparedText.h"
#include "text/TextEncoding.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileDialogs.h"
#include "support/Fixture.h"
#include "support/OrdinaryRights.h"

namespace {

class EditorTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        memo = new TDCMemo(nullptr);
        source = memo->MemoSource();
    }
    void TearDown() override {
        delete memo;
        vt::AppTest::TearDown();
    }
    std::string Path(const std::string& name) const { return Root() + "/" + name; }
    // The editor's text as an accessibility client (a screen reader) edits it.
    QAccessibleEditableTextInterface* EditableText() const {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(memo->View());
        return i ? i->editableTextInterface() : nullptr;
    }
    TDCMemo* memo = nullptr;
    TMemoSource* source = nullptr;
};

// Every byte value but NUL (which makes a file no text, kept as its bytes)
// and the line-end bytes, in one line: invalid UTF-8 included.
std::string AllBytes() {
    std::string s;
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n') s += static_cast<char>(c);
    return s;
}

struct RoundTrip {
    const char* name;
    std::string file;   // the bytes on disk before loading
    TOutFormatType format;
    std::string saved;   // what saving writes
    int lines;
};

TEST_F(EditorTest, LoadSaveKeepsEveryByteInEachFormat) {
    // UTF-8, invalid bytes and a control character.
    const std::string hiLine("caf\xc3\xa9 \xff\xfe\x80 \x01z", 12);
    const RoundTrip cases[] = {
        {"unix", "a\nb\n", ofUnix, "a\nb\n", 2},
        {"windows", "a\nb\n", ofWindows, "a\r\nb\r\n", 2},
        {"mac", "a\nb\n", ofMac, "a\rb\r", 2},
        {"last line without end", "a\nb", ofUnix, "a\nb\n", 2},
        {"crlf read, unix written", "a\r\nb\r\n", ofUnix, "a\nb\n", 2},
        {"cr read, windows written", "a\rb\r", ofWindows, "a\r\nb\r\n", 2},
        {"empty lines kept", "\n\nx\n\n", ofUnix, "\n\nx\n\n", 4},
        {"one empty line", "\n", ofMac, "\r", 1},
        {"empty file", "", ofWindows, "", 0},
        {"high bytes", hiLine + "\r\n" + AllBytes() + "\r\n", ofUnix, hiLine + "\n" + AllBytes() + "\n", 2},
        {"high bytes, mac", hiLine + "\n" + AllBytes(), ofMac, hiLine + "\r" + AllBytes() + "\r", 2},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(Path("in.pl"), c.file);
        source->LoadFromFile(Path("in.pl"));
        EXPECT_EQ(source->LineCount(), c.lines);
        source->SetOutFormat(c.format);
        source->SaveToFile(Path("out.pl"));
        EXPECT_EQ(vt::ReadFile(Path("out.pl")), c.saved);
        // Opened again and saved again: byte for byte what was saved.
        source->LoadFromFile(Path("out.pl"));
        source->SaveToFile(Path("again.pl"));
        EXPECT_EQ(vt::ReadFile(Path("again.pl")), c.saved);
    }
    // Bytes that are no UTF-8 make a windows-1252 script: its lines are its
    // characters, its own bytes what a run reads.
    vt::WriteFile(Path("in.pl"), hiLine + "\n");
    source->LoadFromFile(Path("in.pl"));
    EXPECT_EQ(source->Lines(0), TextEncoding::Windows1252ToUtf8(hiLine));
    EXPECT_EQ(source->EncodedText(), hiLine + "\n");
}

// UTF-8 text in UTF-16 or UTF-32, little or big end first, as Qt writes it:
// the expected bytes come from the toolkit, not from the code under test.
std::string Wide(const std::string& utf8, int width, bool bigEnd) {
    const QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::vector<std::uint32_t> units;
    if (width == 2)
        for (const QChar c : q) units.push_back(c.unicode());
    else
        for (const char32_t c : q.toUcs4()) units.push_back(c);
    std::string out;
    for (const std::uint32_t u : units)
        for (int k = 0; k < width; ++k) out += static_cast<char>((u >> (8 * (bigEnd ? width - 1 - k : k))) & 0xFF);
    return out;
}

// A script whose bytes are no UTF-8 is a windows-1252 script: shown as its
// characters, saved and run as the same bytes (also the five bytes the code
// page has no character for); a UTF-8 script stays UTF-8; a UTF-16 or UTF-32
// script (its byte order mark first) is shown as its characters and saved in
// its encoding. A file with a NUL byte, or whose mark its bytes do not follow,
// is kept as its bytes: read-only, and saved and run as those bytes alone.
TEST_F(EditorTest, AScriptIsKeptInItsOwnEncoding) {
    struct Case {
        const char* name;
        std::string file;
        TTextEncoding encoding;
        std::string shown;   // line 0 as the editor shows it (UTF-8); empty: not compared
        std::string edited = "";   // saved after "# top" is put above line 0; empty: "# top\n" + file
    };
    // A text with characters of one, two, three and four UTF-8 bytes.
    const std::string line0 = "print \"caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x98\x80\";", text = line0 + "\nprint 2;\n",
                      top = "# top\n";
    std::string every;   // every byte, the line ends aside
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n') every += static_cast<char>(c);
    const Case cases[] = {
        {"windows-1252", "print \"caf\xe9 \x80 \x9f\\n\";\n", teWindows1252,
         "print \"caf\xc3\xa9 \xe2\x82\xac \xc5\xb8\\n\";"},
        {"the undefined bytes", "\x81\x8d\x8f\x90\x9d\n", teWindows1252, "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        {"UTF-8 looking bytes in windows-1252", "\xc3\xa9\xe9\n", teWindows1252, "\xc3\x83\xc2\xa9\xc3\xa9"},
        {"every byte", every + "\n" + every + "\n", teWindows1252, ""},
        {"UTF-8", "print \"caf\xc3\xa9 \xe2\x98\xba\";\n", teUtf8, "print \"caf\xc3\xa9 \xe2\x98\xba\";"},
        {"ASCII", "print 1;\n", teUtf8, "print 1;"},
        {"UTF-16LE", "\xff\xfe" + Wide(text, 2, false), teUtf16LE, line0, "\xff\xfe" + Wide(top + text, 2, false)},
        {"UTF-16BE", "\xfe\xff" + Wide(text, 2, true), teUtf16BE, line0, "\xfe\xff" + Wide(top + text, 2, true)},
        {"UTF-32LE", std::string("\xff\xfe\0\0", 4) + Wide(text, 4, false), teUtf32LE, line0,
         std::string("\xff\xfe\0\0", 4) + Wide(top + text, 4, false)},
        {"UTF-32BE", std::string("\0\0\xfe\xff", 4) + Wide(text, 4, true), teUtf32BE, line0,
         std::string("\0\0\xfe\xff", 4) + Wide(top + text, 4, true)},
        {"a NUL byte", std::string("a\0b\r\nc\r", 6), teBytes, std::string("a\0b", 3), std::string("a\0b\r\nc\r", 6)},
        {"UTF-16 without its mark", Wide(text, 2, false), teBytes, "", Wide(text, 2, false)},
        {"a mark and a cut unit", "\xff\xfe" + Wide("ab", 2, false) + "c", teBytes, "",
         "\xff\xfe" + Wide("ab", 2, false) + "c"},
        {"a mark and a lone surrogate", std::string("\xfe\xff\xd8\x00\x00\x61\x00\x0a", 8), teBytes, "",
         std::string("\xfe\xff\xd8\x00\x00\x61\x00\x0a", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(Path("in.pl"), c.file);
        source->LoadFromFile(Path("in.pl"));
        EXPECT_EQ(source->Encoding(), c.encoding);
        if (!c.shown.empty()) {
            EXPECT_EQ(source->Lines(0), c.shown);
        }
        EXPECT_TRUE(IsUtf8(source->RawText()));
        EXPECT_EQ(source->SavedBytes(), c.file);
        EXPECT_EQ(source->EncodedText(), c.file);
        source->SaveToFile(Path("out.pl"));
        EXPECT_EQ(vt::ReadFile(Path("out.pl")), c.file);
        EXPECT_EQ(source->ReadOnly(), c.encoding == teBytes);
        // An edit elsewhere leaves every other byte as it was; a text kept as
        // its bytes takes none.
        source->InsertLine(0, "# top");
        EXPECT_EQ(source->SavedBytes(), c.edited.empty() ? "# top\n" + c.file : c.edited);
        memo->SetReadOnly(false);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(memo->View(), &press);
        if (c.encoding == teBytes) {
            EXPECT_EQ(source->SavedBytes(), c.file);
        }
    }
    // A text read next is writable again.
    source->SetText("x\n");
    EXPECT_FALSE(source->ReadOnly());
    // A script read on a thread of its own (a large one) decides alike, and
    // is taken in byte for byte however it ends (the reader puts room for
    // typing after the text, which goes before anything reads it).
    const struct {
        std::string file;
        TTextEncoding encoding;
        std::string line0 = "caf\xc3\xa9";
    } aside[] = {{"caf\xe9\n", teWindows1252},
                 {"\xfe\xff" + Wide("caf\xc3\xa9\n", 2, true), teUtf16BE},
                 {std::string("caf\0\xe9\r\n", 7), teBytes},
                 {"caf\xc3\xa9", teUtf8},
                 {"caf\xc3\xa9 \t", teUtf8, "caf\xc3\xa9 \t"},
                 {"", teUtf8, ""}};
    for (const auto& a : aside) {
        SCOPED_TRACE(std::string(TextEncoding::Name(a.encoding)) + ", " + std::to_string(a.file.size()) + " bytes");
        vt::WriteFile(Path("aside.pl"), a.file);
        int calls = 0;
        const auto prepared = TPreparedText::Start(Path("aside.pl"), nullptr, [&](TPreparedText&) { ++calls; });
        ASSERT_TRUE(vt::WaitUntil([&] { return calls > 0; }));
        ASSERT_TRUE(source->TakePreparedText(*prepared));
        EXPECT_EQ(source->Encoding(), a.encoding);
        EXPECT_EQ(source->ReadOnly(), a.encoding == teBytes);
        if (a.encoding != teBytes && !a.file.empty()) {
            EXPECT_EQ(source->Lines(0), a.line0);
        }
        // The save ends the last line; the text is as the file is.
        if (a.encoding == teUtf8) {
            EXPECT_EQ(source->RawText(), a.file);
        } else {
            EXPECT_EQ(source->SavedBytes(), a.file);
        }
        EXPECT_FALSE(source->Modified());
        EXPECT_FALSE(source->CanUndo());
    }
    // The same bytes put in by SetText (a file read by its caller) decide alike.
    source->SetText("caf\xe9\n");
    EXPECT_EQ(source->Encoding(), teWindows1252);
    EXPECT_EQ(source->EncodingName(), "windows-1252");
    source->SetText("caf\xc3\xa9\n");
    EXPECT_EQ(source->EncodingName(), "UTF-8");
}

// Every way of putting text into a windows-1252 script puts in the code
// page's bytes; a character the code page lacks is refused with a message and
// changes nothing. Into a UTF-8 script every character goes.
TEST_F(EditorTest, AWindows1252ScriptTakesOnlyCharactersItHas) {
    struct Way {
        const char* name;
        std::function<void(const std::string&)> put;
        std::function<void()> prepare = [] {};
    };
    const Way ways[] = {
        {"typing",
         [&](const std::string& t) {
             // A key whose text is the character, as the keyboard sends it.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(t));
             QApplication::sendEvent(memo->View(), &press);
         }},
        {"input method",
         [&](const std::string& t) {
             QInputMethodEvent commit;
             commit.setCommitString(QString::fromStdString(t));
             QApplication::sendEvent(memo->View(), &commit);
         }},
        {"accessibility client's insert",
         [&](const std::string& t) { EditableText()->insertText(2, QString::fromStdString(t)); }},
        {"accessibility client's replace",
         [&](const std::string& t) { EditableText()->replaceText(0, 1, QString::fromStdString(t)); }},
        {"InsertText", [&](const std::string& t) { memo->InsertText(t); }},
        {"InsertAtCaret", [&](const std::string& t) { memo->InsertAtCaret(t); }},
        {"ReplaceSelection",
         [&](const std::string& t) {
             memo->SetSelection(0, 0, 0, 1);
             memo->ReplaceSelection(t);
         }},
        {"SetLines", [&](const std::string& t) { source->SetLines(0, t); }},
        {"InsertLine", [&](const std::string& t) { source->InsertLine(1, t); }},
        {"paste",
         [&](const std::string& t) {
             Clipboard()->SetAsText(t);
             memo->PasteFromClipboard();
         }},
        {"engine's paste",
         [&](const std::string& t) {
             Clipboard()->SetAsText(t);
             memo->View()->paste();
         }},
        {"code template",
         [&](const std::string& t) {
             memo->SetCodeTemplates({{"tt", "test", "<" + t + "|>"}});
             memo->ExpandCodeTemplate();
         },
         [&] { memo->InsertText(" tt"); }},
        {"replacement escape",
         [&](const std::string& t) {
             TSearchOptions& o = SearchOptions();
             o = TSearchOptions();
             o.TextToFind = "x";
             o.RegularExpr = true;
             o.PromptOnReplace = false;
             o.ReplaceAll = true;
             o.Origin = soEntireScope;
             // The character as a Perl escape of its code point.
             const QString q = QString::fromStdString(t);
             o.ReplaceWith = "\\x{" + QString::number(q.toUcs4().at(0), 16).toStdString() + "}";
             source->Replace();
         }},
    };
    const std::string held = "\xe2\x82\xac";   // the euro sign: byte 80 in windows-1252
    const std::string unheld = "\xe2\x98\xba";   // a smiling face: no byte there
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        source->SetText("x\xe9\n");   // windows-1252
        memo->SetCaret(0, 2);
        w.prepare();
        boxes.clear();
        w.put(held);
        vt::PumpEvents(0);
        EXPECT_TRUE(boxes.empty());
        const std::string saved = source->SavedBytes();
        EXPECT_NE(saved.find('\x80'), std::string::npos) << saved;
        EXPECT_FALSE(IsUtf8(saved)) << saved;

        source->SetText("x\xe9\n");
        memo->SetCaret(0, 2);
        w.prepare();
        const std::string before = source->SavedBytes();
        w.put(unheld);
        // The engine's paste says so once it has returned.
        ASSERT_TRUE(vt::WaitUntil([&] { return boxes.size() == 1; }));
        EXPECT_EQ(source->SavedBytes(), before);
        const std::string said = BoxTexts()[0];
        EXPECT_NE(said.find("windows-1252, which has no character \"" + unheld + "\""), std::string::npos) << said;

        // A UTF-8 script takes it.
        source->SetText("x\xc3\xa9\n");
        memo->SetCaret(0, 2);
        w.prepare();
        boxes.clear();
        w.put(unheld);
        vt::PumpEvents(0);
        EXPECT_TRUE(boxes.empty());
        EXPECT_NE(source->SavedBytes().find(unheld), std::string::npos) << source->SavedBytes();
    }
    // A case change whose result the code page lacks keeps that character:
    // the micro sign's upper case is Greek. The engine's own case keys do
    // the same.
    source->SetText("\xb5\xe9\n");
    memo->SetSelection(0, 0, 0, 2);
    memo->UpperCaseSelection();
    EXPECT_EQ(source->SavedBytes(), "\xb5\xc9\n");
    source->SetText("\xb5\xe9\n");
    memo->SetSelection(0, 0, 0, 2);
    QTest::keyClick(memo->View(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(source->SavedBytes(), "\xb5\xc9\n");
    source->SetText("\xc2\xb5\xc3\xa9\n");   // UTF-8: the Greek capital goes in
    memo->SetSelection(0, 0, 0, 2);
    QTest::keyClick(memo->View(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(source->SavedBytes(), "\xce\x9c\xc3\x89\n");
}

TEST_F(EditorTest, LoadAndSaveFailuresRaise) {
    EXPECT_THROW(source->LoadFromFile(Path("missing.pl")), EFOpenError);
    source->SetText("x\n");
    EXPECT_THROW(source->SaveToFile(Path("no/such/folder/x.pl")), EFCreateError);
    vt::WriteFile(Path("ro.pl"), "old\n");
    vt::Run("chmod 444 '" + Path("ro.pl") + "'");
    {
        vt::OrdinaryRights ordinary;
        EXPECT_THROW(source->SaveToFile(Path("ro.pl")), EFCreateError);
    }
    EXPECT_EQ(vt::ReadFile(Path("ro.pl")), "old\n");
}

TEST_F(EditorTest, LinesEditsUndoAndModified) {
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    source->SetText("#!/usr/bin/perl\r\n\r\n\r\n");
    EXPECT_EQ(changes, 0);   // putting a text in is no edit
    EXPECT_EQ(source->LineCount(), 3);
    EXPECT_FALSE(source->Modified());
    EXPECT_FALSE(source->CanUndo());

    memo->SetCaret(1, 0);
    memo->InsertText("print 1;");
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(source->Modified());
    EXPECT_TRUE(source->CanUndo());
    EXPECT_EQ(source->Lines(1), "print 1;");
    EXPECT_EQ(memo->CaretLine(), 1);
    EXPECT_EQ(memo->CaretColumn(), 8);
    source->Undo();
    EXPECT_EQ(source->Lines(1), "");
    EXPECT_TRUE(source->CanRedo());
    source->Redo();
    EXPECT_EQ(source->Lines(1), "print 1;");
    source->SetModified(false);
    EXPECT_FALSE(source->Modified());

    source->SetLines(0, "#!perl");
    source->InsertLine(0, "# top");
    source->AddLine("last");
    source->DeleteLine(2);
    EXPECT_EQ(source->Text(), "# top\r\n#!perl\r\n\r\nlast\r\n");
}

// A text made ready on a thread of its own takes the place of the source's
// text as SetText's does: every byte, no undo, not modified, the views and
// the document settings as they were; a view attached later shows it too.
TEST_F(EditorTest, APreparedTextReplacesTheTextAsSetTextDoes) {
    const std::string file = "caf\xc3\xa9\r\nb\n" + std::string(100000, 'x') + "\n";
    vt::WriteFile(Path("in.pl"), file);
    source->SetText("old\n");
    source->Engine()->SendScintilla(QsciScintillaBase::SCI_SETTABWIDTH, 5UL);
    int calls = 0;
    std::string error = "none";
    const auto prepared = TPreparedText::Start(
        Path("in.pl"), [](std::string bytes) { return "# top\n" + bytes; },
        [&](TPreparedText& p) {
            ++calls;
            error = p.Error();
        });
    EXPECT_FALSE(source->TakePreparedText(*prepared));   // not ready before its call back
    for (int i = 0; i < 3000 && calls == 0; ++i) vt::PumpEvents(20);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(error, "");
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    ASSERT_TRUE(source->TakePreparedText(*prepared));
    EXPECT_FALSE(source->TakePreparedText(*prepared));   // taken once
    EXPECT_EQ(changes, 0);   // putting a text in is no edit
    EXPECT_EQ(source->LineCount(), 4);
    EXPECT_EQ(source->Lines(1), "caf\xc3\xa9");
    EXPECT_EQ(source->RawText(), "# top\n" + file);
    EXPECT_FALSE(source->Modified());
    EXPECT_FALSE(source->CanUndo());
    EXPECT_EQ(source->Engine()->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH), 5);
    EXPECT_EQ(memo->ShownLineCount(), 5);
    // Characters, not bytes: the view reads the text as UTF-8.
    memo->SetCaret(1, 4);
    EXPECT_EQ(memo->CaretColumn(), 4);
    memo->InsertText("!");
    EXPECT_EQ(source->Lines(1), "caf\xc3\xa9!");
    EXPECT_TRUE(source->Modified());
    source->Undo();
    EXPECT_EQ(source->Lines(1), "caf\xc3\xa9");
    TDCMemo second(nullptr);
    second.SetMemoSource(source);
    EXPECT_EQ(second.ShownLineCount(), 5);
    second.SetCaret(0, 0);
    second.InsertText("#");
    EXPECT_EQ(source->Lines(0), "## top");
    second.SetMemoSource(nullptr);
    EXPECT_EQ(memo->ShownLineCount(), 5);
    // Taken in once more: every view, also one attached afterwards, shows the last.
    vt::WriteFile(Path("again.pl"), "again\n");
    calls = 0;
    const auto again = TPreparedText::Start(Path("again.pl"), nullptr, [&](TPreparedText&) { ++calls; });
    for (int i = 0; i < 3000 && calls == 0; ++i) vt::PumpEvents(20);
    ASSERT_TRUE(source->TakePreparedText(*again));
    EXPECT_EQ(memo->ShownLineCount(), 2);
    TDCMemo third(nullptr);
    third.SetMemoSource(source);
    EXPECT_EQ(third.ShownLineCount(), 2);
    third.SetCaret(0, 5);
    third.InsertText("!");
    EXPECT_EQ(source->Lines(0), "again!");
}

// A text that cannot be made ready says why and changes nothing; one given up
// never calls back.
TEST_F(EditorTest, APreparedTextThatFailsOrIsGivenUpChangesNothing) {
    source->SetText("mine\n");
    vt::WriteFile(Path("in.pl"), "theirs\n");
    int failed = 0, given = 0, done = 0;
    std::string error;
    auto missing = TPreparedText::Start(Path("missing.pl"), nullptr, [&](TPreparedText& p) {
        ++failed;
        error = p.Error();
    });
    auto givenUp = TPreparedText::Start(Path("in.pl"), nullptr, [&](TPreparedText&) { ++given; });
    givenUp.reset();
    auto other = TPreparedText::Start(Path("in.pl"), nullptr, [&](TPreparedText&) { ++done; });
    for (int i = 0; i < 3000 && (failed == 0 || done == 0); ++i) vt::PumpEvents(20);
    ASSERT_EQ(failed, 1);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(given, 0);
    EXPECT_NE(error.find("missing.pl"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(source->TakePreparedText(*missing));
    EXPECT_EQ(source->RawText(), "mine\n");
    other->Cancel();
    EXPECT_FALSE(source->TakePreparedText(*other));
    EXPECT_EQ(source->RawText(), "mine\n");
}

// Word wrap lays out every line above the one shown: a text of more than
// 1 MB is shown unwrapped while it is that long, however it came in.
TEST_F(EditorTest, WordWrapStopsAtAMegabyteOfText) {
    auto wrapped = [&] { return memo->View()->wrapMode() != QsciScintilla::WrapNone; };
    const std::string big(1024 * 1024 + 1, 'x');
    memo->SetWordWrap(true);
    source->SetText("short\n");
    EXPECT_TRUE(wrapped());
    source->SetText(big);   // put in
    EXPECT_FALSE(wrapped());
    EXPECT_TRUE(memo->WordWrap());   // the setting stays
    source->SetText("short\n");
    EXPECT_TRUE(wrapped());
    memo->SetCaret(0, 0);
    memo->InsertText(big);   // typed or pasted
    EXPECT_FALSE(wrapped());
    source->Undo();
    EXPECT_TRUE(wrapped());
    vt::WriteFile(Path("big.pl"), big);
    int calls = 0;
    const auto prepared = TPreparedText::Start(Path("big.pl"), nullptr, [&](TPreparedText&) { ++calls; });
    for (int i = 0; i < 3000 && calls == 0; ++i) vt::PumpEvents(20);
    ASSERT_TRUE(source->TakePreparedText(*prepared));   // taken in
    EXPECT_FALSE(wrapped());
    memo->SetWordWrap(false);
    source->SetText("short\n");
    EXPECT_FALSE(wrapped());
}

TEST_F(EditorTest, SelectionAndColumnBlock) {
    source->SetText("abcdef\nghijkl\nmnopqr\n");
    int selChanges = 0;
    memo->OnSelectionChange = [&](TObject*) { ++selChanges; };
    EXPECT_EQ(memo->SelectionType(), stNone);
    memo->SetSelection(0, 2, 1, 3);
    EXPECT_EQ(memo->SelectionType(), stNormal);
    EXPECT_EQ(memo->SelText(), "cdef\nghi");
    memo->SetColumnBlock(0, 1, 2, 3);
    EXPECT_EQ(memo->SelectionType(), stColumn);
    EXPECT_EQ(memo->SelText(), "bc\nhi\nno");
    memo->ClearSelection();
    EXPECT_FALSE(memo->HasSelection());
    QApplication::processEvents();
    EXPECT_GT(selChanges, 0);
}

TEST_F(EditorTest, ColumnsCountCharactersNotBytes) {
    // "é" is two bytes, "€" three, a tab one character; in a windows-1252
    // script each byte is one character.
    for (const std::string& text : {std::string("\xc3\xa9\tx\xe2\x82\xac y\n"), std::string("\xe9\tx\x80 y\n")}) {
        SCOPED_TRACE(text);
        source->SetText(text);
        memo->SetCaret(0, 3);
        EXPECT_EQ(memo->CharAtCaret(), "\xe2\x82\xac");
        EXPECT_EQ(memo->CaretColumn(), 3);
        memo->SetCaret(0, 99);   // past the end: the end of the line
        EXPECT_EQ(memo->CaretColumn(), 6);
        EXPECT_EQ(memo->CharAtCaret(), "");
        memo->SetSelection(0, 1, 0, 4);
        EXPECT_EQ(memo->SelText(), "\tx\xe2\x82\xac");
    }
    // A stray byte counts as a column of its own.
    EXPECT_EQ(TDCMemo::CharacterCount("\xc3\xa9\tx\xff y"), 6);
    EXPECT_EQ(TDCMemo::CharacterCount("\xe6\x97\xa5\xc3"), 2);   // a cut sequence counts byte by byte
}

TEST_F(EditorTest, FlagsStylesBookmarksAndHighlight) {
    source->SetText("l0\nl1\nl2\nl3\n");
    std::vector<TTextStyle> styles(25);
    styles[9].Name = "Assembler";
    styles[9].Background = 0x00FF00;
    styles[13].Name = "BreakPoint";
    styles[13].Background = 0x0000FF;
    source->SetTextStyles(styles);
    EXPECT_EQ(source->FindTextStyle("BreakPoint"), 13);
    EXPECT_EQ(TMemoSource::GutterImageIndex("BreakPoint"), 0);
    EXPECT_EQ(TMemoSource::GutterImageIndex("Bookmark9"), 10);
    EXPECT_EQ(TMemoSource::EngineStyle(31), 31);
    EXPECT_EQ(TMemoSource::EngineStyle(32), 40);

    source->SetLineFlags(2, 1);
    source->SetLineStyle(2, 13);
    EXPECT_TRUE(source->AnyLineFlag(0));
    EXPECT_EQ(source->LineFlags(2), 1u);
    EXPECT_EQ(source->LineStyle(2), 13);
    // Marks move with their line.
    source->InsertLine(0, "new");
    EXPECT_EQ(source->LineFlags(3), 1u);
    EXPECT_EQ(source->LineStyle(3), 13);
    EXPECT_EQ(source->LineStyle(2), 0);
    source->SetLineFlags(3, 0);
    source->SetLineStyle(3, 0);
    EXPECT_FALSE(source->AnyLineFlag(0));

    EXPECT_FALSE(source->BookmarkSet(3));
    source->SetBookmark(3, 1);
    source->SetBookmark(3, 2);   // one line per bookmark
    EXPECT_EQ(source->BookmarkLine(3), 2);
    source->ClearBookmark(3);
    EXPECT_FALSE(source->BookmarkSet(3));

    memo->SetCaret(1, 0);
    memo->HighlightLine(1, 9);
    EXPECT_EQ(memo->HighlightedLine(), 1);
    memo->SetCaret(2, 0);   // the next caret move takes it away
    EXPECT_EQ(memo->HighlightedLine(), -1);
}

// Notes are shown under their lines, move with them, are found and taken
// away, and are no part of the text.
TEST_F(EditorTest, NotesStayWithTheirLines) {
    const std::string text = "l0\nl1\nl2\nl3\nl4\n";
    source->SetText(text);
    source->SetLineNote(3, "a note");
    source->SetLineNote(1, "another");
    EXPECT_EQ(source->LinesWithNote(), (std::vector<int>{1, 3}));
    memo->SetCaret(0, 0);
    memo->InsertText("x\n");
    EXPECT_EQ(source->LinesWithNote(), (std::vector<int>{2, 4}));
    EXPECT_EQ(source->LineNote(4), "a note");
    EXPECT_EQ(source->LineNote(3), "");
    source->SetLineNote(2, "");
    EXPECT_EQ(source->LinesWithNote(), (std::vector<int>{4}));
    source->ClearLineNotes();
    EXPECT_TRUE(source->LinesWithNote().empty());
    EXPECT_EQ(source->LineNote(4), "");
    EXPECT_EQ(source->Text(), "x\r\nl0\r\nl1\r\nl2\r\nl3\r\nl4\r\n");   // notes are no text
}

// Random edits of every shape (fixed seed), between which the debugger's
// current-line highlight, line styles and notes are set, moved and cleared.
// After every step the view paints a whole-line background and a text colour
// exactly on the lines holding a style or the highlight: each clearing found
// every range it had to clear, wherever the edits had moved it. Clearing the
// notes at the end leaves none on any line.
TEST_F(EditorTest, HighlightStylesAndNotesStayExactThroughRandomEdits) {
    std::vector<TTextStyle> styles(25);
    styles[9].Name = "Assembler";
    styles[9].Foreground = 0xFFFFFF;
    styles[9].Background = 0x800000;
    styles[13].Name = "BreakPoint";
    styles[13].Foreground = 0x000080;
    styles[13].Background = 0x0000FF;
    source->SetTextStyles(styles);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of text\n";
    source->SetText(text);

    QsciScintilla* v = memo->View();
    auto ask = [v](unsigned msg, unsigned long w = 0, long l = 0) { return v->SendScintilla(msg, w, l); };
    // The markers this view paints as a line's background.
    unsigned long backgrounds = 0;
    auto paintedBackground = [&](int line) {
        for (unsigned long m = 0; m < 32; ++m)
            if (ask(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, m) == QsciScintillaBase::SC_MARK_BACKGROUND)
                backgrounds |= 1UL << m;
        return (static_cast<unsigned long>(ask(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line))) &
                backgrounds) != 0;
    };
    // Whether any indicator colours the line's text, and whether it colours
    // all of it.
    auto paintedText = [&](int line, bool& whole) {
        const long a = ask(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long b = ask(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        bool any = false;
        whole = true;
        for (long p = a; p < b; ++p) {
            const bool on = ask(QsciScintillaBase::SCI_INDICATORALLONFOR, static_cast<unsigned long>(p)) != 0;
            any = any || on;
            whole = whole && on;
        }
        return any;
    };
    auto check = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int lines = source->LineCount();
        for (int line = 0; line < lines; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            const bool marked = source->LineStyle(line) > 0 || line == memo->HighlightedLine();
            EXPECT_EQ(paintedBackground(line), marked);
            bool whole = false;
            const bool coloured = paintedText(line, whole);
            const bool empty = ask(QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line)) <= 1;
            if (empty) continue;
            EXPECT_EQ(coloured, marked);
            if (marked) {
                EXPECT_TRUE(whole);
            }
        }
    };

    std::mt19937 rng(61);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(std::max(n, 1))); };
    auto anyLine = [&] { return pick(source->LineCount()); };
    auto anyColumn = [&](int line) { return pick(static_cast<int>(source->Lines(line).size()) + 1); };
    const char* inserts[] = {"x", "\n", "ab\ncd", "\n\n", "new line\n"};
    for (int step = 0; step < 400; ++step) {
        const int line = anyLine();
        const int op = pick(7);
        switch (op) {
            case 0: {   // typed text, with or without line ends
                memo->SetCaret(line, anyColumn(line));
                memo->InsertText(inserts[pick(5)]);
                break;
            }
            case 1: {   // a removal within a line or across lines
                const int last = std::min(source->LineCount() - 1, line + pick(3));
                memo->SetSelection(line, anyColumn(line), last, anyColumn(last));
                memo->DeleteSelection();
                break;
            }
            case 2:
                source->SetLineStyle(line, source->LineStyle(line) > 0 ? 0 : 13);
                break;
            case 3:   // the debugger's current line
                memo->SetCaret(line, 0);
                memo->HighlightLine(line, 9);
                break;
            case 4:
                source->SetLineNote(line, pick(3) ? "a note on line " + std::to_string(line) : "");
                break;
            case 5:
                if (source->CanUndo()) source->Undo();
                break;
            default:
                memo->SetCaret(line, 0);   // a caret move alone
                break;
        }
        check(step);
        if (HasFailure()) return;
    }
    source->ClearLineNotes();
    EXPECT_TRUE(source->LinesWithNote().empty());
    for (int line = 0; line < source->LineCount(); ++line) EXPECT_EQ(source->LineNote(line), "") << line;
}

// The copy a run takes of a script is made on a thread of its own, from the
// engine's text in place: it holds the text as it stood at the call, in the
// script's own encoding and as the engine's own bytes (two copies made at
// once), whatever change comes right after it (each waits for the copy), in
// a text large enough that the change comes while the copy is still being
// made (Replace All's room for the new text included); a short text copied after the long ones is copied whole and alone.
TEST_F(EditorTest, ACopyMadeBehindHoldsTheTextOfItsMoment) {
    std::string utf8, cp1252;
    for (int i = 0; utf8.size() < (8u << 20); ++i) {
        utf8 += "print \"line " + std::to_string(i) + " caf\xC3\xA9\";\n";
        cp1252 += "print \"line " + std::to_string(i) + " caf\xE9\";\n";
    }
    const std::string shortText = "print 1;\n";
    struct Case {
        const char* name;
        const std::string* text;
        std::function<void(TDCMemo*, TMemoSource*)> change;
    };
    const Case cases[] = {
        {"a key typed at the top", &utf8,
         [](TDCMemo* m, TMemoSource*) {
             m->SetCaret(0, 0);
             m->InsertText("typed ");
         }},
        {"a key typed in a windows-1252 script", &cp1252,
         [](TDCMemo* m, TMemoSource*) {
             m->SetCaret(3, 2);
             m->InsertText("x\n");
         }},
        {"a line changed by the program", &utf8, [](TDCMemo*, TMemoSource* s) { s->SetLines(1, "changed"); }},
        {"a removal and its undo", &utf8,
         [](TDCMemo* m, TMemoSource* s) {
             m->SetSelection(0, 0, 100, 0);
             m->DeleteSelection();
             s->Undo();
             s->Redo();
         }},
        {"a new text", &cp1252, [](TDCMemo*, TMemoSource* s) { s->SetText("new\n"); }},
        // Replace All asks the engine for room for the longer text first,
        // which gives the text a new place.
        {"Replace All that lengthens the text", &utf8,
         [](TDCMemo*, TMemoSource* s) {
             TSearchOptions& o = SearchOptions();
             o = TSearchOptions();
             o.TextToFind = "print";
             o.ReplaceWith = "print STDOUT";
             o.PromptOnReplace = false;
             o.ReplaceAll = true;
             o.Origin = soEntireScope;
             s->Replace();
         }},
        {"a short text after the long ones", &shortText,
         [](TDCMemo* m, TMemoSource*) {
             m->SetCaret(0, 0);
             m->InsertText("typed ");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText(*c.text);
        const std::string& expected = *c.text;
        const std::string raw = source->RawText();
        std::shared_future<std::string> copy = source->EncodedTextBehind();
        std::shared_future<std::string> rawCopy = source->RawTextBehind();
        c.change(memo, source);
        EXPECT_TRUE(copy.get() == expected) << copy.get().size() << " bytes against " << expected.size();
        EXPECT_TRUE(rawCopy.get() == raw) << rawCopy.get().size() << " bytes against " << raw.size();
        EXPECT_NE(source->EncodedText(), expected);   // the change is made
    }
    // A source that goes while its copy is made waits for the copy.
    auto* other = new TDCMemo(nullptr);
    other->MemoSource()->SetText(utf8);
    std::shared_future<std::string> copy = other->MemoSource()->EncodedTextBehind();
    delete other;
    EXPECT_TRUE(copy.get() == utf8);
}

// A large script's memory goes back when its window closes: six texts of 10
// to 50 MB opened, each copied for a run, and closed leave the program little
// larger than before (the buffer kept for the copies goes with them).
TEST_F(EditorTest, ALargeTextsMemoryGoesBackWhenItsWindowCloses) {
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, inMemory = 0;
        statm >> pages >> inMemory;
        return inMemory * sysconf(_SC_PAGESIZE);
    };
    const long before = resident();
    for (const size_t megabytes : {10u, 50u, 20u, 40u, 30u, 15u}) {
        SCOPED_TRACE(megabytes);
        std::string text;
        text.reserve(megabytes << 20);
        for (int i = 0; text.size() + 40 < (megabytes << 20); ++i)
            text += "print \"line " + std::to_string(i) + "\";\n";
        auto* window = new TDCMemo(nullptr);
        window->MemoSource()->SetText(text);
        EXPECT_TRUE(window->MemoSource()->RawTextBehind().get() == text);
        std::string().swap(text);
        delete window;
    }
    const long grown = resident() - before;
    EXPECT_LT(grown, 16L << 20) << grown / (1 << 20) << " MB stayed";
}

// A mark (a line flag and the line style) goes with its line: a line
// deleted whole takes it away, lines joined keep the marks of both, and the
// undo of the deletion, by the menu's operation or by Ctrl+Z, puts the
// line back with its marks in one step; the redo takes them away again.
TEST_F(EditorTest, MarksGoWithTheirLinesThroughDeletionUndoAndRedo) {
    const std::string text = "l0\nl1\nl2\nl3\nl4\nl5\n";
    source->SetTextStyles({TTextStyle{"Plain"}, TTextStyle{"BreakPoint"}});
    struct Case {
        const char* name;
        std::vector<int> marked;   // lines marked before the edit
        std::function<void()> edit;
        std::vector<int> after;   // lines marked after it
        bool byKey;   // undone by Ctrl+Z
    };
    auto remove = [this](int l1, int c1, int l2, int c2) {
        return [=, this] {
            memo->SetSelection(l1, c1, l2, c2);
            memo->DeleteSelection();
        };
    };
    auto key = [this](int line, int column, Qt::Key k) {
        return [=, this] {
            memo->SetCaret(line, column);
            QTest::keyClick(memo->View(), k);
        };
    };
    const Case cases[] = {
        {"a marked line deleted whole", {2}, remove(2, 0, 3, 0), {}, false},
        {"three lines deleted, the first and last marked, and the next", {1, 3, 4}, remove(1, 0, 4, 0), {1}, false},
        {"from the middle of a line over a marked one", {1, 2, 3}, remove(1, 1, 3, 1), {1}, false},
        {"a marked line joined to the line above", {2}, remove(1, 2, 2, 0), {1}, false},
        {"two marked lines joined", {1, 2}, remove(1, 2, 2, 0), {1}, false},
        {"Backspace at the start of a marked line", {3}, key(3, 0, Qt::Key_Backspace), {2}, true},
        {"Delete at the end of the line above a marked one", {4}, key(3, 2, Qt::Key_Delete), {3}, true},
        {"a marked line cut",
         {2},
         [this] {
             memo->SetSelection(2, 0, 3, 0);
             memo->CutToClipboard();
         },
         {},
         false},
        {"marked lines pasted over",
         {1, 2},
         [this] {
             Clipboard()->SetAsText("p\n");
             memo->SetSelection(1, 0, 3, 0);
             memo->PasteFromClipboard();
         },
         {},
         false},
        {"a marked line selected and deleted by the key",
         {2},
         [this] {
             memo->SetSelection(2, 0, 3, 0);
             QTest::keyClick(memo->View(), Qt::Key_Delete);
         },
         {},
         true},
        {"a line typed in front of a marked one",
         {2},
         [this] {
             memo->SetCaret(2, 0);
             memo->InsertText("new\n");
         },
         {3},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText(text);
        for (int line : c.marked) {
            source->SetLineFlags(line, 1u);
            source->SetLineStyle(line, 1);
        }
        c.edit();
        const std::string edited = source->RawText();
        EXPECT_EQ(source->LinesWithFlag(0), c.after);
        for (int line : c.after) EXPECT_EQ(source->LineStyle(line), 1) << line;
        if (c.byKey) QTest::keyClick(memo->View(), Qt::Key_Z, Qt::ControlModifier);
        else source->Undo();
        EXPECT_EQ(source->RawText(), "l0\nl1\nl2\nl3\nl4\nl5\n");   // one step undoes it
        EXPECT_EQ(source->LinesWithFlag(0), c.marked);
        for (int line : c.marked) EXPECT_EQ(source->LineStyle(line), 1) << line;
        source->Redo();
        EXPECT_EQ(source->RawText(), edited);
        EXPECT_EQ(source->LinesWithFlag(0), c.after);
        source->Undo();
        EXPECT_EQ(source->LinesWithFlag(0), c.marked);
    }
}

TEST_F(EditorTest, OverwriteModeIsSharedByAllEditors) {
    TDCMemo other(nullptr);
    other.MemoSource()->SetText("abc\n");
    source->SetText("abc\n");
    unsigned state = 0;
    memo->OnStateChange = [&](TObject*, unsigned s) { state |= s; };
    // The Insert key in one editor switches every editor to overwrite.
    QTest::keyClick(memo->View(), Qt::Key_Insert);
    EXPECT_TRUE(TDCMemo::OverwriteMode());
    EXPECT_TRUE(state & msOverwrite);
    other.SetCaret(0, 0);
    QTest::keyClick(other.View(), Qt::Key_X);
    EXPECT_EQ(other.MemoSource()->Lines(0), "xbc");   // typed over the "a"
    QTest::keyClick(other.View(), Qt::Key_Insert);
    EXPECT_FALSE(TDCMemo::OverwriteMode());
    memo->SetCaret(0, 0);
    QTest::keyClick(memo->View(), Qt::Key_Y);
    EXPECT_EQ(source->Lines(0), "yabc");   // inserted again
}

TEST_F(EditorTest, ExportsCarryTheText) {
    source->SetText("if ($a < 1) { print \"\xe9\"; }\n");
    source->ExportToHtml(Path("x.html"), "x.pl");
    source->ExportToRtf(Path("x.rtf"));
    const std::string html = vt::ReadFile(Path("x.html"));
    // The windows-1252 "é" is the character in both (the HTML page is UTF-8).
    EXPECT_NE(html.find("if ($a &lt; 1) { print &quot;\xc3\xa9&quot;; }"), std::string::npos);
    const std::string rtf = vt::ReadFile(Path("x.rtf"));
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("if ($a < 1) \\{ print \"\\u233\\'3f\"; \\}\\par"), std::string::npos) << rtf;
}

TEST_F(EditorTest, PrintGoesThroughTheDialog) {
    source->SetText("print 1;\n");
    QueueAnswer("Print", mrCancel);
    memo->Print("x.pl");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "PrintDialog");
    EXPECT_FALSE(boxes[0].selectionAvailable);
    memo->SelectAll();
    QueueAnswer("Print", mrOk, Path("out.pdf"));
    memo->Print("x.pl");
    EXPECT_TRUE(boxes[1].selectionAvailable);
    EXPECT_EQ(vt::ReadFile(Path("out.pdf")).rfind("%PDF", 0), 0u);
}

TEST(FileDialogFilters, MatchNamesInAnyCase) {
    const auto f = Platform::FileDialogNameFilters("Perl files (*.cgi;*.pl;*.pm)|*.CGI;*.PL;*.PM|All files (*.*)|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1], "All files (*.*) (*)");
    const std::string& perl = f[0];
    const std::string patterns = perl.substr(perl.rfind('(') + 1, perl.size() - perl.rfind('(') - 2);
    auto matches = [&](const char* name) {
        for (const QString& p : QString::fromStdString(patterns).split(' ')) {
            QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p));
            if (re.match(name).hasMatch()) return true;
        }
        return false;
    };
    EXPECT_TRUE(matches("x.cgi"));
    EXPECT_TRUE(matches("x.CGI"));
    EXPECT_TRUE(matches("y.Pm"));
    EXPECT_FALSE(matches("x.txt"));
}

TEST_F(EditorTest, FontDialogKeepsTheStyleWhenOnlyTheSizeChanges) {
    // The real font dialog, in which the user changes the size and presses OK.
    Platform::SetModalResponder(nullptr);
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        QFont f = dialog->currentFont();
        f.setPointSize(14);
        dialog->setCurrentFont(f);
        dialog->accept();
    });
    user.start(20);
    struct Case {
        const char* name;   // "Courier New" is not installed here; DejaVu's first style is oblique
        bool bold;
    } cases[] = {{"Courier New", false}, {"DejaVu Sans Mono", false}, {"DejaVu Sans Mono", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bold ? " bold" : ""));
        TFontDialog dialog(nullptr);
        dialog.SetFontName(c.name);
        dialog.SetFontSize(10);
        dialog.SetFontStyle(c.bold, false);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FontName(), c.name);
        EXPECT_EQ(dialog.FontSize(), 14);
        EXPECT_EQ(dialog.FontBold(), c.bold);
        EXPECT_FALSE(dialog.FontItalic());
    }
}

}   // namespace
