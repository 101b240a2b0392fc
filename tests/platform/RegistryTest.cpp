// The file-backed registry: names, exact values, atomic files, damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/vcl/Registry.h"
#include "support/Fixture.h"

namespace {

class RegistryTest : public vt::AppTest {
protected:
    std::string UserFile() const { return Platform::RegistryFilePath(HKEY_CURRENT_USER); }
    // Forgets what the program loaded, as a new start would.
    void Restart() { Platform::ResetRegistryCache(); }
};

// Writes one value under two spellings of its name, then restarts so the reads that follow must
// come from the file, and opens the key in other letters.
TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\vostrane\\View\\Perl", true));
    r.WriteString("DInt", "8");
    r.WriteString("dint", "12");   // the same value
    r.CloseKey();
    Restart();
    ASSERT_TRUE(r.OpenKey("\\software\\VOSTRANE\\view\\perl", false));
    EXPECT_EQ(r.ReadString("DINT"), "12");
    // Only one name remains, spelled as it was first written: the second write replaced the data
    // but not the spelling.
    EXPECT_EQ(r.GetValueNames(), std::vector<std::string>{"DInt"});
    // CurrentPath has no leading backslash and keeps the spelling the key was created with, not
    // the one used to open it.
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE\\vostrane\\View\\Perl");
    // Opening a key creates its ancestors.
    EXPECT_TRUE(r.KeyExists("\\SOFTWARE\\vostrane\\View"));
}

// Round-trips strings a line-based file could confuse: empty, spaces, CR LF line ends, quotes and
// backslashes, every byte value, a leading colon, and text that only looks like a percent escape.
TEST_F(RegistryTest, EveryByteRoundTrips) {
    std::string all;
    // all holds each byte value 0 to 255 once, in order, so NUL and control characters sit inside
    // one value.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::vector<std::string> values = {"",
                                             " ",
                                             "a b",
                                             "line\r\nnext\r\n",
                                             "100% \"quoted\" \\path\\",
                                             all,
                                             "\xE9t\xE9 \xFF",
                                             ":leading colon",
                                             "%41 not an escape"};
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    // Names v0, v1, ... pair each value with its index, and the index is printed on failure.
    for (size_t i = 0; i < values.size(); ++i) r.WriteString("v" + std::to_string(i), values[i]);
    // The empty name is a value of its own, stored beside the named ones.
    r.WriteString("", "the default value");
    r.CloseKey();
    Restart();
    ASSERT_TRUE(r.OpenKey("\\K", false));
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(r.ReadString("v" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(r.ReadString(""), "the default value");
    // A missing value reads as an empty string without throwing, unlike a value of the wrong kind
    // in the next test.
    EXPECT_EQ(r.ReadString("missing"), "");
}

// Values keep their kind: reading an integer as a string throws ERegistryException, while
// ReadInteger still returns it.
TEST_F(RegistryTest, ANumberIsNotText) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    r.WriteInteger("n", 5);
    EXPECT_THROW(r.ReadString("n"), ERegistryException);
    EXPECT_EQ(r.ReadInteger("n"), 5);
}

