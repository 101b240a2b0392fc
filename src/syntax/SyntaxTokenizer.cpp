// The tokenizer: cuts one token from the current position of a line, working
// only on the compiled tables of the current block.
#include "syntax/SyntaxParser.h"

#include <cstring>

namespace {

bool IsBlank(unsigned c) { return c >= 1 && c <= 32; }
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The byte values 33 to 47, 58 to 64, 91 to 94, 96 and 123 to 127.
bool IsSymbolChar(unsigned c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 127);
}

// A token with a comma in it (or a block without an index): the first table
// whose bucket of the token's first byte holds ",token,"; -1 when none. Kept
// out of line, so the common lookup stays small.
[[gnu::noinline]] std::int32_t FindFramedKeyword(const TSyntaxBlock& b, std::string_view token) {
    // ",token," occurs in a bucket exactly where the token occurs with a comma
    // on either side: look for the token itself, without building the framed text.
    const unsigned first = static_cast<unsigned char>(token[0]);
    const std::size_t n = token.size();
    for (std::size_t t = 0; t < b.KeywordTables.size(); ++t) {
        const std::string_view bucket = b.KeywordTables[t][first];
        if (bucket.size() < n + 2) continue;
        for (std::size_t at = bucket.find(token, 1); at != std::string_view::npos && at + n < bucket.size();
             at = bucket.find(token, at + 1))
            if (bucket[at - 1] == ',' && bucket[at + n] == ',') return static_cast<std::int32_t>(t);
    }
    return -1;
}

// The end of the run of other identifier characters from p.
template <class Classes>
std::size_t OtherIdentRunEnd(const Classes& classes, const unsigned char* line, std::size_t p, std::size_t len) {
    while (p < len && (classes[line[p]] & 2u)) ++p;
    return p;
}

}   // namespace

bool TSyntaxParser::MatchAt(const TSyntaxBlock& block, std::size_t i, const std::string& text) const {
    // A block compiled without a parser has no rule yet: take the one its case sensitivity gives.
    TMatchRule rule = block.MatchAt ? block.MatchAt : (block.CaseSensitive ? MatchExact : MatchIgnoreCase);
    if (text.empty() || i >= FLen) return false;
    // Most texts fail on their first byte: test it before the full comparison.
    unsigned a = FLine[i], b = static_cast<unsigned char>(text[0]);
    if (rule != MatchExact) {
        if (a >= 'a' && a <= 'z') a -= 32;
        if (b >= 'a' && b <= 'z') b -= 32;
    }
    return a == b && rule(Rest(i), text);
}

int TSyntaxParser::FindOpener(const std::vector<std::string>& openers, bool singleLineString,
                              std::uint16_t rule) const {
    if (!CanStart(rule)) return -1;
    const TSyntaxBlock& b = *FCurrentBlock;
    const unsigned c0 = At(FPos);
    for (std::size_t i = 0; i < openers.size(); ++i) {
        const std::string& o = openers[i];
        const std::size_t n = o.size() & 0xFF;
        if (n == 0 || !MatchAt(b, FPos, o)) continue;
        const unsigned after = At(FPos + n);
        const bool rejected = singleLineString ? IsFirst(c0) && IsOther(At(FPos + n - 1)) && IsOther(after)
                                               : IsFirst(c0) && IsOther(after);
        if (!rejected) return static_cast<int>(i);
    }
    return -1;
}

std::size_t TSyntaxParser::FindCloser(const std::string& closer) const {
    if (closer.empty()) return std::string_view::npos;
    const std::size_t at = Rest(FPos).find(closer);
    if (at == std::string_view::npos) return at;
    const std::size_t s = FPos + at;
    // A closer inside a word does not count, and no later one is looked for.
    if (IsFirst(At(s)) && (IsOther(At(s + closer.size())) || (s > 0 && IsOther(At(s - 1)))))
        return std::string_view::npos;
    return s;
}

// ---------------------------------------------------------------------------

