// The nine user environment variables: the name rule, the checks of the
// dialog, "Default", OK and Cancel against the store and the environment, and
// what a script run with the real perl receives.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTest>
#include <QWidget>

#include "cgi/MF_EnvVar.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/win/Process.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

TEST(EnvVarNameRule, OnlyCapitalsAndUnderscoreAndNoReservedName) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"", true},   // an empty pair
        {"REMOTE_ADDR", true},
        {"HTTP_X_FORWARDED_FOR", true},
        {"_", true},
        {"XPATH", true},   // reserved names are whole names ...
        {"PATHS", true},
        {"LD", true},   // ... or the prefixes "LD_" and "PERL"
        {"MY_PERL", true},
        {"remote_addr", false},   // lower case
        {"HTTP2", false},   // digit
        {"A B", false},   // inner blank
        {"A-B", false},
        {"A=B", false},
        {"\xC3\x89T\xC3\x89", false},   // accented
        // The reserved names kept from the original list ...
        {"PATH", false},
        {"TEMP", false},
        {"WINDIR", false},
        {"COMSPEC", false},
        {"SERVER_SOFTWARE", false},
        {"GATEWAY_INTERFACE", false},
        {"DOCUMENT_ROOT", false},
        {"REQUEST_METHOD", false},
        {"CONTENT_LENGTH", false},
        {"QUERY_STRING", false},
        {"SCRIPT_NAME", false},
        // ... and those that change how perl, the debugger or any child runs.
        {"HOME", false},
        {"SHELL", false},
        {"IFS", false},
        {"TMPDIR", false},
        {"ENV", false},
        {"BASH_ENV", false},
        {"LD_PRELOAD", false},
        {"LD_LIBRARY_PATH", false},
        {"LD_", false},
        {"PERL5OPT", false},
        {"PERL5DB", false},
        {"PERLDB_OPTS", false},
        {"PERL_UNICODE", false},
        {"PERL", false},
        {"CONTENT_TYPE", false},
        // perl's module path, which a web server sets for its scripts too.
        {"PERL5LIB", true},
        {"PERLLIB", true},
        {"PERL5LIBS", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TMF_EnvVar::IsValidName(c.name), c.valid) << c.name;
}

// The application, and what its scripts receive.
class ScriptEnvTest : public vt::AppTest {
protected:
    // What a script run now finds for each name ("NAME=[value]" or
    // "NAME=unset", one line each); the run happens in a window of its own.
    std::string SeenByScript(const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& n : names) list += n + " ";
        MF_Start->PerlExe = "/usr/bin/perl";
        if (!NewScriptWindow("env.pl",
                             "#!/usr/bin/perl\n"
                             "for my $n (qw(" +
                                 list +
                                 ")) {\n"
                                 "  print \"$n=\", (exists $ENV{$n} ? \"[$ENV{$n}]\" : 'unset'), \"\\n\";\n"
                                 "}\n"))
            return "<no window>";
        const int k = CurrentSlot();
        const std::string seen = RunScript(k);
        ScriptWindow(k)->Close();
        return seen;
    }
};

class EnvVarTest : public ScriptEnvTest {
protected:
    void SetUp() override {
        ScriptEnvTest::SetUp();
        StartApp();
        ASSERT_NE(MF_Start, nullptr);
    }
    void TearDown() override {
        for (const char* n : {"VOSTRANE_T_ONE", "VOSTRANE_T_EMPTY", "VOSTRANE_T_OLD", "VOSTRANE_T_NEW"}) unsetenv(n);
        vt::AppTest::TearDown();
    }

    // Opens the dialog from the main bar; `use` works on it as a user (after
    // its show) and answers true for OK, false for Cancel.
    void Drive(std::function<bool(TMF_EnvVar*)> use) {
        QueueAnswer("Environment Variables", [use](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_EnvVar*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (!d) return a;
            d->Show();
            if (use(d)) {
                EXPECT_TRUE(d->Button1->Enabled());
                d->Button1->Click();
            } else {
                d->Button2->Click();
            }
            a.result = d->ModalResult();
            return a;
        });
        MF_Start->Environmentvariables1->Click();
    }

    static std::string Stored(const std::string& name) {
        TRegistry r;
        if (!r.OpenKey("\\SOFTWARE\\vostrane\\Perl\\EnvVar", false)) return "<no key>";
        return r.ReadString(name);
    }
};