// Each root key has its own file, created readable and writable by the owner only.
TEST_F(RegistryTest, RootsAreSeparateFilesAndPrivate) {
    TRegistry r;
    r.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(r.OpenKey("\\.pl", true));
    r.WriteString("", "VostranePL");
    r.SetRootKey(HKEY_CURRENT_USER);
    // The key written under HKEY_CLASSES_ROOT is not visible under HKEY_CURRENT_USER.
    EXPECT_FALSE(r.KeyExists("\\.pl"));
    struct stat st;
    ASSERT_EQ(stat(Platform::RegistryFilePath(HKEY_CLASSES_ROOT).c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits and keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind by the atomic writes.
    EXPECT_NE(vt::Run("ls -A '" + ExtractFileDir(UserFile()) + "' | grep -q tmp"), 0);
}

// A file with the right header but a line that cannot be parsed is damaged: the store starts
// empty, one box reports it, and the old bytes are saved under a name the box gives.
TEST_F(RegistryTest, ADamagedFileIsKeptAndTheProgramGoesOn) {
    const std::string broken = "VOSTRANE-REGISTRY 1\nK :A\nthis line is garbage\n";
    ForceDirectories(ExtractFileDir(UserFile()));
    vt::WriteFile(UserFile(), broken);
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\A", true));   // starts empty
    r.WriteString("x", "1");
    // Exactly one box, even though both OpenKey and WriteString use the store.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("is damaged"), std::string::npos);
    // The damaged bytes are kept whole beside the new store.
    const auto* told = boxes.FindIf([](const auto& b) { return b.text.find("kept as \"") != std::string::npos; });
    ASSERT_NE(told, nullptr);
    const size_t p = told->text.find("kept as \"");
    // Cuts out the path between `kept as "` and the next quote; that marker is 9 characters long,
    // so p + 9 is the first character of the path.
    const std::string kept = told->text.substr(p + 9, told->text.find('"', p + 9) - p - 9);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(vt::ReadFile(kept), broken);
    // After the restart the new store is read, holding the value written after the damage was
    // found.
    Restart();
    ASSERT_TRUE(r.OpenKey("\\A", false));
    EXPECT_EQ(r.ReadString("x"), "1");
}

// The file must end exactly with the line END; a truncated, empty or extended file is treated as
// damaged.
TEST_F(RegistryTest, AStoreThatDoesNotEndAsWrittenIsDamaged) {
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\A", true));
        // A 5000-character value gives the file one long line, which the last part checks reads
        // back whole.
        r.WriteString("font", std::string(5000, 'F'));
        r.WriteString("x", "1");
    }
    const std::string whole = vt::ReadFile(UserFile());
    // The last four bytes are END and a newline; the first case drops exactly these, the last
    // appends a line after them.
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
        // Each case overwrites the file, restarts and clears earlier boxes so only the box for
        // this case is counted.
        vt::WriteFile(UserFile(), c.bytes);
        Restart();
        boxes.clear();
        TRegistry r;
        // The key written before is gone: the damaged file is not read as a partial store.
        EXPECT_FALSE(r.KeyExists("\\A"));
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find("is damaged"), std::string::npos);
        // The box names the kept copy, whose name contains .broken.
        EXPECT_NE(BoxTexts()[0].find(".broken"), std::string::npos);
    }
    // The whole file reads back, the long value included.
    vt::WriteFile(UserFile(), whole);
    Restart();
    boxes.clear();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\A", false));
    EXPECT_EQ(r.ReadString("font"), std::string(5000, 'F'));
    // A sound file raises no box at all.
    EXPECT_TRUE(boxes.empty());
}

// A store that cannot be read is not replaced: OpenKey fails even with create set, one box says
// so, and whatever sits at the path is left there.
TEST_F(RegistryTest, AnUnreadableStoreIsLeftAloneAndRefusesChanges) {
    // A folder where the file should be cannot be read as a store.
    ForceDirectories(UserFile());
    TRegistry r;
    EXPECT_FALSE(r.OpenKey("\\A", true));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("cannot be read"), std::string::npos);
    // The folder is still there, neither moved aside nor written over.
    EXPECT_TRUE(DirectoryExists(UserFile()));
    // A FIFO in its place is refused at once instead of waiting for a writer.
    Restart();
    boxes.clear();
    // Replaces the folder with a named pipe at the same path.
    vt::Run("rmdir '" + UserFile() + "' && mkfifo '" + UserFile() + "'");
    EXPECT_FALSE(r.OpenKey("\\A", true));
    ASSERT_EQ(BoxTexts().size(), 1u);
    // The reason ends with a full stop and CR LF, and the text nowhere holds two dots in a row.
    EXPECT_NE(BoxTexts()[0].find("not a regular file.\r\n"), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(BoxTexts()[0].find(".."), std::string::npos) << BoxTexts()[0];
}