void TSyntaxParser::NextToken() {
    const TSyntaxBlock& b = *FCurrentBlock;
    switch (FMode) {
        case pmMultiLineComment:
            ContinueComment();
            return;
        case pmSingleLineString:
        case pmMultiLineString:
            ContinueString();
            return;
        case pmLineDirective:
            if (b.UseComments && ScanComment()) return;
            FTokenKind = stLineDirective;
            ++FPos;
            if (FPos >= FLen &&
                !(b.UseMetaSymbol && b.UseMetaToWrapLines && At(FPos - 1) == static_cast<unsigned char>(b.MetaSymbol)))
                FMode = pmNormal;
            return;
        default:
            break;
    }

    // Normal mode (and any other value).
    const unsigned c = At(FPos);
    if (IsBlank(c)) {
        do ++FPos;
        while (IsBlank(At(FPos)));
        return;
    }
    if (FFreeSymbol[c]) {
        FTokenKind = stSymbol;
        do ++FPos;
        while (FFreeSymbol[At(FPos)]);
        return;
    }
    // Comments, strings, numbers and directives all need a byte that one of
    // their texts begins with, or a digit; other bytes go straight on to identifiers.
    if (((*FStart)[c] & ~(kIdentPrefix | kIdentPrefixSuffix)) != 0 || (c >= '0' && c <= '9')) {
        if (b.UseComments && ScanComment()) return;
        if (b.UseStrings && ScanString()) return;
        if (b.UseNumbers) {
            if (ScanNumber() || ScanDecimalNumber()) return;
        } else if (ScanDigits()) {
            return;
        }
        if (b.UseLineDirectives && FDirectiveAllowed && ScanLineDirective()) return;
    }
    if (ScanIdentifier()) return;
    if (IsSymbolChar(c)) FTokenKind = stSymbol;
    ++FPos;
}

void TSyntaxParser::ContinueComment() {
    const TSyntaxBlock& b = *FCurrentBlock;
    FTokenKind = stMultiLineComment;
    const std::size_t item = static_cast<std::size_t>(b.MultiLineCommentItems[static_cast<std::size_t>(FItemIndex)]);
    const std::string& closer = b.MultiLineCommentDelimiters[static_cast<int>(item)].RightDelimiter;
    const std::size_t at = FindCloser(closer);
    if (at == std::string_view::npos) {
        FPos = FLen;
        return;
    }
    FPos = at + closer.size();
    FMode = FDirectiveSeen && FPos < FLen ? pmLineDirective : pmNormal;
}

void TSyntaxParser::ContinueString() {
    const TSyntaxBlock& b = *FCurrentBlock;
    const bool multi = FMode == pmMultiLineString;
    FTokenKind = multi ? stMultiLineString : stSingleLineString;
    const auto& items = multi ? b.MultiLineStringItems : b.SingleLineStringItems;
    const auto& list = multi ? b.MultiLineStringDelimiters : b.SingleLineStringDelimiters;
    const std::string& closer = list[items[static_cast<std::size_t>(FItemIndex)]].RightDelimiter;
    const unsigned meta = static_cast<unsigned char>(b.MetaSymbol);

    const std::size_t at = FindCloser(closer);
    if (at != std::string_view::npos) {
        if (b.UseMetaSymbol && at > FPos && At(at - 1) == meta) {
            // Count the escape characters just before the closer, from Position on.
            std::size_t k = 0;
            for (std::size_t q = at; q > FPos && At(q - 1) == meta; --q) ++k;
            if (k % 2 == 1) {
                // The closer is escaped: go on after its first character.
                FPos = at + 1;
                if (FPos >= FLen) FMode = pmNormal;
                return;
            }
        }
        FMode = pmNormal;
        FPos = at + closer.size();
        return;
    }
    FPos = FLen;
    if (!multi && !(b.UseMetaSymbol && b.UseMetaToWrapLines && At(FLen - 1) == meta)) FMode = pmNormal;
}

