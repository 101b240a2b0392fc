// The line parser that colours a script editor: the editor hands it one line
// at a time together with the 32-bit state the previous line ended in, and the
// parser writes a FontID into one byte per character and returns the state at
// the end of the line. Plain C++ only; the editor layer drives it.
#pragma once

#include "syntax/SyntaxScheme.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The state carried from line to line (unsigned):
//   bits 24-31 StackIndex, 23 DelimitersInBlock, 22 CaseFlag,
//   16-21 DelimiterIndex, 8-15 Mode, 0-7 ItemIndex.
// State 0 is the root block in normal mode.
using TLineParseState = std::uint32_t;

// What an unfinished token continues on the next call.
enum TParseMode : std::uint8_t {
    pmNormal = 0,
    pmMultiLineComment = 1,
    pmSingleLineString = 2,   // continued on the next line only through the escape character
    pmMultiLineString = 3,
    pmLineDirective = 4,
};

enum TSyntaxToken : std::int32_t {
    stText = 0,
    stSingleLineComment = 1,
    stMultiLineComment = 2,
    stLineDirective = 3,
    stFullLineComment = 4,
    stSingleLineString = 5,
    stMultiLineString = 6,
    stIntNumber = 7,
    stFloatNumber = 8,
    stHexNumber = 9,
    stIdentifier = 10,
    stKeyword = 11,
    stSymbol = 12,
};

class TSimpleParser;

// The FontID map that writes every FontID as itself.
const std::array<std::uint8_t, 256>& IdentityFontMap();

// An editor text buffer attached to a parser: told when the parser's fonts
// (and so possibly its scheme) changed, and when the parser goes away.
class ISyntaxBuffer {
public:
    virtual ~ISyntaxBuffer() = default;
    virtual void ParserFontsChanged(TSimpleParser& parser) = 0;
    virtual void ParserDestroyed(TSimpleParser& parser) = 0;
};

// The editor platform's parser base: the list of attached buffers, told when
// the fonts change, and the line parse the buffer calls.
class TSimpleParser {
public:
    TSimpleParser() = default;
    virtual ~TSimpleParser();
    TSimpleParser(const TSimpleParser&) = delete;
    TSimpleParser& operator=(const TSimpleParser&) = delete;

    // A buffer joins the list once; a destroyed buffer must leave it.
    void AttachBuffer(ISyntaxBuffer* buffer);
    void DetachBuffer(ISyntaxBuffer* buffer);

    // Sets the attribute buffer to the line's length, every byte 0.
    static void InitLineAttrs(std::vector<std::uint8_t>& attrs, std::size_t length) { attrs.assign(length, 0); }

    // Colours one line: one FontID byte per character of attrs; returns the end state.
    virtual TLineParseState ParseLine(std::string_view text, TLineParseState state, std::span<std::uint8_t> attrs) = 0;
    // The same for a text that holds no character 0, each FontID written as
    // map[FontID] (the byte the editor draws it with); bytes of attrs past the
    // text get map[0]. This one maps afterwards; a parser may map as it writes.
    virtual TLineParseState ParseLineMapped(std::string_view text, TLineParseState state, std::span<std::uint8_t> attrs,
                                            const std::array<std::uint8_t, 256>& map) {
        std::fill(attrs.begin(), attrs.end(), std::uint8_t{0});
        const TLineParseState end = ParseLine(text, state, attrs);
        for (std::uint8_t& a : attrs) a = map[a];
        return end;
    }
    // The font and background to draw a FontID with (-1: the default).
    virtual const TFontRecord& GetFont(std::int32_t fontID) const = 0;
    virtual bool GetBackColor(std::int32_t fontID, TColor& color) const = 0;

protected:
    // Tells every attached buffer that the fonts changed.
    void NotifyFontsChanged();

private:
    std::vector<ISyntaxBuffer*> FBuffers;
};

class TSyntaxParser;
// Called for each finished token: the parser, its TSyntaxToken and its text.
using TGetTokenEvent = std::function<void(TSyntaxParser& sender, std::int32_t tokenID, const std::string& tokenStr)>;

