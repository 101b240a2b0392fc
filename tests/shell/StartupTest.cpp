#include <gtest/gtest.h>

#include "platform/vcl/Registry.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class StartupTest : public vt::AppTest {};

std::string Stored(const std::string& key, const std::string& name) {
    TRegistry r;
    r.SetRootKey(HKEY_CURRENT_USER);
    if (!r.OpenKey(RegistryRoot + key, false)) return "<no key>";
    if (!r.ValueExists(name)) return "<no value>";
    return r.ReadString(name);
}

TEST_F(StartupTest, FirstStartWritesEveryDefault) {
    StartApp();
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(Stored("\\View\\Perl", "Exe"), "/usr/bin/perl");
    EXPECT_EQ(Stored("\\View\\Dir", "Set"), "-");
    EXPECT_EQ(MF_Start->ExecutionFolder, "");
}

}  // namespace
