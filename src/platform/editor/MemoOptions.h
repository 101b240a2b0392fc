// The script editor's option sets, as the editor pack names them: the view
// options (Options), the text-handling options (StringsOptions) and the line
// separator's options. A set is a bit mask over its enumeration.
#pragma once

#include <cstdint>
#include <initializer_list>

enum TMemoOption {
    moDrawGutter,
    moThumbTracking,
    moOverwriteCaret,
    moLeftIndent,
    moLineNumbersOnGutter,
    moLimitLineNumbers,
    moLineNumbers,
    moTripleClick,
    moDrawMargin,
    moSelectOnlyText,
    moDblClickLine,
    moColorSyntax,
    moDisableDrag,
    moDrawSpecialSymbols
};
enum TStringsOption {
    soForceCutCopy,
    soFindTextAtCursor,
    soOverwriteBlocks,
    soAutoIndent,
    soSmartTab,
    soUseTabCharacter,
    soBackUnindents,
    soGroupUndo,
    soLimitEOL,
    soPersistentBlocks,
    soCursorOnTabs,
    soCreateBackups
};
enum TLineSeparatorOption { moDrawLineSeparator };

template <class E>
class TOptionSet {
public:
    TOptionSet() = default;
    TOptionSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }
    bool Contains(E e) const { return (bits_ >> static_cast<int>(e)) & 1u; }
    void Include(E e) { bits_ |= 1u << static_cast<int>(e); }
    void Exclude(E e) { bits_ &= ~(1u << static_cast<int>(e)); }
    bool operator==(const TOptionSet& o) const { return bits_ == o.bits_; }

private:
    std::uint32_t bits_ = 0;
};

using TMemoOptions = TOptionSet<TMemoOption>;
using TStringsOptions = TOptionSet<TStringsOption>;
using TLineSeparatorOptions = TOptionSet<TLineSeparatorOption>;
