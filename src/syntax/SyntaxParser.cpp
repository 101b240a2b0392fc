// The line parser: component, line state, interned block stacks, the per-line
// loop that enters and leaves blocks, and the FontID of each token.
#include "syntax/SyntaxParser.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Parser base

TSimpleParser::~TSimpleParser() {
    // Each buffer may detach itself while it is told, so work on a copy.
    std::vector<ISyntaxBuffer*> buffers;
    buffers.swap(FBuffers);
    for (ISyntaxBuffer* b : buffers) b->ParserDestroyed(*this);
}

void TSimpleParser::AttachBuffer(ISyntaxBuffer* buffer) {
    if (buffer && std::find(FBuffers.begin(), FBuffers.end(), buffer) == FBuffers.end()) FBuffers.push_back(buffer);
}

void TSimpleParser::DetachBuffer(ISyntaxBuffer* buffer) {
    FBuffers.erase(std::remove(FBuffers.begin(), FBuffers.end(), buffer), FBuffers.end());
}

void TSimpleParser::NotifyFontsChanged() {
    std::vector<ISyntaxBuffer*> buffers = FBuffers;
    for (ISyntaxBuffer* b : buffers)
        if (std::find(FBuffers.begin(), FBuffers.end(), b) != FBuffers.end()) b->ParserFontsChanged(*this);
}

// ---------------------------------------------------------------------------
// The process-wide list of parsers that receive "global options changed".

namespace {

std::vector<TSyntaxParser*>& GlobalOptionListeners() {
    static std::vector<TSyntaxParser*> list;
    return list;
}

}   // namespace

void SendGlobalOptionsChanged() {
    std::vector<TSyntaxParser*> parsers = GlobalOptionListeners();
    for (TSyntaxParser* p : parsers) p->GlobalOptionsChanged();
}

// ---------------------------------------------------------------------------
// Component

TSyntaxParser::TSyntaxParser() : FDefaultAttr(this) {
    FDefaultAttr.Font.Name = "Courier New";
    FDefaultAttr.Font.SetSize(10);
    FDefaultAttr.BackColor = clWindow;
    FScheme.Parser = this;
    GlobalOptionListeners().push_back(this);
    FClasses = &FNoClasses;
    FStart = &FNoStarts;
    FQuickTable = &FNoQuick;
    FFontMap = IdentityFontMap().data();
}

TSyntaxParser::~TSyntaxParser() {
    auto& list = GlobalOptionListeners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FScheme.Parser = nullptr;
    FDefaultAttr.Parser = nullptr;
}

void TSyntaxParser::SetSyntaxScheme(const TSyntaxScheme& value) {
    if (&value == &FScheme) return;
    FScheme.Clear();
    FScheme.Assign(value);   // ends with Rebuild, which resets this parser
}

void TSyntaxParser::SetDefaultAttr(const TAttrItem& value) {
    FDefaultAttr.Assign(value);   // tells this parser through FontsChanged
}

void TSyntaxParser::SetUseGlobalOptions(bool value) {
    if (value == FScheme.UseGlobalOptions) return;
    FScheme.UseGlobalOptions = value;
    FontsChanged();
}

void TSyntaxParser::GlobalOptionsChanged() {
    if (FScheme.UseGlobalOptions) FontsChanged();
}

const TFontRecord& TSyntaxParser::GetFont(std::int32_t fontID) const {
    if (fontID >= 0 && fontID <= 255)
        if (const TAttrItem* e = FScheme.FontsByID[static_cast<std::size_t>(fontID)]) return e->UsedFont;
    return FScheme.WhitespaceAttr.UsedFont;
}

bool TSyntaxParser::GetBackColor(std::int32_t fontID, TColor& color) const {
    const TAttrItem* e = nullptr;
    if (fontID >= 0 && fontID <= 255) e = FScheme.FontsByID[static_cast<std::size_t>(fontID)];
    color = e ? e->UsedBack : FScheme.WhitespaceAttr.UsedBack;
    return true;
}

