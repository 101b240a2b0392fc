// Feeds arbitrary text to the parser of a search's replacement, as a regular
// expression's and as a plain one, and puts a replacement together for a
// match with groups, some of which took no part.
#include "text/TextReplace.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t groups = data[0] % 12;
    const std::string with(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string doc = "abcdefghij";
    TextSearch::Match m;
    m.a = 2;
    m.b = 7;
    for (std::size_t g = 0; g < groups; ++g) {
        m.groups.push_back(g % 3 == 2 ? -1 : static_cast<long>(g % 5));
        m.groups.push_back(g % 3 == 2 ? -1 : static_cast<long>(g % 5 + 3));
    }
    const TextSearch::Replacement plain(groups, with, false);
    if (plain.For(doc.c_str(), m) != with) std::abort();
    const TextSearch::Replacement regex(groups, with, true);
    (void)regex.For(doc.c_str(), m);
    return 0;
}