// RenameValue returns true only when the source exists and the target name, compared without case,
// is free; data and kind move together.
TEST_F(RegistryTest, RenameValueMovesDataAndKindOnlyOntoAFreeName) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    r.WriteString("Name2", "two");
    r.WriteInteger("Count", 7);
    r.WriteString("Name3", "three");
    struct Case {
        const char* from;
        const char* to;
        bool done;
    };
    // Cases run in order, so Name1 already exists when Name3 is renamed to NAME1.
    const Case cases[] = {
        {"Name2", "Name1", true},
        {"missing", "Name9", false},
        {"Name3", "NAME1", false},   // the same name in other letters exists
        {"Count", "Number", true},
    };
    for (const Case& c : cases) EXPECT_EQ(r.RenameValue(c.from, c.to), c.done) << c.from << " -> " << c.to;
    Restart();
    ASSERT_TRUE(r.OpenKey("\\K", false));
    EXPECT_EQ(r.ReadString("Name1"), "two");
    EXPECT_FALSE(r.ValueExists("Name2"));
    EXPECT_EQ(r.ReadString("Name3"), "three");
    // The integer kind moved with Count, so Number reads as an integer.
    EXPECT_EQ(r.ReadInteger("Number"), 7);
    EXPECT_FALSE(r.ValueExists("Count"));
}

TEST_F(RegistryTest, KeyTreesAreCreatedCopiedMovedReplacedAndDeletedWhole) {
    TRegistry r;
    // seed rebuilds \T from nothing: Src with v "top" and Src\Sub\Leaf with v "leaf"; opening the
    // deepest key first also creates Src and Sub.
    auto seed = [&] {
        r.DeleteKey("\\T");
        ASSERT_TRUE(r.OpenKey("\\T\\Src\\Sub\\Leaf", true));
        r.WriteString("v", "leaf");
        ASSERT_TRUE(r.OpenKey("\\T\\Src", false));
        r.WriteString("v", "top");
        r.CloseKey();
    };
    // value restarts and reads through a new TRegistry, so each check sees the file, not memory; a
    // missing key gives "<no key>".
    auto value = [&](const std::string& key) {
        Restart();   // as the next start reads the file
        TRegistry q;
        return q.OpenKey(key, false) ? q.ReadString("v") : std::string("<no key>");
    };
    // Copy, keeping the source: every value and subkey.
    seed();
    // With the last argument false, MoveKey copies and keeps the source.
    r.MoveKey("\\T\\Src", "\\T\\Dst", false);
    EXPECT_EQ(value("\\T\\Dst"), "top");
    EXPECT_EQ(value("\\T\\Dst\\Sub\\Leaf"), "leaf");
    EXPECT_EQ(value("\\T\\Src\\Sub\\Leaf"), "leaf");
    // Onto an existing key, from a missing one, or into itself: nothing happens.
    ASSERT_TRUE(r.OpenKey("\\T\\Dst", false));
    r.WriteString("v", "mine");
    r.CloseKey();
    // \T\dst differs from Dst only in case, so the destination exists and the copy is refused;
    // "mine" survives.
    r.MoveKey("\\T\\Src", "\\T\\dst", false);
    EXPECT_EQ(value("\\T\\Dst"), "mine");
    EXPECT_EQ(value("\\T\\Dst\\Sub\\Leaf"), "leaf");
    r.MoveKey("\\T\\Missing", "\\T\\Other", false);
    EXPECT_FALSE(r.KeyExists("\\T\\Other"));
    // The destination lies inside the source, so nothing is moved or created.
    r.MoveKey("\\T\\Src", "\\T\\Src\\Sub\\Inner", true);
    EXPECT_EQ(value("\\T\\Src\\Sub\\Leaf"), "leaf");
    EXPECT_FALSE(r.KeyExists("\\T\\Src\\Sub\\Inner"));
    // Move: the source goes.
    r.MoveKey("\\T\\Src", "\\T\\Moved", true);
    EXPECT_EQ(value("\\T\\Moved\\Sub\\Leaf"), "leaf");
    EXPECT_FALSE(r.KeyExists("\\T\\Src"));
    // Replace: the old tree of the destination goes, the source stays.
    EXPECT_TRUE(r.ReplaceKey("\\T\\Moved", "\\T\\Dst"));
    EXPECT_EQ(value("\\T\\Dst"), "top");
    EXPECT_EQ(value("\\T\\Moved"), "top");
    EXPECT_FALSE(r.ReplaceKey("\\T\\Missing", "\\T\\Dst"));
    EXPECT_EQ(value("\\T\\Dst"), "top");
    // A destination inside the source is refused.
    EXPECT_FALSE(r.ReplaceKey("\\T\\Dst", "\\T\\Dst\\Sub"));
    // Create without opening; delete with every subkey.
    EXPECT_TRUE(r.CreateKey("\\T\\New\\Deep"));
    EXPECT_TRUE(r.KeyExists("\\T\\New"));
    // Deleting Dst removes its subtree but leaves Moved, a separate copy, intact.
    EXPECT_TRUE(r.DeleteKey("\\T\\Dst"));
    EXPECT_FALSE(r.KeyExists("\\T\\Dst\\Sub\\Leaf"));
    EXPECT_EQ(value("\\T\\Moved\\Sub\\Leaf"), "leaf");
}

