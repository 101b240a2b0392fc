#include "cgi/QueryFile.h"

#include <cerrno>
#include <cstring>

#include "cgi/PaneFile.h"
#include "platform/vcl/System.h"

namespace {

struct FieldSpec {
    size_t offset, width;
};
constexpr FieldSpec kKind{0, 42}, kKey{42, 257}, kValue{299, 513}, kComment{812, 257};
constexpr FieldSpec kOldKey{0, 257}, kOldValue{257, 513};

// A text longer than its field is cut at the last whole character that fits:
// in UTF-8 text a character's trailing bytes (10xxxxxx) go with it. Text in
// another character set is cut at the byte.
void PutField(std::string& record, FieldSpec f, const std::string& text) {
    size_t n = std::min(text.size(), f.width - 1);
    if (n < text.size() && IsUtf8(text))
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    record.replace(f.offset, n, text, 0, n);
    record[f.offset + n] = '\0';
}

std::string GetField(const std::string& bytes, size_t start, FieldSpec f) {
    const char* p = bytes.data() + start + f.offset;
    const void* zero = std::memchr(p, 0, f.width);
    return std::string(p, zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : f.width);
}

bool EndsWithNoCase(const std::string& name, const std::string& ext) {
    return name.size() >= ext.size() && SameText(name.substr(name.size() - ext.size()), ext);
}

}   // namespace

std::string EncodeQueryFile(const TQueryRows& rows) {
    std::string out;
    out.reserve(QueryFileSize);
    for (int r = 0; r < QueryRowCount; ++r) {
        std::string record(QueryRecordSize, '\0');
        if (r < static_cast<int>(rows.size())) {
            const TQueryRow& row = rows[static_cast<size_t>(r)];
            PutField(record, kKind, TranslateRowKind(row.Kind, 1));
            PutField(record, kKey, row.Key);
            PutField(record, kValue, row.Value);
            PutField(record, kComment, row.Comment);
        } else {
            PutField(record, kKind, "0");
        }
        out += record;
    }
    return out;
}

std::vector<std::string> CellsTooLongForQueryFile(const TQueryRows& rows) {
    std::vector<std::string> said;
    for (size_t r = 0; r < rows.size() && r < static_cast<size_t>(QueryRowCount); ++r) {
        const struct {
            const char* name;
            const std::string& text;
            FieldSpec field;
        } cells[] = {
            {"Key", rows[r].Key, kKey}, {"Value", rows[r].Value, kValue}, {"Comment", rows[r].Comment, kComment}};
        for (const auto& c : cells)
            if (c.text.size() > c.field.width - 1)
                said.push_back("Row " + std::to_string(r + 1) + ": " + c.name + ", " + std::to_string(c.text.size()) +
                               " bytes (" + std::to_string(c.field.width - 1) + " fit)");
    }
    return said;
}

bool DecodeQueryFile(const std::string& bytes, TQueryRows& rows) {
    TQueryRows read(QueryRowCount);
    if (bytes.size() == OldQueryFileSize) {
        bool emptyKeySeen = false;
        for (int r = 0; r < QueryRowCount; ++r) {
            TQueryRow& row = read[static_cast<size_t>(r)];
            const size_t start = OldQueryRecordSize * static_cast<size_t>(r);
            row.Key = GetField(bytes, start, kOldKey);
            row.Value = GetField(bytes, start, kOldValue);
            if (Trim(row.Key).empty()) emptyKeySeen = true;
            if (!emptyKeySeen) row.Kind = QueryKind::OneLineTextBox;
        }
    } else if (bytes.size() == QueryFileSize) {
        for (int r = 0; r < QueryRowCount; ++r) {
            TQueryRow& row = read[static_cast<size_t>(r)];
            const size_t start = QueryRecordSize * static_cast<size_t>(r);
            row.Kind = TranslateRowKind(GetField(bytes, start, kKind), 2);
            row.Key = GetField(bytes, start, kKey);
            row.Value = GetField(bytes, start, kValue);
            row.Comment = GetField(bytes, start, kComment);
        }
    } else {
        return false;
    }
    rows = std::move(read);
    return true;
}

int LoadedRowHeight(const TQueryRow& row) {
    return row.Kind == QueryKind::ScrollingTextBox || row.Comment.find("\r\n") != std::string::npos ? 60 : 15;
}

