// Basic types and text helpers of the class library layer: the object root,
// event types, exceptions and the string and file-name functions the system's
// code uses. Text is bytes (std::string) everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The class library's exception root; everything the layer throws derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
    std::string Message() const { return what(); }
};

class EConvertError : public Exception {
    using Exception::Exception;
};
class EFOpenError : public Exception {
    using Exception::Exception;
};
// A file refused by a reader's size limit before any of it is read.
class EFileTooLarge : public EFOpenError {
    using EFOpenError::EFOpenError;
};
class EFCreateError : public Exception {
    using Exception::Exception;
};
class EReadError : public Exception {
    using Exception::Exception;
};
class EWriteError : public Exception {
    using Exception::Exception;
};
class EListError : public Exception {
    using Exception::Exception;
};

// Integers and text.
std::string IntToStr(long long value);
int StrToInt(const std::string& text);   // throws EConvertError
int StrToIntDef(const std::string& text, int def);
bool TryStrToInt(const std::string& text, int& value);
// A decimal integer only (blanks around and a sign allowed, no "$" hexadecimal).
bool TryDecimalToInt(const std::string& text, int& value);
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// The entity that shows `c` as text inside HTML (its markup signs and
// quotes: & < > " '); null for any other byte.
const char* HtmlEntity(char c);
// The text with each of those signs written as its entity.
std::string HtmlText(const std::string& text);
std::string UpperCase(const std::string& text);   // ASCII only, like the class library
std::string LowerCase(const std::string& text);
bool SameText(const std::string& a, const std::string& b);   // ASCII case-insensitive
// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, at most U+10FFFF).
bool IsUtf8(const std::string& bytes);
// Text in a character set named as a browser names it ("Shift_JIS",
// "ISO-8859-2") as UTF-8; a byte sequence the set does not hold becomes
// U+FFFD. False, and `utf8` untouched, for a set the system does not know.
bool CharsetToUtf8(const std::string& bytes, const std::string& charset, std::string& utf8);

// File names ("/" separates folders).
constexpr char PathDelim = '/';
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);   // with the final "/"
std::string ExtractFileDir(const std::string& path);   // without the final "/"
std::string ExtractFileExt(const std::string& path);   // from the last "." of the name, "" when none
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// Files and folders.
bool FileExists(const std::string& path);   // a file that is not a folder
bool DirectoryExists(const std::string& path);
bool CreateDir(const std::string& path);   // one level
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);   // an empty folder only
// Removes what stands at the path: a folder with everything in it, or a file.
// A symbolic link is removed itself and never followed, at any depth, so
// nothing outside the tree is touched. Returns 0 when nothing is left there
// (nothing there at all included), or the errno of the first call that
// failed; the entries that could go are gone, the others stay.
int RemoveTree(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// The system's reason for the last failed RenameFile ("File exists" ...).
std::string RenameFileError();
// Something stands at the path, a broken symbolic link or a FIFO included.
bool PathEntryExists(const std::string& path);
// SaveFileBytes that answers false instead of throwing (the old file then
// stays as it was).
bool TryReplaceFileBytes(const std::string& path, const std::string& bytes);
// Makes a new empty file, only when nothing stands at the path (a file that
// exists is never replaced); false when it cannot be made.
bool CreateEmptyFile(const std::string& path);
// True when the file can be opened for writing by this user.
bool FileIsWritable(const std::string& path);
// Whether the path may be used so (R_OK, W_OK, X_OK) with the rights the
// program's opens are made with.
bool EffectiveAccess(const std::string& path, int mode);
std::string GetCurrentDir();
// The path made absolute against the current folder, "." and ".." resolved
// by name (links are not followed).
std::string ExpandFileName(const std::string& path);
// One entry of a folder listing. A plain folder is a real folder (not a link)
// whose name does not begin with "." (a hidden one).
struct TDirEntry {
    std::string Name;
    bool IsPlainDir = false;
    bool IsFile = false;   // a regular file (also behind a link)
};
// The entries of a folder in the file system's own order, without "." and
// "..": nothing is sorted. An unreadable folder gives an empty list.
std::vector<TDirEntry> ListDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);   // not a folder, FIFO, device or socket
// Why what stands at the path is not opened as a file, as a sentence ("It is
// a FIFO (named pipe), not a regular file."); empty for a regular file and
// where nothing stands.
std::string NotRegularFileReason(const std::string& path);
// The box text of a file that is not opened: "Cannot open file", the path
// and, for something that is not a regular file, the reason on a line of its own.
std::string CannotOpenFileText(const std::string& path);
long long FileSizeOf(const std::string& path);   // in bytes; -1 when there is no such file
// Reads or writes a whole file as bytes; throw EFOpenError / EReadError /
// EFCreateError / EWriteError with the system's reason. Only regular files up
// to kMaxLoadFileSize (or the smaller limit given) are read, a larger one
// throws EFileTooLarge; a write replaces the file only once the new bytes are
// complete on the disk.
constexpr unsigned long long kMaxLoadFileSize = 256ull << 20;
// How long the lines of a text are (lines end at LF, CR LF or CR; lengths in
// bytes without the line end; line numbers from 1): the longest line (the
// first of equal length), and the run of `window` consecutive lines (all of
// them in a shorter text) that holds the most bytes, by its first and last line.
struct TLineMeasure {
    std::size_t LongestLine = 0, LongestLength = 0;
    std::size_t DensestFirst = 0, DensestLast = 0, DensestBytes = 0;
};
TLineMeasure MeasureLines(std::string_view text, std::size_t window);
// The same for a file, read a piece at a time; false when the file cannot be
// read or is larger than kMaxLoadFileSize.
bool MeasureLinesOfFile(const std::string& path, std::size_t window, TLineMeasure& measure);
std::string LoadFileBytes(const std::string& path, unsigned long long maxBytes = kMaxLoadFileSize);
// Reads a file as LoadFileBytes does (the same refusals and errors), handing
// it to `take` in pieces of `piece` bytes (the last one may be shorter)
// instead of keeping it whole.
void ReadFilePieces(const std::string& path, unsigned long long maxBytes, std::size_t piece,
                    const std::function<void(const char*, std::size_t)>& take);
