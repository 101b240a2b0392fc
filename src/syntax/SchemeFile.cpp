/*
 * Converts a syntax scheme to and from a text form made of objects, dotted property names, values
 * and "<item ... end>" collections. TSchemeWriter appends the whole text to one string and walks
 * BlockProps for each block's properties in a fixed order. Reading takes two steps. TLexer and
 * TTextParser first turn the whole text into a tree of TTextObject and TTextValue, and any syntax
 * error there raises ESchemeReadError. TSchemeReader then copies the properties it recognises into
 * a scheme and skips unknown names and values of the wrong kind. LoadFromFile reads into a
 * separate scheme and swaps it in, going back to the previous content if rebuilding fails, and
 * reports failures through one process-wide message hook.
 */
#include "syntax/SchemeFile.h"

#include <iterator>
#include <limits>
#include <variant>

#include "platform/core/WholeFiles.h"

namespace {

// ---------------------------------------------------------------------------
// Published properties of a block, in the order in which they are written.

using TBlockMember = std::variant<std::string TSyntaxBlock::*, std::int32_t TSyntaxBlock::*, bool TSyntaxBlock::*,
                                  char TSyntaxBlock::*, TDelimitersList TSyntaxBlock::*, TLineTokenList TSyntaxBlock::*,
                                  TBlockTokenList TSyntaxBlock::*, TKeywordSetList TSyntaxBlock::*>;

// One row per published block property. Member is a pointer to member inside a variant, so the
// writer and the reader both dispatch on its type through std::visit.
struct TBlockProp {
    const char* Name;
    TBlockMember Member;
    // Only the writer consults this: a row whose flag is false is not written, while the reader
    // accepts the property whatever the flag says.
    bool TSyntaxBlock::*StoredWhen;   // nullptr: always stored
    // The writer reads this only for bool members; the other kinds ignore it.
    bool NoDefault;   // written whenever stored, whatever its value
};

// Row order is the written order. The reader matches names against the rows case-insensitively and
// stops at the first match.
const TBlockProp BlockProps[] = {
    {"Name", &TSyntaxBlock::Name, nullptr, false},
    {"ID", &TSyntaxBlock::ID, nullptr, false},
    {"ParentID", &TSyntaxBlock::ParentID, nullptr, false},
    {"CaseSensitive", &TSyntaxBlock::CaseSensitive, nullptr, false},
    {"UseMetaSymbol", &TSyntaxBlock::UseMetaSymbol, nullptr, false},
    {"UseMetaToWrapLines", &TSyntaxBlock::UseMetaToWrapLines, &TSyntaxBlock::UseMetaSymbol, true},
    {"MetaSymbol", &TSyntaxBlock::MetaSymbol, &TSyntaxBlock::UseMetaSymbol, true},
    {"FIText", &TSyntaxBlock::FIText, nullptr, false},
    {"FIIntNum", &TSyntaxBlock::FIIntNum, nullptr, false},
    {"FIFloatNum", &TSyntaxBlock::FIFloatNum, nullptr, false},
    {"FIHexNum", &TSyntaxBlock::FIHexNum, nullptr, false},
    {"FIDirective", &TSyntaxBlock::FIDirective, nullptr, false},
    {"FISymbol", &TSyntaxBlock::FISymbol, nullptr, false},
    {"FIIdentifier", &TSyntaxBlock::FIIdentifier, nullptr, false},
    {"UseSymbols", &TSyntaxBlock::UseSymbols, nullptr, false},
    {"UseLineDirectives", &TSyntaxBlock::UseLineDirectives, nullptr, false},
    {"UseComments", &TSyntaxBlock::UseComments, nullptr, false},
    {"UseSingleLineComments", &TSyntaxBlock::UseSingleLineComments, nullptr, false},
    {"UseMultiLineComments", &TSyntaxBlock::UseMultiLineComments, nullptr, false},
    {"UseFullLineComments", &TSyntaxBlock::UseFullLineComments, nullptr, false},
    {"UseStrings", &TSyntaxBlock::UseStrings, nullptr, false},
    {"UseSingleLineStrings", &TSyntaxBlock::UseSingleLineStrings, nullptr, false},
    {"UseMultiLineStrings", &TSyntaxBlock::UseMultiLineStrings, nullptr, false},
    {"UseNumbers", &TSyntaxBlock::UseNumbers, nullptr, false},
    {"UsePrefixedNumbers", &TSyntaxBlock::UsePrefixedNumbers, nullptr, false},
    {"UseSuffixedNumbers", &TSyntaxBlock::UseSuffixedNumbers, nullptr, false},
    {"UseMultipleNumSuffixes", &TSyntaxBlock::UseMultipleNumSuffixes, &TSyntaxBlock::UseSuffixedNumbers, true},
    {"UsePrefixedSuffixedNumbers", &TSyntaxBlock::UsePrefixedSuffixedNumbers, nullptr, false},
    {"UsePSNumComposition", &TSyntaxBlock::UsePSNumComposition, &TSyntaxBlock::UsePrefixedSuffixedNumbers, true},
    {"UseIdentifiers", &TSyntaxBlock::UseIdentifiers, nullptr, false},
    {"UsePrefixedIdentifiers", &TSyntaxBlock::UsePrefixedIdentifiers, nullptr, false},
    {"UseSuffixedIdentifiers", &TSyntaxBlock::UseSuffixedIdentifiers, nullptr, false},
    {"UsePrefixedSuffixedIdentifiers", &TSyntaxBlock::UsePrefixedSuffixedIdentifiers, nullptr, false},
    {"UseKeywords", &TSyntaxBlock::UseKeywords, nullptr, false},
    {"BlockDelimiters", &TSyntaxBlock::BlockDelimiters, nullptr, true},
    {"LineDirectivePrefix", &TSyntaxBlock::LineDirectivePrefix, &TSyntaxBlock::UseLineDirectives, false},
    {"SingleLineCommentDelimiters", &TSyntaxBlock::SingleLineCommentDelimiters, &TSyntaxBlock::UseSingleLineComments,
     true},
    {"MultiLineCommentDelimiters", &TSyntaxBlock::MultiLineCommentDelimiters, &TSyntaxBlock::UseMultiLineComments,
     true},
    {"FullLineCommentDelimiters", &TSyntaxBlock::FullLineCommentDelimiters, &TSyntaxBlock::UseFullLineComments, true},
    {"SingleLineStringDelimiters", &TSyntaxBlock::SingleLineStringDelimiters, &TSyntaxBlock::UseSingleLineStrings,
     true},
    {"MultiLineStringDelimiters", &TSyntaxBlock::MultiLineStringDelimiters, &TSyntaxBlock::UseMultiLineStrings, true},
    {"NumPrefixes", &TSyntaxBlock::NumPrefixes, &TSyntaxBlock::UsePrefixedNumbers, true},
    {"NumSuffixes", &TSyntaxBlock::NumSuffixes, &TSyntaxBlock::UseSuffixedNumbers, true},
    {"NumPrefixesSuffixes", &TSyntaxBlock::NumPrefixesSuffixes, &TSyntaxBlock::UsePrefixedSuffixedNumbers, true},
    {"IdentPrefixes", &TSyntaxBlock::IdentPrefixes, &TSyntaxBlock::UsePrefixedIdentifiers, true},
    {"IdentSuffixes", &TSyntaxBlock::IdentSuffixes, &TSyntaxBlock::UseSuffixedIdentifiers, true},
    {"IdentPrefixesSuffixes", &TSyntaxBlock::IdentPrefixesSuffixes, &TSyntaxBlock::UsePrefixedSuffixedIdentifiers,
     true},
    {"KeywordSets", &TSyntaxBlock::KeywordSets, &TSyntaxBlock::UseKeywords, true},
};
// Guards the row count, so adding or removing a property means updating this number too.
static_assert(std::size(BlockProps) == 48, "a block publishes 48 properties");

// ---------------------------------------------------------------------------
// Writer

constexpr std::size_t LineLength = 64;

// Appends everything to Out. Each level indents by two spaces and every line ends in CR LF.
class TSchemeWriter {
public:
    std::string Out;

