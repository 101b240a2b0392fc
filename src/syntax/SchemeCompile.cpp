// Version upgrade, compilation of the blocks into the tables the line parser
// uses, and resolution of the font table into the 256 FontIDs.
#include "syntax/SyntaxScheme.h"

#include <unordered_map>

namespace {

// Calls f(FontID) for the seven font indices of a block and then for the
// FontID of every item of its twelve token collections, in upgrade order.
template <class F>
void ForEachBlockFontID(const TSyntaxBlock& b, F f) {
    // All seven indices are passed, -1 included, so the callback has to drop the ones it does not
    // want, as UpgradeVersion does with negative values.
    for (std::int32_t id : {b.FIText, b.FIIntNum, b.FIFloatNum, b.FIHexNum, b.FIDirective, b.FISymbol, b.FIIdentifier})
        f(id);
    // Each collection is walked whatever its UseToken flags or the block's Use switches say, so
    // disabled tokens report their FontIDs too.
    for (const auto& t : b.SingleLineCommentDelimiters) f(t.FontID);
    for (const auto& t : b.MultiLineCommentDelimiters) f(t.FontID);
    for (const auto& t : b.FullLineCommentDelimiters) f(t.FontID);
    for (const auto& t : b.SingleLineStringDelimiters) f(t.FontID);
    for (const auto& t : b.MultiLineStringDelimiters) f(t.FontID);
    for (const auto& t : b.NumPrefixes) f(t.FontID);
    for (const auto& t : b.NumSuffixes) f(t.FontID);
    for (const auto& t : b.NumPrefixesSuffixes) f(t.FontID);
    for (const auto& t : b.IdentPrefixes) f(t.FontID);
    for (const auto& t : b.IdentSuffixes) f(t.FontID);
    for (const auto& t : b.IdentPrefixesSuffixes) f(t.FontID);
    for (const auto& t : b.KeywordSets) f(t.FontID);
}

// Adds every character of the LeftDelimiter of each enabled item to the set; items with UseToken
// false add nothing.
template <class List>
void AddLeftChars(TCharSet& used, const List& list) {
    for (const auto& item : list)
        if (item.UseToken) used.IncludeText(item.LeftDelimiter);
}

// Like AddLeftChars, but for paired tokens: both the opening and the closing text of each enabled
// item count as used.
template <class List>
void AddLeftRightChars(TCharSet& used, const List& list) {
    for (const auto& item : list)
        if (item.UseToken) {
            used.IncludeText(item.LeftDelimiter);
            used.IncludeText(item.RightDelimiter);
        }
}

// The LeftDelimiter of every item with UseToken true, and the item's index.
template <class List>
void CompileOpeners(const List& list, std::vector<std::string>& openers, std::vector<std::int32_t>* items) {
    // Both outputs are emptied first, so compiling a block again rebuilds them rather than
    // appending to the old entries.
    openers.clear();
    if (items) items->clear();
    // The index also counts disabled items, so items holds positions in the full collection. For A
    // (used), B (unused) and C (used), openers gets the LeftDelimiters of A and C, and items gets
    // 0 and 2.
    int index = 0;
    for (const auto& item : list) {
        if (item.UseToken) {
            openers.push_back(item.LeftDelimiter);
            if (items) items->push_back(index);
        }
        ++index;
    }
}

// Groups keywords by their first byte into comma-framed lists, lowering the whole text first for a
// case-insensitive block. With if, int and else, the entry for 'i' becomes ",if,int," and the
// entry for 'e' becomes ",else,".
TKeywordTable BuildKeywordTable(const std::string& keywords, bool caseSensitive) {
    TKeywordTable table;
    for (const std::string& word : SplitKeywords(caseSensitive ? keywords : SchemeLowerCase(keywords))) {
        // The first byte is read as unsigned, so bytes above 127 select their own entry rather
        // than a negative one.
        std::string& bucket = table[static_cast<unsigned char>(word[0])];
        if (bucket.empty()) bucket = ",";
        bucket += word;
        bucket += ',';
    }
    return table;
}

}   // namespace

