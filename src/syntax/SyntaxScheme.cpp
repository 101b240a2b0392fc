/*
 * Implements the scheme model: the owning collections and their index errors, the copy rules of
 * each item kind, FontID allocation in the font table, the parser-aware default attribute, the two
 * text-match rules, block stacks, the global style registry, and the scheme's own copy, limit
 * check and keyword splitting. TCollection::Add constructs an item and then calls the Added hook,
 * which TFontList uses to hand out FontIDs. FontsByID holds raw pointers into FontTable's entries,
 * so Assign, Clear and SwapContent null it before the entries change. TSyntaxScheme::Assign ends
 * in Rebuild, which compiles either through the parser's Reset or directly.
 */
#include "syntax/SyntaxScheme.h"

#include <bitset>

// ---------------------------------------------------------------------------
// Collections

int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

// Items and Delete both land here for a bad position, so an index of 5 in a 3-item list gives
// "List index out of bounds (5)".
void TCollectionBase::IndexError(int index) {
    throw ESchemeIndexError("List index out of bounds (" + std::to_string(index) + ")");
}

// ---------------------------------------------------------------------------
// Items

void TLineToken::Assign(const TLineToken& source) {
    // The target's collection link is not copied, so an item filled from another list stays in its
    // own list.
    FontID = source.FontID;
    UseToken = source.UseToken;
    LeftDelimiter = source.LeftDelimiter;
}

void TBlockToken::Assign(const TLineToken& source) {
    TLineToken::Assign(source);
    // TCollection::Assign on a TBlockTokenList always passes a TBlockToken, so list copies carry
    // RightDelimiter as well.
    if (auto* block = dynamic_cast<const TBlockToken*>(&source)) RightDelimiter = block->RightDelimiter;
}

void TKeywordSet::Assign(const TKeywordSet& source) {
    FontID = source.FontID;
    UseToken = source.UseToken;
    Name = source.Name;
    Keywords = source.Keywords;
}

void TDelimiters::Assign(const TDelimiters& source) {
    UseToken = source.UseToken;
    LeftDelimiter = source.LeftDelimiter;
    RightDelimiter = source.RightDelimiter;
    DelimitersArePartOfBlock = source.DelimitersArePartOfBlock;
}

// A new entry joins its table with FontID 0 and then takes the table's first
// free FontID (TFontList::Added), so no entry created in a table gets 0.
TAttrItem::TAttrItem(TCollectionBase* collection) : TCollectionItem(collection), FontID(collection ? 0 : -1) {}

// FontID is taken from the source, replacing the free FontID that TFontList::Added gave on Add, so
// a copied table keeps the source's FontIDs.
void TAttrItem::Assign(const TAttrItem& source) {
    FontID = source.FontID;
    GlobalAttrID = source.GlobalAttrID;
    BlockID = source.BlockID;
    BackColor = source.BackColor;
    Font = source.Font;
    UseDefFont = source.UseDefFont;
    UseDefBack = source.UseDefBack;
}

// Values outside 0 to 255 are ignored; 12 is skipped because the scheme constructor gives it to
// UrlAttr. Entries with FontIDs 0, 1 and 3 give 2; entries holding 0 to 11 give 13.
std::int32_t TFontList::FirstFreeFontID() const {
    std::bitset<256> taken;
    for (const TAttrItem& item : *this)
        if (item.FontID >= 0 && item.FontID <= 255) taken.set(static_cast<std::size_t>(item.FontID));
    for (int id = 0; id <= 255; ++id)
        if (id != 12 && !taken.test(static_cast<std::size_t>(id))) return id;
    return -1;
}

TAttrItem* TFontList::FindByFontID(std::int32_t fontID) {
    for (TAttrItem& item : *this)
        if (item.FontID == fontID) return &item;
    return nullptr;
}

const TAttrItem* TFontList::FindByFontID(std::int32_t fontID) const {
    // The non-const search only reads, so the const overload reuses it.
    return const_cast<TFontList*>(this)->FindByFontID(fontID);
}

// The new item is already in the list with FontID 0 when this runs, so 0 counts as taken; once all
// 255 usable values are in use the item gets -1.
void TFontList::Added(TAttrItem& item) { item.FontID = FirstFreeFontID(); }

void TDefAttrItem::SetBackColor(TColor color) {
    // An unchanged background sends no notification, while SetFont always notifies because fonts
    // are not compared.
    if (color == BackColor) return;
    BackColor = color;
    FontChanged();
}

void TDefAttrItem::SetFont(const TFontRecord& font) {
    Font = font;
    FontChanged();
}