std::string QueryFileName(const std::string& path) {
    return EndsWithNoCase(ExtractFileName(path), ".mrb") ? path : path + ".mrb";
}

std::string QueryTextFileName(const std::string& path) {
    return EndsWithNoCase(ExtractFileName(path), ".txt") ? path : path + ".txt";
}

namespace {

// The texts of a row a query file keeps, with their names ("Kind" is the
// code's name and is always ASCII).
struct CellRef {
    const char* name;
    std::string TQueryRow::*text;
};
constexpr CellRef kCells[] = {{"Key", &TQueryRow::Key}, {"Value", &TQueryRow::Value}, {"Comment", &TQueryRow::Comment}};

}   // namespace

TTextEncoding QueryCellsEncoding(const TQueryRows& cells) {
    for (const TQueryRow& row : cells)
        for (const CellRef& c : kCells)
            if (!TextEncoding::IsUtf8Text(row.*c.text)) return teWindows1252;
    return teUtf8;
}

TQueryRows QueryCellsAsText(const TQueryRows& cells, TTextEncoding encoding) {
    TQueryRows rows = cells;
    if (encoding != teUtf8)
        for (TQueryRow& row : rows)
            for (const CellRef& c : kCells) row.*c.text = TextEncoding::Windows1252ToUtf8(row.*c.text);
    return rows;
}

bool QueryTextAsCells(const TQueryRows& rows, TTextEncoding encoding, TQueryRows& cells,
                      std::vector<std::string>& unheld) {
    cells = rows;
    unheld.clear();
    for (size_t r = 0; r < rows.size(); ++r)
        for (const CellRef& c : kCells) {
            std::string bytes;
            if (TextEncoding::Encode(rows[r].*c.text, encoding, bytes)) {
                cells[r].*c.text = bytes;
                continue;
            }
            for (const TUnheldCharacter& u : UnheldCharacters(rows[r].*c.text, encoding))
                unheld.push_back("Row " + std::to_string(r + 1) + ", " + c.name + ": " + NameCharacter(u));
        }
    return unheld.empty();
}

QueryFileStatus WriteQueryFile(const std::string& path, const TQueryRows& rows, std::string& reason) {
    const bool exists = FileExists(path) || DirectoryExists(path);
    if (exists) {
        // An existing file must take writing, as opening it for writing would
        // require (a read-only file or a folder is refused): it is opened for
        // writing and closed, nothing written.
        if (!IsRegularFile(path)) {
            reason = "Not a regular file";
            return QueryFileStatus::OpenFailed;
        }
        if (!WriteFileBytesAt(path, 0, {})) {
            reason = std::strerror(errno);
            return QueryFileStatus::OpenFailed;
        }
    }
    try {
        SaveFileBytes(path, EncodeQueryFile(rows));
    } catch (const Exception& e) {
        reason = e.Message();
        return exists ? QueryFileStatus::OpenFailed : QueryFileStatus::CreateFailed;
    }
    return QueryFileStatus::Ok;
}

QueryFileStatus ReadQueryFile(const std::string& path, TQueryRows& rows, std::string& reason, TTextEncoding* encoding) {
    if (!IsRegularFile(path)) {
        reason = FileExists(path) || DirectoryExists(path) ? "Not a regular file" : std::strerror(ENOENT);
        return QueryFileStatus::OpenFailed;
    }
    // Read through the platform layer's calls: a failed open or read says the
    // system's reason, and a file larger than a query file is refused unread.
    std::string bytes;
    try {
        bytes = LoadFileBytes(path, QueryFileSize);
    } catch (const EFileTooLarge&) {
        return QueryFileStatus::WrongSize;
    } catch (const Exception& e) {
        reason = e.Message();
        return QueryFileStatus::OpenFailed;
    }
    if (bytes.size() != QueryFileSize && bytes.size() != OldQueryFileSize) return QueryFileStatus::WrongSize;
    TQueryRows cells;
    if (!DecodeQueryFile(bytes, cells)) return QueryFileStatus::WrongSize;
    const TTextEncoding read = QueryCellsEncoding(cells);
    rows = QueryCellsAsText(cells, read);
    if (encoding) *encoding = read;
    return QueryFileStatus::Ok;
}