bool TSyntaxParser::ScanComment() {
    const TSyntaxBlock& b = *FCurrentBlock;
    if (b.UseMultiLineComments) {
        const int i = FindOpener(b.MultiLineCommentOpeners, false, kMultiLineComment);
        if (i >= 0) {
            FTokenKind = stMultiLineComment;
            FMode = pmMultiLineComment;
            FItemIndex = i;
            FPos += b.MultiLineCommentOpeners[static_cast<std::size_t>(i)].size() & 0xFF;
            return true;
        }
    }
    if (b.UseFullLineComments && FFullLineCommentAllowed) {
        const int i = FindOpener(b.FullLineCommentOpeners, false, kFullLineComment);
        if (i >= 0) {
            FTokenKind = stFullLineComment;
            FItemIndex = i;
            FPos = FLen;
            return true;
        }
    }
    if (b.UseSingleLineComments) {
        const int i = FindOpener(b.SingleLineCommentOpeners, false, kSingleLineComment);
        if (i >= 0) {
            FTokenKind = stSingleLineComment;
            FMode = pmNormal;
            FItemIndex = i;
            FPos = FLen;
            return true;
        }
    }
    return false;
}

bool TSyntaxParser::ScanString() {
    const TSyntaxBlock& b = *FCurrentBlock;
    if (b.UseMultiLineStrings) {
        const int i = FindOpener(b.MultiLineStringOpeners, false, kMultiLineString);
        if (i >= 0) {
            FTokenKind = stMultiLineString;
            FMode = pmMultiLineString;
            FItemIndex = i;
            FPos += b.MultiLineStringOpeners[static_cast<std::size_t>(i)].size() & 0xFF;
            return true;
        }
    }
    if (b.UseSingleLineStrings) {
        const int i = FindOpener(b.SingleLineStringOpeners, true, kSingleLineString);
        if (i >= 0) {
            FTokenKind = stSingleLineString;
            FItemIndex = i;
            FPos += b.SingleLineStringOpeners[static_cast<std::size_t>(i)].size() & 0xFF;
            if (FPos < FLen) FMode = pmSingleLineString;
            return true;
        }
    }
    return false;
}

bool TSyntaxParser::ScanLineDirective() {
    const TSyntaxBlock& b = *FCurrentBlock;
    if (!CanStart(kDirective) || !MatchAt(b, FPos, b.LineDirectivePrefix)) return false;
    FPos += b.LineDirectivePrefix.size() & 0xFF;
    FDirectiveSeen = true;
    FTokenKind = stLineDirective;
    if (FPos < FLen) FMode = pmLineDirective;
    return true;
}

// ---------------------------------------------------------------------------
// Numbers

bool TSyntaxParser::ScanDigits() {
    if (!IsDigit(At(FPos))) return false;
    do ++FPos;
    while (IsDigit(At(FPos)));
    FTokenKind = stIntNumber;
    return true;
}

bool TSyntaxParser::ScanDecimalNumber() {
    if (!ScanDigits()) return false;
    bool isFloat = false;
    if (At(FPos) == '.') {
        ++FPos;
        while (IsDigit(At(FPos))) ++FPos;
        isFloat = true;
    }
    const unsigned e = At(FPos);
    if (e == 'e' || e == 'E') {
        const std::size_t at = FPos;
        ++FPos;
        if (At(FPos) == '+' || At(FPos) == '-') ++FPos;
        if (IsDigit(At(FPos))) {
            while (IsDigit(At(FPos))) ++FPos;
            isFloat = true;
        } else {
            FPos = at;
        }
    }
    FTokenKind = isFloat ? stFloatNumber : stIntNumber;
    return true;
}

bool TSyntaxParser::ScanHexDigits() {
    if (!IsHexDigit(At(FPos))) return false;
    do ++FPos;
    while (IsHexDigit(At(FPos)));
    FTokenKind = stHexNumber;
    return true;
}

bool TSyntaxParser::ScanPrefixedNumber() {
    if (!CanStart(kNumPrefix)) return false;
    const TSyntaxBlock& b = *FCurrentBlock;
    for (std::size_t i = 0; i < b.NumPrefixTexts.size(); ++i) {
        const std::string& t = b.NumPrefixTexts[i];
        if (!MatchAt(b, FPos, t)) continue;
        FPos += t.size() & 0xFF;
        if (ScanHexDigits()) {
            FMode = pmNormal;
            FItemIndex = static_cast<std::int32_t>(i);
        } else {
            FTokenKind = stSymbol;   // the prefix alone is a symbol
        }
        return true;
    }
    return false;
}

