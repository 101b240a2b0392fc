/*
 * Converts a query editor's rows to and from the fixed-record bytes of a query file, and reads and
 * writes such files. Encoding keeps at most QueryRecordCount rows and translates each row's kind.
 * Decoding accepts the current or the old layout and fills QueryRowCount rows, leaving the rest
 * empty. Writing first checks that an existing path can be opened for writing, then saves the
 * whole encoding. Reading checks for a regular file and a layout's size before decoding.
 */
#include "cgi/QueryFile.h"

#include <cerrno>
#include <cstring>

#include "platform/vcl/System.h"

namespace {

// A name shorter than the extension is false, while "a.MRB" matches ".mrb".
bool EndsWithNoCase(const std::string& name, const std::string& ext) {
    return name.size() >= ext.size() && SameText(name.substr(name.size() - ext.size()), ext);
}

}   // namespace

std::string EncodeQueryFile(const TQueryRows& rows) {
    std::vector<TQueryRecord> records;
    // Rows past QueryRecordCount are dropped, so there are never more records than the layout
    // holds.
    for (size_t r = 0; r < rows.size() && r < QueryRecordCount; ++r)
        records.push_back({TranslateRowKind(rows[r].Kind, 1), rows[r].Key, rows[r].Value, rows[r].Comment});
    return EncodeQueryRecords(records);
}

std::vector<std::string> CellsTooLongForQueryFile(const TQueryRows& rows) {
    std::vector<std::string> said;
    for (size_t r = 0; r < rows.size() && r < QueryRecordCount; ++r) {
        // The text members are references into the row, so the sizes are measured without copying
        // the cells.
        const struct {
            const char* name;
            const std::string& text;
            size_t fit;
        } cells[] = {{"Key", rows[r].Key, QueryKeyBytes},
                     {"Value", rows[r].Value, QueryValueBytes},
                     {"Comment", rows[r].Comment, QueryCommentBytes}};
        // Sizes are in bytes, not characters, and r + 1 makes the first row "Row 1".
        for (const auto& c : cells)
            if (c.text.size() > c.fit)
                said.push_back("Row " + std::to_string(r + 1) + ": " + c.name + ", " + std::to_string(c.text.size()) +
                               " bytes (" + std::to_string(c.fit) + " fit)");
    }
    return said;
}

bool DecodeQueryFile(const std::string& bytes, TQueryRows& rows) {
    std::vector<TQueryRecord> records;
    bool old = false;
    if (!DecodeQueryRecords(bytes, records, old)) return false;
    // Decoding goes into a separate vector, so rows is replaced only at the move after every
    // record is read.
    TQueryRows read(QueryRowCount);
    bool emptyKeySeen = false;
    for (size_t r = 0; r < records.size() && r < read.size(); ++r) {
        TQueryRow& row = read[r];
        row.Key = records[r].key;
        row.Value = records[r].value;
        if (old) {
            // Every row before the first empty key is a one-line text box.
            if (Trim(row.Key).empty()) emptyKeySeen = true;
            if (!emptyKeySeen) row.Kind = QueryKind::OneLineTextBox;
        } else {
            row.Kind = TranslateRowKind(records[r].kind, 2);
            row.Comment = records[r].comment;
        }
    }
    rows = std::move(read);
    return true;
}

int LoadedRowHeight(const TQueryRow& row) {
    // Only CR LF inside a comment counts as a line break, not a lone LF.
    return row.Kind == QueryKind::ScrollingTextBox || row.Comment.find("\r\n") != std::string::npos ? 60 : 15;
}

std::string QueryFileName(const std::string& path) {
    // Only the file name is tested, so a folder called "x.mrb" in the path does not count; "a"
    // becomes "a.mrb".
    return EndsWithNoCase(ExtractFileName(path), ".mrb") ? path : path + ".mrb";
}

std::string QueryTextFileName(const std::string& path) {
    return EndsWithNoCase(ExtractFileName(path), ".txt") ? path : path + ".txt";
}

QueryFileStatus WriteQueryFile(const std::string& path, const TQueryRows& rows, std::string& reason) {
    // A folder counts as existing, so it reaches the regular-file test and is refused.
    const bool exists = FileExists(path) || DirectoryExists(path);
    if (exists) {
        // An existing file must take writing, as opening it for writing would
        // require (a read-only file or a folder is refused): it is opened for
        // writing and closed, nothing written.
        if (!IsRegularFile(path)) {
            reason = "Not a regular file";
            return QueryFileStatus::OpenFailed;
        }
        // Writing zero bytes at offset 0 opens the file for writing without changing it, and errno
        // holds the cause if that fails.
        if (!WriteFileBytesAt(path, 0, {})) {
            reason = std::strerror(errno);
            return QueryFileStatus::OpenFailed;
        }
    }
    try {
        SaveFileBytes(path, EncodeQueryFile(rows));
    } catch (const Exception& e) {
        reason = e.Message();
        // A save failure on an existing path is OpenFailed; only a new path yields CreateFailed.
        return exists ? QueryFileStatus::OpenFailed : QueryFileStatus::CreateFailed;
    }
    return QueryFileStatus::Ok;
}

QueryFileStatus ReadQueryFile(const std::string& path, TQueryRows& rows, std::string& reason) {
    if (!IsRegularFile(path)) {
        // A missing path gets the system's text for ENOENT.
        reason = FileExists(path) || DirectoryExists(path) ? "Not a regular file" : std::strerror(ENOENT);
        return QueryFileStatus::OpenFailed;
    }
    // Read through the platform layer's calls: a failed open or read says the
    // system's reason, and a file larger than a query file is refused unread.
    std::string bytes;
    try {
        // A file over QueryFileSize is refused unread, returning WrongSize with reason unset.
        bytes = LoadFileBytes(path, QueryFileSize);
    } catch (const EFileTooLarge&) {
        return QueryFileStatus::WrongSize;
    } catch (const Exception& e) {
        reason = e.Message();
        return QueryFileStatus::OpenFailed;
    }
    if (bytes.size() != QueryFileSize && bytes.size() != OldQueryFileSize) return QueryFileStatus::WrongSize;
    // A decode failure is also reported as WrongSize, and rows is left untouched.
    if (!DecodeQueryFile(bytes, rows)) return QueryFileStatus::WrongSize;
    return QueryFileStatus::Ok;
}
