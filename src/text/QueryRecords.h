// The record layout of query files (".mrb"): a hundred rows of a query
// editor in fixed records, each text zero-terminated. The current layout has
// 100 records of 1069 bytes (kind code 42, key 257, value 513, comment 257
// bytes); the old layout, read only, has 100 records of 770 bytes (key 257,
// value 513). The texts are bytes here: in which encoding the cells are is
// the reader's to decide.
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t QueryRecordCount = 100;
constexpr std::size_t QueryRecordSize = 1069;
constexpr std::size_t QueryFileSize = 106900;
constexpr std::size_t OldQueryRecordSize = 770;
constexpr std::size_t OldQueryFileSize = 77000;

// The most bytes each field holds (its last byte stays zero).
constexpr std::size_t QueryKindBytes = 41;
constexpr std::size_t QueryKeyBytes = 256;
constexpr std::size_t QueryValueBytes = 512;
constexpr std::size_t QueryCommentBytes = 256;

// One record's texts, as bytes. An old-layout record has no kind or comment.
struct TQueryRecord {
    std::string kind, key, value, comment;
};

// The bytes of a query file in the current layout: the records given (at most
// QueryRecordCount), then records of kind "0". A text longer than its field is
// cut at the last whole character that fits when it is UTF-8 (a character's
// trailing bytes go with it), else at the byte.
std::string EncodeQueryRecords(const std::vector<TQueryRecord>& records);

// The records of a file's bytes in either layout (always QueryRecordCount;
// `old` tells the layout); false (records untouched) for any other size.
bool DecodeQueryRecords(std::string_view bytes, std::vector<TQueryRecord>& records, bool& old);