bool TSyntaxParser::ScanNumberSuffix() {
    const TSyntaxBlock& b = *FCurrentBlock;
    for (std::size_t i = 0; i < b.NumSuffixTexts.size(); ++i) {
        const std::string& t = b.NumSuffixTexts[i];
        if (!MatchAt(b, FPos, t)) continue;
        FMode = pmNormal;
        FItemIndex = static_cast<std::int32_t>(i);
        FPos += t.size() & 0xFF;
        return true;
    }
    return false;
}

bool TSyntaxParser::ScanNumber() {
    const TSyntaxBlock& b = *FCurrentBlock;
    const std::size_t start = FPos;
    const bool composed = b.UsePrefixedSuffixedNumbers && b.UsePSNumComposition;
    if (composed) {
        if (ScanPrefixedNumber()) {
            if (ScanNumberSuffix() && b.UseMultipleNumSuffixes)
                while (ScanNumberSuffix()) {}
            return true;
        }
    } else {
        if (b.UsePrefixedSuffixedNumbers && CanStart(kNumPrefixSuffix)) {
            std::int32_t index = 0;
            for (const TBlockToken& item : b.NumPrefixesSuffixes) {
                if (item.UseToken && MatchAt(b, FPos, item.LeftDelimiter)) {
                    const std::size_t at = FPos;
                    FPos += item.LeftDelimiter.size() & 0xFF;
                    if (ScanHexDigits() && MatchAt(b, FPos, item.RightDelimiter)) {
                        FItemIndex = index;
                        FMode = pmNormal;
                        FPos += item.RightDelimiter.size() & 0xFF;
                        return true;
                    }
                    FPos = at;
                }
                ++index;
            }
        }
        if (b.UsePrefixedNumbers && ScanPrefixedNumber()) return true;
    }
    if (b.UseSuffixedNumbers && IsDigit(At(FPos))) {
        ScanDecimalNumber();
        if (ScanNumberSuffix()) {
            if (b.UseMultipleNumSuffixes)
                while (ScanNumberSuffix()) {}
            return true;
        }
    }
    FPos = start;
    return false;
}

// ---------------------------------------------------------------------------
// Identifiers and keywords

inline bool TSyntaxParser::ScanIdentChars() {
    FIdentStart = FPos;
    if (!IsFirst(At(FPos))) return false;
    FPos = OtherIdentRunEnd(*FClasses, FLine, FPos + 1, FLen);
    return true;
}

// Kept inline: it runs for every identifier, and most calls end after a few tests.
[[gnu::always_inline]] inline bool TSyntaxParser::MatchKeyword(std::size_t start) {
    const TSyntaxBlock& b = *FCurrentBlock;
    if (b.KeywordTables.empty()) return false;
    // The token as looked up: its text, lower-cased in a block that ignores case.
    std::string_view token(reinterpret_cast<const char*>(FLine) + start, FPos - start);
    if (!b.CaseSensitive) {
        FKeyBuffer = SchemeLowerCase(std::string(token));
        token = FKeyBuffer;
    }
    std::int32_t table = -1;
    const auto bi = static_cast<std::size_t>(FCurrentBlockIndex);
    const bool indexed = bi < FKeywordIndex.size();
    const TKeywordIndex* const index = indexed ? &FKeywordIndex[bi] : nullptr;
    // Most tokens have a first byte and a length that no indexed text has:
    // those are no keyword unless a comma in them makes them one.
    const bool mayHold = indexed && index->MayHold(token);
    // Where no identifier character but the first can be a comma, and no
    // prefix or suffix text holds one, only the first character of the
    // identifier part can be a comma. Otherwise: tokens are short, a plain
    // loop finds a comma sooner than a library search.
    bool comma = false;
    if (indexed && index->CommaOnlyFirst) {
        comma = FLine[FIdentStart] == ',';
    } else {
        for (const char ch : token) comma |= ch == ',';
    }
    if (!comma && indexed) {
        table = mayHold ? index->Find(token) : -1;
    } else {
        table = FindFramedKeyword(b, token);
    }
    if (table < 0) return false;
    FTokenKind = stKeyword;
    FMode = pmNormal;
    FItemIndex = table;
    return true;
}