// Brings a scheme with SyntaxVersion below 2 up to date. Blocks without an ID get a free one, the
// first block becomes the root and every other block its direct child, and each font-table entry
// named by a block's font indices is stamped with that block's ID.
void TSyntaxScheme::UpgradeVersion() {
    if (SyntaxVersion < 2) {
        for (TSyntaxBlock& b : SyntaxBlocks)
            if (b.ID == -1) b.ID = FirstFreeBlockID();
        // Fails with the collection's index error when there is no block.
        TSyntaxBlock& root = SyntaxBlocks.Items(0);
        // Earlier ParentIDs are discarded: whatever nesting the blocks had, they end up as a flat
        // list under the first block.
        root.ParentID = -1;
        for (TSyntaxBlock& b : SyntaxBlocks)
            if (&b != &root) b.ParentID = root.ID;
        for (const TSyntaxBlock& b : SyntaxBlocks)
            ForEachBlockFontID(b, [&](std::int32_t fontID) {
                if (fontID < 0) return;
                // When two blocks name the same FontID, the later block in collection order wins,
                // because each assignment overwrites the one before it. FontIDs without an entry
                // are passed over.
                if (TAttrItem* entry = FontTable.FindByFontID(fontID)) entry->BlockID = b.ID;
            });
    }
    // Set outside the condition, so any version, even one above 3, becomes 3, and a second call
    // converts nothing.
    SyntaxVersion = 3;
}

void TSyntaxScheme::Compile() {
    // Checked before anything changes: beyond these limits the opener entries
    // and the line state could not name blocks, pairs and lengths.
    CheckLimits();
    // Must run before the child-opener loop below, which relies on every block having an ID and a
    // ParentID.
    UpgradeVersion();
    ResetBlockStack();

    // Gathers every character used by any block's identifiers, meta symbol or enabled token texts.
    // The symbol characters not in this set become FreeSymbolChars.
    TCharSet used;
    for (TSyntaxBlock& b : SyntaxBlocks) {
        // All four lists are filled by appending below, so they are emptied first to keep a
        // repeated Compile from doubling them.
        b.InnerOpeners.clear();
        b.OuterOpeners.clear();
        b.InnerOpenerEntries.clear();
        b.OuterOpenerEntries.clear();

        used |= b.FirstIdentChars;
        used |= b.OtherIdentChars;
        if (b.UseMetaSymbol) used.Include(static_cast<unsigned char>(b.MetaSymbol));
        AddLeftRightChars(used, b.BlockDelimiters);
        // A token kind adds its characters only when both its group switch and its own switch are
        // on.
        if (b.UseComments) {
            if (b.UseSingleLineComments) AddLeftChars(used, b.SingleLineCommentDelimiters);
            if (b.UseMultiLineComments) AddLeftRightChars(used, b.MultiLineCommentDelimiters);
            if (b.UseFullLineComments) AddLeftChars(used, b.FullLineCommentDelimiters);
        }
        if (b.UseStrings) {
            if (b.UseSingleLineStrings) AddLeftRightChars(used, b.SingleLineStringDelimiters);
            if (b.UseMultiLineStrings) AddLeftRightChars(used, b.MultiLineStringDelimiters);
        }
        if (b.UseNumbers) {
            if (b.UsePrefixedNumbers) AddLeftChars(used, b.NumPrefixes);
            if (b.UseSuffixedNumbers) AddLeftChars(used, b.NumSuffixes);
            if (b.UsePrefixedSuffixedNumbers) AddLeftRightChars(used, b.NumPrefixesSuffixes);
        }
        if (b.UsePrefixedIdentifiers) AddLeftChars(used, b.IdentPrefixes);
        if (b.UseSuffixedIdentifiers) AddLeftChars(used, b.IdentSuffixes);
        if (b.UsePrefixedSuffixedIdentifiers) AddLeftRightChars(used, b.IdentPrefixesSuffixes);
        if (b.UseLineDirectives) used.IncludeText(b.LineDirectivePrefix);

        // Child openers: every block whose ParentID names this block (itself included).
        std::uint32_t c = 0;
        for (const TSyntaxBlock& child : SyntaxBlocks) {
            if (child.ParentID == b.ID) {
                std::uint32_t k = 0;
                for (const TDelimiters& d : child.BlockDelimiters) {
                    if (d.UseToken) {
                        // Bits 0 to 7 hold k, bits 8 to 15 hold c and bit 16 holds the child's
                        // CaseSensitive; inner entries add bit 17. A case-sensitive child at index
                        // 3 with inner delimiter 2 gives 131072 + 65536 + 768 + 2 = 197378.
                        std::uint32_t entry = (static_cast<std::uint32_t>(child.CaseSensitive) << 16) + (c << 8) + k;
                        // Each opener text is pushed together with its entry, so index i of an
                        // opener list and index i of its entry list describe the same delimiter.
                        if (d.DelimitersArePartOfBlock) {
                            b.InnerOpeners.push_back(d.LeftDelimiter);
                            b.InnerOpenerEntries.push_back((1u << 17) + entry);
                        } else {
                            b.OuterOpeners.push_back(d.LeftDelimiter);
                            b.OuterOpenerEntries.push_back(entry);
                        }
                    }
                    ++k;
                }
            }
            ++c;
        }

        CompileOpeners(b.SingleLineCommentDelimiters, b.SingleLineCommentOpeners, &b.SingleLineCommentItems);
        CompileOpeners(b.MultiLineCommentDelimiters, b.MultiLineCommentOpeners, &b.MultiLineCommentItems);
        CompileOpeners(b.FullLineCommentDelimiters, b.FullLineCommentOpeners, &b.FullLineCommentItems);
        CompileOpeners(b.SingleLineStringDelimiters, b.SingleLineStringOpeners, &b.SingleLineStringItems);
        CompileOpeners(b.MultiLineStringDelimiters, b.MultiLineStringOpeners, &b.MultiLineStringItems);
        // Prefix and suffix texts need no item indices, so nullptr makes CompileOpeners skip them.
        CompileOpeners(b.NumPrefixes, b.NumPrefixTexts, nullptr);
        CompileOpeners(b.NumSuffixes, b.NumSuffixTexts, nullptr);
        CompileOpeners(b.IdentPrefixes, b.IdentPrefixTexts, nullptr);
        CompileOpeners(b.IdentSuffixes, b.IdentSuffixTexts, nullptr);

        b.KeywordTables.clear();
        b.KeywordSetItems.clear();
        // i also counts disabled sets, so KeywordSetItems maps each table back to its set's
        // position. Every table follows the block's CaseSensitive.
        int i = 0;
        for (const TKeywordSet& set : b.KeywordSets) {
            if (set.UseToken) {
                b.KeywordSetItems.push_back(i);
                b.KeywordTables.push_back(BuildKeywordTable(set.Keywords, b.CaseSensitive));
            }
            ++i;
        }

        // Chosen only while a parser is attached; otherwise MatchAt keeps its earlier value.
        if (Parser) b.MatchAt = b.CaseSensitive ? MatchExact : MatchIgnoreCase;
    }

    FreeSymbolChars = SymbolChars() - used;

    if (Parser) Parser->FontsChanged();
}

