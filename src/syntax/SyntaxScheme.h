// The highlighting scheme: a tree of syntax blocks with their token rules and
// a font table, the per-block tables compiled from them for the line parser,
// and the resolution of the font table into the 256 FontIDs the editor draws
// with. Plain C++ only.
#pragma once

#include "syntax/SchemeTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Errors

class ESchemeError : public std::runtime_error {
public:
    explicit ESchemeError(const std::string& msg) : std::runtime_error(msg) {}
};
// A position outside a collection ("List index out of bounds (5)").
class ESchemeIndexError : public ESchemeError {
    using ESchemeError::ESchemeError;
};
// A scheme beyond 256 blocks, 64 delimiter pairs per block or 255-character texts.
class ESchemeLimitError : public ESchemeError {
    using ESchemeError::ESchemeError;
};
// The file could not be opened, created or written.
class ESchemeFileError : public ESchemeError {
    using ESchemeError::ESchemeError;
};
// The scheme text is broken ("Identifier expected on line 3").
class ESchemeReadError : public ESchemeError {
    using ESchemeError::ESchemeError;
};

// Limits that the line state and the compiled opener entries rely on.
constexpr int MaxSyntaxBlocks = 256;
constexpr int MaxBlockDelimiters = 64;
constexpr std::size_t MaxDelimiterLength = 255;

// ---------------------------------------------------------------------------
// Collections: ordered lists that own their items; every item knows its
// collection and its position.

class TCollectionBase;

class TCollectionItem {
public:
    explicit TCollectionItem(TCollectionBase* collection) : FCollection(collection) {}
    virtual ~TCollectionItem() = default;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollectionBase* Collection() const { return FCollection; }
    int Index() const;   // -1 outside any collection

private:
    friend class TCollectionBase;
    TCollectionBase* FCollection;
};

class TCollectionBase {
public:
    virtual ~TCollectionBase() = default;
    virtual int Count() const = 0;
    virtual int IndexOf(const TCollectionItem* item) const = 0;

protected:
    static void Rebind(TCollectionItem& item, TCollectionBase* collection) { item.FCollection = collection; }
    [[noreturn]] static void IndexError(int index);
};

template <class T>
class TCollection : public TCollectionBase {
public:
    TCollection() = default;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int Count() const override { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }

    T& Items(int index) {
        if (index < 0 || index >= Count()) IndexError(index);
        return *FItems[static_cast<std::size_t>(index)];
    }
    const T& Items(int index) const {
        if (index < 0 || index >= Count()) IndexError(index);
        return *FItems[static_cast<std::size_t>(index)];
    }
    T& operator[](int index) { return Items(index); }
    const T& operator[](int index) const { return Items(index); }

    // Creates an item of the collection's item class with its creation defaults.
    T& Add() {
        FItems.push_back(std::make_unique<T>(this));
        T& item = *FItems.back();
        Added(item);
        return item;
    }
    void Clear() { FItems.clear(); }
    void Delete(int index) {
        Items(index);
        FItems.erase(FItems.begin() + index);
    }

    // Empties the collection and adds one copy of every source item, in order.
    void Assign(const TCollection& source) {
        if (&source == this) return;
        Clear();
        for (const auto& item : source.FItems) Add().Assign(*item);
    }

    // Exchanges the items of two collections; each item then knows its new collection.
    void Swap(TCollection& other) noexcept {
        FItems.swap(other.FItems);
        for (auto& item : FItems) Rebind(*item, this);
        for (auto& item : other.FItems) Rebind(*item, &other);
    }

    int IndexOf(const TCollectionItem* item) const override {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item) return static_cast<int>(i);
        return -1;
    }

    class const_iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(Inner it) : FIt(it) {}
        const T& operator*() const { return **FIt; }
        const T* operator->() const { return FIt->get(); }
        const_iterator& operator++() {
            ++FIt;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return FIt != o.FIt; }
        bool operator==(const const_iterator& o) const { return FIt == o.FIt; }

    private:
        Inner FIt;
    };
    class iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::iterator;
        explicit iterator(Inner it) : FIt(it) {}
        T& operator*() const { return **FIt; }
        T* operator->() const { return FIt->get(); }
        iterator& operator++() {
            ++FIt;
            return *this;
        }
        bool operator!=(const iterator& o) const { return FIt != o.FIt; }
        bool operator==(const iterator& o) const { return FIt == o.FIt; }

    private:
        Inner FIt;
    };
    iterator begin() { return iterator(FItems.begin()); }
    iterator end() { return iterator(FItems.end()); }
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