void TDefAttrItem::FontChanged() {
    // Without a parser a change is only stored, and nothing is resolved again.
    if (Parser) Parser->FontsChanged();
}

void TDefAttrItem::Assign(const TAttrItem& source) {
    TAttrItem::Assign(source);
    // Notifies after the copy so the parser resolves fonts from the new values.
    FontChanged();
}

// ---------------------------------------------------------------------------
// Blocks

bool MatchExact(std::string_view rest, std::string_view text) {
    // The length is cut to its low byte, so a 256-character text counts as empty and never
    // matches, and a 300-character one compares only 44 characters; CheckLimits keeps texts at 255
    // or fewer, where the cut changes nothing.
    std::size_t n = text.size() & 0xFF;
    if (n == 0 || rest.size() < n) return false;
    return rest.compare(0, n, text.substr(0, n)) == 0;
}

bool MatchIgnoreCase(std::string_view rest, std::string_view text) {
    std::size_t n = text.size() & 0xFF;
    if (n == 0 || rest.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(rest[i]), b = static_cast<unsigned char>(text[i]);
        // Only ASCII letters are folded; bytes from 128 up must match exactly, so "Begin" matches
        // "BEGIN" but accented letters differ by case.
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

TSyntaxBlock::TSyntaxBlock(TCollectionBase* collection)
    : TCollectionItem(collection),
      FirstIdentChars(DefaultFirstIdentChars()),
      OtherIdentChars(DefaultOtherIdentChars()) {}

void TSyntaxBlock::Assign(const TSyntaxBlock& s) {
    // The compiled tables and the collection link are left untouched; Compile rebuilds the former.
    if (&s == this) return;
    Name = s.Name;
    ID = s.ID;
    ParentID = s.ParentID;
    CaseSensitive = s.CaseSensitive;
    UseMetaSymbol = s.UseMetaSymbol;
    UseMetaToWrapLines = s.UseMetaToWrapLines;
    MetaSymbol = s.MetaSymbol;
    FIText = s.FIText;
    FIIntNum = s.FIIntNum;
    FIFloatNum = s.FIFloatNum;
    FIHexNum = s.FIHexNum;
    FIDirective = s.FIDirective;
    FISymbol = s.FISymbol;
    FIIdentifier = s.FIIdentifier;
    UseSymbols = s.UseSymbols;
    UseLineDirectives = s.UseLineDirectives;
    UseComments = s.UseComments;
    UseSingleLineComments = s.UseSingleLineComments;
    UseMultiLineComments = s.UseMultiLineComments;
    UseFullLineComments = s.UseFullLineComments;
    UseStrings = s.UseStrings;
    UseSingleLineStrings = s.UseSingleLineStrings;
    UseMultiLineStrings = s.UseMultiLineStrings;
    UseNumbers = s.UseNumbers;
    UsePrefixedNumbers = s.UsePrefixedNumbers;
    UseSuffixedNumbers = s.UseSuffixedNumbers;
    UseMultipleNumSuffixes = s.UseMultipleNumSuffixes;
    UsePrefixedSuffixedNumbers = s.UsePrefixedSuffixedNumbers;
    UsePSNumComposition = s.UsePSNumComposition;
    UseIdentifiers = s.UseIdentifiers;
    UsePrefixedIdentifiers = s.UsePrefixedIdentifiers;
    UseSuffixedIdentifiers = s.UseSuffixedIdentifiers;
    UsePrefixedSuffixedIdentifiers = s.UsePrefixedSuffixedIdentifiers;
    UseKeywords = s.UseKeywords;
    BlockDelimiters.Assign(s.BlockDelimiters);
    LineDirectivePrefix = s.LineDirectivePrefix;
    SingleLineCommentDelimiters.Assign(s.SingleLineCommentDelimiters);
    MultiLineCommentDelimiters.Assign(s.MultiLineCommentDelimiters);
    FullLineCommentDelimiters.Assign(s.FullLineCommentDelimiters);
    SingleLineStringDelimiters.Assign(s.SingleLineStringDelimiters);
    MultiLineStringDelimiters.Assign(s.MultiLineStringDelimiters);
    NumPrefixes.Assign(s.NumPrefixes);
    NumSuffixes.Assign(s.NumSuffixes);
    NumPrefixesSuffixes.Assign(s.NumPrefixesSuffixes);
    IdentPrefixes.Assign(s.IdentPrefixes);
    IdentSuffixes.Assign(s.IdentSuffixes);
    IdentPrefixesSuffixes.Assign(s.IdentPrefixesSuffixes);
    KeywordSets.Assign(s.KeywordSets);
    FirstIdentChars = s.FirstIdentChars;
    OtherIdentChars = s.OtherIdentChars;
}

TBlockInfo::~TBlockInfo() {
    // Next is moved out first and each pass moves the following link out before the current one
    // dies, so every destroyed link has an empty Next and the stack depth stays flat however long
    // the chain is.
    std::unique_ptr<TBlockInfo> next = std::move(Next);
    while (next) next = std::move(next->Next);
}

// ---------------------------------------------------------------------------
// Global text styles

namespace {
std::vector<TGlobalTextStyle>& GlobalTextStyles() {
    // A pointer returned by FindGlobalTextStyle points into this vector and does not survive the
    // next SetGlobalTextStyles.
    static std::vector<TGlobalTextStyle> styles;
    return styles;
}
}   // namespace

void SetGlobalTextStyles(std::vector<TGlobalTextStyle> styles) { GlobalTextStyles() = std::move(styles); }

const TGlobalTextStyle* FindGlobalTextStyle(const std::string& name) {
    for (const TGlobalTextStyle& style : GlobalTextStyles())
        if (SameTextAscii(style.Name, name)) return &style;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Scheme

TSyntaxScheme::TSyntaxScheme() {
    WhitespaceAttr.FontID = -1;
    WhitespaceAttr.GlobalAttrID = "Whitespace";
    WhitespaceAttr.UseDefFont = false;
    WhitespaceAttr.UseDefBack = false;
    // FontID 12 is why FirstFreeFontID never hands out 12.
    UrlAttr.FontID = 12;
    UrlAttr.GlobalAttrID = "Url";
    UrlAttr.UseDefFont = false;
    UrlAttr.UseDefBack = false;
    // The root block joins the list through Add; ResetBlockStack then makes stack 0 refer to it.
    TSyntaxBlock& root = SyntaxBlocks.Add();
    root.Name = "Default";
    root.ID = 0;
    ResetBlockStack();
}

TSyntaxScheme::~TSyntaxScheme() = default;

void TSyntaxScheme::Assign(const TSyntaxScheme& source) {
    if (&source != this) {
        // Cleared before the font table is replaced, since the pointers refer to its old entries.
        FontsByID.fill(nullptr);
        SyntaxVersion = source.SyntaxVersion;
        Name = source.Name;
        FontTable.Assign(source.FontTable);
        SyntaxBlocks.Assign(source.SyntaxBlocks);
    }
    // Runs even for Assign(*this), so self-assignment recompiles.
    Rebuild();
}

void TSyntaxScheme::Clear() {
    // FontsByID points into the font table: forget it before the entries go.
    FontsByID.fill(nullptr);
    Name.clear();
    SyntaxVersion = 1;
    // BlockStacks, Parser and the other attributes are kept.
    SyntaxBlocks.Clear();
    FontTable.Clear();
}

void TSyntaxScheme::Rebuild() {
    if (Parser) Parser->Reset();
    else Compile();
}

void TSyntaxScheme::ResetBlockStack() {
    BlockStacks.clear();
    // Position 0 always holds the root stack: block index 0, DelimiterIndex -1.
    BlockStacks.push_back(std::make_unique<TBlockInfo>(0, -1));
}

// Blocks with IDs 0, 1 and 2 give 3; IDs outside 0 to 255 are ignored.
std::int32_t TSyntaxScheme::FirstFreeBlockID() const {
    std::bitset<256> taken;
    for (const TSyntaxBlock& block : SyntaxBlocks)
        if (block.ID >= 0 && block.ID <= 255) taken.set(static_cast<std::size_t>(block.ID));
    for (int id = 0; id <= 255; ++id)
        if (!taken.test(static_cast<std::size_t>(id))) return id;
    // Every ID is in use: handing out 0 would give two blocks the same ID.
    return -1;
}

void TSyntaxScheme::SwapContent(TSyntaxScheme& other) noexcept {
    // Each scheme's pointers refer to its own font table, which is about to move to the other
    // scheme. Compiled tables and block stacks are not exchanged.
    FontsByID.fill(nullptr);
    other.FontsByID.fill(nullptr);
    Name.swap(other.Name);
    std::swap(SyntaxVersion, other.SyntaxVersion);
    SyntaxBlocks.Swap(other.SyntaxBlocks);
    FontTable.Swap(other.FontTable);
}

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A 300-character MetaSymbol-free prefix in block "Pascal" reports its property name, 300 and the
// 255 limit.
void CheckTextLength(const TSyntaxBlock& block, const char* what, const std::string& text) {
    if (text.size() > MaxDelimiterLength)
        throw ESchemeLimitError("Block " + Quoted(block.Name) + ": a text of " + what + " is " +
                                std::to_string(text.size()) + " characters long; at most " +
                                std::to_string(MaxDelimiterLength) + " are allowed.");
}

template <class List>
void CheckLineTokens(const TSyntaxBlock& block, const char* what, const List& list) {
    // Line tokens have only a left text; CheckBlockTokens also checks the right one.
    for (const auto& item : list) CheckTextLength(block, what, item.LeftDelimiter);
}

template <class List>
void CheckBlockTokens(const TSyntaxBlock& block, const char* what, const List& list) {
    for (const auto& item : list) {
        CheckTextLength(block, what, item.LeftDelimiter);
        CheckTextLength(block, what, item.RightDelimiter);
    }
}

}   // namespace

void TSyntaxScheme::CheckLimits() const {
    // The block count is checked before any block, so a scheme over the limit fails without
    // visiting its blocks.
    if (SyntaxBlocks.Count() > MaxSyntaxBlocks)
        throw ESchemeLimitError("The syntax scheme has " + std::to_string(SyntaxBlocks.Count()) + " blocks; at most " +
                                std::to_string(MaxSyntaxBlocks) + " are allowed.");
    for (const TSyntaxBlock& b : SyntaxBlocks) {
        // Every item is checked, including those with UseToken false and a LineDirectivePrefix
        // whose block has UseLineDirectives off.
        if (b.BlockDelimiters.Count() > MaxBlockDelimiters)
            throw ESchemeLimitError("Block " + Quoted(b.Name) + " has " + std::to_string(b.BlockDelimiters.Count()) +
                                    " delimiter pairs; at most " + std::to_string(MaxBlockDelimiters) +
                                    " are allowed.");
        for (const TDelimiters& d : b.BlockDelimiters) {
            CheckTextLength(b, "BlockDelimiters", d.LeftDelimiter);
            CheckTextLength(b, "BlockDelimiters", d.RightDelimiter);
        }
        CheckTextLength(b, "LineDirectivePrefix", b.LineDirectivePrefix);
        CheckLineTokens(b, "SingleLineCommentDelimiters", b.SingleLineCommentDelimiters);
        CheckBlockTokens(b, "MultiLineCommentDelimiters", b.MultiLineCommentDelimiters);
        CheckLineTokens(b, "FullLineCommentDelimiters", b.FullLineCommentDelimiters);
        CheckBlockTokens(b, "SingleLineStringDelimiters", b.SingleLineStringDelimiters);
        CheckBlockTokens(b, "MultiLineStringDelimiters", b.MultiLineStringDelimiters);
        CheckLineTokens(b, "NumPrefixes", b.NumPrefixes);
        CheckLineTokens(b, "NumSuffixes", b.NumSuffixes);
        CheckBlockTokens(b, "NumPrefixesSuffixes", b.NumPrefixesSuffixes);
        CheckLineTokens(b, "IdentPrefixes", b.IdentPrefixes);
        CheckLineTokens(b, "IdentSuffixes", b.IdentSuffixes);
        CheckBlockTokens(b, "IdentPrefixesSuffixes", b.IdentPrefixesSuffixes);
        // Keywords are split first, so the limit applies to each word, not to the whole list.
        for (const TKeywordSet& set : b.KeywordSets)
            for (const std::string& word : SplitKeywords(set.Keywords)) CheckTextLength(b, "KeywordSets", word);
    }
}

std::vector<std::string> SplitKeywords(const std::string& text) {
    std::vector<std::string> words;
    const std::size_t n = text.size();
    // The list ends at its end or at a character 0, like the zero-terminated text it stands for.
    auto at = [&](std::size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(text[i]) : 0; };
    auto blank = [&](std::size_t i) {
        unsigned char c = at(i);
        return c >= 1 && c <= 32;
    };
    std::size_t p = 0;
    while (blank(p)) ++p;
    while (at(p) != 0) {
        std::string word;
        // An unclosed quotation runs to the end of the list. After a closing mark no comma is
        // needed: "ab"cd yields ab and cd.
        if (at(p) == '"') {
            ++p;
            while (at(p) != 0) {
                if (at(p) == '"') {
                    if (at(p + 1) == '"') {
                        word += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                word += static_cast<char>(at(p));
                ++p;
            }
        } else {
            std::size_t start = p;
            while (at(p) > ' ' && at(p) != ',') ++p;
            word = text.substr(start, p - start);
        }
        if (!word.empty()) words.push_back(std::move(word));
        while (blank(p)) ++p;
        // Only one comma is taken per pass; a second comma starts an empty word, which is then
        // dropped. Tracing ` a, "b""c" ,,d` gives a, b"c and d.
        if (at(p) == ',') {
            ++p;
            while (blank(p)) ++p;
        }
    }
    return words;
}