// Resolves, for every font-table entry, the face, height, colours and style it is drawn with into
// UsedFont and UsedBack, and points FontsByID at the entries.
void TSyntaxScheme::BuildFonts() {
    FontsByID.fill(nullptr);

    // Defaults: face and size, colour and background.
    TFontRecord standard;
    standard.Name = "Courier New";
    standard.SetSize(10);
    std::string defFace = standard.Name;
    std::int32_t defHeight = standard.Height;
    TColor defColor = clWindowText;
    TColor defBack = clWindow;
    if (Parser) {
        const TAttrItem& def = Parser->DefaultAttr();
        defFace = def.Font.Name;
        defHeight = def.Font.Height;
        defColor = def.Font.Color;
        defBack = def.BackColor;
    }
    // The global style replaces only the two colours; face and height keep the values chosen
    // above.
    if (UseGlobalOptions) {
        // Without a global "Whitespace" style the colours above stay.
        if (const TGlobalTextStyle* ws = FindGlobalTextStyle("Whitespace")) {
            defColor = ws->FontColor;
            defBack = ws->Color;
        }
    }

    // Looked up even without UseGlobalOptions, unlike the whitespace style below; URL text is
    // always underlined.
    const TGlobalTextStyle* url = FindGlobalTextStyle(UrlAttr.GlobalAttrID);
    UrlAttr.UsedFont.Name = defFace;
    UrlAttr.UsedFont.Height = defHeight;
    UrlAttr.UsedFont.Color = url ? url->FontColor : defColor;
    UrlAttr.UsedFont.Style = TFontStyles{fsUnderline};
    UrlAttr.UsedBack = defBack;

    const TGlobalTextStyle* ws = UseGlobalOptions ? FindGlobalTextStyle(WhitespaceAttr.GlobalAttrID) : nullptr;
    WhitespaceAttr.UsedFont.Name = defFace;
    WhitespaceAttr.UsedFont.Height = defHeight;
    WhitespaceAttr.UsedFont.Color = ws ? ws->FontColor : defColor;
    WhitespaceAttr.UsedFont.Style = TFontStyles{};
    WhitespaceAttr.UsedBack = defBack;

    // Set before the table loop, so a table entry with FontID 12 replaces this pointer.
    FontsByID[12] = &UrlAttr;

    // Slot 0 gets the whitespace attributes only for an empty table. Otherwise it holds an entry
    // with FontID 0 or stays null.
    if (FontTable.Empty()) {
        FontsByID[0] = &WhitespaceAttr;
        return;
    }

    // Lookups by ID: the first block with each ID, the first entry with each FontID.
    std::vector<const TSyntaxBlock*> blocks;
    // emplace keeps the first block with each ID and the first entry with each FontID; later
    // duplicates are ignored.
    std::unordered_map<std::int32_t, std::size_t> blockByID;
    for (const TSyntaxBlock& b : SyntaxBlocks) {
        blockByID.emplace(b.ID, blocks.size());
        blocks.push_back(&b);
    }
    std::unordered_map<std::int32_t, TAttrItem*> entryByFontID;
    for (TAttrItem& e : FontTable) entryByFontID.emplace(e.FontID, &e);

    // Walks from a block up its parents to the first block whose FIText entry
    // does not inherit. Each block is visited at most once, so a loop in the
    // ParentIDs ends the search without an answer instead of hanging.
    std::vector<bool> visited(blocks.size());
    // forFont picks the flag meaning "inherits": UseDefFont for the face and height, UseDefBack
    // for the background. For example, block 5 has parent 2; if block 5's FIText entry inherits
    // and block 2's does not, block 2's entry is returned.
    auto inheritFrom = [&](std::int32_t blockID, bool forFont) -> TAttrItem* {
        visited.assign(blocks.size(), false);
        auto it = blockByID.find(blockID);
        while (it != blockByID.end()) {
            if (visited[it->second]) return nullptr;
            visited[it->second] = true;
            const TSyntaxBlock* b = blocks[it->second];
            if (b->FIText >= 0) {
                auto e = entryByFontID.find(b->FIText);
                if (e != entryByFontID.end() && !(forFont ? e->second->UseDefFont : e->second->UseDefBack))
                    return e->second;
            }
            // A ParentID that names no block, such as the root's -1, ends the walk with nullptr,
            // and the caller then uses the defaults.
            it = blockByID.find(b->ParentID);
        }
        return nullptr;
    };

    for (TAttrItem& e : FontTable) {
        // FontIDs outside 0 to 255 are still resolved but get no slot. Among duplicate FontIDs the
        // later entry holds the slot, while entryByFontID keeps the first.
        if (e.FontID >= 0 && e.FontID <= 255) FontsByID[static_cast<std::size_t>(e.FontID)] = &e;

        if (e.UseDefFont) {
            if (const TAttrItem* a = inheritFrom(e.BlockID, true)) {
                // Copies the ancestor's declared Font.Name and Font.Height, not its UsedFont.
                e.UsedFont.Name = a->Font.Name;
                e.UsedFont.Height = a->Font.Height;
            } else {
                e.UsedFont.Name = defFace;
                e.UsedFont.Height = defHeight;
            }
        } else {
            e.UsedFont.Name = e.Font.Name;
            e.UsedFont.Height = e.Font.Height;
        }

        if (e.UseDefBack) {
            const TAttrItem* a = inheritFrom(e.BlockID, false);
            // Unlike the face, the background comes from the ancestor's resolved UsedBack.
            e.UsedBack = a ? a->UsedBack : defBack;
        } else {
            e.UsedBack = e.BackColor;
        }

        // A matching global style overrides the colour, the style and the background, including a
        // background just inherited.
        const TGlobalTextStyle* style = UseGlobalOptions ? FindGlobalTextStyle(e.GlobalAttrID) : nullptr;
        if (style) {
            e.UsedFont.Color = style->FontColor;
            e.UsedFont.Style = style->FontStyle;
            e.UsedBack = style->Color;
        } else {
            e.UsedFont.Color = e.Font.Color;
            e.UsedFont.Style = e.Font.Style;
        }
    }
}