protected:
    // Called after a new item has joined the collection.
    virtual void Added(T&) {}

private:
    std::vector<std::unique_ptr<T>> FItems;
};

// ---------------------------------------------------------------------------
// Token items

class TToken : public TCollectionItem {
public:
    explicit TToken(TCollectionBase* collection = nullptr) : TCollectionItem(collection) {}
    std::int32_t FontID = -1;   // written to the editor as its low byte
    bool UseToken = true;   // false: the item stays in the scheme but never matches
};

class TLineToken : public TToken {
public:
    using TToken::TToken;
    std::string LeftDelimiter;
    virtual void Assign(const TLineToken& source);
};

class TBlockToken : public TLineToken {
public:
    using TLineToken::TLineToken;
    std::string RightDelimiter;
    // From a plain TLineToken it copies as a TLineToken does and keeps its RightDelimiter.
    void Assign(const TLineToken& source) override;
};

class TKeywordSet : public TToken {
public:
    using TToken::TToken;
    std::string Name;
    std::string Keywords;   // words separated by commas
    void Assign(const TKeywordSet& source);
};

class TLineTokenList : public TCollection<TLineToken> {};
class TBlockTokenList : public TCollection<TBlockToken> {};
class TKeywordSetList : public TCollection<TKeywordSet> {};

// One pair of delimiters that opens and closes a block.
class TDelimiters : public TCollectionItem {
public:
    explicit TDelimiters(TCollectionBase* collection = nullptr) : TCollectionItem(collection) {}
    bool UseToken = true;
    std::string LeftDelimiter;
    std::string RightDelimiter;
    bool DelimitersArePartOfBlock = false;
    void Assign(const TDelimiters& source);
};

class TDelimitersList : public TCollection<TDelimiters> {};

// ---------------------------------------------------------------------------
// Font table

class TAttrItem : public TCollectionItem {
public:
    // Outside any table the FontID is -1; a table gives a new entry its first free FontID.
    explicit TAttrItem(TCollectionBase* collection = nullptr);
    std::int32_t FontID;
    std::string GlobalAttrID;
    std::int32_t BlockID = 0;
    TFontRecord Font;
    TFontRecord UsedFont;   // resolved; never stored or copied
    TColor BackColor = clWindow;
    TColor UsedBack = 0;   // resolved; never stored or copied
    bool UseDefFont = true;
    bool UseDefBack = true;
    virtual void Assign(const TAttrItem& source);
};

class TFontList : public TCollection<TAttrItem> {
public:
    // The lowest value 0 to 255, other than 12, that no entry's FontID equals; -1 when none is free.
    std::int32_t FirstFreeFontID() const;
    // The first entry in table order with that FontID, or nullptr.
    TAttrItem* FindByFontID(std::int32_t fontID);
    const TAttrItem* FindByFontID(std::int32_t fontID) const;
    TAttrItem& GetItem(int index) { return Items(index); }

protected:
    void Added(TAttrItem& item) override;
};

// What a scheme needs from the parser that owns it (the line parser implements it).
class ISchemeParser {
public:
    virtual ~ISchemeParser() = default;
    // Compiles the scheme and resets the parse state.
    virtual void Reset() = 0;
    // Resolves the fonts again (TSyntaxScheme::BuildFonts) and tells the attached editors.
    virtual void FontsChanged() = 0;
    // The default font and background.
    virtual const TAttrItem& DefaultAttr() const = 0;
};

// The default attribute of a parser: a font-table entry outside any table.
// Its UseDefFont and UseDefBack carry no meaning. Changing its font or
// background tells the parser.
class TDefAttrItem : public TAttrItem {
public:
    explicit TDefAttrItem(ISchemeParser* parser = nullptr) : TAttrItem(nullptr), Parser(parser) {}
    ISchemeParser* Parser;
    void SetBackColor(TColor color);
    void SetFont(const TFontRecord& font);
    // For callers that changed Font in place.
    void FontChanged();
    void Assign(const TAttrItem& source) override;
};

