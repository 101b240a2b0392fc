// The file-backed registry: names, exact values, atomic files, damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/vcl/Registry.h"
#include "support/Fixture.h"

namespace {

class RegistryTest : public vt::AppTest {
protected:
    std::string UserFile() const { return Platform::RegistryFilePath(HKEY_CURRENT_USER); }
    // Forgets what the program loaded, as a new start would.
    void Restart() { Platform::ResetRegistryCache(); }
};

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\vostrane\\View\\Perl", true));
    r.WriteString("DInt", "8");
    r.WriteString("dint", "12");   // the same value
    r.CloseKey();
    Restart();
    ASSERT_TRUE(r.OpenKey("\\software\\VOSTRANE\\view\\perl", false));
    EXPECT_EQ(r.ReadString("DINT"), "12");
    EXPECT_EQ(r.GetValueNames(), std::vector<std::string>{"DInt"});
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE\\vostrane\\View\\Perl");
    // Opening a key creates its ancestors.
    EXPECT_TRUE(r.KeyExists("\\SOFTWARE\\vostrane\\View"));
}

TEST_F(RegistryTest, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::vector<std::string> values = {"", " ", "a b", "line\r\nnext\r\n", "100% \"quoted\" \\path\\", all,
                                             "\xE9t\xE9 \xFF", ":leading colon", "%41 not an escape"};
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    for (size_t i = 0; i < values.size(); ++i) r.WriteString("v" + std::to_string(i), values[i]);
    r.WriteString("", "the default value");
    r.CloseKey();
    Restart();
    ASSERT_TRUE(r.OpenKey("\\K", false));
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(r.ReadString("v" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(r.ReadString(""), "the default value");
    EXPECT_EQ(r.ReadString("missing"), "");
}

TEST_F(RegistryTest, ANumberIsNotText) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    r.WriteInteger("n", 5);
    EXPECT_THROW(r.ReadString("n"), ERegistryException);
    EXPECT_EQ(r.ReadInteger("n"), 5);
}

TEST_F(RegistryTest, RootsAreSeparateFilesAndPrivate) {
    TRegistry r;
    r.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(r.OpenKey("\\.pl", true));
    r.WriteString("", "VostranePL");
    r.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(r.KeyExists("\\.pl"));
    struct stat st;
    ASSERT_EQ(stat(Platform::RegistryFilePath(HKEY_CLASSES_ROOT).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind by the atomic writes.
    EXPECT_NE(vt::Run("ls -A '" + ExtractFileDir(UserFile()) + "' | grep -q tmp"), 0);
}

TEST_F(RegistryTest, ADamagedFileIsKeptAndTheProgramGoesOn) {
    const std::string broken = "VOSTRANE-REGISTRY 1\nK :A\nthis line is garbage\n";
    ForceDirectories(ExtractFileDir(UserFile()));
    vt::WriteFile(UserFile(), broken);
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\A", true));   // starts empty
    r.WriteString("x", "1");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("is damaged"), std::string::npos);
    // The damaged bytes are kept whole beside the new store.
    std::string kept;
    for (const auto& b : boxes) {
        size_t p = b.text.find("kept as \"");
        if (p != std::string::npos) kept = b.text.substr(p + 9, b.text.find('"', p + 9) - p - 9);
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(vt::ReadFile(kept), broken);
    Restart();
    ASSERT_TRUE(r.OpenKey("\\A", false));
    EXPECT_EQ(r.ReadString("x"), "1");
}

TEST_F(RegistryTest, AStoreThatDoesNotEndAsWrittenIsDamaged) {
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\A", true));
        r.WriteString("font", std::string(5000, 'F'));
        r.WriteString("x", "1");
    }
    const std::string whole = vt::ReadFile(UserFile());
    ASSERT_EQ(whole.substr(whole.size() - 4), "END\n");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut before its end line", whole.substr(0, whole.size() - 4)},
        {"cut in the middle of a line", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"something after the end", whole + "S :y :2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::WriteFile(UserFile(), c.bytes);
        Restart();
        boxes.clear();
        TRegistry r;
        EXPECT_FALSE(r.KeyExists("\\A"));
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find("is damaged"), std::string::npos);
        EXPECT_NE(BoxTexts()[0].find(".broken"), std::string::npos);
    }
    // The whole file reads back, the long value included.
    vt::WriteFile(UserFile(), whole);
    Restart();
    boxes.clear();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\A", false));
    EXPECT_EQ(r.ReadString("font"), std::string(5000, 'F'));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RegistryTest, AnUnreadableStoreIsLeftAloneAndRefusesChanges) {
    // A folder where the file should be cannot be read as a store.
    ForceDirectories(UserFile());
    TRegistry r;
    EXPECT_FALSE(r.OpenKey("\\A", true));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("cannot be read"), std::string::npos);
    EXPECT_TRUE(DirectoryExists(UserFile()));
    // A FIFO in its place is refused at once instead of waiting for a writer.
    Restart();
    boxes.clear();
    vt::Run("rmdir '" + UserFile() + "' && mkfifo '" + UserFile() + "'");
    EXPECT_FALSE(r.OpenKey("\\A", true));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("not a regular file"), std::string::npos);
}

}  // namespace
