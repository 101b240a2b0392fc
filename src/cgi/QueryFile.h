// Query files (".mrb"): the hundred rows of a query editor in fixed records
// (their layout: text/QueryRecords.h).
#pragma once

#include <string>
#include <vector>

#include "cgi/QueryRows.h"
#include "text/QueryRecords.h"
#include "text/TextEncoding.h"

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

// A query file's cells are 8-bit text: the bytes of its texts are UTF-8 where
// every cell's bytes are UTF-8, else windows-1252 (as a script's are read).
// The grid holds them as text (UTF-8); they are written back in the encoding
// they were read in.
TTextEncoding QueryCellsEncoding(const TQueryRows& cells);
// The cells' bytes in the encoding as text.
TQueryRows QueryCellsAsText(const TQueryRows& cells, TTextEncoding encoding);
// The rows' text as the cells' bytes in the encoding. False when the encoding
// cannot hold some characters: `unheld` then says each, as "Row 2, Key:
// "Ł" (U+0141)", in row order, and `cells` is incomplete.
bool QueryTextAsCells(const TQueryRows& rows, TTextEncoding encoding, TQueryRows& cells,
                      std::vector<std::string>& unheld);

enum class QueryFileStatus { Ok, CreateFailed, OpenFailed, WrongSize };

// Writes the cells (their bytes, see QueryTextAsCells) to path (no naming rule): a missing file that cannot be
// made is CreateFailed, an existing one that may not be written OpenFailed.
// The file is replaced whole through a temporary file, so a failure leaves
// the old one; reason gets the system's words.
QueryFileStatus WriteQueryFile(const std::string& path, const TQueryRows& rows, std::string& reason);
// Reads a query file, opened for reading only: OpenFailed when it cannot be
// opened (or is no regular file), WrongSize for a size of neither layout.
// The rows come as text; `encoding` gets the encoding of the cells' bytes.
QueryFileStatus ReadQueryFile(const std::string& path, TQueryRows& rows, std::string& reason,
                              TTextEncoding* encoding = nullptr);