// ---------------------------------------------------------------------------
// Syntax blocks

// Text match at the start of `rest` (the line from a position to its end):
// exact, or with "a"-"z" taken as "A"-"Z". An empty text never matches.
using TMatchRule = bool (*)(std::string_view rest, std::string_view text);
bool MatchExact(std::string_view rest, std::string_view text);
bool MatchIgnoreCase(std::string_view rest, std::string_view text);

// 256 buckets, one per first byte: "," followed by each word and a comma.
using TKeywordTable = std::array<std::string, 256>;

class TSyntaxBlock : public TCollectionItem {
public:
    explicit TSyntaxBlock(TCollectionBase* collection = nullptr);

    // Published properties, in the order in which they are written.
    std::string Name;
    std::int32_t ID = -1;
    std::int32_t ParentID = -1;
    bool CaseSensitive = false;
    bool UseMetaSymbol = false;
    bool UseMetaToWrapLines = true;
    char MetaSymbol = '\0';
    std::int32_t FIText = -1;
    std::int32_t FIIntNum = -1;
    std::int32_t FIFloatNum = -1;
    std::int32_t FIHexNum = -1;
    std::int32_t FIDirective = -1;
    std::int32_t FISymbol = -1;
    std::int32_t FIIdentifier = -1;
    bool UseSymbols = false;
    bool UseLineDirectives = false;
    bool UseComments = false;
    bool UseSingleLineComments = false;
    bool UseMultiLineComments = false;
    bool UseFullLineComments = false;
    bool UseStrings = false;
    bool UseSingleLineStrings = false;
    bool UseMultiLineStrings = false;
    bool UseNumbers = false;
    bool UsePrefixedNumbers = false;
    bool UseSuffixedNumbers = false;
    bool UseMultipleNumSuffixes = false;
    bool UsePrefixedSuffixedNumbers = false;
    bool UsePSNumComposition = false;
    bool UseIdentifiers = false;
    bool UsePrefixedIdentifiers = false;
    bool UseSuffixedIdentifiers = false;
    bool UsePrefixedSuffixedIdentifiers = false;
    bool UseKeywords = false;
    TDelimitersList BlockDelimiters;
    std::string LineDirectivePrefix;
    TLineTokenList SingleLineCommentDelimiters;
    TBlockTokenList MultiLineCommentDelimiters;
    TLineTokenList FullLineCommentDelimiters;
    TBlockTokenList SingleLineStringDelimiters;
    TBlockTokenList MultiLineStringDelimiters;
    TLineTokenList NumPrefixes;
    TLineTokenList NumSuffixes;
    TBlockTokenList NumPrefixesSuffixes;
    TLineTokenList IdentPrefixes;
    TLineTokenList IdentSuffixes;
    TBlockTokenList IdentPrefixesSuffixes;
    TKeywordSetList KeywordSets;

    // Written after the published properties, each only when it differs from its default.
    TCharSet FirstIdentChars;
    TCharSet OtherIdentChars;

    // Compiled state (never stored or copied; rebuilt by TSyntaxScheme::Compile).
    std::vector<std::string> SingleLineCommentOpeners, MultiLineCommentOpeners, FullLineCommentOpeners,
        SingleLineStringOpeners, MultiLineStringOpeners;
    std::vector<std::string> NumPrefixTexts, NumSuffixTexts, IdentPrefixTexts, IdentSuffixTexts;
    std::vector<TKeywordTable> KeywordTables;
    std::vector<std::int32_t> SingleLineCommentItems, MultiLineCommentItems, FullLineCommentItems,
        SingleLineStringItems, MultiLineStringItems, KeywordSetItems;
    TMatchRule MatchAt = nullptr;
    std::vector<std::string> InnerOpeners, OuterOpeners;
    // Bit 17 DelimitersArePartOfBlock, bit 16 the child's CaseSensitive,
    // bits 8-15 the child's index in SyntaxBlocks, bits 0-7 the pair's index.
    std::vector<std::uint32_t> InnerOpenerEntries, OuterOpenerEntries;