TEST_F(EnvVarTest, TheDialogShowsTheStoredPairsAndChecksEveryRow) {
    Drive([](TMF_EnvVar* d) {
        EXPECT_EQ(d->Caption(), "Environment Variables");
        EXPECT_EQ(d->Edit1->Text(), "REMOTE_ADDR");
        EXPECT_EQ(d->Edit10->Text(), "127.0.0.1");
        // "-" in the store is an empty field.
        EXPECT_EQ(d->Edit12->Text(), "");
        EXPECT_EQ(d->Edit9->Text(), "SERVER_PORT");
        EXPECT_EQ(d->Edit18->Text(), "80");
        EXPECT_TRUE(d->Button1->Enabled());
        EXPECT_FALSE(d->CheckBox1->Checked());

        struct Case {
            const char* what;
            int row;
            const char* name;
            bool okEnabled, valueLocked;
            const char* reason;
        };
        // The dialog says which rule a refused name breaks.
        const Case cases[] = {
            {"a digit", 0, "REMOTE_ADDR2", false, true, "only the capitals A to Z"},
            {"lower case", 0, "remote_addr", false, true, "only the capitals A to Z"},
            {"reserved", 0, "PATH", false, true, "PATH is reserved"},
            {"perl's own", 0, "PERL5OPT", false, true, "PERL5OPT is reserved"},
            {"the loader's", 0, "LD_PRELOAD", false, true, "LD_PRELOAD is reserved"},
            {"a duplicate", 0, "REMOTE_HOST", false, false, "REMOTE_HOST is named twice"},
            {"perl's module path", 0, "PERL5LIB", true, false, ""},
            {"blanks around a valid name", 0, "  X_ONE ", true, false, ""},
            {"empty", 0, "", true, true, ""},
            {"valid again", 0, "REMOTE_ADDR", true, false, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            d->NameEdits[c.row]->SetText(c.name);
            EXPECT_EQ(d->Button1->Enabled(), c.okEnabled);
            EXPECT_EQ(d->ValueEdits[c.row]->ReadOnly(), c.valueLocked);
            EXPECT_EQ(d->ValueEdits[c.row]->Color(), c.valueLocked ? clBtnFace : clWindow);
            if (*c.reason) EXPECT_NE(d->Label3->Caption().find(c.reason), std::string::npos) << d->Label3->Caption();
            else EXPECT_EQ(d->Label3->Caption(), "");
        }
        // Two empty rows are no duplicates.
        d->Edit2->SetText("");
        d->Edit3->SetText(" ");
        EXPECT_TRUE(d->Button1->Enabled());
        // An invalid row keeps OK off while another row changes.
        d->Edit4->SetText("bad");
        d->Edit5->SetText("GOOD");
        EXPECT_FALSE(d->Button1->Enabled());
        EXPECT_TRUE(d->Edit13->ReadOnly());
        EXPECT_FALSE(d->Edit14->ReadOnly());
        return false;
    });
}

TEST_F(EnvVarTest, DefaultFillsAllNineRowsAndEnablesOk) {
    Drive([](TMF_EnvVar* d) {
        for (TEdit* e : d->NameEdits) e->SetText("x");
        EXPECT_FALSE(d->Button1->Enabled());
        d->CheckBox1->SetChecked(true);
        d->CheckBox1->Click();
        const char* values[9] = {"127.0.0.1",   "localhost",         "",         "localhost", "",
                                 "Mozilla/4.0", "http://localhost/", "HTTP/1.1", "80"};
        for (int r = 0; r < 9; ++r) {
            EXPECT_EQ(d->NameEdits[r]->Text(), EnvVarDefaultNames[r]) << r;
            EXPECT_EQ(d->ValueEdits[r]->Text(), values[r]) << r;
            EXPECT_FALSE(d->ValueEdits[r]->ReadOnly()) << r;
        }
        EXPECT_TRUE(d->Button1->Enabled());
        // Clearing the box changes nothing.
        d->Edit1->SetText("OTHER");
        d->CheckBox1->SetChecked(false);
        d->CheckBox1->Click();
        EXPECT_EQ(d->Edit1->Text(), "OTHER");
        return false;
    });
}

TEST_F(EnvVarTest, OkTrimsSetsTheVariablesAndStoresTheNinePairs) {
    unsetenv("VOSTRANE_T_OLD");
    setenv("VOSTRANE_T_OLD", "kept", 1);
    MF_Start->EnvVarNames[0] = "VOSTRANE_T_OLD";
    Drive([](TMF_EnvVar* d) {
        EXPECT_EQ(d->Edit1->Text(), "VOSTRANE_T_OLD");
        d->Edit1->SetText("  VOSTRANE_T_NEW ");   // the old name is renamed
        d->Edit10->SetText("  a b  ");
        d->Edit2->SetText("VOSTRANE_T_EMPTY");
        d->Edit11->SetText("");
        d->Edit3->SetText("VOSTRANE_T_ONE");
        d->Edit12->SetText(" - ");
        d->Edit4->SetText("");   // an empty pair
        d->Edit13->SetText("left behind");
        return true;
    });
    EXPECT_TRUE(ErrorCodes().empty());
    // Every later script gets them; a renamed variable keeps its value.
    EXPECT_EQ(SeenByScript({"VOSTRANE_T_NEW", "VOSTRANE_T_EMPTY", "VOSTRANE_T_ONE", "VOSTRANE_T_OLD"}),
              "VOSTRANE_T_NEW=[a b]\nVOSTRANE_T_EMPTY=[]\nVOSTRANE_T_ONE=[]\nVOSTRANE_T_OLD=[kept]\n");
    // The program's own environment is left as it was.
    EXPECT_EQ(std::getenv("VOSTRANE_T_NEW"), nullptr);

    // The working copy and the store.
    EXPECT_EQ(MF_Start->EnvVarNames[0], "VOSTRANE_T_NEW");
    EXPECT_EQ(MF_Start->EnvVarValues[0], "a b");
    EXPECT_EQ(MF_Start->EnvVarValues[2], "");
    EXPECT_EQ(MF_Start->EnvVarNames[3], "");
    EXPECT_EQ(MF_Start->EnvVarValues[3], "-");
    struct Pair {
        const char* name;
        const char* value;
    };
    const Pair stored[9] = {{"VOSTRANE_T_NEW", "a b"},
                            {"VOSTRANE_T_EMPTY", "-"},
                            {"VOSTRANE_T_ONE", "-"},
                            {"-", "-"},
                            {"SERVER_ADMIN", "-"},
                            {"HTTP_USER_AGENT", "Mozilla/4.0"},
                            {"HTTP_REFERER", "http://localhost/"},
                            {"SERVER_PROTOCOL", "HTTP/1.1"},
                            {"SERVER_PORT", "80"}};
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(Stored("Opt" + std::to_string(k) + "K"), stored[k - 1].name) << k;
        EXPECT_EQ(Stored("Opt" + std::to_string(k) + "V"), stored[k - 1].value) << k;
    }
    // Reopened, the dialog shows the pairs as they were accepted.
    Drive([](TMF_EnvVar* d) {
        EXPECT_EQ(d->Edit1->Text(), "VOSTRANE_T_NEW");
        EXPECT_EQ(d->Edit10->Text(), "a b");
        EXPECT_EQ(d->Edit12->Text(), "");
        EXPECT_EQ(d->Edit4->Text(), "");
        EXPECT_EQ(d->Edit13->Text(), "");
        EXPECT_TRUE(d->Edit13->ReadOnly());
        return false;
    });
}

