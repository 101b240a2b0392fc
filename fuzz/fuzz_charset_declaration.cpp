// Feeds arbitrary text, as a page's head, a Content-Type header and a form's
// accept-charset, to the readers of declared charsets. What they find is part
// of what they read, and a name found is a name again.
#include "text/Charsets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string meta = Charsets::FromMeta(text);
    if (meta.size() > 1024) std::abort();
    const std::string header = Charsets::FromContentType(text);
    if (header.size() > text.size()) std::abort();
    const std::string accepted = Charsets::FromAcceptCharset(text);
    if (!accepted.empty() && Charsets::Canonical(accepted) != accepted) std::abort();
    for (const std::string& label : {meta, header}) {
        const std::string name = Charsets::Canonical(label);
        if (!name.empty() && Charsets::Canonical(name) != name) std::abort();
    }
    return 0;
}