bool TSyntaxParser::QuickToken(std::uint8_t& font) {
    const std::size_t start = FPos;   // before the line end
    const unsigned c = FLine[start];
    const TQuickTable& quick = *FQuickTable;
    std::size_t identStart = start;
    switch (quick.Kind[c]) {
        case kBlankRun: {
            std::size_t p = start + 1;
            while (p < FLen && IsBlank(FLine[p])) ++p;
            FPos = p;
            FTokenKind = stText;
            font = FTextFont;
            return true;
        }
        case kFreeSymbolRun: {
            std::size_t p = start + 1;
            while (p < FLen && FFreeSymbol[FLine[p]]) ++p;
            FPos = p;
            FTokenKind = stSymbol;
            FDirectiveAllowed = false;
            FFullLineCommentAllowed = false;
            font = FSymbolFont;
            return true;
        }
        case kIdentifier:
            break;
        case kPrefixed:
            // The prefix alone, or before no identifier, is left to NextToken.
            if (start + 1 >= FLen || !IsFirst(FLine[start + 1])) return false;
            identStart = start + 1;
            FItemIndex = quick.Prefix[c];
            break;
        default:
            return false;
    }
    FPos = OtherIdentRunEnd(*FClasses, FLine, identStart + 1, FLen);
    FIdentStart = identStart;
    FDirectiveAllowed = false;
    FFullLineCommentAllowed = false;
    if (FCurrentBlock->UseKeywords && MatchKeyword(start)) {
        font = TokenFontID();
        return true;
    }
    FTokenKind = stIdentifier;
    font = FIdentFont;
    return true;
}

bool TSyntaxParser::ScanIdentifier() {
    const TSyntaxBlock& b = *FCurrentBlock;
    const std::size_t start = FPos;
    bool found = false;

    if (b.UsePrefixedSuffixedIdentifiers && CanStart(kIdentPrefixSuffix)) {
        std::int32_t index = 0;
        for (const TBlockToken& item : b.IdentPrefixesSuffixes) {
            if (item.UseToken && MatchAt(b, FPos, item.LeftDelimiter)) {
                const std::size_t at = FPos;
                FPos += item.LeftDelimiter.size() & 0xFF;
                if (ScanIdentChars() && MatchAt(b, FPos, item.RightDelimiter)) {
                    FItemIndex = index;
                    FPos += item.RightDelimiter.size() & 0xFF;
                    found = true;
                    break;
                }
                FPos = at;
            }
            ++index;
        }
    }
    if (!found) {
        bool prefixed = false;
        if (b.UsePrefixedIdentifiers && CanStart(kIdentPrefix)) {
            for (std::size_t i = 0; i < b.IdentPrefixTexts.size(); ++i) {
                const std::string& t = b.IdentPrefixTexts[i];
                if (!MatchAt(b, FPos, t)) continue;
                FPos += t.size() & 0xFF;
                found = ScanIdentChars();
                if (found) {
                    FItemIndex = static_cast<std::int32_t>(i);
                    prefixed = true;
                    break;
                }
                // The prefix stays behind Position; the next prefix is tried from there.
                FTokenKind = stSymbol;
            }
        }
        if (!prefixed) {
            found = ScanIdentChars();
            if (b.UseSuffixedIdentifiers) {
                for (std::size_t i = 0; i < b.IdentSuffixTexts.size(); ++i) {
                    const std::string& t = b.IdentSuffixTexts[i];
                    if (!MatchAt(b, FPos, t)) continue;
                    FItemIndex = static_cast<std::int32_t>(i);
                    FPos += t.size() & 0xFF;
                    break;
                }
            }
        }
    }

    if (found) {
        if (!(b.UseKeywords && MatchKeyword(start))) {
            FTokenKind = stIdentifier;
            FMode = pmNormal;
        }
    } else {
        FPos = start;
    }
    return found;
}