// A value longer than a script's environment takes, pasted into its field,
// is refused in the dialog: "OK" stays off and the dialog says which
// variable, how long and the limit. Cut to the limit it is taken, and the
// script gets it whole.
TEST_F(EnvVarTest, AValueTooLongForAScriptIsRefusedInTheDialogInWords) {
    const size_t limit = Platform::MaxEnvironmentEntry() - std::string("VOSTRANE_T_OLD=").size();
    const std::string fits(limit, 'x');
    Drive([&](TMF_EnvVar* d) {
        QWidget* name = d->Edit1->Handle();
        QWidget* value = d->Edit10->Handle();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "VOSTRANE_T_OLD");
        struct Case {
            const char* what;
            size_t length;
            bool taken;
        };
        const Case cases[] = {
            {"far too long", 200000, false},
            {"one byte too long", limit + 1, false},
            {"at the limit", limit, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Clipboard()->SetAsText(std::string(c.length, 'x'));
            QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(value, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(d->Edit10->Text().size(), c.length);
            EXPECT_EQ(d->Button1->Enabled(), c.taken);
            EXPECT_EQ(d->Label3->Caption(), c.taken ? std::string()
                                                    : "VOSTRANE_T_OLD is " + std::to_string(c.length) +
                                                          " bytes long; at most " + std::to_string(limit) + " fit.");
        }
        // A name typed in another row is checked first; the value's problem
        // shows again once the name is mended.
        d->Edit10->SetText(std::string(limit + 5, 'x'));
        d->Edit2->SetText("bad");
        EXPECT_NE(d->Label3->Caption().find("\"bad\""), std::string::npos) << d->Label3->Caption();
        d->Edit2->SetText("VOSTRANE_T_ONE");
        EXPECT_NE(d->Label3->Caption().find("VOSTRANE_T_OLD is " + std::to_string(limit + 5)), std::string::npos);
        EXPECT_FALSE(d->Button1->Enabled());
        d->Edit10->SetText(fits);
        d->Edit11->SetText("y");
        return true;
    });
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_TRUE(boxes.size() == 1) << boxes.back().text.substr(0, 200);
    const std::string seen = SeenByScript({"VOSTRANE_T_OLD", "VOSTRANE_T_ONE"});
    EXPECT_TRUE(seen == "VOSTRANE_T_OLD=[" + fits + "]\nVOSTRANE_T_ONE=[y]\n") << seen.substr(0, 200);
    EXPECT_TRUE(Stored("Opt1V") == fits);
}

TEST_F(EnvVarTest, CancelChangesNeitherTheEnvironmentNorTheStore) {
    Drive([](TMF_EnvVar* d) {
        d->Edit1->SetText("VOSTRANE_T_ONE");
        d->Edit10->SetText("x");
        return false;
    });
    EXPECT_EQ(SeenByScript({"VOSTRANE_T_ONE"}), "VOSTRANE_T_ONE=unset\n");
    EXPECT_EQ(Stored("Opt1K"), "REMOTE_ADDR");
    EXPECT_EQ(MF_Start->EnvVarNames[0], "REMOTE_ADDR");
}

TEST_F(EnvVarTest, AScriptRunAfterOkSeesTheVariablesOneRunBeforeDoesNot) {
    MF_Start->PerlExe = "/usr/bin/perl";
    ASSERT_TRUE(NewScriptWindow("env.pl",
                                "#!/usr/bin/perl\n"
                                "for my $n (qw(VOSTRANE_T_ONE VOSTRANE_T_EMPTY)) {\n"
                                "  print \"$n=\", (exists $ENV{$n} ? \"[$ENV{$n}]\" : 'unset'), \"\\n\";\n"
                                "}\n"));
    const int k = CurrentSlot();
    auto run = [&] { return RunScript(k); };
    EXPECT_EQ(run(), "VOSTRANE_T_ONE=unset\nVOSTRANE_T_EMPTY=unset\n");
    Drive([](TMF_EnvVar* d) {
        d->Edit1->SetText("VOSTRANE_T_ONE");
        d->Edit10->SetText("1.2.3.4");
        d->Edit2->SetText("VOSTRANE_T_EMPTY");
        d->Edit11->SetText("");
        return true;
    });
    EXPECT_EQ(run(), "VOSTRANE_T_ONE=[1.2.3.4]\nVOSTRANE_T_EMPTY=[]\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

class EnvVarStartTest : public ScriptEnvTest {};

TEST_F(EnvVarStartTest, AStoredNameTheDialogRefusesIsNotSetAtStart) {
    // A store written by hand or by an older version.
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\vostrane\\Perl\\EnvVar", true));
        r.WriteString("Opt1K", "PERL5OPT");
        r.WriteString("Opt1V", "-Mstrict");
        r.WriteString("Opt2K", "VOSTRANE_T_ONE");
        r.WriteString("Opt2V", "set");
    }
    unsetenv("PERL5OPT");
    StartApp();
    EXPECT_EQ(SeenByScript({"PERL5OPT", "VOSTRANE_T_ONE"}), "PERL5OPT=unset\nVOSTRANE_T_ONE=[set]\n");
    EXPECT_EQ(std::getenv("VOSTRANE_T_ONE"), nullptr);
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