TEST_F(RegistryTest, AFailedChangeLeavesFileAndMemoryAsTheyWere) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Old\\Sub", true));
    r.WriteString("v", "old");
    ASSERT_TRUE(r.OpenKey("\\New", true));
    r.WriteString("v", "new");
    r.CloseKey();
    const std::string before = vt::ReadFile(UserFile());
    // The temporary file of the next write cannot be made.
    const std::string tmp = Platform::SaveTempPath(UserFile());
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    EXPECT_FALSE(r.ReplaceKey("\\New", "\\Old"));
    // LastError names the temporary path that could not be made.
    EXPECT_NE(r.LastError().find(tmp), std::string::npos) << r.LastError();
    EXPECT_FALSE(r.DeleteKey("\\Old"));
    EXPECT_FALSE(r.CreateKey("\\Other"));
    // MoveKey returns nothing; its failure is checked through KeyExists below.
    r.MoveKey("\\Old", "\\Moved", true);
    ASSERT_TRUE(r.OpenKey("\\Old\\Sub", false));
    EXPECT_FALSE(r.RenameValue("v", "w"));
    EXPECT_FALSE(r.DeleteValue("v"));
    EXPECT_THROW(r.WriteString("v", "x"), ERegistryException);
    // What this run sees ...
    EXPECT_EQ(r.ReadString("v"), "old");
    EXPECT_FALSE(r.KeyExists("\\Moved"));
    EXPECT_FALSE(r.KeyExists("\\Other"));
    // Removing the directory lets saves succeed again.
    rmdir(tmp.c_str());
    // ... and the file.
    EXPECT_EQ(vt::ReadFile(UserFile()), before);
    // With saves working the same ReplaceKey succeeds and clears LastError; \Old now mirrors \New,
    // so \Old\Sub is gone.
    EXPECT_TRUE(r.ReplaceKey("\\New", "\\Old"));
    EXPECT_EQ(r.LastError(), "");
    EXPECT_FALSE(r.KeyExists("\\Old\\Sub"));
}

