// The rows of the query editor as plain data, and what is computed from them
// without the window: the query string a web form would send, the kind names
// and codes, the automatic keys and values, and the drop-down pick.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// One row of the query grid: the form control it stands for.
struct TQueryRow {
    std::string Kind;   // the Component cell: one of the kind names, or empty
    std::string Key;
    std::string Value;
    std::string Comment;
};

constexpr int QueryRowCount = 100;
using TQueryRows = std::vector<TQueryRow>;   // rows 1 to 100 at indexes 0 to 99

// The kinds as the Component cell names them, in the order of their codes
// "1" to "7" (code "0" is the empty cell).
namespace QueryKind {
inline const std::string None;
inline const std::string OneLineTextBox = "One-Line Text Box";
inline const std::string ScrollingTextBox = "Scrolling Text Box";
inline const std::string CheckBox = "Check Box";
inline const std::string CheckBoxChecked = "Check Box [checked]";
inline const std::string RadioButton = "Radio Button";
inline const std::string RadioButtonChecked = "Radio Button [checked]";
inline const std::string DropDownMenu = "Drop-Down Menu";
}   // namespace QueryKind
extern const std::array<std::string, 8> QueryKindNames;   // index = code

// The URL-encoded query string of the rows: each sent row's key "=" value,
// joined by "&". A row with an empty key or no kind ends the string; unchecked
// check boxes and radio buttons are left out; a drop-down row sends one pair
// per ";"-separated piece of its value. Keys and values are sent as a form
// in `charset` sends them (FormEncoding::Bytes): a character the charset
// lacks as its "&#" number ";"; a cell whose bytes are no UTF-8 is sent as
// its bytes.
std::string BuildQueryText(const TQueryRows& rows, std::string_view charset = "UTF-8");

// Direction 1: a kind name (trimmed) to its code "1" to "7", anything else
// "0". Any other direction: a code (trimmed) "1" to "7" to its name, anything
// else the empty text.
std::string TranslateRowKind(const std::string& text, int direction);

// The automatic key for the row at index self: prefix + the smallest n from 1
// to 200 that no other row of the kind's family holds exactly as its key; the
// empty text when all 200 are taken.
std::string AutomaticKey(const TQueryRows& rows, int self, const std::string& kind);
// The automatic value "V" + n of a radio row: the smallest n that no other
// radio row holds exactly as its value; the empty text when all are taken.
std::string AutomaticRadioValue(const TQueryRows& rows, int self);

// A pick of value v in a multi-select drop-down: removes v from the
// ";"-separated list W when it is there, else appends it.
std::string ToggleChoice(const std::string& W, const std::string& v);