void TSyntaxParser::Reset() {
    FScheme.Compile();   // also resolves the fonts and tells the buffers
    BuildClassTables();
    FStackIndex = EnterBlock(0, TEnterHow::Validate);
    FDelimiterIndex = 0;
    FItemIndex = 0;
    FTokenKind = stText;
    FPos = 0;
}

void TSyntaxParser::FontsChanged() {
    FScheme.BuildFonts();
    // Every compilation ends here, so the character classes follow the compiled tables.
    BuildClassTables();
    NotifyFontsChanged();
}

// ---------------------------------------------------------------------------
// Tables derived from the compiled scheme

void TSyntaxParser::TKeywordIndex::BuildHash() {
    Texts.clear();
    std::size_t count = 0;
    for (const auto& list : Entries) count += list.size();
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    Slots.assign(size, TSlot{});
    for (const auto& list : Entries)
        for (const TKeywordEntry& e : list) {
            const std::uint32_t h = HashOf(e.Text);
            std::size_t k = h & (size - 1);
            bool known = false;
            for (; Slots[k].Entry != 0; k = (k + 1) & (size - 1)) {
                const TKeywordEntry& t = Texts[Slots[k].Entry - 1];
                if (Slots[k].Hash == h && t.Text == e.Text) {
                    // Entries are in table order: the first table holding a text names it.
                    known = true;
                    break;
                }
            }
            if (known) continue;
            Texts.push_back(e);
            Slots[k] = TSlot{static_cast<std::uint32_t>(Texts.size()), h};
        }
    Filter.assign(Texts.empty() ? 0 : 1024, 0);
    for (const TKeywordEntry& e : Texts) {
        const std::uint32_t k = FilterKey(e.Text);
        Filter[k >> 6] |= std::uint64_t{1} << (k & 63);
    }
}

