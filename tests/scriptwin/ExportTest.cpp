// File > Export to > "Rich Text Format...": the exported file holds the text
// the editor shows, as a real RTF reader (unrtf) reads it back.
#include <gtest/gtest.h>

#include <QString>
#include <QTextDocument>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class ExportTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
    }
    std::string Path(const std::string& name) const { return Root() + "/" + name; }
    // The text unrtf reads from the file, through its HTML output (its plain
    // text output writes "?" for every character beyond ASCII).
    std::string ReadBack(const std::string& rtf) {
        const std::string html = Path("readback.html");
        if (vt::Run("unrtf --html '" + rtf + "' > '" + html + "' 2>/dev/null") != 0) return "<unrtf failed>";
        const std::string bytes = vt::ReadFile(html);
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return doc.toPlainText().trimmed().toUtf8().toStdString();
    }
};

TEST_F(ExportTest, RichTextCarriesEveryCharacterTheEditorShows) {
    if (vt::Run("command -v unrtf >/dev/null") != 0) GTEST_SKIP() << "unrtf is missing (scripts/setup installs it)";
    struct Case {
        const char* line;
        const char* escaped;   // how the RTF file writes it
    };
    const Case cases[] = {
        {"my $s = \"caf\xC3\xA9\";", "caf\\u233\\'3f"},
        {"# \xE6\x97\xA5\xE6\x9C\xAC \xED\x95\x9C", "\\u26085\\'3f\\u26412\\'3f \\u-10916\\'3f"},   // U+D55C: negative
        {"print \"\xF0\x9F\x98\x80\";", "\\u-10179\\'3f\\u-8704\\'3f"},   // U+1F600, a UTF-16 pair
        {"if (1) { print \"\xC3\xA9\\\\\" }", "if (1) \\{ print \"\\u233\\'3f\\\\\\\\\" \\}"},
    };
    std::string text, expected;
    for (const Case& c : cases) {
        text += std::string(c.line) + "\n";
        expected += std::string(c.line) + (&c == &cases[3] ? "" : "\n");
    }
    const std::string script = Path("utf8.pl");
    vt::WriteFile(script, text);
    OpenScriptFile(2, script);
    ASSERT_NE(CurrentSlot(), kNoSlot);

    QueueAnswer("Save As", mrOk, Path("doc"));
    MF_Start->RichTextFormat1->Click();
    const std::string rtf = vt::ReadFile(Path("doc.rtf"));
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    for (const Case& c : cases) EXPECT_NE(rtf.find(c.escaped), std::string::npos) << c.escaped << "\n" << rtf;
    for (unsigned char ch : rtf) EXPECT_LT(ch, 0x80) << "a raw byte beyond ASCII in the file";
    EXPECT_EQ(ReadBack(Path("doc.rtf")), expected);
    EXPECT_TRUE(BoxTexts().empty());
}

}   // namespace