    void Indent(int level) { Out.append(static_cast<std::size_t>(level) * 2, ' '); }
    void NewLine() { Out += "\r\n"; }
    void BeginProperty(int level, const char* name) {
        Indent(level);
        Out += name;
        Out += " = ";
    }

    // A text: quoted runs of characters 32 to 255 other than the apostrophe,
    // "#" codes for the others. A text longer than 64 characters starts on a
    // new line one level deeper, and every 64 characters a line ends in " +".
    void StringValue(const std::string& s, int level) {
        // An empty text is written as two apostrophes.
        if (s.empty()) {
            Out += "''";
            return;
        }
        const std::size_t len = s.size();
        // Only texts longer than 64 characters move to their own line; a text of exactly 64 stays
        // after the "=".
        if (len > LineLength) {
            NewLine();
            Indent(level + 1);
        }
        // lineStart is the position in s where the current output line began. Breaks count
        // characters of s, not output width, so the quotes and "#" codes are not counted.
        std::size_t i = 0, lineStart = 0;
        do {
            bool lineBreak = false;
            unsigned char c = static_cast<unsigned char>(s[i]);
            // Printable bytes form a quoted run that ends at a control byte, at an apostrophe, at
            // the end of the text or after 64 characters since lineStart. An apostrophe is
            // therefore always written as a "#" code and never doubled.
            if (c >= 32 && c != '\'') {
                std::size_t j = i;
                do {
                    ++i;
                } while (!(i >= len || static_cast<unsigned char>(s[i]) < 32 || s[i] == '\'' ||
                           i - lineStart >= LineLength));
                // For 100 printable characters, the first run covers characters 0 to 63 and is
                // followed by " +" and a new line, and the second run covers 64 to 99.
                if (i - lineStart >= LineLength) lineBreak = true;
                Out += '\'';
                Out.append(s, j, i - j);
                Out += '\'';
            } else {
                Out += '#';
                Out += std::to_string(c);
                ++i;
                // A "#" code counts as one character toward the line length, however many digits
                // it has.
                if (i - lineStart >= LineLength) lineBreak = true;
            }
            // No " +" follows the last piece, so a value never ends with a dangling plus.
            if (lineBreak && i < len) {
                Out += " +";
                NewLine();
                Indent(level + 1);
                lineStart = i;
            }
        } while (i < len);
    }

    // An empty value writes nothing at all, so reading the text leaves that property as it was.
    // StringAlways writes even an empty value.
    void Text(int level, const char* name, const std::string& value) {
        if (value.empty()) return;
        BeginProperty(level, name);
        StringValue(value, level);
        NewLine();
    }
    void StringAlways(int level, const char* name, const std::string& value) {
        BeginProperty(level, name);
        StringValue(value, level);
        NewLine();
    }
    void IntAlways(int level, const char* name, std::int64_t value) {
        BeginProperty(level, name);
        Out += std::to_string(value);
        NewLine();
    }
    // Omitted when the value equals def, so the reader keeps whatever value it started with.
    void Int(int level, const char* name, std::int32_t value, std::int32_t def) {
        if (value != def) IntAlways(level, name, value);
    }
    void BoolAlways(int level, const char* name, bool value) {
        BeginProperty(level, name);
        Out += value ? "True" : "False";
        NewLine();
    }
    void Bool(int level, const char* name, bool value, bool def) {
        if (value != def) BoolAlways(level, name, value);
    }
    // Uses the identifier when ColorToIdent knows one for the colour, otherwise the decimal
    // number.
    void Color(int level, const char* name, TColor color) {
        BeginProperty(level, name);
        std::string ident;
        Out += ColorToIdent(color, ident) ? ident : std::to_string(color);
        NewLine();
    }

