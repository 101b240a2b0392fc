// The text style (".rgb") and code template (".ctm") files: exact bytes,
// round trips, the shipped files, and broken files that must change nothing.
#include "syntax/StyleFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SyscallFaults.h"
#include "syntax/SchemeFile.h"

namespace {

std::string Sh(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// Turns a list of byte values into a string, so the expected streams can spell out the exact
// bytes.
std::string B(std::initializer_list<int> bytes) {
    std::string r;
    for (int b : bytes) r += static_cast<char>(b);
    return r;
}
// The stream head every style or template file starts with: the signature, the class name, an
// empty second name, the root property "P" and the 0x0E that opens its collection. Swapping that
// byte for 0x06 is the "not a collection" case that must be refused.
const std::string Head = "TPF0" + Sh("TPersHolder") + Sh("") + Sh("P") + B({0x0E});
// The three zero bytes that close the collection and the root object; a stream that stops after
// the first one is the "missing root ends" case.
const std::string Tail = B({0, 0, 0});

// A file that cannot be opened reads as an empty string, so a missing shipped file shows up as a
// failed comparison rather than an exception.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An item that turns off both editor flags is written with every property, in the fixed order the
// expected bytes show. An item that keeps both flags gets only its name, UpdateMemoColors and the
// two flags. Booleans are the single bytes 0x08 (false) and 0x09 (true), and UpperCase appears
// only when it is true.
TEST(StyleFileFormat, StylesAreWrittenExactlyAsTheLayoutSays) {
    TTextStyles styles;
    TTextStyleItem& a = styles.Add();
    a.Name = "A";
    a.UseMemoColor = false;
    a.Color = clRed;
    a.UseMemoFont = false;
    a.Font.Charset = DEFAULT_CHARSET;
    // Written as 0x04 and then four little-endian bytes: 56 34 12 00.
    a.Font.Color = 0x123456;   // no name: a 4-byte integer
    // Fits one signed byte, so it is 0x02 followed by 0xF3 (256 - 13 = 243).
    a.Font.Height = -13;
    a.Font.Name = "Courier New";
    a.Font.Style = {fsBold, fsUnderline};
    a.UpdateMemoColors = mcSelection;
    a.UpperCase = true;
    TTextStyleItem& b = styles.Add();   // editor colour and font: only the flags
    // 300 is 0x012C, so the long form is 0x0C followed by the four-byte length 2C 01 00 00 and
    // then the characters.
    b.Name = std::string(300, 'x');   // longer than a short string
    b.Color = 200;   // not written: UseMemoColor is true

    const std::string expected =
        Head + B({0x01}) + Sh("Name") + B({0x06}) + Sh("A") + Sh("Color") + B({0x07}) + Sh("clRed") +
        Sh("Font.Charset") + B({0x07}) + Sh("DEFAULT_CHARSET") + Sh("Font.Color") + B({0x04, 0x56, 0x34, 0x12, 0x00}) +
        Sh("Font.Height") + B({0x02, 0xF3}) + Sh("Font.Name") + B({0x06}) + Sh("Courier New") + Sh("Font.Style") +
        B({0x0B}) + Sh("fsBold") + Sh("fsUnderline") + B({0x00}) + Sh("UpdateMemoColors") + B({0x07}) +
        Sh("mcSelection") + Sh("UseMemoColor") + B({0x08}) + Sh("UseMemoFont") + B({0x08}) + Sh("UpperCase") +
        B({0x09}) + B({0x00}) + B({0x01}) + Sh("Name") + B({0x0C, 0x2C, 0x01, 0x00, 0x00}) + std::string(300, 'x') +
        Sh("UpdateMemoColors") + B({0x07}) + Sh("mcNone") + Sh("UseMemoColor") + B({0x09}) + Sh("UseMemoFont") +
        B({0x09}) + B({0x00}) + Tail;
    // The exact bytes are compared, so any change to the order, the value forms or the terminators
    // fails here first.
    EXPECT_EQ(WriteTextStylesStream(styles), expected);

    // The read is checked field by field for the second item, because its Color was never written
    // and cannot come back.
    TTextStyles back;
    ReadTextStylesStream(expected, back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back[0].SameAs(a));
    EXPECT_EQ(back[1].Name, b.Name);
    EXPECT_TRUE(back[1].UseMemoColor);
    EXPECT_TRUE(back[1].UseMemoFont);
}

// The writer picks the narrowest signed form: one byte for -128..127, two for -32768..32767, four
// otherwise. For example, -129 is 0xFF7F, stored little-endian as 7F FF, and 32768 is 0x8000,
// stored as 00 80 00 00.
TEST(StyleFileFormat, IntegersTakeTheShortestForm) {
    struct Case {
        std::int32_t height;
        std::string bytes;
    };
    const Case cases[] = {
        {-128, B({0x02, 0x80})},
        {127, B({0x02, 0x7F})},
        {-129, B({0x03, 0x7F, 0xFF})},
        {32767, B({0x03, 0xFF, 0x7F})},
        {32768, B({0x04, 0x00, 0x80, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        TTextStyles styles;
        TTextStyleItem& s = styles.Add();
        s.UseMemoFont = false;
        s.Font.Height = c.height;
        const std::string bytes = WriteTextStylesStream(styles);
        // The value is bracketed by the names of the property and of the next one, so a match
        // proves the exact width. A bare search for 7F could also hit inside a wider form.
        const std::string key = Sh("Font.Height") + c.bytes + Sh("Font.Name");
        EXPECT_NE(bytes.find(key), std::string::npos) << c.height;
        TTextStyles back;
        ReadTextStylesStream(bytes, back);
        EXPECT_EQ(back[0].Font.Height, c.height);
    }
}

// Code lines go out as "Code.Strings": 0x01 opens the list, each line is a 0x06 short string (the
// empty line too), and 0x00 closes it. A template with no code omits that property but still
// writes an empty Description.
TEST(StyleFileFormat, TemplatesAreWrittenExactlyAsTheLayoutSays) {
    TMemoCodeTemplates templates;
    TMemoCodeTemplate& t = templates.Add();
    t.Name = "if";
    t.Description = "if statement";
    t.Code = {"if (|) {", "", "}"};
    TMemoCodeTemplate& empty = templates.Add();   // no code: no "Code.Strings"
    // Leading and trailing spaces in the name are kept through the write and the read.
    empty.Name = " x ";

    const std::string expected = Head + B({0x01}) + Sh("Name") + B({0x06}) + Sh("if") + Sh("Description") + B({0x06}) +
                                 Sh("if statement") + Sh("Code.Strings") + B({0x01, 0x06}) + Sh("if (|) {") +
                                 B({0x06}) + Sh("") + B({0x06}) + Sh("}") + B({0x00}) + B({0x00}) + B({0x01}) +
                                 Sh("Name") + B({0x06}) + Sh(" x ") + Sh("Description") + B({0x06}) + Sh("") +
                                 B({0x00}) + Tail;
    EXPECT_EQ(WriteCodeTemplatesStream(templates), expected);

    TMemoCodeTemplates back;
    ReadCodeTemplatesStream(expected, back);
    EXPECT_TRUE(back.SameAs(templates));
}

// Besides its own checks, this test pins the built-in sets to the files under data/Syntax. The
// .rgb pair and the .ctm pair must each equal the bytes written here, so changing a default means
// regenerating the files.
TEST(StyleFileFormat, BuiltInSetsRoundTripAndMatchTheShippedFiles) {
    TTextStyles styles;
    MakeDefaultTextStyles(styles);
    // Indexes 9 and 13 to 16 are checked by name and memo-colour kind, so reordering the defaults
    // fails here.
    ASSERT_EQ(styles.Count(), DefaultTextStyleCount);
    EXPECT_EQ(styles[9].Name, "Assembler");
    EXPECT_EQ(styles[13].Name, "BreakPoint");
    EXPECT_EQ(styles[14].Name, "Error line");
    EXPECT_EQ(styles[15].UpdateMemoColors, mcSelection);
    EXPECT_EQ(styles[16].UpdateMemoColors, mcSearchMatch);
    TMemoCodeTemplates templates;
    MakeDefaultCodeTemplates(templates);
    ASSERT_EQ(templates.Count(), 10);

    const std::string rgb = WriteTextStylesStream(styles);
    const std::string ctm = WriteCodeTemplatesStream(templates);
    TTextStyles styles2;
    ReadTextStylesStream(rgb, styles2);
    EXPECT_TRUE(styles2.SameAs(styles));
    TMemoCodeTemplates templates2;
    ReadCodeTemplatesStream(ctm, templates2);
    EXPECT_TRUE(templates2.SameAs(templates));

    // The checked-in files are what the generator (vostrane_stylegen) writes.
    const std::string dir = VOSTRANE_SOURCE_DIR "/data/Syntax/";
    for (const char* f : {"perl.rgb", "perld.rgb"})
        EXPECT_EQ(ReadAll(dir + f), rgb) << f << ": run vostrane_stylegen data/Syntax";
    for (const char* f : {"perl.ctm", "perld.ctm"})
        EXPECT_EQ(ReadAll(dir + f), ctm) << f << ": run vostrane_stylegen data/Syntax";
}

// Every broken stream throws and leaves the target exactly as it was.
TEST(StyleFileFormat, BrokenStylesChangeNothing) {
    // Every case starts from a fresh default target and needs both the exception and an unchanged
    // target. A reader that fills the target while parsing would pass the throw check but fail the
    // SameAs check.
    TTextStyles defaults;
    MakeDefaultTextStyles(defaults);
    const std::string good = WriteTextStylesStream(defaults);

    // The length cases promise more bytes than follow: 0x7FFFFFFF in the long form and 240 in the
    // short form, with only "abc" behind them.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"bad signature", "TPF1" + good.substr(4)},
        {"other root property", "TPF0" + Sh("TPersHolder") + Sh("") + Sh("Q") + B({0x0E}) + Tail},
        {"not a collection", "TPF0" + Sh("TPersHolder") + Sh("") + Sh("P") + B({0x06}) + Sh("x") + Tail},
        {"unknown property", Head + B({0x01}) + Sh("Colour") + B({0x07}) + Sh("clRed") + B({0}) + Tail},
        {"wrong value type", Head + B({0x01}) + Sh("UseMemoFont") + B({0x06}) + Sh("t") + B({0}) + Tail},
        {"unknown colour", Head + B({0x01}) + Sh("Color") + B({0x07}) + Sh("clPink") + B({0}) + Tail},
        {"unknown style", Head + B({0x01}) + Sh("Font.Style") + B({0x0B}) + Sh("fsWide") + B({0, 0}) + Tail},
        {"long string beyond the end",
         Head + B({0x01}) + Sh("Name") + B({0x0C, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc" + B({0}) + Tail},
        {"short string beyond the end", Head + B({0x01}) + Sh("Name") + B({0x06, 0xF0}) + "abc"},
        {"item without start", Head + B({0x05}) + Tail},
        {"missing root ends", Head + B({0x00})},
    };
    // Every truncation of a real file.
    for (std::size_t n = 0; n < good.size(); n += 7)
        cases.push_back({"truncated at " + std::to_string(n), good.substr(0, n)});
    // The stride of 7 may never land on the file's last byte, so the copy one byte short of the
    // whole file is added by hand. The n = 0 step repeats the empty case.
    cases.push_back({"truncated last byte", good.substr(0, good.size() - 1)});

    for (const auto& [what, bytes] : cases) {
        TTextStyles target;
        MakeDefaultTextStyles(target);
        EXPECT_THROW(ReadTextStylesStream(bytes, target), EObjectStreamError) << what;
        EXPECT_TRUE(target.SameAs(defaults)) << what;
    }
}

// The same check for templates, with a stride of 5 for the truncations. A code list holding an
// integer (0x02 0x05) instead of strings must also be refused.
TEST(StyleFileFormat, BrokenTemplatesChangeNothing) {
    TMemoCodeTemplates defaults;
    MakeDefaultCodeTemplates(defaults);
    const std::string good = WriteCodeTemplatesStream(defaults);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"list of integers", Head + B({0x01}) + Sh("Code.Strings") + B({0x01, 0x02, 0x05, 0x00, 0x00}) + Tail},
        {"unknown property", Head + B({0x01}) + Sh("Code") + B({0x06}) + Sh("x") + B({0}) + Tail},
    };
    for (std::size_t n = 0; n < good.size(); n += 5)
        cases.push_back({"truncated at " + std::to_string(n), good.substr(0, n)});
    for (const auto& [what, bytes] : cases) {
        TMemoCodeTemplates target;
        MakeDefaultCodeTemplates(target);
        EXPECT_THROW(ReadCodeTemplatesStream(bytes, target), EObjectStreamError) << what;
        EXPECT_TRUE(target.SameAs(defaults)) << what;
    }
}

// A one-byte integer (0x02 0x07) before the item is skipped. Property names match in any letter
// case. COLOR as the two-byte integer 34 12 reads as 0x1234, and a charset given as the integer 0
// reads as ANSI_CHARSET.
TEST(StyleFileFormat, ReaderAcceptsWhatTheLibraryMayWrite) {
    // An integer before an item, names in another letter case, a colour as an
    // integer, a charset as an integer: all read; an empty collection keeps the list.
    const std::string bytes = Head + B({0x02, 0x07, 0x01}) + Sh("name") + B({0x06}) + Sh("S") + Sh("COLOR") +
                              B({0x03, 0x34, 0x12}) + Sh("Font.Charset") + B({0x02, 0x00}) + B({0}) + Tail;
    TTextStyles styles;
    MakeDefaultTextStyles(styles);
    ReadTextStylesStream(bytes, styles);
    // A collection with items replaces the whole list, so the defaults are gone and only the one
    // item read is left.
    ASSERT_EQ(styles.Count(), 1);
    EXPECT_EQ(styles[0].Name, "S");
    EXPECT_EQ(styles[0].Color, 0x1234);
    EXPECT_EQ(styles[0].Font.Charset, ANSI_CHARSET);
    EXPECT_TRUE(styles[0].UseMemoColor);   // a missing property keeps the new item's default

    TTextStyles kept;
    MakeDefaultTextStyles(kept);
    // An empty collection (Head directly followed by Tail) leaves the existing list untouched
    // rather than clearing it.
    ReadTextStylesStream(Head + Tail, kept);
    EXPECT_EQ(kept.Count(), DefaultTextStyleCount);
}

TEST(StyleFileFormat, FilesSaveAndLoad) {
    const std::string dir = testing::TempDir();
    TMemoCodeTemplates templates;
    MakeDefaultCodeTemplates(templates);
    // A 1000-character line is too long for a short string, so the file path also covers the long
    // string form.
    templates[0].Code.push_back(std::string(1000, 'q'));
    SaveCodeTemplatesToFile(dir + "/t.ctm", templates);
    TMemoCodeTemplates back;
    LoadCodeTemplatesFromFile(dir + "/t.ctm", back);
    EXPECT_TRUE(back.SameAs(templates));
    // A missing file on load and a missing folder on save both raise the file error rather than
    // the stream error.
    EXPECT_THROW(LoadCodeTemplatesFromFile(dir + "/missing.ctm", back), EObjectStreamFileError);
    TTextStyles styles;
    EXPECT_THROW(SaveTextStylesToFile(dir + "/no/such/folder/x.rgb", styles), EObjectStreamFileError);
}

// The "/Syntax" files when the system refuses a step of a save or a load (a
// call fails through the system-call table): the error names the step and the
// file, a save leaves the old file whole and no new file beside it, a load
// leaves the target as it was; the next try once the system allows it works.
TEST(StyleFileFormat, SystemFailuresNameTheStepAndLoseNothing) {
    namespace fs = std::filesystem;
    // As the system names it (the new file's descriptor is matched by that name).
    const std::string dir = fs::path(testing::TempDir() + "/syntax-faults").lexically_normal().string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    TTextStyles styles;
    MakeDefaultTextStyles(styles);
    TSyntaxScheme scheme;
    // A saver per kind of file: its path and what it throws, as text.
    struct Saver {
        std::string path;
        std::function<void()> save;
    };
    const Saver savers[] = {
        {dir + "/perl.rgb", [&] { SaveTextStylesToFile(dir + "/perl.rgb", styles); }},
        {dir + "/perl.sch", [&] { scheme.SaveToFile(dir + "/perl.sch"); }},
    };
    // Each step fails in the file that step touches: the new file made in
    // the folder (unnamed, or named where the file system has no unnamed
    // files), its bytes, the file it replaces.
    struct Step {
        const char* what;
        std::vector<std::pair<Sys::Call, Sys::Fault>> faults;
        Sys::Call counted;   // the call that fails once
        const char* message;   // how the error begins
    };
    // The subject under which the faults match the new unnamed file made in this folder.
    const std::string unnamed = Sys::UnnamedIn(dir);
    // In "name", linking the finished unnamed file fails and the save goes on to a named temporary
    // file, which then fails too. The count of 1 on mkostemp shows that the fallback was reached.
    const Step steps[] = {
        {"make",
         {{Sys::Call::open, {.error = EDQUOT, .subject = dir, .flags = O_TMPFILE}}},
         Sys::Call::open,
         "Cannot create file "},
        {"make, no unnamed files",
         {{Sys::Call::open, {.error = EOPNOTSUPP, .subject = dir, .flags = O_TMPFILE}},
          {Sys::Call::mkostemp, {.error = EDQUOT, .subject = dir}}},
         Sys::Call::mkostemp,
         "Cannot create file "},
        {"write", {{Sys::Call::write, {.error = ENOSPC, .subject = unnamed}}}, Sys::Call::write, "Cannot write file "},
        {"write, no unnamed files",
         {{Sys::Call::open, {.error = EOPNOTSUPP, .subject = dir, .flags = O_TMPFILE}},
          {Sys::Call::write, {.error = ENOSPC, .subject = ".new~"}}},
         Sys::Call::write,
         "Cannot write file "},
        {"flush", {{Sys::Call::fsync, {.error = EIO, .subject = unnamed}}}, Sys::Call::fsync, "Cannot write file "},
        {"name",
         {{Sys::Call::linkat, {.error = EDQUOT, .subject = dir}}, {Sys::Call::mkostemp, {.error = EDQUOT}}},
         Sys::Call::mkostemp,
         "Cannot create file "},
        {"close", {{Sys::Call::close, {.error = EIO, .subject = unnamed}}}, Sys::Call::close, "Cannot write file "},
        {"replace", {{Sys::Call::rename, {.error = EXDEV}}}, Sys::Call::rename, "Cannot create file "},
    };
    for (const Saver& saver : savers) {
        // The "old" contents must survive every step for both kinds of file.
        std::ofstream(saver.path, std::ios::binary) << "old";
        for (const Step& step : steps) {
            SCOPED_TRACE(saver.path + " " + step.what);
            for (const auto& [call, fault] : step.faults) Sys::Fail(call, fault);
            std::string what = "(nothing thrown)";
            try {
                saver.save();
            } catch (const std::exception& e) {
                what = e.what();
            }
            // Exactly one failure proves the save reached the faulted step and did not retry it.
            EXPECT_EQ(Sys::Failures(step.counted), 1);
            // Faults are cleared before the checks, so ReadAll and the folder listing run without
            // them.
            Sys::ResetFaults();
            // rfind at position 0 is a prefix test: the message must begin with the step's text
            // and also name the file.
            EXPECT_EQ(what.rfind(step.message, 0), 0u) << what;
            EXPECT_NE(what.find(saver.path), std::string::npos) << what;
            EXPECT_EQ(ReadAll(saver.path), "old");
            // Any leftover file besides the two real ones is a temporary file the failed save left
            // behind.
            size_t files = 0;
            for (const auto& e : fs::directory_iterator(dir))
                files += e.path().filename() != "perl.rgb" && e.path().filename() != "perl.sch";
            EXPECT_EQ(files, 0u);
        }
    }
    // With the faults gone, both saves succeed and write the same bytes as the stream writers.
    savers[0].save();
    savers[1].save();
    EXPECT_EQ(ReadAll(dir + "/perl.rgb"), WriteTextStylesStream(styles));
    EXPECT_EQ(ReadAll(dir + "/perl.sch"), WriteSchemeText(scheme));
    // The saved files are for every reader the folder lets in, as before.
    EXPECT_NE(fs::status(dir + "/perl.rgb").permissions() & fs::perms::owner_read, fs::perms::none);
    // The saved file's group read bit follows the folder's.
    EXPECT_EQ(fs::status(dir + "/perl.rgb").permissions() & fs::perms::group_read,
              fs::status(dir).permissions() & fs::perms::group_read);

    // Loads: the file cannot be opened, looked at or read.
    struct Load {
        Sys::Call call;
        int error;
        const char* styles;   // how the styles' error begins
    };
    const Load loads[] = {
        {Sys::Call::open, EACCES, "Cannot open file \""},
        {Sys::Call::fstat, EIO, "Cannot read file \""},
        {Sys::Call::read, EIO, "Cannot read file \""},
    };
    // For each failing call (open, fstat, read), both the style load and the scheme load must
    // leave their target as it was.
    for (const Load& load : loads) {
        SCOPED_TRACE(static_cast<int>(load.call));
        TTextStyles loaded;
        MakeDefaultTextStyles(loaded);
        // The changed colour is a marker: if the failed load had touched the target, it would be
        // lost.
        loaded[3].Color = 0x123456;
        // Here the subject is the bare file name, so the fault matches the style file and not the
        // scheme file.
        Sys::Fail(load.call, {.error = load.error, .subject = "perl.rgb"});
        std::string what = "(nothing thrown)";
        try {
            LoadTextStylesFromFile(dir + "/perl.rgb", loaded);
        } catch (const EObjectStreamFileError& e) {
            what = e.what();
        }
        EXPECT_EQ(Sys::Failures(load.call), 1);
        Sys::ResetFaults();
        // The styles' message puts the path in quotes and ends with a full stop; its opening words
        // depend on the step that failed.
        EXPECT_EQ(what, load.styles + dir + "/perl.rgb\".") << what;
        EXPECT_EQ(loaded[3].Color, 0x123456);

        TSyntaxScheme read;
        read.Name = "mine";
        Sys::Fail(load.call, {.error = load.error, .subject = "perl.sch"});
        what = "(nothing thrown)";
        try {
            read.LoadFromFile(dir + "/perl.sch");
        } catch (const ESchemeFileError& e) {
            what = e.what();
        }
        EXPECT_EQ(Sys::Failures(load.call), 1);
        Sys::ResetFaults();
        // The scheme reports "Cannot open file" with no quotes for all three failing calls.
        EXPECT_EQ(what, "Cannot open file " + dir + "/perl.sch");
        EXPECT_EQ(read.Name, "mine");
    }
    // Once the faults are cleared, the same file loads without error.
    LoadTextStylesFromFile(dir + "/perl.rgb", styles);
    // Removing the folder keeps later runs from seeing leftover files.
    fs::remove_all(dir);
}

}   // namespace
