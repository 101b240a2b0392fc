// Query files (".mrb"): the hundred rows of a query editor in fixed records
// (their layout: text/QueryRecords.h).
#pragma once

#include <string>
#include <vector>

#include "cgi/QueryRows.h"
#include "text/QueryRecords.h"

// The bytes of a query file in the current layout; each text is cut so that
// its field's last byte stays zero.
std::string EncodeQueryFile(const TQueryRows& rows);
// The cells a query file cannot hold whole (a Key or Comment over 256 bytes,
// a Value over 512; text in UTF-8 reaches that before 256 characters), each
// said as "Row 3: Key, 300 bytes (256 fit)", in row order.
std::vector<std::string> CellsTooLongForQueryFile(const TQueryRows& rows);
// The rows of a file's bytes in either layout; false (rows untouched) for any
// other size. In the old layout every row before the first empty key is a
// "One-Line Text Box" and the rest have no kind.
bool DecodeQueryFile(const std::string& bytes, TQueryRows& rows);
// The height a loaded row gets: 60 for a scrolling text box or a comment of
// several lines (current layout), 15 otherwise.
int LoadedRowHeight(const TQueryRow& row);

// The naming rule: ".mrb" is appended unless the file name already ends in
// ".mrb", in any letter case.
std::string QueryFileName(const std::string& path);
// The query text's naming rule: ".txt" unless the name already ends in it.
std::string QueryTextFileName(const std::string& path);

enum class QueryFileStatus { Ok, CreateFailed, OpenFailed, WrongSize };

// Writes the rows to path (no naming rule): a missing file that cannot be
// made is CreateFailed, an existing one that may not be written OpenFailed.
// The file is replaced whole through a temporary file, so a failure leaves
// the old one; reason gets the system's words.
QueryFileStatus WriteQueryFile(const std::string& path, const TQueryRows& rows, std::string& reason);
// Reads a query file, opened for reading only: OpenFailed when it cannot be
// opened (or is no regular file), WrongSize for a size of neither layout.
QueryFileStatus ReadQueryFile(const std::string& path, TQueryRows& rows, std::string& reason);