class TSyntaxParser : public TSimpleParser, public ISchemeParser {
public:
    TSyntaxParser();
    ~TSyntaxParser() override;

    // The parser's own scheme. Setting copies the given scheme and resets the parser.
    TSyntaxScheme& SyntaxScheme() { return FScheme; }
    const TSyntaxScheme& SyntaxScheme() const { return FScheme; }
    void SetSyntaxScheme(const TSyntaxScheme& value);

    // The default font and background; setting copies and resolves the fonts again.
    const TAttrItem& DefaultAttr() const override { return FDefaultAttr; }
    TDefAttrItem& DefaultAttrItem() { return FDefaultAttr; }
    void SetDefaultAttr(const TAttrItem& value);

    // Kept in the scheme: colours come from the editor platform's global text styles.
    bool UseGlobalOptions() const { return FScheme.UseGlobalOptions; }
    void SetUseGlobalOptions(bool value);

    TGetTokenEvent OnGetToken;

    // Tokens that their first byte settles, and whole lines of a scheme whose
    // root enters no block, are scanned on a quick path. Off, every token
    // goes through the rules one by one: the plain reading, which the quick
    // path must match byte for byte (tests compare the two).
    bool QuickScan = true;

    // After the owner has set the scheme and the default attribute: Reset.
    void Loaded() { Reset(); }

    const TFontRecord& GetFont(std::int32_t fontID) const override;
    bool GetBackColor(std::int32_t fontID, TColor& color) const override;
    TLineParseState ParseLine(std::string_view text, TLineParseState state, std::span<std::uint8_t> attrs) override;
    TLineParseState ParseLineMapped(std::string_view text, TLineParseState state, std::span<std::uint8_t> attrs,
                                    const std::array<std::uint8_t, 256>& map) override;

    // Compiles the scheme and resets the parse state.
    void Reset() override;
    // Resolves the fonts again and tells the attached buffers.
    void FontsChanged() override;
    // The editor platform's global options changed (message 2079).
    void GlobalOptionsChanged();

    // How EnterBlock takes its value.
    enum class TEnterHow { Validate, Push, Pop };
    // The most block stacks one compilation interns: the line state names a stack in 8 bits.
    static constexpr std::size_t MaxBlockStacks = 256;

private:
    // ---- line parser ----
    std::int32_t EnterBlock(std::uint32_t value, TEnterHow how);
    bool TryLeaveBlock(bool left);
    bool PushBlock(std::uint32_t entry);
    std::uint8_t TokenFontID() const;
    bool StateFits(std::uint32_t stackIndex) const;
    TLineParseState ComposeState() const;
    void EnsureTables();
    void BuildClassTables();
    void SyncStackParents();

    // ---- tokenizer ----
    void NextToken();
    void ContinueComment();
    void ContinueString();
    bool ScanComment();
    bool ScanString();
    bool ScanLineDirective();
    bool ScanDigits();
    bool ScanDecimalNumber();
    bool ScanHexDigits();
    bool ScanPrefixedNumber();
    bool ScanNumberSuffix();
    bool ScanNumber();
    bool ScanIdentChars();
    bool MatchKeyword(std::size_t start);
    bool ScanIdentifier();

    // ---- character access ----
    unsigned At(std::size_t i) const { return i < FLen ? FLine[i] : 0u; }
    std::string_view Rest(std::size_t i) const {
        return i < FLen ? std::string_view(reinterpret_cast<const char*>(FLine) + i, FLen - i) : std::string_view();
    }
    bool IsFirst(unsigned c) const { return (*FClasses)[c] & 1u; }
    bool IsOther(unsigned c) const { return (*FClasses)[c] & 2u; }
    // The text at position i under the block's match rule.
    bool MatchAt(const TSyntaxBlock& block, std::size_t i, const std::string& text) const;
    // The first opener of the list that matches at Position and passes its boundary test; -1 when none.
    int FindOpener(const std::vector<std::string>& openers, bool singleLineString, std::uint16_t rule) const;
    // The first occurrence of a closer from Position on; npos when none or when it fails the boundary test.
    std::size_t FindCloser(const std::string& closer) const;