    // Copies the 48 published properties and both character sets.
    void Assign(const TSyntaxBlock& source);
};

class TSyntaxBlockList : public TCollection<TSyntaxBlock> {};

// One link of a block stack. A chain is owned by its first link.
struct TBlockInfo {
    std::int32_t BlockIndex = 0;
    std::int32_t DelimiterIndex = -1;
    std::unique_ptr<TBlockInfo> Next;
    TBlockInfo() = default;
    TBlockInfo(std::int32_t blockIndex, std::int32_t delimiterIndex)
        : BlockIndex(blockIndex), DelimiterIndex(delimiterIndex) {}
    ~TBlockInfo();   // frees the rest of the chain without recursion
};

// ---------------------------------------------------------------------------
// Global text styles of the editor platform (consulted by BuildFonts).

struct TGlobalTextStyle {
    std::string Name;
    TColor FontColor = clWindowText;
    TFontStyles FontStyle;
    TColor Color = clWindow;
};
// The editor platform installs its styles here; by default there are none.
void SetGlobalTextStyles(std::vector<TGlobalTextStyle> styles);
// The first style whose name equals the text ignoring ASCII case, or nullptr.
const TGlobalTextStyle* FindGlobalTextStyle(const std::string& name);

// ---------------------------------------------------------------------------
// The scheme

class TSyntaxScheme {
public:
    // One block "Default" with ID 0, an empty font table, SyntaxVersion 1, the root block stack.
    TSyntaxScheme();
    virtual ~TSyntaxScheme();
    TSyntaxScheme(const TSyntaxScheme&) = delete;
    TSyntaxScheme& operator=(const TSyntaxScheme&) = delete;

    TCharSet FreeSymbolChars;
    std::array<TAttrItem*, 256> FontsByID{};
    TAttrItem UrlAttr;
    TAttrItem WhitespaceAttr;
    ISchemeParser* Parser = nullptr;
    std::string Name;
    bool UseGlobalOptions = false;
    TSyntaxBlockList SyntaxBlocks;
    TFontList FontTable;
    std::vector<std::unique_ptr<TBlockInfo>> BlockStacks;
    std::int32_t SyntaxVersion = 1;

    // Copies SyntaxVersion, Name, FontTable and SyntaxBlocks, then Rebuild.
    virtual void Assign(const TSyntaxScheme& source);
    // Name empty, SyntaxVersion 1, no blocks, no font entries; nothing is compiled.
    void Clear();
    // With a parser: the parser's Reset; without: Compile.
    void Rebuild();
    // Brings a scheme older than version 2 to the block tree; SyntaxVersion becomes 3.
    virtual void UpgradeVersion();
    // Upgrades, then rebuilds every compiled table. Fails with ESchemeLimitError,
    // changing nothing, when the scheme is beyond the limits.
    virtual void Compile();
    // Fills FontsByID and the resolved fonts and backgrounds.
    void BuildFonts();
    // Frees every block stack and interns the root stack at position 0.
    void ResetBlockStack();
    // The lowest value 0 to 255 that no block's ID equals; -1 when all 256 are taken.
    std::int32_t FirstFreeBlockID() const;
    // Throws ESchemeLimitError when the scheme holds more than 256 blocks, a block
    // more than 64 delimiter pairs, or a delimiter, prefix, suffix or keyword
    // longer than 255 characters.
    void CheckLimits() const;

    // Replaces the scheme by the one in the file; on any failure the scheme stays as it was.
    void LoadFromFile(const std::string& fileName);
    // Writes the scheme; creates or replaces the file (through a new file beside
    // it, so a failed save leaves the old file as it was).
    void SaveToFile(const std::string& fileName) const;

private:
    // Exchanges the stored content (Name, SyntaxVersion, SyntaxBlocks, FontTable)
    // with another scheme and forgets the resolved fonts of both.
    void SwapContent(TSyntaxScheme& other) noexcept;
};

// Splits a keyword list by the comma-text rule: leading characters 1 to 32
// are skipped, a word in double quotation marks runs to the closing one (a
// doubled mark standing for one), any other word up to the next comma or
// character 0 to 32; empty words are dropped.
std::vector<std::string> SplitKeywords(const std::string& keywords);