void TSyntaxParser::BuildClassTables() {
    FBlockClasses.assign(static_cast<std::size_t>(FScheme.SyntaxBlocks.Count()), TClassTable{});
    std::size_t i = 0;
    for (const TSyntaxBlock& b : FScheme.SyntaxBlocks) {
        TClassTable& t = FBlockClasses[i++];
        for (unsigned c = 1; c < 256; ++c)   // character 0 ends the line and is in no class
            t[c] = static_cast<std::uint8_t>((b.FirstIdentChars.Contains(static_cast<unsigned char>(c)) ? 1u : 0u) |
                                             (b.OtherIdentChars.Contains(static_cast<unsigned char>(c)) ? 2u : 0u));
    }
    for (unsigned c = 0; c < 256; ++c)
        FFreeSymbol[c] = c != 0 && FScheme.FreeSymbolChars.Contains(static_cast<unsigned char>(c));

    FKeywordIndex.assign(static_cast<std::size_t>(FScheme.SyntaxBlocks.Count()), {});
    FStarts.assign(static_cast<std::size_t>(FScheme.SyntaxBlocks.Count()), TStartTable{});
    FQuick.assign(static_cast<std::size_t>(FScheme.SyntaxBlocks.Count()), TQuickTable{});
    i = 0;
    for (const TSyntaxBlock& b : FScheme.SyntaxBlocks) {
        TKeywordIndex& index = FKeywordIndex[i];
        for (std::size_t t = 0; t < b.KeywordTables.size(); ++t) {
            const TKeywordTable& table = b.KeywordTables[t];
            for (unsigned c = 0; c < 256; ++c) {
                const std::string& bucket = table[c];
                // The texts between two neighbouring commas; one that does not
                // begin with the bucket's byte is never looked for in it.
                std::size_t p = bucket.find(',');
                while (p != std::string::npos) {
                    const std::size_t q = bucket.find(',', p + 1);
                    if (q == std::string::npos) break;
                    if (q > p + 1 && static_cast<unsigned char>(bucket[p + 1]) == c) {
                        const std::size_t n = q - p - 1;
                        index.Entries[c].push_back({bucket.substr(p + 1, n), static_cast<std::int32_t>(t)});
                    }
                    p = q;
                }
            }
        }

        index.BuildHash();
        {
            auto hasComma = [](const std::string& t) { return t.find(',') != std::string::npos; };
            bool affix = false;
            for (const std::string& t : b.IdentPrefixTexts) affix = affix || hasComma(t);
            for (const std::string& t : b.IdentSuffixTexts) affix = affix || hasComma(t);
            for (const TBlockToken& t : b.IdentPrefixesSuffixes)
                affix = affix || hasComma(t.LeftDelimiter) || hasComma(t.RightDelimiter);
            index.CommaOnlyFirst = !affix && !(FBlockClasses[i][static_cast<unsigned char>(',')] & 2u);
        }

        TStartTable& starts = FStarts[i];
        auto add = [&](const std::string& text, std::uint16_t rule) {
            if (text.empty()) return;
            const unsigned c = static_cast<unsigned char>(text[0]);
            starts[c] = static_cast<std::uint16_t>(starts[c] | rule);
            // A block that ignores case matches "a" to "z" and "A" to "Z" alike.
            if (!b.CaseSensitive && c >= 'a' && c <= 'z')
                starts[c - 32] = static_cast<std::uint16_t>(starts[c - 32] | rule);
            if (!b.CaseSensitive && c >= 'A' && c <= 'Z')
                starts[c + 32] = static_cast<std::uint16_t>(starts[c + 32] | rule);
        };
        for (const std::string& o : b.SingleLineCommentOpeners) add(o, kSingleLineComment);
        for (const std::string& o : b.MultiLineCommentOpeners) add(o, kMultiLineComment);
        for (const std::string& o : b.FullLineCommentOpeners) add(o, kFullLineComment);
        for (const std::string& o : b.SingleLineStringOpeners) add(o, kSingleLineString);
        for (const std::string& o : b.MultiLineStringOpeners) add(o, kMultiLineString);
        for (const std::string& o : b.NumPrefixTexts) add(o, kNumPrefix);
        for (const TBlockToken& t : b.NumPrefixesSuffixes)
            if (t.UseToken) add(t.LeftDelimiter, kNumPrefixSuffix);
        for (const std::string& o : b.IdentPrefixTexts) add(o, kIdentPrefix);
        for (const TBlockToken& t : b.IdentPrefixesSuffixes)
            if (t.UseToken) add(t.LeftDelimiter, kIdentPrefixSuffix);
        add(b.LineDirectivePrefix, kDirective);
        BuildQuickTable(b, FBlockClasses[i], starts, FQuick[i]);
        ++i;
    }
    const bool inRange = FCurrentBlockIndex >= 0 && static_cast<std::size_t>(FCurrentBlockIndex) < FBlockClasses.size();
    FClasses = inRange ? &FBlockClasses[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoClasses;
    FStart = inRange ? &FStarts[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoStarts;
    FQuickTable = inRange ? &FQuick[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoQuick;
}

// Which bytes begin a token that NextToken would settle without a rule
// matching: blanks and free symbols always come first; a first identifier
// character that no rule text (opener, prefix, directive) begins with and
// that is no digit can only begin an identifier, which no suffix can extend
// when the block has none; a byte that only identifier prefixes begin, the
// first of them being that byte alone, is that prefix, and with a first
// identifier character after it begins a prefixed identifier.
void TSyntaxParser::BuildQuickTable(const TSyntaxBlock& b, const TClassTable& classes, const TStartTable& starts,
                                    TQuickTable& quick) const {
    const auto length = [](const std::string& t) { return t.size() & 0xFF; };   // the length that matches
    bool suffixes = false;
    if (b.UseSuffixedIdentifiers)
        for (const std::string& t : b.IdentSuffixTexts) suffixes = suffixes || length(t) != 0;
    const bool exact = (b.MatchAt ? b.MatchAt : (b.CaseSensitive ? MatchExact : MatchIgnoreCase)) == MatchExact;
    const auto fold = [exact](unsigned c) { return !exact && c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (unsigned c = 1; c < 256; ++c) {
        std::uint8_t kind = kSlowToken;
        if (c <= 32) kind = kBlankRun;
        else if (FFreeSymbol[c]) kind = kFreeSymbolRun;
        else if (c >= '0' && c <= '9') kind = kSlowToken;
        else if (starts[c] == 0 && (classes[c] & 1u) && !suffixes) kind = kIdentifier;
        else if (starts[c] == kIdentPrefix && b.UsePrefixedIdentifiers) {
            // The first prefix that can match here must be this byte alone.
            for (std::size_t k = 0; k < b.IdentPrefixTexts.size(); ++k) {
                const std::string& t = b.IdentPrefixTexts[k];
                if (length(t) == 0 || fold(static_cast<unsigned char>(t[0])) != fold(c)) continue;
                if (length(t) == 1 && k < 256) {
                    kind = kPrefixed;
                    quick.Prefix[c] = static_cast<std::uint8_t>(k);
                }
                break;
            }
        }
        quick.Kind[c] = kind;
    }
}

void TSyntaxParser::EnsureTables() {
    if (FBlockClasses.size() != static_cast<std::size_t>(FScheme.SyntaxBlocks.Count())) BuildClassTables();
}

// Keeps FStackParent in step with the scheme's interned stacks. A compilation
// leaves only the root stack; stacks interned by someone else get their
// parent by comparing chains.
void TSyntaxParser::SyncStackParents() {
    const auto& stacks = FScheme.BlockStacks;
    if (FStackParent.size() == stacks.size()) return;
    auto sameChain = [](const TBlockInfo* a, const TBlockInfo* b) {
        while (a && b) {
            if (a->BlockIndex != b->BlockIndex || a->DelimiterIndex != b->DelimiterIndex) return false;
            a = a->Next.get();
            b = b->Next.get();
        }
        return a == nullptr && b == nullptr;
    };
    FStackParent.assign(stacks.size(), 0);
    for (std::size_t j = 1; j < stacks.size(); ++j) {
        const TBlockInfo* rest = stacks[j] ? stacks[j]->Next.get() : nullptr;
        for (std::size_t k = 0; k < stacks.size(); ++k)
            if (k != j && stacks[k] && sameChain(stacks[k].get(), rest)) {
                FStackParent[j] = static_cast<std::int32_t>(k);
                break;
            }
    }
}

// ---------------------------------------------------------------------------
// Block stacks

std::int32_t TSyntaxParser::EnterBlock(std::uint32_t value, TEnterHow how) {
    auto& stacks = FScheme.BlockStacks;
    if (stacks.empty()) FScheme.ResetBlockStack();
    SyncStackParents();

    std::int32_t result = 0;
    switch (how) {
        case TEnterHow::Validate:
            // A position that is not interned (a state from before the last compilation) is the root.
            result = value < stacks.size() && stacks[value] ? static_cast<std::int32_t>(value) : 0;
            break;
        case TEnterHow::Push: {
            const std::int32_t b = static_cast<std::int32_t>((value >> 8) & 0xFF);
            const std::int32_t d = static_cast<std::int32_t>(value & 0xFF);
            result = -1;
            for (std::size_t j = 1; j < stacks.size(); ++j)
                if (FStackParent[j] == FStackIndex && stacks[j]->BlockIndex == b && stacks[j]->DelimiterIndex == d) {
                    result = static_cast<std::int32_t>(j);
                    break;
                }
            if (result < 0) {
                // The line state names a stack in 8 bits: beyond 256 stacks (or with
                // an entry naming no block) the block is not entered at all.
                if (stacks.size() >= MaxBlockStacks || b >= FScheme.SyntaxBlocks.Count()) return -1;
                auto top = std::make_unique<TBlockInfo>(b, d);
                TBlockInfo* tail = top.get();
                for (const TBlockInfo* l = stacks[static_cast<std::size_t>(FStackIndex)].get(); l; l = l->Next.get()) {
                    tail->Next = std::make_unique<TBlockInfo>(l->BlockIndex, l->DelimiterIndex);
                    tail = tail->Next.get();
                }
                stacks.push_back(std::move(top));
                FStackParent.push_back(FStackIndex);
                result = static_cast<std::int32_t>(stacks.size() - 1);
            }
            break;
        }
        case TEnterHow::Pop:
            result = FStackIndex > 0 && static_cast<std::size_t>(FStackIndex) < FStackParent.size()
                         ? FStackParent[static_cast<std::size_t>(FStackIndex)]
                         : 0;
            break;
    }

    const TBlockInfo& top = *stacks[static_cast<std::size_t>(result)];
    FCurrentBlockIndex = top.BlockIndex;
    // Fails with the collection's index error on a scheme without blocks.
    FCurrentBlock = &FScheme.SyntaxBlocks.Items(FCurrentBlockIndex);
    const bool inRange = static_cast<std::size_t>(FCurrentBlockIndex) < FBlockClasses.size();
    FClasses = inRange ? &FBlockClasses[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoClasses;
    FStart = inRange ? &FStarts[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoStarts;
    FQuickTable = inRange ? &FQuick[static_cast<std::size_t>(FCurrentBlockIndex)] : &FNoQuick;
    FMode = pmNormal;
    FDelimiterIndex = top.DelimiterIndex;
    FCaseFlag = FCurrentBlock->CaseSensitive;
    if (FCurrentBlockIndex != 0)
        FDelimitersInBlock = FDelimiterIndex >= 0 && FDelimiterIndex < FCurrentBlock->BlockDelimiters.Count() &&
                             FCurrentBlock->BlockDelimiters[FDelimiterIndex].DelimitersArePartOfBlock;
    FStackIndex = result;
    CacheTokenFonts();
    return result;
}

bool TSyntaxParser::PushBlock(std::uint32_t entry) {
    if (EnterBlock(entry, TEnterHow::Push) < 0) return false;
    FDelimitersInBlock = (entry >> 17) & 1u;
    FCaseFlag = (entry >> 16) & 1u;
    FDelimiterIndex = static_cast<std::int32_t>(entry & 0xFF);
    return true;
}

bool TSyntaxParser::TryLeaveBlock(bool left) {
    if (left || FCurrentBlockIndex == 0) return false;
    const TSyntaxBlock& b = *FCurrentBlock;
    if (FDelimiterIndex < 0 || FDelimiterIndex >= b.BlockDelimiters.Count()) return false;
    const std::string& c = b.BlockDelimiters[FDelimiterIndex].RightDelimiter;
    const std::size_t n = c.size() & 0xFF;
    if (n == 0) return false;
    if (FDelimitersInBlock) {
        // The closer belongs to the block and has just been scanned as part of it.
        if (FPos < n) return false;
        const std::size_t s = FPos - n;
        if (!MatchAt(b, s, c)) return false;
        if (IsFirst(At(s)) && s > 0 && IsOther(At(s - 1))) return false;
    } else {
        // The closer belongs to the enclosing block, which scans it next.
        const bool exact = FScheme.SyntaxBlocks[0].CaseSensitive;
        if (!(exact ? MatchExact : MatchIgnoreCase)(Rest(FPos), c)) return false;
        if (IsFirst(At(FPos)) && IsOther(At(FPos + n))) return false;
    }
    EnterBlock(0, TEnterHow::Pop);
    return true;
}

// ---------------------------------------------------------------------------
// Line state

bool TSyntaxParser::StateFits(std::uint32_t stackIndex) const {
    if (stackIndex >= FScheme.BlockStacks.size()) return false;
    const TSyntaxBlock& b = *FCurrentBlock;
    if (FCurrentBlockIndex != 0 && (FDelimiterIndex < 0 || FDelimiterIndex >= b.BlockDelimiters.Count())) return false;
    const auto inList = [&](const std::vector<std::int32_t>& items) {
        return FItemIndex >= 0 && static_cast<std::size_t>(FItemIndex) < items.size();
    };
    switch (FMode) {
        case pmNormal:
        case pmLineDirective:
            return true;
        case pmMultiLineComment:
            return inList(b.MultiLineCommentItems);
        case pmSingleLineString:
            return inList(b.SingleLineStringItems);
        case pmMultiLineString:
            return inList(b.MultiLineStringItems);
        default:
            return false;
    }
}

TLineParseState TSyntaxParser::ComposeState() const {
    return (static_cast<std::uint32_t>(FStackIndex & 0xFF) << 24) |
           (static_cast<std::uint32_t>(FDelimitersInBlock) << 23) | (static_cast<std::uint32_t>(FCaseFlag) << 22) |
           (static_cast<std::uint32_t>(FDelimiterIndex & 0x3F) << 16) | (static_cast<std::uint32_t>(FMode) << 8) |
           static_cast<std::uint32_t>(FItemIndex & 0xFF);
}

// ---------------------------------------------------------------------------
// FontID of a token

namespace {

template <class List>
std::int32_t ItemFontID(const List& list, const std::vector<std::int32_t>& items, std::int32_t itemIndex,
                        std::int32_t fallback) {
    if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= items.size()) return fallback;
    const std::int32_t i = items[static_cast<std::size_t>(itemIndex)];
    return i >= 0 && i < list.Count() ? list[i].FontID : fallback;
}

}   // namespace

std::uint8_t TSyntaxParser::TokenFontID() const {
    const TSyntaxBlock& b = *FCurrentBlock;
    std::int32_t id = b.FIText;
    switch (FTokenKind) {
        case stText:
            id = b.FIText;
            break;
        case stSingleLineComment:
            id = ItemFontID(b.SingleLineCommentDelimiters, b.SingleLineCommentItems, FItemIndex, b.FIText);
            break;
        case stMultiLineComment:
            id = ItemFontID(b.MultiLineCommentDelimiters, b.MultiLineCommentItems, FItemIndex, b.FIText);
            break;
        case stLineDirective:
            id = b.UseLineDirectives ? b.FIDirective : b.FIText;
            break;
        case stFullLineComment:
            id = ItemFontID(b.FullLineCommentDelimiters, b.FullLineCommentItems, FItemIndex, b.FIText);
            break;
        case stSingleLineString:
            id = ItemFontID(b.SingleLineStringDelimiters, b.SingleLineStringItems, FItemIndex, b.FIText);
            break;
        case stMultiLineString:
            id = ItemFontID(b.MultiLineStringDelimiters, b.MultiLineStringItems, FItemIndex, b.FIText);
            break;
        case stIntNumber:
            id = b.UseNumbers ? b.FIIntNum : b.FIText;
            break;
        case stFloatNumber:
            id = b.UseNumbers ? b.FIFloatNum : b.FIText;
            break;
        case stHexNumber:
            id = b.UseNumbers ? b.FIHexNum : b.FIText;
            break;
        case stIdentifier:
            id = b.UseIdentifiers ? b.FIIdentifier : b.FIText;
            break;
        case stKeyword:
            id = ItemFontID(b.KeywordSets, b.KeywordSetItems, FItemIndex, b.FIText);
            break;
        case stSymbol:
            id = b.UseSymbols ? b.FISymbol : b.FIText;
            break;
    }
    std::uint8_t v = static_cast<std::uint8_t>(id & 0xFF);
    if (v == 255) v = static_cast<std::uint8_t>(b.FIText & 0xFF);
    return v;
}

void TSyntaxParser::CacheTokenFonts() {
    const TSyntaxBlock& b = *FCurrentBlock;
    const auto low = [&b](std::int32_t id) {
        const auto v = static_cast<std::uint8_t>(id & 0xFF);
        return v == 255 ? static_cast<std::uint8_t>(b.FIText & 0xFF) : v;
    };
    FTextFont = low(b.FIText);
    FSymbolFont = low(b.UseSymbols ? b.FISymbol : b.FIText);
    FIdentFont = low(b.UseIdentifiers ? b.FIIdentifier : b.FIText);
}

// ---------------------------------------------------------------------------
// One line

namespace {
// Enough rounds of the block phase at one position for any chain of leaving
// and entering that a scheme of at most 256 stacks can ask for; a scheme whose
// openers and closers would go on for ever at one position is cut off here.
constexpr int MaxBlockRoundsPerPosition = 2 * 256 + 8;
}   // namespace

const std::array<std::uint8_t, 256>& IdentityFontMap() {
    static const std::array<std::uint8_t, 256> map = [] {
        std::array<std::uint8_t, 256> m{};
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i);
        return m;
    }();
    return map;
}

TLineParseState TSyntaxParser::ParseLineMapped(std::string_view text, TLineParseState state,
                                               std::span<std::uint8_t> attrs,
                                               const std::array<std::uint8_t, 256>& map) {
    // Every byte is written: the tokens cover the text, and what lies beyond
    // it gets map[0].
    const std::size_t len = std::min(text.size(), attrs.size());
    if (len == 0 || FScheme.SyntaxBlocks.Empty()) {
        std::fill(attrs.begin(), attrs.end(), map[0]);
        return state;
    }
    if (len < attrs.size()) std::fill(attrs.begin() + static_cast<std::ptrdiff_t>(len), attrs.end(), map[0]);
    FFontMap = map.data();
    const TLineParseState end = ParseText(text.substr(0, len), state, attrs.data());
    FFontMap = IdentityFontMap().data();
    return end;
}

TLineParseState TSyntaxParser::ParseLine(std::string_view text, TLineParseState state, std::span<std::uint8_t> attrs) {
    // The line ends at its first character 0, and never goes past the buffer.
    std::size_t len = std::min(text.size(), attrs.size());
    if (const void* z = std::memchr(text.data(), 0, len))
        len = static_cast<std::size_t>(static_cast<const char*>(z) - text.data());
    if (len == 0 || FScheme.SyntaxBlocks.Empty()) return state;   // an empty line passes every state on
    return ParseText(text.substr(0, len), state, attrs.data());
}

TLineParseState TSyntaxParser::ParseText(std::string_view text, TLineParseState state, std::uint8_t* const out) {
    const std::size_t len = text.size();
    EnsureTables();
    FLine = reinterpret_cast<const unsigned char*>(text.data());
    FLen = len;

    const std::uint32_t stackIndex = state >> 24;
    // A line that starts at the root while the parser is there already (as
    // every line of a scheme without child blocks does) only takes the fonts again.
    if (QuickScan && stackIndex == 0 && FStackIndex == 0 && FCurrentBlockIndex == 0 && !FScheme.BlockStacks.empty() &&
        FScheme.BlockStacks[0] && FScheme.BlockStacks[0]->BlockIndex == 0 &&
        FStackParent.size() == FScheme.BlockStacks.size() && FCurrentBlock == &FScheme.SyntaxBlocks.Items(0))
        CacheTokenFonts();
    else EnterBlock(stackIndex, TEnterHow::Validate);
    FDelimitersInBlock = (state >> 23) & 1u;
    FCaseFlag = (state >> 22) & 1u;
    FDelimiterIndex = static_cast<std::int32_t>((state >> 16) & 0x3F);
    FMode = static_cast<std::uint8_t>((state >> 8) & 0xFF);
    FItemIndex = static_cast<std::int32_t>(state & 0xFF);
    if (!StateFits(stackIndex)) {
        // A state from another scheme or from before a compilation: the line starts fresh.
        EnterBlock(0, TEnterHow::Validate);
        FDelimitersInBlock = false;
        FCaseFlag = false;
        FDelimiterIndex = 0;
        FMode = pmNormal;
        FItemIndex = 0;
    }

    FDirectiveAllowed = true;
    FFullLineCommentAllowed = true;
    FDirectiveSeen = false;
    bool left = false;
    FPos = 0;
    std::size_t tokenStart = 0;
    std::uint8_t prevMode = FMode;
    const bool wantText = static_cast<bool>(OnGetToken);
    if (wantText) FTokenText.clear();

    // Nothing to enter or leave at the root of a scheme without child blocks;
    // a line that starts there stays there, so this is settled once per line.
    const bool noBlocks =
        FCurrentBlockIndex == 0 && FCurrentBlock->OuterOpeners.empty() && FCurrentBlock->InnerOpeners.empty();
    if (noBlocks && !wantText && QuickScan) return ParseFlatLine(out);

    for (;;) {
        FTokenKind = stText;
        if (!noBlocks && FMode == pmNormal &&
            (FCurrentBlockIndex != 0 || !FCurrentBlock->OuterOpeners.empty() || !FCurrentBlock->InnerOpeners.empty())) {
            for (int round = 0;; ++round) {
                left = TryLeaveBlock(left);
                bool entered = false, again = false;
                TSyntaxBlock* b = FCurrentBlock;
                const TClassTable* bc = FClasses;
                auto first = [bc](unsigned c) { return ((*bc)[c] & 1u) != 0; };
                auto other = [bc](unsigned c) { return ((*bc)[c] & 2u) != 0; };

                // Openers that the enclosing block has just scanned end at Position.
                for (std::size_t i = 0; i < b->OuterOpeners.size(); ++i) {
                    const std::string& o = b->OuterOpeners[i];
                    const std::size_t n = o.size() & 0xFF;
                    if (n == 0 || FPos < n) continue;
                    const std::size_t s = FPos - n;
                    if (!MatchAt(*b, s, o) || (first(At(s)) && s > 0 && other(At(s - 1)))) continue;
                    if (!PushBlock(b->OuterOpenerEntries[i])) continue;
                    entered = true;
                    again = !TryLeaveBlock(left);
                    break;
                }
                // Openers that belong to the child block start at Position.
                for (std::size_t i = 0; i < b->InnerOpeners.size(); ++i) {
                    const std::string& o = b->InnerOpeners[i];
                    const std::size_t n = o.size() & 0xFF;
                    if (n == 0) continue;
                    if (!(FCaseFlag ? MatchExact : MatchIgnoreCase)(Rest(FPos), o)) continue;
                    if (first(At(FPos)) && other(At(FPos + n))) continue;
                    if (!PushBlock(b->InnerOpenerEntries[i])) continue;
                    entered = true;
                    break;
                }
                left = again || (!entered && TryLeaveBlock(left));
                if (!left || round >= MaxBlockRoundsPerPosition) break;
            }
        }

        if (FPos >= FLen) return ComposeState();

        std::uint8_t font;
        if (FMode != pmNormal || !QuickScan || !QuickToken(font)) {
            NextToken();

            // Both stay false once a token has ended them.
            if (FDirectiveAllowed || FFullLineCommentAllowed) {
                FDirectiveAllowed = FDirectiveAllowed && FTokenKind <= stLineDirective;
                FFullLineCommentAllowed = FFullLineCommentAllowed && FTokenKind == stText;
            }
            font = TokenFontID();
        }
        font = FFontMap[font];
        if (FPos - tokenStart <= 8 && tokenStart + 8 <= FLen) {
            // One 8-byte store; the bytes past the token belong to the tokens
            // that follow it on the line, which write them again.
            const std::uint64_t fill = font * 0x0101010101010101ull;
            std::memcpy(out + tokenStart, &fill, 8);
        } else if (FPos - tokenStart <= 8) {
            for (std::size_t k = tokenStart; k < FPos; ++k) out[k] = font;
        } else {
            std::memset(out + tokenStart, font, FPos - tokenStart);
        }

        if (wantText) {
            const char* p = text.data() + tokenStart;
            if (prevMode == pmNormal) FTokenText.assign(p, FPos - tokenStart);
            else FTokenText.append(p, FPos - tokenStart);
            if (FMode == pmNormal) OnGetToken(*this, FTokenKind, FTokenText);
            prevMode = FMode;
        }
        tokenStart = FPos;
    }
}
