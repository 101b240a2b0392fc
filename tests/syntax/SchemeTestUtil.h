// Helpers shared by the scheme tests: a private temporary folder, file
// access, a recorder for the load-error message and a scheme that uses
// every value form of the file.
#pragma once

#include "syntax/SchemeFile.h"
#include "syntax/SyntaxScheme.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace schemetest {

// Binary mode returns CR LF line ends exactly as they are on disk.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Binary and truncating, so the file holds exactly these bytes even when an older, longer file was
// there.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A private folder per test and the messages the load-error hook received.
class SchemeFileTest : public ::testing::Test {
protected:
    // Named after the suite and the test, so no two tests share files.
    std::filesystem::path Dir;
    std::vector<std::string> Messages;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Characters other than letters, digits and '-' become '_' to give a plain folder name.
        std::string name = "vostrane-syntax-" + std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
        Dir = std::filesystem::temp_directory_path() / name;
        // Removes what an earlier run may have left before creating the folder afresh.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        // Collects each load-error message instead of showing it. TearDown removes the hook, so
        // later tests do not write into a destroyed fixture.
        SetSchemeMessageHook([this](const std::string& m) { Messages.push_back(m); });
    }
    void TearDown() override {
        SetSchemeMessageHook(nullptr);
        std::filesystem::remove_all(Dir);
    }
    // The full path as a string, the form LoadFromFile, SaveToFile and their messages use.
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
};

// A scheme with two blocks and two font entries that between them use every
// kind of property value the file knows.
inline void FillRichScheme(TSyntaxScheme& s) {
    s.Name = "Rich";
    TSyntaxBlock& root = s.SyntaxBlocks[0];
    root.CaseSensitive = true;
    root.UseMetaSymbol = true;
    // Turned off, unlike in a new block, so a round trip must carry a False value.
    root.UseMetaToWrapLines = false;
    root.MetaSymbol = '\\';
    root.FIText = 0;
    root.FIIntNum = 1;
    root.UseComments = root.UseSingleLineComments = root.UseMultiLineComments = true;
    root.UseStrings = root.UseSingleLineStrings = true;
    root.UseNumbers = root.UsePrefixedNumbers = root.UseSuffixedNumbers = true;
    root.UseKeywords = true;
    root.FirstIdentChars = ParseCharSet("!$-&)-;=-_a-~");
    root.SingleLineCommentDelimiters.Add().LeftDelimiter = "#";
    {
        TBlockToken& c = root.MultiLineCommentDelimiters.Add();
        c.LeftDelimiter = "/*";
        c.RightDelimiter = "*/";
        c.FontID = 4;
        // FontID 4 and UseToken false give the comment delimiter values that differ from a new
        // token.
        c.UseToken = false;
    }
    {
        TBlockToken& q = root.SingleLineStringDelimiters.Add();
        q.LeftDelimiter = q.RightDelimiter = "'";
        q.FontID = 6;
    }
    root.NumPrefixes.Add().LeftDelimiter = "0x";
    TKeywordSet& k = root.KeywordSets.Add();
    k.Name = "reserved";
    k.FontID = 8;
    k.Keywords =
        "and,cmp,continue,do,else,elsif,eq,for,foreach,ge,goto,gt,if,last,le,lt,my,ne,next,not,or,"
        "package,return,sub,switch,unless,until,use,while,xor";

    TSyntaxBlock& pod = s.SyntaxBlocks.Add();
    pod.Name = "Pod\ttext";
    pod.ID = 1;
    pod.ParentID = 0;
    pod.FIText = 3;
    pod.UseLineDirectives = true;
    pod.LineDirectivePrefix = "=";
    // Ranges that include the backslash and bytes 128 to 255 test how a set is written as text.
    pod.OtherIdentChars = ParseCharSet("\\--\\\\\x80-\xff");
    TDelimiters& d = pod.BlockDelimiters.Add();
    d.LeftDelimiter = "=pod";
    d.RightDelimiter = "=cut";
    d.DelimitersArePartOfBlock = true;
    // A second pair in which only UseToken differs from a new pair.
    pod.BlockDelimiters.Add().UseToken = false;

    TAttrItem& e0 = s.FontTable.Add();
    e0.FontID = 0;
    e0.GlobalAttrID = "Whitespace";
    e0.Font.Color = clBlack;
    TAttrItem& e1 = s.FontTable.Add();
    e1.FontID = 3;
    e1.GlobalAttrID = "Pod";
    e1.BlockID = 1;
    e1.Font.Charset = 3;
    e1.Font.Color = 0x123456;
    e1.Font.Height = -16;
    e1.Font.Name = "Arial";
    e1.Font.Pitch = fpFixed;
    e1.Font.Style = TFontStyles{fsBold, fsUnderline};
    // clNone and both UseDef flags set to false are values the writer would otherwise leave out,
    // so each one shows up as a line.
    e1.BackColor = clNone;
    e1.UseDefFont = false;
    e1.UseDefBack = false;
}

}   // namespace schemetest
