// Forms as a browser sends them: application/x-www-form-urlencoded entries
// in a charset.
//
// A browser sends a form in the charset its accept-charset names, else in the
// page's own charset; a page in UTF-16 (or in a charset it cannot encode)
// sends UTF-8. A character the charset lacks is sent as the numeric character
// reference "&#" + its decimal number + ";", and the bytes are then
// percent-encoded: ASCII letters, digits and "*-._" stay, a blank becomes "+",
// every other byte %XX (upper-case hex). Line ends in names and values are
// sent as CR LF.
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace FormEncoding {

// The charset a form is sent in (a name as Charsets::Canonical gives it): the
// first encoding the form's accept-charset names, else the page's charset;
// UTF-8 for a page in UTF-16, a page with no charset known, or one that
// cannot be converted.
std::string SubmitCharset(std::string_view pageCharset, std::string_view acceptCharset = {});

// UTF-8 text as the bytes a form in the charset sends: a character the
// charset lacks becomes "&#NNNN;". A text whose bytes are no UTF-8 is 8-bit
// text already, and is sent as it is.
std::string Bytes(std::string_view utf8, std::string_view charset);

// The bytes percent-encoded as a form sends them ("a b&c" -> "a+b%26c").
std::string Percent(std::string_view bytes);

// A name's or value's line ends as CR LF (a lone CR or LF becomes CR LF).
std::string CrLf(std::string_view text);

struct Entry {
    std::string name, value;   // UTF-8
};

// The entries as a form in the charset sends them: "name=value" joined by
// "&", line ends as CR LF, each name and value in the charset and
// percent-encoded.
std::string Encode(const std::vector<Entry>& entries, std::string_view charset);

}   // namespace FormEncoding
