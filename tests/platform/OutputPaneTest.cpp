// The output pane over the real engine: HTML colouring while the text is
// within the size limit and plain text above it, and every change of the
// text announced (OnChange) before the call that made it returns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <Qsci/qsciscintilla.h>

#include "platform/editor/SynEdit.h"
#include "platform/vcl/Clipbrd.h"
#include "support/Fixture.h"

namespace {

using Sci = QsciScintillaBase;

class OutputPaneTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        pane = new TSynEdit(nullptr);
        html = new TSynHTMLSyn(nullptr);
        pane->SetHighlighter(html);
    }
    void TearDown() override {
        delete pane;
        delete html;
        vt::AppTest::TearDown();
    }
    QsciScintilla* View() const { return static_cast<QsciScintilla*>(pane->Handle()); }
    // Whether the engine colours the text now, and the style it gives a
    // byte once everything is coloured.
    bool Coloured() const { return pane->Colouring() && View()->lexer() != nullptr; }
    long StyleAt(long pos) const {
        View()->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        return View()->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
    }
    TSynEdit* pane = nullptr;
    TSynHTMLSyn* html = nullptr;
};

TEST_F(OutputPaneTest, ColoursHtmlWithinTheLimitAndShowsPlainTextAbove) {
    pane->SetText("<b>bold</b>\n");
    EXPECT_TRUE(Coloured());
    EXPECT_NE(StyleAt(1), StyleAt(4));   // the tag and the text between tags differ

    // Exactly at the limit: still coloured; one byte more: plain.
    pane->SetText(std::string(TSynEdit::kColourLimit, 'a'));
    EXPECT_TRUE(Coloured());
    pane->AppendText("<");
    EXPECT_FALSE(Coloured());

    // Trimmed back under the limit by losing its head (a long output keeping
    // its tail): it stays plain.
    pane->ReplaceHead(pane->TextLength() - 1000, "[note]\n");
    ASSERT_LE(pane->TextLength(), TSynEdit::kColourLimit);
    EXPECT_FALSE(Coloured());

    // A new text within the limit (the next run) is coloured again.
    pane->SetText("<i>x</i>");
    EXPECT_TRUE(Coloured());
    EXPECT_NE(StyleAt(1), StyleAt(3));

    // A text above the limit given at once is plain from the start.
    pane->SetText(std::string(TSynEdit::kColourLimit + 1, 'a'));
    EXPECT_FALSE(Coloured());

    // With its highlighter switched off the pane is plain at any size.
    html->SetEnabled(false);
    pane->ApplyHighlighter();
    pane->SetText("<b>x</b>");
    EXPECT_FALSE(Coloured());
}

TEST_F(OutputPaneTest, EveryChangeIsAnnouncedBeforeTheCallReturns) {
    int changes = 0;
    pane->OnChange = [&changes](TObject*) { ++changes; };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"SetText", [&] { pane->SetText("abc\ndef\n"); }},
        {"AppendText", [&] { pane->AppendText("ghi\n"); }},
        {"ReplaceHead", [&] { pane->ReplaceHead(2, "[note]\n"); }},
        {"ClearSelection",
         [&] {
             pane->SelectAll();
             pane->ClearSelection();
         }},
        {"PasteFromClipboard",
         [&] {
             Clipboard()->SetAsText("pasted");
             pane->PasteFromClipboard();
         }},
        {"CutToClipboard",
         [&] {
             pane->SelectAll();
             pane->CutToClipboard();
         }},
        {"Undo", [&] { pane->Undo(); }},
    };
    for (const auto& [name, step] : steps) {
        const int before = changes;
        step();
        EXPECT_GT(changes, before) << name;
    }
    EXPECT_EQ(pane->Text(), "pasted");
}

}   // namespace