    // Writes "name = <". Each item follows as an "item" line, then its properties two levels
    // deeper, then "end". The ">" comes right after the last "end", and an empty list gives "<>".
    // Each "end" is written before the newline that precedes the next "item".
    template <class List, class F>
    void Collection(int level, const char* name, const List& list, F writeItem) {
        BeginProperty(level, name);
        Out += '<';
        bool first = true;
        for (const auto& item : list) {
            if (!first) {
                Indent(level + 1);
                Out += "end";
            }
            first = false;
            NewLine();
            Indent(level + 1);
            Out += "item";
            NewLine();
            writeItem(item, level + 2);
        }
        if (!first) {
            Indent(level + 1);
            Out += "end";
        }
        Out += '>';
        NewLine();
    }

    void LineToken(const TLineToken& t, int level) {
        Int(level, "FontID", t.FontID, -1);
        Bool(level, "UseToken", t.UseToken, true);
        Text(level, "LeftDelimiter", t.LeftDelimiter);
    }
    // Writes the LineToken fields first, then RightDelimiter.
    void BlockToken(const TBlockToken& t, int level) {
        LineToken(t, level);
        Text(level, "RightDelimiter", t.RightDelimiter);
    }
    void KeywordSet(const TKeywordSet& t, int level) {
        Int(level, "FontID", t.FontID, -1);
        Bool(level, "UseToken", t.UseToken, true);
        Text(level, "Name", t.Name);
        Text(level, "Keywords", t.Keywords);
    }
    void Delimiters(const TDelimiters& d, int level) {
        Text(level, "LeftDelimiter", d.LeftDelimiter);
        Text(level, "RightDelimiter", d.RightDelimiter);
        Bool(level, "DelimitersArePartOfBlock", d.DelimitersArePartOfBlock, false);
        Bool(level, "UseToken", d.UseToken, true);
    }
    // These overloads let the generic lambda in Block pick the writer for each collection's item
    // type.
    void WriteItem(const TDelimiters& d, int level) { Delimiters(d, level); }
    void WriteItem(const TLineToken& t, int level) { LineToken(t, level); }
    void WriteItem(const TBlockToken& t, int level) { BlockToken(t, level); }
    void WriteItem(const TKeywordSet& t, int level) { KeywordSet(t, level); }

    // Charset, Color, Height and Style are always written. Pitch is written only when it is not
    // fpDefault, and BackColor only when it is not clWindow.
    void AttrItem(const TAttrItem& e, int level) {
        Int(level, "FontID", e.FontID, -1);
        Text(level, "GlobalAttrID", e.GlobalAttrID);
        Int(level, "BlockID", e.BlockID, 0);
        BeginProperty(level, "Font.Charset");
        std::string ident;
        Out += CharsetToIdent(e.Font.Charset, ident) ? ident : std::to_string(e.Font.Charset);
        NewLine();
        Color(level, "Font.Color", e.Font.Color);
        IntAlways(level, "Font.Height", e.Font.Height);
        Text(level, "Font.Name", e.Font.Name);
        if (e.Font.Pitch != fpDefault) {
            BeginProperty(level, "Font.Pitch");
            Out += PitchToIdent(e.Font.Pitch);
            NewLine();
        }
        BeginProperty(level, "Font.Style");
        Out += '[';
        bool first = true;
        // Styles appear in this fixed order, separated by ", "; an empty set is written as "[]".
        for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (e.Font.Style.Contains(s)) {
                if (!first) Out += ", ";
                first = false;
                Out += StyleToIdent(s);
            }
        Out += ']';
        NewLine();
        if (e.BackColor != clWindow) Color(level, "BackColor", e.BackColor);
        Bool(level, "UseDefFont", e.UseDefFont, true);
        Bool(level, "UseDefBack", e.UseDefBack, true);
    }

    void Block(const TSyntaxBlock& b, int level) {
        for (const TBlockProp& p : BlockProps) {
            // A row whose StoredWhen flag is false in this block is skipped entirely.
            if (p.StoredWhen && !(b.*(p.StoredWhen))) continue;
            std::visit(
                [&](auto member) {
                    using M = decltype(member);
                    if constexpr (std::is_same_v<M, std::string TSyntaxBlock::*>) {
                        Text(level, p.Name, b.*member);
                    } else if constexpr (std::is_same_v<M, std::int32_t TSyntaxBlock::*>) {
                        // Integer properties default to -1, so an ID or font index of -1 is left
                        // out.
                        Int(level, p.Name, b.*member, -1);
                    } else if constexpr (std::is_same_v<M, bool TSyntaxBlock::*>) {
                        if (p.NoDefault) BoolAlways(level, p.Name, b.*member);
                        else Bool(level, p.Name, b.*member, false);
                    } else if constexpr (std::is_same_v<M, char TSyntaxBlock::*>) {
                        // A char is always written, as a one-character string.
                        StringAlways(level, p.Name, std::string(1, b.*member));
                    } else {
                        Collection(level, p.Name, b.*member, [&](const auto& item, int l) { WriteItem(item, l); });
                    }
                },
                p.Member);
        }
        // Written after all table rows, and only when the set differs from the default.
        if (!(b.FirstIdentChars == DefaultFirstIdentChars()))
            StringAlways(level, "FirstIdentChars", FormatCharSet(b.FirstIdentChars));
        if (!(b.OtherIdentChars == DefaultOtherIdentChars()))
            StringAlways(level, "OtherIdentChars", FormatCharSet(b.OtherIdentChars));
    }

