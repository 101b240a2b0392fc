// A run's request reaches that run's script alone: the request variables, the
// user's variables and a window's own variables are given to the child being
// started, never set in the program's own environment. A GET query too long
// for any environment is refused for that run, and everything after it works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/DatabaseTools.h"
#include "platform/vcl/Dialogs.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// Prints what the script received: the request variables, the body and the
// sample's password variable.
const char* const kEnvScript =
    "#!/usr/bin/perl\n"
    "binmode STDIN; my $body = ''; { local $/; $body = <STDIN>; $body = '' unless defined $body; }\n"
    "for my $n (qw(REQUEST_METHOD CONTENT_LENGTH QUERY_STRING CONTENT_TYPE SCRIPT_NAME ODBC_PASSWORD)) {\n"
    "  my $v = exists $ENV{$n} ? $ENV{$n} : 'unset';\n"
    "  $v = 'long:' . length($v) if length($v) > 100;\n"
    "  print \"$n=$v\\n\";\n"
    "}\n"
    "print 'BODY=', (length($body) > 100 ? 'long:' . length($body) : $body), \"\\n\";\n";

class RequestEnvironmentTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        k = OpenScript("env.cgi");
        W = ScriptWindow(k);
    }
    int OpenScript(const std::string& caption) {
        EXPECT_TRUE(NewScriptWindow(caption, kEnvScript));
        return CurrentSlot();
    }
    // Sets the query editor's request of the window.
    void Request(TMF_CodSlot* w, const std::string& query, bool post) {
        CgiPart(w)->ToolButton14->SetDown(post);
        w->MemoEx1->SetText(query);
    }
    // What the script of slot `slot` received.
    std::string Run(int slot) {
        SetCurrentWindow(slot);
        const std::string out = RunScript(slot);
        return out.size() > 400 ? out.substr(0, 400) : out;
    }
    static bool InProgram(const char* name) { return std::getenv(name) != nullptr; }

    int k = 0;
    TMF_CodSlot* W = nullptr;
};

TEST_F(RequestEnvironmentTest, GetAndPostReachTheScriptAndNeverTheProgram) {
    Request(W, "a=1&b=x%26y", false);
    EXPECT_EQ(Run(k),
              "REQUEST_METHOD=GET\nCONTENT_LENGTH=unset\nQUERY_STRING=a=1&b=x%26y\nCONTENT_TYPE=unset\n"
              "SCRIPT_NAME=/Out1" +
                  std::to_string(k) + ".txt\nODBC_PASSWORD=unset\nBODY=\n");
    Request(W, "c=3", true);
    EXPECT_EQ(Run(k),
              "REQUEST_METHOD=POST\nCONTENT_LENGTH=3\nQUERY_STRING=\n"
              "CONTENT_TYPE=application/x-www-form-urlencoded\nSCRIPT_NAME=/Out1" +
                  std::to_string(k) + ".txt\nODBC_PASSWORD=unset\nBODY=c=3\n");
    // A GET after a POST carries no length of the body before it: a request
    // without a body has no CONTENT_LENGTH (an empty one is no number).
    Request(W, "", false);
    EXPECT_EQ(Run(k),
              "REQUEST_METHOD=GET\nCONTENT_LENGTH=unset\nQUERY_STRING=\nCONTENT_TYPE=unset\n"
              "SCRIPT_NAME=/Out1" +
                  std::to_string(k) + ".txt\nODBC_PASSWORD=unset\nBODY=\n");
    for (const char* n : {"REQUEST_METHOD", "CONTENT_LENGTH", "QUERY_STRING", "CONTENT_TYPE", "SCRIPT_NAME"})
        EXPECT_FALSE(InProgram(n)) << n << " was left in the program's environment";
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RequestEnvironmentTest, AGetQueryTooLongForTheEnvironmentIsRefusedAndLaterRunsWork) {
    const std::string huge = "q=" + std::string(200 * 1024, 'x');
    Request(W, huge, false);
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_FALSE(BoxTexts().empty());
    const std::string said = BoxTexts().back();
    EXPECT_NE(said.find("too long for a GET request"), std::string::npos) << said;
    EXPECT_NE(said.find("POST"), std::string::npos) << said;
    EXPECT_TRUE(ErrorCodes().empty()) << "a bare error code instead of the reason";
    EXPECT_FALSE(InProgram("QUERY_STRING"));

    // The same data as a POST body goes through whole.
    Request(W, huge, true);
    EXPECT_EQ(Run(k), "REQUEST_METHOD=POST\nCONTENT_LENGTH=" + std::to_string(huge.size()) +
                          "\nQUERY_STRING=\nCONTENT_TYPE=application/x-www-form-urlencoded\nSCRIPT_NAME=/Out1" +
                          std::to_string(k) + ".txt\nODBC_PASSWORD=unset\nBODY=long:" + std::to_string(huge.size()) +
                          "\n");
    // And a short GET in another window still starts.
    const int other = OpenScript("other.cgi");
    Request(ScriptWindow(other), "z=9", false);
    EXPECT_NE(Run(other).find("QUERY_STRING=z=9\n"), std::string::npos);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RequestEnvironmentTest, InputFilesModeRunsWithoutAnEarlierRunsRequest) {
    Request(W, "left=over", false);
    ASSERT_NE(Run(k).find("QUERY_STRING=left=over"), std::string::npos);
    const std::string file = Root() + "/input.txt";
    vt::WriteFile(file, "data\n");
    W->ToolButton5->SetDown(true);
    CgiPart(W)->ToolButton5Click(W->ToolButton5);
    CgiPart(W)->AddInputFile(file);
    const std::string seen = Run(k);
    EXPECT_NE(seen.find("REQUEST_METHOD=unset\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("QUERY_STRING=unset\n"), std::string::npos) << seen;
}

TEST_F(RequestEnvironmentTest, TheAccessSamplesPasswordReachesOnlyThatWindowsRuns) {
    // Two samples, one with a password and one without.
    auto sample = [&](const std::string& password) {
        QueueAnswer("ODBC MS Access", [password](const Platform::ModalRequest& r) {
            static_cast<TMF_ODBCOpt*>(r.form)->Edit1->SetText(password);
            Platform::ModalAnswer a;
            a.result = mrOk;
            return a;
        });
        MF_Start->MSAccessScript1->Click();
        const int slot = CurrentSlot();
        // The sample needs Win32::ODBC; what matters is what its window's runs get.
        ScriptWindow(slot)->MemoSource1->SetText(kEnvScript);
        return slot;
    };
    const int withPassword = sample("s3cret");
    const int withoutPassword = sample("");
    // No database file was chosen: each sample says that it cannot open one.
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& t : texts) EXPECT_EQ(t.rfind("Cannot open file", 0), 0u) << t;
    EXPECT_NE(Run(withPassword).find("ODBC_PASSWORD=s3cret\n"), std::string::npos);
    EXPECT_NE(Run(withoutPassword).find("ODBC_PASSWORD=unset\n"), std::string::npos);
    EXPECT_NE(Run(k).find("ODBC_PASSWORD=unset\n"), std::string::npos);
    EXPECT_FALSE(InProgram("ODBC_PASSWORD"));
}

}   // namespace