// A line that starts at the root of a scheme whose root enters no block, with
// no token handler: the loop of ParseLine without its block phase, which never
// runs there. The tokens that their first byte settles are scanned here, on
// local copies of the position and the line, since every write into the
// attribute buffer could otherwise change any field as far as the compiler
// knows; every other token goes through NextToken as in ParseLine.
TLineParseState TSyntaxParser::ParseFlatLine(std::uint8_t* const out) {
    const unsigned char* const line = FLine;
    const std::size_t len = FLen;
    const TSyntaxBlock& b = *FCurrentBlock;
    const TQuickTable& quick = *FQuickTable;
    const TClassTable& classes = *FClasses;
    const auto* const freeSymbol = FFreeSymbol.data();
    const std::uint8_t* const map = FFontMap;
    const std::uint8_t textFont = map[FTextFont], symbolFont = map[FSymbolFont], identFont = map[FIdentFont];
    // Keywords are looked up here when the token can hold no comma and is
    // compared as it stands; otherwise MatchKeyword does it.
    const TKeywordIndex* const index =
        b.UseKeywords && !b.KeywordTables.empty() && b.CaseSensitive &&
                static_cast<std::size_t>(FCurrentBlockIndex) < FKeywordIndex.size() &&
                FKeywordIndex[static_cast<std::size_t>(FCurrentBlockIndex)].CommaOnlyFirst
            ? &FKeywordIndex[static_cast<std::size_t>(FCurrentBlockIndex)]
            : nullptr;

    std::uint8_t mode = FMode;
    bool directiveAllowed = true, fullLineCommentAllowed = true;
    std::size_t pos = 0;
    while (pos < len) {
        const std::size_t start = pos;
        std::uint8_t font = textFont;
        bool quickDone = false;
        if (mode == pmNormal) {
            const unsigned c = line[pos];
            std::size_t identStart = 0;
            bool ident = false;
            switch (quick.Kind[c]) {
                case kBlankRun:
                    ++pos;
                    while (pos < len && line[pos] - 1u < 32u) ++pos;
                    quickDone = true;
                    break;
                case kFreeSymbolRun:
                    ++pos;
                    while (pos < len && freeSymbol[line[pos]]) ++pos;
                    directiveAllowed = fullLineCommentAllowed = false;
                    font = symbolFont;
                    quickDone = true;
                    break;
                case kIdentifier:
                    identStart = start;
                    ident = true;
                    break;
                case kPrefixed:
                    if (pos + 1 < len && (classes[line[pos + 1]] & 1u)) {
                        identStart = start + 1;
                        FItemIndex = quick.Prefix[c];
                        ident = true;
                    }
                    break;
                default:
                    break;
            }
            if (ident) {
                pos = OtherIdentRunEnd(classes, line, identStart + 1, len);
                directiveAllowed = fullLineCommentAllowed = false;
                font = identFont;
                std::int32_t table = -1;
                if (index && line[identStart] != ',') {
                    table = index->Find(std::string_view(reinterpret_cast<const char*>(line) + start, pos - start));
                } else if (b.UseKeywords) {
                    FPos = pos;
                    FIdentStart = identStart;
                    if (MatchKeyword(start)) table = FItemIndex;
                }
                if (table >= 0) {
                    FTokenKind = stKeyword;
                    FItemIndex = table;
                    font = map[TokenFontID()];
                }
                quickDone = true;
            }
        }
        if (!quickDone) {
            FPos = pos;
            FDirectiveAllowed = directiveAllowed;
            FFullLineCommentAllowed = fullLineCommentAllowed;
            FTokenKind = stText;
            NextToken();
            if (directiveAllowed || fullLineCommentAllowed) {
                directiveAllowed = directiveAllowed && FTokenKind <= stLineDirective;
                fullLineCommentAllowed = fullLineCommentAllowed && FTokenKind == stText;
            }
            font = map[TokenFontID()];
            pos = FPos;
            mode = FMode;
        }
        // One 8-byte store for a short token; the bytes past it belong to the
        // tokens that follow on the line, which write them again.
        const std::size_t n = pos - start;
        if (n <= 8 && start + 8 <= len) {
            const std::uint64_t fill = font * 0x0101010101010101ull;
            std::memcpy(out + start, &fill, 8);
        } else {
            std::memset(out + start, font, n);
        }
    }
    FPos = pos;
    FDirectiveAllowed = directiveAllowed;
    FFullLineCommentAllowed = fullLineCommentAllowed;
    return ComposeState();
}