    TDefAttrItem FDefaultAttr;
    TSyntaxScheme FScheme;

    // Parse state, rebuilt at the start of every line from the line state.
    TSyntaxBlock* FCurrentBlock = nullptr;
    std::int32_t FStackIndex = 0;
    std::int32_t FCurrentBlockIndex = 0;
    std::int32_t FItemIndex = 0;
    std::uint8_t FMode = pmNormal;
    std::int32_t FDelimiterIndex = 0;
    TSyntaxToken FTokenKind = stText;
    std::size_t FPos = 0;
    bool FDelimitersInBlock = false;
    bool FCaseFlag = false;
    bool FDirectiveAllowed = false;
    bool FDirectiveSeen = false;
    bool FFullLineCommentAllowed = false;

    // The line being parsed (up to its first character 0).
    const unsigned char* FLine = nullptr;
    std::size_t FLen = 0;

    // Per block, bit 1: first identifier character, bit 2: other identifier
    // character; and the classes of the current block.
    using TClassTable = std::array<std::uint8_t, 256>;
    std::vector<TClassTable> FBlockClasses;
    const TClassTable* FClasses = nullptr;
    TClassTable FNoClasses{};
    std::array<bool, 256> FFreeSymbol{};
    // For each interned block stack the position of the stack it was entered from.
    std::vector<std::int32_t> FStackParent;

    // Per block, for each first byte: every text that, framed by two commas,
    // occurs in a compiled keyword table's bucket of that byte, with the first
    // table that holds it, and a filter that rules most other tokens out.
    // Looking a token up here gives what searching ",token," in the buckets
    // gives, for every token without a comma, without walking the buckets.
    struct TKeywordEntry {
        std::string Text;
        std::int32_t Table;
    };
    struct TKeywordIndex {
        std::array<std::vector<TKeywordEntry>, 256> Entries;
        // One bit per filter key (FilterKey) of the texts: a token whose bit
        // is clear is no keyword, found with one look-up.
        std::vector<std::uint64_t> Filter;
        // The same texts in an open-addressed hash table (a power of two in
        // size, at most half full), each with the first table that holds it.
        struct TSlot {
            std::uint32_t Entry = 0;   // 1 + index into Texts; 0: free
            std::uint32_t Hash = 0;
        };
        std::vector<TSlot> Slots;
        std::vector<TKeywordEntry> Texts;
        // No comma is an other identifier character, and no identifier
        // prefix or suffix text holds one.
        bool CommaOnlyFirst = false;
        void BuildHash();
        // From the length and three bytes only: cheap for every token looked up;
        // texts that share them are told apart by the comparison.
        static std::uint32_t HashOf(std::string_view token) {
            const std::size_t n = token.size();
            std::uint32_t h = static_cast<std::uint32_t>(n) * 0x9E3779B1u;
            h ^= static_cast<unsigned char>(token[0]) * 0x85EBCA77u;
            h ^= static_cast<unsigned char>(token[n - 1]) * 0xC2B2AE3Du;
            h ^= static_cast<unsigned char>(token[n / 2]) * 0x27D4EB2Fu;
            return h ^ (h >> 15);
        }
        // 16 bits from the length and the first, second and last bytes.
        static std::uint32_t FilterKey(std::string_view token) {
            const std::size_t n = token.size();
            const std::uint32_t bytes = static_cast<unsigned char>(token[0]) |
                                        static_cast<std::uint32_t>(static_cast<unsigned char>(token[n > 1 ? 1 : 0]))
                                            << 8 |
                                        static_cast<std::uint32_t>(static_cast<unsigned char>(token[n - 1])) << 16;
            return (bytes * 0x9E3779B1u + static_cast<std::uint32_t>(n) * 0x85EBCA77u) >> 16;
        }
        // Whether some text has the token's filter key (not empty).
        bool MayHold(std::string_view token) const {
            if (Filter.empty()) return false;
            const std::uint32_t k = FilterKey(token);
            return (Filter[k >> 6] >> (k & 63)) & 1u;
        }
        // The first table that holds the token (not empty); -1 when none.
        std::int32_t Find(std::string_view token) const {
            if (!MayHold(token) || Slots.empty()) return -1;
            const std::size_t n = token.size();
            const std::uint32_t h = HashOf(token);
            const std::size_t mask = Slots.size() - 1;
            for (std::size_t k = h & mask; Slots[k].Entry != 0; k = (k + 1) & mask) {
                if (Slots[k].Hash != h) continue;
                const TKeywordEntry& e = Texts[Slots[k].Entry - 1];
                if (e.Text.size() != n) continue;
                // Keywords are short: a plain loop, no library call.
                std::size_t i = 0;
                while (i < n && e.Text[i] == token[i]) ++i;
                if (i == n) return e.Table;
            }
            return -1;
        }
    };
    std::vector<TKeywordIndex> FKeywordIndex;

