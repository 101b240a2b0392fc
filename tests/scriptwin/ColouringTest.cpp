// A script window's editor is coloured by its highlighter with the program
// folder's Perl scheme.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class ColouringTest : public vt::AppTest {};

TEST_F(ColouringTest, AnOpenedScriptIsColouredByThePerlScheme) {
    const std::string path = Root() + "/c.pl";
    const std::string line = "print 'text'; # note";
    vt::WriteFile(path, "#!/usr/bin/perl\n" + line + "\n");
    StartApp();
    OpenScriptFile(2, path);
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->SyntaxParser1, nullptr);
    EXPECT_EQ(w->SyntaxParser1->SyntaxScheme().Name, "Perl");
    EXPECT_TRUE(ErrorCodes().empty());

    QsciScintilla* v = w->DCMemo1->View();
    // Styles the whole text now, end -1 meaning the document's end, so the styles read below do
    // not depend on what has been painted.
    v->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, static_cast<long>(-1));
    const long start = v->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
    auto styleAt = [&](const std::string& what) {
        // The offset inside the line is added to the line's start: "'text'" starts at offset 6, "#
        // note" at 14.
        return v->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(start + line.find(what)));
    };
    // " 'text'" finds the blank at offset 5, between print and the string.
    const long keyword = styleAt("print"), string = styleAt("'text'"), comment = styleAt("# note"),
               blank = styleAt(" 'text'");
    EXPECT_NE(keyword, string);
    EXPECT_NE(string, comment);
    EXPECT_NE(keyword, comment);
    // A comment style that differs from the blank's shows the comment is not plain default text.
    EXPECT_NE(comment, blank);
    // The comment runs to the end of the line.
    EXPECT_EQ(styleAt("note"), comment);
}

}   // namespace