    // SyntaxVersion is always written, and every scheme property carries the "P." prefix that the
    // reader requires.
    void Scheme(const TSyntaxScheme& s) {
        Out += "object TPersHolder";
        NewLine();
        Text(1, "P.Name", s.Name);
        Collection(1, "P.SyntaxBlocks", s.SyntaxBlocks, [&](const TSyntaxBlock& b, int l) { Block(b, l); });
        Collection(1, "P.FontTable", s.FontTable, [&](const TAttrItem& e, int l) { AttrItem(e, l); });
        IntAlways(1, "P.SyntaxVersion", s.SyntaxVersion);
        Out += "end";
        NewLine();
    }
};

// ---------------------------------------------------------------------------
// The text form as read: a tree of objects, properties and values.

enum class TValueKind { Ident, String, Integer, Float, List, Collection, Set, Binary };

struct TTextItem;

// A single struct serves every kind of value; Kind decides which fields are filled. Line is where
// the value started and is used when reporting errors.
struct TTextValue {
    TValueKind Kind = TValueKind::Ident;
    int Line = 0;
    std::string Text;   // Ident (with dotted parts), String
    std::int64_t Int = 0;   // Integer
    std::vector<TTextValue> List;   // List
    std::vector<TTextItem> Items;   // Collection
    std::vector<std::string> SetNames;   // Set: the names; integers keep their digits
};

struct TTextProperty {
    // The dotted name split into its parts, for example "Font.Color" gives "Font" and "Color".
    std::vector<std::string> Path;
    TTextValue Value;
};

struct TTextItem {
    std::vector<TTextProperty> Props;
};

// Holds one object header with either "Class" or "Name: Class", its properties, and then its
// nested objects.
struct TTextObject {
    std::string ObjectName;
    std::string ClassName;
    std::vector<TTextProperty> Props;
    std::vector<TTextObject> Children;
};

// Every read error carries the line number where it was found.
[[noreturn]] void ReadError(const std::string& message, int line) {
    throw ESchemeReadError(message + " on line " + std::to_string(line));
}

// ASCII only: bytes above 127 never start or continue an identifier.
bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// "| 0x20" lowers a letter. The result has meaning only for characters that passed IsHexDigit.
int HexValue(unsigned char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class TTokenKind { Eof, Ident, String, Integer, Float, Char };

// Tokens of the text form. The text is taken in buffers of 4096 bytes that
// end after a line break, as the class library reads it; a line that does
// not fit into one buffer is "Line too long". A character 0 ends the text.
class TLexer {
public:
    // With empty data FLimit stays 0, so At returns 0 and the first token is Eof. Next is called
    // here so that Kind is valid from the start. D is a reference, so data must outlive the lexer.
    explicit TLexer(const std::string& data) : D(data) {
        if (!D.empty()) Refill();
        Next();
    }

    TTokenKind Kind = TTokenKind::Eof;
    std::string Text;   // identifier, decoded string, number digits
    char Ch = 0;   // Char token
    std::int64_t Int = 0;   // Integer token
    bool IntOk = false;   // the Integer token's digits give a 64-bit value

    int Line() const { return FLine; }
    [[noreturn]] void Error(const std::string& message) const { ReadError(message, FLine); }

    bool IsChar(char c) const { return Kind == TTokenKind::Char && Ch == c; }
    // The comparison ignores ASCII case, so "END" and "end" both match.
    bool IsKeyword(const char* word) const { return Kind == TTokenKind::Ident && SameTextAscii(Text, word); }

    // The first byte decides the token kind. A byte 0 means the end, whether it is a real 0 in the
    // text or the end of the current buffer.
    void Next() {
        SkipBlanks();
        std::size_t start = FPos;
        unsigned char c = At(FPos);
        Text.clear();
        if (c == 0) {
            Kind = TTokenKind::Eof;
        } else if (IsIdentStart(c)) {
            while (IsIdentChar(At(FPos))) ++FPos;
            Kind = TTokenKind::Ident;
            Text = D.substr(start, FPos - start);
        } else if (c == '#' || c == '\'') {
            ScanString();
        } else if (c == '$') {
            ++FPos;
            while (IsHexDigit(At(FPos))) ++FPos;
            Kind = TTokenKind::Integer;
            Text = D.substr(start, FPos - start);
            ConvertHex();
        } else if (c == '-' || IsDigit(c)) {
            ++FPos;
            while (IsDigit(At(FPos))) ++FPos;
            Kind = TTokenKind::Integer;
            // Any digit, ".", "e", "E", "+" or "-" after the leading digits makes the token a
            // Float, so "1-2" is one Float token.
            for (unsigned char d = At(FPos); IsDigit(d) || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-';
                 d = At(FPos)) {
                ++FPos;
                Kind = TTokenKind::Float;
            }
            // A trailing c, d or s in either case also makes the token a Float; the letter stays
            // in Text.
            unsigned char s = At(FPos) | 0x20;
            if (s == 'c' || s == 'd' || s == 's') {
                ++FPos;
                Kind = TTokenKind::Float;
            }
            Text = D.substr(start, FPos - start);
            if (Kind == TTokenKind::Integer) ConvertDecimal();
        } else {
            ++FPos;
            Kind = TTokenKind::Char;
            Ch = static_cast<char>(c);
        }
    }

    // A dotted identifier value ("clBlack", "Unit.Name"): the dots follow without blanks.
    void ExtendDottedIdent() {
        while (At(FPos) == '.') {
            ++FPos;
            // Works on FPos, which still points just past the identifier, so it must be called
            // before Next.
            if (!IsIdentStart(At(FPos))) Error("Identifier expected");
            std::size_t start = FPos;
            while (IsIdentChar(At(FPos))) ++FPos;
            Text += '.';
            Text.append(D, start, FPos - start);
        }
    }

    // Hexadecimal data after "{": pairs of digits, blanks between pairs, then "}".
    void SkipBinary() {
        for (;;) {
            SkipBlanks();
            unsigned char c = At(FPos);
            if (c == '}') {
                ++FPos;
                break;
            }
            if (!IsHexDigit(c) || !IsHexDigit(At(FPos + 1))) Error("Invalid binary value");
            FPos += 2;
        }
        Next();
    }

private:
    const std::string& D;
    std::size_t FPos = 0;
    // Bytes at or beyond this point read as 0 until Refill moves the limit.
    std::size_t FLimit = 0;   // end of the current buffer's usable text
    int FLine = 1;

    // Reading past FLimit gives 0, which ends every scanning loop at the end of the buffer.
    unsigned char At(std::size_t i) const { return i < FLimit ? static_cast<unsigned char>(D[i]) : 0; }

    // If fewer than SchemeReadBufferSize bytes remain, all of them are used. Otherwise the buffer
    // is searched backwards for its last "\n". For example, with FPos 0 and a line break at 4000,
    // FLimit becomes 4001.
    void Refill() {
        std::size_t avail = D.size() - FPos;
        if (avail < SchemeReadBufferSize) {
            FLimit = D.size();
            return;
        }
        // A full buffer is used up to its last line break.
        for (std::size_t i = FPos + SchemeReadBufferSize - 1; i > FPos; --i)
            if (D[i] == '\n') {
                FLimit = i + 1;
                return;
            }
        Error("Line too long");
    }

    // Bytes 1 to 32, including CR, LF, tab and space, count as blanks, and each "\n" advances
    // FLine. At the end of a buffer it refills, unless that buffer already reaches the end of the
    // data.
    void SkipBlanks() {
        for (;;) {
            if (FPos >= FLimit) {
                if (FLimit >= D.size()) return;
                Refill();
                continue;
            }
            unsigned char c = static_cast<unsigned char>(D[FPos]);
            if (c == 0 || c >= 33) return;
            if (c == '\n') ++FLine;
            ++FPos;
        }
    }

    // A string is a run of quoted pieces and "#" codes with no blanks between them, so
    // 'ab'#13#10'c' decodes to ab, CR, LF, c. Inside quotes, two apostrophes stand for one.
    void ScanString() {
        Kind = TTokenKind::String;
        for (;;) {
            unsigned char c = At(FPos);
            if (c == '#') {
                ++FPos;
                if (!IsDigit(At(FPos))) Error("Invalid string constant");
                unsigned code = 0;
                while (IsDigit(At(FPos))) {
                    // Accumulation stops once the code passes 255, so a long run of digits cannot
                    // overflow before it is rejected.
                    if (code <= 255) code = code * 10 + (At(FPos) - '0');
                    ++FPos;
                }
                if (code > 255) Error("Invalid string constant");
                Text += static_cast<char>(code);
            } else if (c == '\'') {
                ++FPos;
                for (;;) {
                    c = At(FPos);
                    // A quoted piece may not cross a line break or the end of the buffer.
                    if (c == 0 || c == '\n' || c == '\r') Error("Invalid string constant");
                    if (c == '\'') {
                        ++FPos;
                        if (At(FPos) != '\'') break;
                    }
                    Text += static_cast<char>(c);
                    ++FPos;
                }
            } else {
                return;
            }
        }
    }

    // Sets IntOk only when the digits fit into a signed 64-bit value.
    void ConvertDecimal() {
        IntOk = false;
        bool negative = Text[0] == '-';
        std::size_t i = negative ? 1 : 0;
        if (i >= Text.size()) return;
        // Accumulated as a negative number so that the lowest 64-bit value fits.
        std::int64_t v = 0;
        const std::int64_t min = std::numeric_limits<std::int64_t>::min();
        for (; i < Text.size(); ++i) {
            int d = Text[i] - '0';
            // Stops before v * 10 - d would drop below the lowest value.
            if (v < (min + d) / 10) return;
            v = v * 10 - d;
        }
        if (!negative) {
            // "9223372036854775808" reaches min and is rejected here, while "-9223372036854775808"
            // is accepted.
            if (v == min) return;
            v = -v;
        }
        Int = v;
        IntOk = true;
    }

    // A bare "$" or more than 16 digits is rejected. Up to 16 digits give the bit pattern as a
    // signed value, so $FFFFFFFFFFFFFFFF wraps to -1 in two's complement.
    void ConvertHex() {
        IntOk = false;
        if (Text.size() < 2 || Text.size() > 17) return;
        std::uint64_t v = 0;
        for (std::size_t i = 1; i < Text.size(); ++i)
            v = v * 16 + static_cast<std::uint64_t>(HexValue(static_cast<unsigned char>(Text[i])));
        Int = static_cast<std::int64_t>(v);
        IntOk = true;
    }
};

// Text form to tree. Every error of the text form ends here, before anything is read.
class TTextParser {
public:
    explicit TTextParser(const std::string& data) : L(data) {}

    // The text must begin with one object, and nothing after its closing "end" is read.
    TTextObject Root() { return Object(0); }

private:
    TLexer L;

    // Object nesting and value nesting (lists and collections) both count toward the limit.
    void CheckDepth(int depth) {
        if (depth > MaxSchemeTextNesting) L.Error("Nesting too deep");
    }
    void CheckIdent() {
        if (L.Kind != TTokenKind::Ident) L.Error("Identifier expected");
    }
    void CheckChar(char c) {
        if (!L.IsChar(c)) L.Error(std::string(1, c) + " expected");
    }
    // An integer too large for 64 bits is reported as "Number expected".
    std::int64_t CheckInteger() {
        if (L.Kind != TTokenKind::Integer || !L.IntOk) L.Error("Number expected");
        return L.Int;
    }
    // "[" integer "]" after an object header or "item": read and ignored.
    void OrderModifier() {
        if (!L.IsChar('[')) return;
        L.Next();
        CheckInteger();
        L.Next();
        CheckChar(']');
        L.Next();
    }
    bool AtObjectStart() const { return L.IsKeyword("object") || L.IsKeyword("inherited") || L.IsKeyword("inline"); }

    // Properties are read until "end" or the first nested object. After that only objects may
    // follow, so a property placed after a child object fails with "object expected".
    TTextObject Object(int depth) {
        CheckDepth(depth);
        if (!AtObjectStart()) L.Error("object expected");
        L.Next();
        TTextObject obj;
        CheckIdent();
        obj.ClassName = L.Text;
        L.Next();
        // After a colon, the first identifier turns out to be the object name and the second is
        // the class.
        if (L.IsChar(':')) {
            L.Next();
            CheckIdent();
            obj.ObjectName = obj.ClassName;
            obj.ClassName = L.Text;
            L.Next();
        }
        OrderModifier();
        while (!L.IsKeyword("end") && !AtObjectStart()) obj.Props.push_back(Property(depth));
        while (!L.IsKeyword("end")) obj.Children.push_back(Object(depth + 1));
        L.Next();
        return obj;
    }

    // Reads a dotted name, the "=" and a value.
    TTextProperty Property(int depth) {
        TTextProperty prop;
        CheckIdent();
        prop.Path.push_back(L.Text);
        L.Next();
        while (L.IsChar('.')) {
            L.Next();
            CheckIdent();
            prop.Path.push_back(L.Text);
            L.Next();
        }
        CheckChar('=');
        L.Next();
        prop.Value = Value(depth);
        return prop;
    }

    TTextValue Value(int depth) {
        CheckDepth(depth);
        TTextValue v;
        v.Line = L.Line();
        if (L.Kind == TTokenKind::String) {
            v.Kind = TValueKind::String;
            v.Text = L.Text;
            // Strings joined by "+", even across lines, become one value, which matches the " +"
            // breaks the writer emits. This branch returns without the final Next because the loop
            // has already moved past the last string.
            for (;;) {
                L.Next();
                if (!L.IsChar('+')) break;
                L.Next();
                if (L.Kind != TTokenKind::String) L.Error("String expected");
                v.Text += L.Text;
            }
            return v;
        }
        switch (L.Kind) {
            case TTokenKind::Ident:
                v.Kind = TValueKind::Ident;
                L.ExtendDottedIdent();
                v.Text = L.Text;
                break;
            case TTokenKind::Integer:
                v.Kind = TValueKind::Integer;
                v.Int = CheckInteger();
                break;
            case TTokenKind::Float:
                v.Kind = TValueKind::Float;
                v.Text = L.Text;
                break;
            case TTokenKind::Char:
                if (L.IsChar('[')) {
                    // Set elements may be identifiers or integers and are stored by their text;
                    // "[]" gives an empty set.
                    v.Kind = TValueKind::Set;
                    L.Next();
                    if (!L.IsChar(']'))
                        for (;;) {
                            if (L.Kind != TTokenKind::Integer && L.Kind != TTokenKind::Ident)
                                L.Error("Identifier expected");
                            v.SetNames.push_back(L.Text);
                            L.Next();
                            if (L.IsChar(']')) break;
                            CheckChar(',');
                            L.Next();
                        }
                } else if (L.IsChar('(')) {
                    v.Kind = TValueKind::List;
                    L.Next();
                    while (!L.IsChar(')')) v.List.push_back(Value(depth + 1));
                } else if (L.IsChar('{')) {
                    v.Kind = TValueKind::Binary;
                    L.SkipBinary();
                    // Returns early because SkipBinary has already read the token that follows.
                    return v;
                } else if (L.IsChar('<')) {
                    // Each element is "item", an optional order modifier, properties, then "end".
                    // The closing ">" is consumed by the Next at the end.
                    v.Kind = TValueKind::Collection;
                    L.Next();
                    while (!L.IsChar('>')) {
                        if (!L.IsKeyword("item")) L.Error("item expected");
                        L.Next();
                        OrderModifier();
                        TTextItem item;
                        while (!L.IsKeyword("end")) item.Props.push_back(Property(depth + 1));
                        L.Next();
                        v.Items.push_back(std::move(item));
                    }
                } else {
                    L.Error("Invalid property value");
                }
                break;
            default:
                L.Error("Invalid property value");
        }
        L.Next();
        return v;
    }
};

// ---------------------------------------------------------------------------
// Tree to scheme: unknown properties and unfitting values are skipped.

bool AsText(const TTextValue& v, std::string& out) {
    if (v.Kind != TValueKind::String) return false;
    out = v.Text;
    return true;
}

// Integers outside the 32-bit range are rejected as well.
bool AsInt32(const TTextValue& v, std::int32_t& out) {
    if (v.Kind != TValueKind::Integer || v.Int < std::numeric_limits<std::int32_t>::min() ||
        v.Int > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v.Int);
    return true;
}

// Accepts True and False in any ASCII case and rejects other identifiers.
bool AsBool(const TTextValue& v, bool& out) {
    if (v.Kind != TValueKind::Ident) return false;
    if (SameTextAscii(v.Text, "True")) out = true;
    else if (SameTextAscii(v.Text, "False")) out = false;
    else return false;
    return true;
}

// Accepts only a string of exactly one byte.
bool AsChar(const TTextValue& v, char& out) {
    if (v.Kind != TValueKind::String || v.Text.size() != 1) return false;
    out = v.Text[0];
    return true;
}

// An identifier goes through IdentToColor; otherwise the value must be an integer that fits in 32
// bits.
bool AsColor(const TTextValue& v, TColor& out) {
    if (v.Kind == TValueKind::Ident) return IdentToColor(v.Text, out);
    return AsInt32(v, out);
}

// A numeric charset must lie between 0 and 255.
bool AsCharset(const TTextValue& v, TFontCharset& out) {
    if (v.Kind == TValueKind::Ident) return IdentToCharset(v.Text, out);
    if (v.Kind != TValueKind::Integer || v.Int < 0 || v.Int > 255) return false;
    out = static_cast<TFontCharset>(v.Int);
    return true;
}

bool AsPitch(const TTextValue& v, TFontPitch& out) { return v.Kind == TValueKind::Ident && IdentToPitch(v.Text, out); }

// One unknown name rejects the whole set and leaves the previous style in place.
bool AsStyle(const TTextValue& v, TFontStyles& out) {
    if (v.Kind != TValueKind::Set) return false;
    TFontStyles styles;
    for (const std::string& name : v.SetNames) {
        TFontStyle s;
        if (!IdentToStyle(name, s)) return false;
        styles.Include(s);
    }
    out = styles;
    return true;
}

// Changes the target only when the conversion succeeded, which is how ill-fitting values are
// skipped.
template <class T>
void SetIf(bool fits, T& target, const T& value) {
    if (fits) target = value;
}

// Unlike ordinary properties, a hook value of the wrong kind raises a read error at the value's
// line.
[[noreturn]] void InvalidHookValue(const TTextValue& v) { ReadError("Invalid property value", v.Line); }

class TSchemeReader {
public:
    // Only properties whose path has at least two parts and begins with "P" are considered.
    void Root(const TTextObject& root, TSyntaxScheme& scheme) {
        // The root's class name plays no part: it is always read as the holder
        // of the scheme. Nested objects are not built.
        for (const TTextProperty& p : root.Props)
            if (p.Path.size() >= 2 && SameTextAscii(p.Path[0], "P")) SchemeProperty(p, scheme);
    }

private:
    // A non-empty collection replaces every item. Each new item starts from whatever coll.Add()
    // returns and takes only the properties that are recognised.
    template <class Coll, class F>
    void Collection(const TTextValue& v, Coll& coll, F readProperty) {
        if (v.Kind != TValueKind::Collection || v.Items.empty()) return;   // "<>" leaves the collection as it is
        coll.Clear();
        for (const TTextItem& item : v.Items) {
            auto& target = coll.Add();
            for (const TTextProperty& p : item.Props) readProperty(p, target);
        }
    }

    void SchemeProperty(const TTextProperty& p, TSyntaxScheme& s) {
        // Only "P.X" paths are read; deeper paths such as "P.A.B" are ignored.
        if (p.Path.size() != 2) return;
        const std::string& name = p.Path[1];
        const TTextValue& v = p.Value;
        std::string text;
        if (SameTextAscii(name, "Name")) SetIf(AsText(v, text), s.Name, text);
        else if (SameTextAscii(name, "SyntaxBlocks"))
            Collection(v, s.SyntaxBlocks, [this](const TTextProperty& ip, TSyntaxBlock& b) { BlockProperty(ip, b); });
        else if (SameTextAscii(name, "FontTable"))
            Collection(v, s.FontTable, [this](const TTextProperty& ip, TAttrItem& e) { AttrProperty(ip, e); });
        else if (SameTextAscii(name, "SyntaxVersion")) {
            std::int32_t version;
            // Unlike Name, a SyntaxVersion that is not a 32-bit integer stops the whole read with
            // an error.
            if (!AsInt32(v, version)) InvalidHookValue(v);
            s.SyntaxVersion = version;
        }
    }

    // StoredWhen is not checked, so a property present in the text is read even when its switch is
    // off.
    void BlockProperty(const TTextProperty& p, TSyntaxBlock& b) {
        if (p.Path.size() != 1) return;
        const std::string& name = p.Path[0];
        const TTextValue& v = p.Value;
        for (const TBlockProp& bp : BlockProps) {
            if (!SameTextAscii(bp.Name, name)) continue;
            std::visit(
                [&](auto member) {
                    using M = decltype(member);
                    if constexpr (std::is_same_v<M, std::string TSyntaxBlock::*>) {
                        std::string x;
                        SetIf(AsText(v, x), b.*member, x);
                    } else if constexpr (std::is_same_v<M, std::int32_t TSyntaxBlock::*>) {
                        std::int32_t x;
                        SetIf(AsInt32(v, x), b.*member, x);
                    } else if constexpr (std::is_same_v<M, bool TSyntaxBlock::*>) {
                        bool x;
                        SetIf(AsBool(v, x), b.*member, x);
                    } else if constexpr (std::is_same_v<M, char TSyntaxBlock::*>) {
                        char x;
                        SetIf(AsChar(v, x), b.*member, x);
                    } else {
                        // The ItemProperty overload is chosen by the collection's item type.
                        Collection(v, b.*member, [](const TTextProperty& ip, auto& item) { ItemProperty(ip, item); });
                    }
                },
                bp.Member);
            // Only the first matching row is used; a name that matches no row falls through to the
            // hooks below.
            return;
        }
        // The block's own stream hooks; an error here ends the reading.
        if (SameTextAscii(name, "FirstIdentChars") || SameTextAscii(name, "OtherIdentChars")) {
            std::string text;
            if (!AsText(v, text)) InvalidHookValue(v);
            (SameTextAscii(name, "FirstIdentChars") ? b.FirstIdentChars : b.OtherIdentChars) = ParseCharSet(text);
        }
    }

    // Handles FontID and UseToken for every token type. It returns true whenever the name matched,
    // even if the value did not fit, so the caller looks no further.
    static bool TokenProperty(const std::string& name, const TTextValue& v, TToken& t) {
        std::int32_t i;
        bool f;
        if (SameTextAscii(name, "FontID")) SetIf(AsInt32(v, i), t.FontID, i);
        else if (SameTextAscii(name, "UseToken")) SetIf(AsBool(v, f), t.UseToken, f);
        else return false;
        return true;
    }

    static void ItemProperty(const TTextProperty& p, TLineToken& t) {
        if (p.Path.size() != 1) return;
        const std::string& name = p.Path[0];
        std::string text;
        if (TokenProperty(name, p.Value, t)) return;
        if (SameTextAscii(name, "LeftDelimiter")) SetIf(AsText(p.Value, text), t.LeftDelimiter, text);
    }

    // RightDelimiter is handled here; every other name goes to the TLineToken overload.
    static void ItemProperty(const TTextProperty& p, TBlockToken& t) {
        std::string text;
        if (p.Path.size() == 1 && SameTextAscii(p.Path[0], "RightDelimiter"))
            SetIf(AsText(p.Value, text), t.RightDelimiter, text);
        else ItemProperty(p, static_cast<TLineToken&>(t));
    }

    static void ItemProperty(const TTextProperty& p, TKeywordSet& t) {
        if (p.Path.size() != 1) return;
        const std::string& name = p.Path[0];
        std::string text;
        if (TokenProperty(name, p.Value, t)) return;
        if (SameTextAscii(name, "Name")) SetIf(AsText(p.Value, text), t.Name, text);
        else if (SameTextAscii(name, "Keywords")) SetIf(AsText(p.Value, text), t.Keywords, text);
    }

    static void ItemProperty(const TTextProperty& p, TDelimiters& d) {
        if (p.Path.size() != 1) return;
        const std::string& name = p.Path[0];
        std::string text;
        bool f;
        if (SameTextAscii(name, "LeftDelimiter")) SetIf(AsText(p.Value, text), d.LeftDelimiter, text);
        else if (SameTextAscii(name, "RightDelimiter")) SetIf(AsText(p.Value, text), d.RightDelimiter, text);
        else if (SameTextAscii(name, "DelimitersArePartOfBlock"))
            SetIf(AsBool(p.Value, f), d.DelimitersArePartOfBlock, f);
        else if (SameTextAscii(name, "UseToken")) SetIf(AsBool(p.Value, f), d.UseToken, f);
    }

    // "Font.X" paths go to FontProperty; any other two-part path is ignored.
    void AttrProperty(const TTextProperty& p, TAttrItem& e) {
        const TTextValue& v = p.Value;
        std::string text;
        std::int32_t i;
        bool f;
        TColor color;
        if (p.Path.size() == 2 && SameTextAscii(p.Path[0], "Font")) {
            FontProperty(p.Path[1], v, e.Font);
            return;
        }
        if (p.Path.size() != 1) return;
        const std::string& name = p.Path[0];
        if (SameTextAscii(name, "FontID")) SetIf(AsInt32(v, i), e.FontID, i);
        else if (SameTextAscii(name, "GlobalAttrID")) SetIf(AsText(v, text), e.GlobalAttrID, text);
        else if (SameTextAscii(name, "BlockID")) SetIf(AsInt32(v, i), e.BlockID, i);
        else if (SameTextAscii(name, "BackColor")) SetIf(AsColor(v, color), e.BackColor, color);
        else if (SameTextAscii(name, "UseDefFont")) SetIf(AsBool(v, f), e.UseDefFont, f);
        else if (SameTextAscii(name, "UseDefBack")) SetIf(AsBool(v, f), e.UseDefBack, f);
    }

    static void FontProperty(const std::string& name, const TTextValue& v, TFontRecord& font) {
        std::string text;
        std::int32_t i;
        TColor color;
        TFontCharset charset;
        TFontPitch pitch;
        TFontStyles style;
        if (SameTextAscii(name, "Charset")) SetIf(AsCharset(v, charset), font.Charset, charset);
        else if (SameTextAscii(name, "Color")) SetIf(AsColor(v, color), font.Color, color);
        else if (SameTextAscii(name, "Height")) SetIf(AsInt32(v, i), font.Height, i);
        else if (SameTextAscii(name, "Name")) SetIf(AsText(v, text), font.Name, text);
        else if (SameTextAscii(name, "Pitch")) SetIf(AsPitch(v, pitch), font.Pitch, pitch);
        else if (SameTextAscii(name, "Size")) {
            // Size is applied through SetSize only for values from -99999 to 99999; other values
            // are ignored.
            if (AsInt32(v, i) && i > -100000 && i < 100000) font.SetSize(i);
        } else if (SameTextAscii(name, "Style")) SetIf(AsStyle(v, style), font.Style, style);
    }
};

// A function-local static created on first use. It stays empty until SetSchemeMessageHook assigns
// it.
TSchemeMessageHook& MessageHook() {
    static TSchemeMessageHook hook;
    return hook;
}

void ShowLoadError(const std::string& fileName) {
    // The hook is called only when one has been set.
    if (MessageHook()) MessageHook()("Can't read syntax scheme from file \"" + fileName + "\".");
}

std::string ReadFileBytes(const std::string& fileName) {
    std::string bytes;
    // Any nonzero error from ReadWholeFile becomes this error, before any parsing starts.
    if (Platform::ReadWholeFile(fileName, bytes).error != 0) throw ESchemeFileError("Cannot open file " + fileName);
    return bytes;
}

}   // namespace

std::string WriteSchemeText(const TSyntaxScheme& scheme) {
    TSchemeWriter w;
    w.Scheme(scheme);
    return std::move(w.Out);
}

// A syntax error stops the read before target changes. The reader step then changes target
// property by property, so a hook error can leave it partly filled, which is why LoadFromFile
// reads into a scratch scheme.
void ReadSchemeText(const std::string& text, TSyntaxScheme& target) {
    TTextObject root = TTextParser(text).Root();
    TSchemeReader().Root(root, target);
}

void SetSchemeMessageHook(TSchemeMessageHook hook) { MessageHook() = std::move(hook); }

void TSyntaxScheme::LoadFromFile(const std::string& fileName) {
    // A file that cannot be opened fails before anything else, without the message.
    std::string bytes = ReadFileBytes(fileName);

    // The whole file is read and checked in a scheme of its own; this scheme
    // changes only once that has succeeded.
    TSyntaxScheme loaded;
    try {
        ReadSchemeText(bytes, loaded);
        // The limits are checked on the loaded copy, so a scheme that exceeds them never reaches
        // this one.
        loaded.CheckLimits();
    } catch (const std::exception&) {
        // The message is shown and the same exception is rethrown to the caller.
        ShowLoadError(fileName);
        throw;
    }

    // After the swap, loaded holds the previous content, which is what the rollback below swaps
    // back.
    SwapContent(loaded);
    try {
        Rebuild();
    } catch (const std::exception&) {
        // Put the previous content back so that no half-used scheme is left.
        SwapContent(loaded);
        // An error from the second Rebuild is swallowed, so the caller gets the exception from the
        // first one.
        try {
            Rebuild();
        } catch (const std::exception&) {}
        ShowLoadError(fileName);
        throw;
    }
}

void TSyntaxScheme::SaveToFile(const std::string& fileName) const {
    // The text is complete before the file is touched.
    const std::string text = WriteSchemeText(*this);
    const Platform::FileFailure failed = Platform::WriteWholeFileAtomic(fileName, text);
    if (failed.error == 0) return;
    // A failure in the Write step reports "Cannot write"; a failure in any other step reports
    // "Cannot create".
    throw ESchemeFileError((failed.step == Platform::FileStep::Write ? "Cannot write file " : "Cannot create file ") +
                           fileName);
}