    // Per block and byte: which rules have a text (opener, prefix) that can
    // begin with that byte; a rule without one is not tried there.
    enum : std::uint16_t {
        kSingleLineComment = 1u << 0,
        kMultiLineComment = 1u << 1,
        kFullLineComment = 1u << 2,
        kSingleLineString = 1u << 3,
        kMultiLineString = 1u << 4,
        kNumPrefix = 1u << 5,
        kNumPrefixSuffix = 1u << 6,
        kIdentPrefix = 1u << 7,
        kIdentPrefixSuffix = 1u << 8,
        kDirective = 1u << 9,
    };
    using TStartTable = std::array<std::uint16_t, 256>;
    std::vector<TStartTable> FStarts;
    const TStartTable* FStart = nullptr;
    TStartTable FNoStarts{};
    bool CanStart(std::uint16_t rule) const { return ((*FStart)[At(FPos)] & rule) != 0; }

    // Per block and byte: the tokens of normal mode that are settled by the
    // byte they begin with, without trying the rules one by one. Every other
    // byte (and any other mode) goes through NextToken.
    enum : std::uint8_t {
        kSlowToken = 0,   // NextToken decides
        kBlankRun = 1,   // blanks: no rule is tried before them
        kFreeSymbolRun = 2,   // free symbol characters
        kIdentifier =
            3,   // a first identifier character that no rule text begins with (and no identifier suffix exists)
        kPrefixed = 4,   // a one-character identifier prefix that no other rule text begins with
    };
    struct TQuickTable {
        std::array<std::uint8_t, 256> Kind{};
        std::array<std::uint8_t, 256> Prefix{};   // for kPrefixed: the prefix's position in IdentPrefixTexts
    };
    std::vector<TQuickTable> FQuick;
    const TQuickTable* FQuickTable = nullptr;
    TQuickTable FNoQuick{};
    // What each FontID is written as: itself, or what ParseLineMapped was given.
    const std::uint8_t* FFontMap = nullptr;
    // The FontIDs of the current block's blanks, symbols and identifiers, as TokenFontID gives them.
    std::uint8_t FTextFont = 0, FSymbolFont = 0, FIdentFont = 0;
    void CacheTokenFonts();
    void BuildQuickTable(const TSyntaxBlock& b, const TClassTable& classes, const TStartTable& starts,
                         TQuickTable& quick) const;
    // Scans the token at Position when its first byte settles it (normal mode
    // only): sets TokenKind, Position and what NextToken would set, and gives
    // its FontID. False: NextToken scans it.
    bool QuickToken(std::uint8_t& font);
    // ParseLine for a line that holds no character 0 (and is not empty), into one byte per character.
    TLineParseState ParseText(std::string_view text, TLineParseState state, std::uint8_t* out);
    // ParseLine for a line at the root of a scheme whose root enters no block, without a token handler.
    TLineParseState ParseFlatLine(std::uint8_t* out);

    std::size_t FIdentStart = 0;   // where the identifier characters of the last scan began
    std::string FKeyBuffer;   // ",token," for the keyword lookup
    std::string FTokenText;   // the text handed to OnGetToken
};

// Sends the editor platform's "global options changed" message (2079) to every parser.
void SendGlobalOptionsChanged();
