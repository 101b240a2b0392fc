/*
 * Turns query rows into the fixed-size bytes of a query file and back. Each field is a FieldSpec
 * slice of a record: PutField writes a zero after the field's text, and GetField reads up to the
 * first zero. Encoding always writes the current layout of QueryRecordCount records, while
 * decoding picks the layout by the exact size of the bytes.
 */
#include "text/QueryRecords.h"

#include <algorithm>
#include <cstring>

#include "text/TextEncoding.h"

namespace {

// A field's offset within its record and its width, with the terminating zero counted in the
// width.
struct FieldSpec {
    std::size_t offset, width;
};
// The fields lie end to end: kind takes bytes 0 to 41, key starts at 42 (42+257=299), value at 299
// (299+513=812) and comment at 812 (812+257=1069, the record size).
constexpr FieldSpec kKind{0, QueryKindBytes + 1}, kKey{42, QueryKeyBytes + 1}, kValue{299, QueryValueBytes + 1},
    kComment{812, QueryCommentBytes + 1};
// In the old layout, value starts where key ends: 257+513=770 bytes a record.
constexpr FieldSpec kOldKey{0, QueryKeyBytes + 1}, kOldValue{257, QueryValueBytes + 1};

void PutField(std::string& record, FieldSpec f, const std::string& text) {
    // At most width-1 bytes are written, so the zero always fits. When the cut falls inside a
    // UTF-8 character, n steps back to that character's lead byte. For example, with 41 bytes of
    // room and a three-byte character at bytes 40 to 42, n drops from 41 to 40.
    std::size_t n = std::min(text.size(), f.width - 1);
    if (n < text.size() && TextEncoding::IsUtf8Text(text))
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // The replacement swaps n bytes for n bytes, so the record keeps its fixed size.
    record.replace(f.offset, n, text, 0, n);
    record[f.offset + n] = '\0';
}

std::string GetField(std::string_view bytes, std::size_t start, FieldSpec f) {
    const char* p = bytes.data() + start + f.offset;
    // A field with no zero in it is taken at its full width.
    const void* zero = std::memchr(p, 0, f.width);
    return std::string(p, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : f.width);
}

}   // namespace

std::string EncodeQueryRecords(const std::vector<TQueryRecord>& records) {
    std::string out;
    out.reserve(QueryFileSize);
    for (std::size_t r = 0; r < QueryRecordCount; ++r) {
        std::string record(QueryRecordSize, '\0');
        // Rows beyond QueryRecordCount are dropped, and empty slots are filled with records of
        // kind "0".
        if (r < records.size()) {
            PutField(record, kKind, records[r].kind);
            PutField(record, kKey, records[r].key);
            PutField(record, kValue, records[r].value);
            PutField(record, kComment, records[r].comment);
        } else {
            PutField(record, kKind, "0");
        }
        out += record;
    }
    return out;
}

bool DecodeQueryRecords(std::string_view bytes, std::vector<TQueryRecord>& records, bool& old) {
    std::vector<TQueryRecord> read(QueryRecordCount);
    // In the old layout, kind and comment stay empty.
    if (bytes.size() == OldQueryFileSize) {
        for (std::size_t r = 0; r < QueryRecordCount; ++r) {
            const std::size_t start = OldQueryRecordSize * r;
            read[r].key = GetField(bytes, start, kOldKey);
            read[r].value = GetField(bytes, start, kOldValue);
        }
        old = true;
    } else if (bytes.size() == QueryFileSize) {
        for (std::size_t r = 0; r < QueryRecordCount; ++r) {
            const std::size_t start = QueryRecordSize * r;
            read[r].kind = GetField(bytes, start, kKind);
            read[r].key = GetField(bytes, start, kKey);
            read[r].value = GetField(bytes, start, kValue);
            read[r].comment = GetField(bytes, start, kComment);
        }
        old = false;
    } else {
        return false;
    }
    // The records are replaced only after a layout matched, so a failed read leaves them as they
    // were.
    records = std::move(read);
    return true;
}
