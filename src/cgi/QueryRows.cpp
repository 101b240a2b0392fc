/*
 * Turns the query grid's rows into the query string a form would send and computes the per-row
 * helpers: kind names and codes, automatic keys and radio values, and multi-select picks.
 * BuildQueryText walks the rows in order and passes each key and value through Enc, which converts
 * the text to the charset's bytes and URL-encodes them. AutomaticKey and AutomaticRadioValue share
 * FirstFree, which numbers the rows within a family of kinds.
 */
#include "cgi/QueryRows.h"

#include "platform/vcl/NMURL.h"
#include "text/FormEncoding.h"

// Index 0 holds the empty name, so code "0" is the empty cell; TranslateRowKind looks up only
// codes 1 to 7.
const std::array<std::string, 8> QueryKindNames = {QueryKind::None,
                                                   QueryKind::OneLineTextBox,
                                                   QueryKind::ScrollingTextBox,
                                                   QueryKind::CheckBox,
                                                   QueryKind::CheckBoxChecked,
                                                   QueryKind::RadioButton,
                                                   QueryKind::RadioButtonChecked,
                                                   QueryKind::DropDownMenu};

namespace {

std::string Enc(const std::string& text, std::string_view charset) {
    TNMURL url;
    url.SetInputString(FormEncoding::Bytes(text, charset));
    return url.Encode();
}

}   // namespace

std::string BuildQueryText(const TQueryRows& rows, std::string_view charset) {
    std::string s;
    // Rows past QueryRowCount are ignored, and a shorter vector simply ends sooner.
    const int n = std::min(static_cast<int>(rows.size()), QueryRowCount);
    for (int r = 0; r < n; ++r) {
        const TQueryRow& row = rows[static_cast<size_t>(r)];
        const std::string& c = row.Kind;
        if (Trim(row.Key).empty() || c.empty()) break;
        // Only the checked variants of check boxes and radio buttons send a pair.
        if (c == QueryKind::RadioButton || c == QueryKind::CheckBox) continue;
        // The key is sent as the cell holds it: blanks around it become "+".
        const std::string pair = Enc(row.Key, charset) + "=";
        if (c == QueryKind::DropDownMenu) {
            std::string w = row.Value;
            // Example: value "a;;b" sends "a", then an empty piece, and the loop leaves "b", which
            // the next line sends. A trailing ";" leaves w empty, so no extra pair is added.
            for (size_t semi; (semi = w.find(';')) != std::string::npos; w.erase(0, semi + 1))
                s += pair + Enc(w.substr(0, semi), charset) + "&";
            if (!w.empty()) s += pair + Enc(w, charset) + "&";
        } else {
            s += pair + Enc(row.Value, charset) + "&";
        }
    }
    // Drops the "&" that the last pair added.
    if (!s.empty() && s.back() == '&') s.pop_back();
    return s;
}

std::string TranslateRowKind(const std::string& text, int direction) {
    const std::string t = Trim(text);
    for (int code = 1; code <= 7; ++code) {
        const std::string& name = QueryKindNames[static_cast<size_t>(code)];
        // Example: direction 1 turns " Check Box " into "3"; any other direction turns "3" back
        // into "Check Box".
        if (direction == 1 ? t == name : t == std::to_string(code)) return direction == 1 ? std::to_string(code) : name;
    }
    return direction == 1 ? "0" : "";
}

namespace {

// Kinds that share one numbering, so a checked and an unchecked check box both draw from the "C"
// series.
struct Family {
    const char* prefix;
    std::vector<std::string> kinds;
};

Family FamilyOf(const std::string& kind) {
    using namespace QueryKind;
    if (kind == ScrollingTextBox) return {"S", {ScrollingTextBox}};
    if (kind == CheckBox) return {"C", {CheckBox, CheckBoxChecked}};
    if (kind == RadioButton) return {"R", {RadioButton, RadioButtonChecked}};
    if (kind == DropDownMenu) return {"D", {DropDownMenu}};
    // Any other kind, including an empty cell, is numbered as a one-line text box.
    return {"T", {OneLineTextBox}};
}

bool InFamily(const Family& f, const std::string& kind) {
    for (const auto& k : f.kinds)
        if (k == kind) return true;
    return false;
}

// The smallest n from 1 to 200 whose prefix + n no other row of the family
// holds in the given field.
template <class Field>
std::string FirstFree(const TQueryRows& rows, int self, const Family& f, Field field) {
    for (int n = 1; n <= 200; ++n) {
        const std::string name = f.prefix + std::to_string(n);
        bool taken = false;
        // The row at self is skipped, so its own key never blocks it; names are compared exactly,
        // untrimmed.
        for (int r = 0; r < static_cast<int>(rows.size()) && !taken; ++r)
            taken = r != self && InFamily(f, rows[static_cast<size_t>(r)].Kind) &&
                    field(rows[static_cast<size_t>(r)]) == name;
        if (!taken) return name;
    }
    return std::string();
}

}   // namespace

std::string AutomaticKey(const TQueryRows& rows, int self, const std::string& kind) {
    return FirstFree(rows, self, FamilyOf(kind), [](const TQueryRow& r) -> const std::string& { return r.Key; });
}

std::string AutomaticRadioValue(const TQueryRows& rows, int self) {
    Family f = FamilyOf(QueryKind::RadioButton);
    // Same radio family, but values use the "V" prefix: if other rows hold V1 and V3, the result
    // is V2.
    f.prefix = "V";
    return FirstFree(rows, self, f, [](const TQueryRow& r) -> const std::string& { return r.Value; });
}

std::string ToggleChoice(const std::string& W, const std::string& v) {
    if (Trim(W).empty()) return v;
    std::string w = W;
    size_t at;
    // Example: W "a;b" with v "a" gives "b"; with v "b", the second find gives "a"; a lone "a"
    // with v "a" gives "".
    if ((at = w.find(v + ";")) != std::string::npos) return w.erase(at, v.size() + 1);
    if ((at = w.find(";" + v)) != std::string::npos) return w.erase(at, v.size() + 1);
    if ((at = w.find(v)) != std::string::npos) return w.erase(at, v.size());
    return w + ";" + v;
}