// Inside a Platform::RegistryBurst changes are seen at once, but the file is written once, when
// the outermost burst ends.
TEST_F(RegistryTest, ABurstWritesItsChangesOnceWhenItEnds) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Settings", true));
    r.WriteString("v", "old");
    const std::string before = vt::ReadFile(UserFile());
    const std::string tmp = Platform::SaveTempPath(UserFile());
    // RegistryWriteCount lets the test tell one save of the file from many.
    const unsigned long writes = Platform::RegistryWriteCount();
    {
        Platform::RegistryBurst burst;
        // A store that cannot be written refuses the change at once, as
        // outside a burst.
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        EXPECT_THROW(r.WriteString("v", "x"), ERegistryException);
        // The refused write left memory unchanged as well.
        EXPECT_EQ(r.ReadString("v"), "old");
        rmdir(tmp.c_str());
        // The changes are seen by this run at once; the file stays as it is.
        r.WriteString("v", "new");
        {
            // Ending this nested burst saves nothing, since the outer one is still open.
            Platform::RegistryBurst inner;
            for (int i = 0; i < 50; ++i) r.WriteString("n" + std::to_string(i), std::to_string(i));
        }
        EXPECT_EQ(r.ReadString("n49"), "49");
        EXPECT_EQ(vt::ReadFile(UserFile()), before);
        EXPECT_EQ(Platform::RegistryWriteCount(), writes);
        EXPECT_FALSE(FileExists(tmp)) << "the check leaves no temporary file";
    }
    // The end of the outer burst writes them all, in one write.
    EXPECT_EQ(Platform::RegistryWriteCount(), writes + 1);
    Restart();
    TRegistry disk;
    ASSERT_TRUE(disk.OpenKey("\\Settings", false));
    EXPECT_EQ(disk.ReadString("v"), "new");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(disk.ReadString("n" + std::to_string(i)), std::to_string(i));
}

// Dropping memory inside a burst stands for a process ending there: the file must still hold the
// last whole store and none of the burst's changes.
TEST_F(RegistryTest, AStartCutShortInABurstLeavesTheStoreAsItWas) {
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Settings", true));
        r.WriteString("kept", "1");
    }
    {
        Platform::RegistryBurst burst;
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Settings\\New", true));
        r.WriteString("a", "1");
        r.WriteString("b", "2");
        // The process ends here (its memory is gone; the file is what it wrote).
        Restart();
    }
    TRegistry disk;
    ASSERT_TRUE(disk.OpenKey("\\Settings", false));
    EXPECT_EQ(disk.ReadString("kept"), "1");
    EXPECT_FALSE(disk.KeyExists("\\Settings\\New"));
    // No box: the file still reads as a whole, undamaged store.
    EXPECT_TRUE(boxes.empty()) << "the file is a whole store";
}

// Names that look like path parts, hold a NUL, or have edge spaces are kept as plain key names.
TEST_F(RegistryTest, KeyNamesAreDataNeverPaths) {
    // nul is three bytes long; built from a char pointer alone it would stop at the NUL.
    const std::string nul("a\0b", 3);
    const std::vector<std::string> names = {"..", ".", "/etc", "a/b/../c", nul, " lead", "trail ", "%41", "\xC3\xA9"};
    TRegistry r;
    for (const std::string& n : names) {
        ASSERT_TRUE(r.OpenKey("\\K\\" + n, true)) << n;
        r.WriteString("v", n);
    }
    // Names differing only in case are one key.
    ASSERT_TRUE(r.OpenKey("\\K\\CASE", true));
    r.WriteString("v", "upper");
    ASSERT_TRUE(r.OpenKey("\\K\\case", true));
    r.WriteString("v", "lower");
    Restart();
    ASSERT_TRUE(r.OpenKey("\\K", false));
    std::vector<std::string> keys = r.GetKeyNames();
    // One key per name plus one for CASE and case; "." and ".." are kept as keys of their own.
    EXPECT_EQ(keys.size(), names.size() + 1);
    for (const std::string& n : names) {
        ASSERT_TRUE(r.OpenKey("\\K\\" + n, false)) << n;
        EXPECT_EQ(r.ReadString("v"), n);
    }
    ASSERT_TRUE(r.OpenKey("\\K\\Case", false));
    // Both spellings reached the same key, which keeps its first spelling in CurrentPath.
    EXPECT_EQ(r.ReadString("v"), "lower");
    EXPECT_EQ(r.CurrentPath(), "K\\CASE");
    // Nothing beside the store's own file.
    EXPECT_EQ(vt::Run("test \"$(ls -A '" + ExtractFileDir(UserFile()) + "')\" = HKEY_CURRENT_USER"), 0);
}

}   // namespace