// A file that another process keeps writing, opened for reading at any place
// and closed when the reader goes. Only a regular file is opened: a FIFO or
// a device is refused at once rather than waited on.
class TFileReader {
public:
    // Throws EFOpenError with the system's reason.
    explicit TFileReader(const std::string& path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;
    // The size the file has now; throws EReadError.
    std::uint64_t Size() const;
    // Reads up to `count` bytes at `offset` into `out`, fewer only at the end
    // of the file; the count read. Throws EReadError with the system's reason.
    std::uint64_t ReadAt(std::uint64_t offset, std::uint64_t count, char* out) const;

private:
    int fd_ = -1;
    std::string path_;
};
// Writes the bytes into an existing file at `offset`, in place: the file is
// neither made nor cut, and what else it holds stays. For a small file that
// other processes keep open and read (one byte that a waiting process looks
// at); false when the file cannot be opened or written (errno says why).
bool WriteFileBytesAt(const std::string& path, std::uint64_t offset, std::string_view bytes);
// Makes the file hold exactly the bytes, in place: made when missing, else
// cut and written again, so that processes holding it open read the new
// bytes (a replacement by rename would leave them the old file). Not safe
// against a crash half-way: for scratch files only. False on any failure.
bool RewriteFileInPlace(const std::string& path, std::string_view bytes);
// A file written for the user: the new bytes go to a new file in the same
// folder, flushed, then renamed over the old one, which keeps its mode and
// owner; a failure or a kill half-way leaves the old file. The new file has no
// name until its bytes are on the disk, so a save killed half-way leaves
// nothing behind (where the file system has no unnamed files it is named from
// the start, and a killed save's file goes at the next save into the folder).
// A file with several names (hard links) is written in place instead, once
// the new bytes are safe in a copy beside it and the room is taken, so that
// every name keeps reading it; the copy stays only when the file was left
// half-written. Throws with the system's reason.
void SaveFileBytes(const std::string& path, const std::string& bytes);
// The same for a scratch file, which the next run makes again: replaced whole
// in the same way, but not waited for until it is on the disk.
void SaveScratchFileBytes(const std::string& path, const std::string& bytes);
namespace Platform {
// The hidden temporary file a save of `target` writes first, in its folder:
// "." + the target's name + ".vostrane-save-" + this process's id (a save
// that may run twice at once adds "-" and a unique ending; the safety copy of
// a linked file written in place adds "-copy-" and one).
std::string SaveTempPath(const std::string& target);
// Removes from `folder` the temporary files of saves that were cut short (the
// program killed in the middle): only files named as SaveTempPath names
// them, owned by this user, whose process has ended, but no safety copy of a
// linked file (it holds the text the file lost). Every save does it for its
// folder.
void RemoveStaleSaveFiles(const std::string& folder);
}   // namespace Platform
