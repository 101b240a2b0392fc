// Feeds arbitrary bytes, padded to a query file's size in either layout, to
// the reader of query files. The records it reads write back to a file that
// reads to records that write back to the same bytes again; each field of it
// ends in a zero byte.
#include "text/QueryRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TQueryRecord> records;
    bool old = false;
    if (DecodeQueryRecords(bytes, records, old) != (size == QueryFileSize || size == OldQueryFileSize)) std::abort();
    // Padded to one layout (the first byte chooses which), with the first
    // byte again, or zeros.
    {
        const std::size_t layout = size > 0 && (data[0] & 1) ? OldQueryFileSize : QueryFileSize;
        bytes.resize(layout, size > 0 && (data[0] & 2) ? bytes[0] : '\0');
        if (!DecodeQueryRecords(bytes, records, old) || records.size() != QueryRecordCount ||
            old != (layout == OldQueryFileSize))
            std::abort();
        const std::string written = EncodeQueryRecords(records);
        std::vector<TQueryRecord> again;
        if (written.size() != QueryFileSize || !DecodeQueryRecords(written, again, old) || old) std::abort();
        if (EncodeQueryRecords(again) != written) std::abort();
        for (std::size_t r = 0; r < QueryRecordCount; ++r)
            for (const std::size_t last : {41u, 298u, 811u, 1068u})
                if (written[r * QueryRecordSize + last] != '\0') std::abort();
    }
    return 0;
}
