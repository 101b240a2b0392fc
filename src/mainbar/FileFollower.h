// Follows a file that another process keeps appending to, reading at each
// call only what was appended since the last one. A file that was truncated
// or rewritten (its first bytes or the bytes just before the end of the last
// read differ from what was read) is read again whole. The file is opened for
// reading only, at each call, so the writer is never shut out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

class TFileFollower {
public:
    struct Chunk {
        bool Replace = true;   // Text is the file from its start; else the bytes appended
        bool Skipped = false;   // Text starts at the file's last part (Replace is set)
        // The bytes read. They stay valid until the next Read or Reset.
        std::string_view Text;
        // The bytes the file held beyond Text when it was read.
        std::uint64_t Waiting = 0;
    };
    // The next Read gives the whole file.
    void Reset();
    // Throws EFOpenError when the file cannot be opened, EReadError when it
    // cannot be read; the follower is unchanged then. When more than
    // `maxBytes` are new, reading starts at the file's last `maxBytes`
    // (Skipped). At most `sliceBytes` are read; a chunk that stops short of
    // the file's end for that reason ends after its last line end, or, when
    // it holds none, before a character that the limit would cut, so that
    // the next chunk carries on at a line or character boundary.
    Chunk Read(const std::string& path, std::uint64_t maxBytes = UINT64_MAX, std::uint64_t sliceBytes = UINT64_MAX);
    std::uint64_t Offset() const { return offset_; }
    // How many bytes the file holds beyond what was read (the whole file
    // before the first read, or when it shrank); 0 when it cannot be opened.
    std::uint64_t Waiting(const std::string& path) const;

private:
    // Storage for the bytes of one read: uninitialised, reused while small.
    char* Storage(std::uint64_t bytes);
    bool fresh_ = true;
    std::uint64_t offset_ = 0;
    std::string head_;   // the file's first bytes as last read
    std::string tail_;   // the bytes that ended the last read
    std::unique_ptr<char[]> storage_;
    std::uint64_t capacity_ = 0;
};

// A string list kept equal to the lines of a followed file: a chunk replaces
// the lines or continues them (a line left open by the last chunk goes on, and
// a CR LF split between two chunks ends one line).
class TLineFollower {
public:
    void Apply(const TFileFollower::Chunk& chunk, TStringList& lines);

private:
    char last_ = 0;   // the last byte given so far (0: none)
};

// The text the program's own debugger commands (the breakpoints it gives,
// the wait loop that parks a debugger) write first into the pager file:
// the answer that holds it answers no command of the user's and is never
// shown.
inline constexpr const char* kOwnCommandMark = "\x01vostrane-own-command\x01";
// Whether the output of a command still running shows nothing yet: only
// blanks, line ends and the debugger's prompts for a continued line ("  cont:
// "), which it writes as it reads the lines of one command before running
// it, perhaps followed by the first bytes of one more such prompt or of
// kOwnCommandMark (the rest still to come).
bool NothingShownYet(std::string_view text);

// Follows a debugger's pager file, which grows by one answer per command
// (each ending in the debugger's next prompt), and gives the answer of the
// user's last command as PagerAnswer (run/DebugConsole.h) gives it from the
// whole file: the answers of the program's own commands (kOwnCommandMark)
// are passed over. Each call reads only what the file gained, looks for
// prompts only in the new bytes, and keeps no more of the file than the
// answer it may still need, so a call costs little however long the session
// is.
class TPagerFollower {
public:
    // The next Read reads the file whole.
    void Reset();
    // True, with the answer, when the file changed since the last call;
    // false (answer untouched) when it did not. Throws as TFileFollower does.
    bool Read(const std::string& path, std::string& answer);
    // What was read so far is one whole answer although no prompt follows
    // it in the file (the debugger writes the prompt after the answer of
    // "|." to its terminal): the next answer begins after it.
    void EndAnswer();
    // The file read so far holds the debugger's "Debugged program
    // terminated.": the program has ended and the debugger only waits.
    bool ProgramEnded() const { return ended_; }
    // The answer the last Read gave.
    std::string Answer() const;

private:
    // A whole answer, from `from` to `to` (its prompt included), is taken
    // as the one shown unless it holds the mark of an own command.
    void EndSegment(std::uint64_t from, std::uint64_t to, std::uint64_t promptStart);
    TFileFollower file_;
    std::string text_;   // the file's bytes from base_ on
    bool ended_ = false;
    std::uint64_t base_ = 0;   // file offset of text_[0]
    std::uint64_t scanned_ = 0;   // prompts and marks are known up to this offset
    bool leadingBlank_ = false;   // the file began with the blank line it is started with
    bool anyPrompt_ = false;   // a prompt (or EndAnswer) was seen
    std::uint64_t lastStart_ = 0, lastEnd_ = 0;   // the last prompt: start and end offsets
    // The last whole answer of a command of the user's: its offsets.
    bool shown_ = false;
    std::uint64_t shownStart_ = 0, shownEnd_ = 0;
    // Offsets of own-command marks after the last prompt.
    std::vector<std::uint64_t> marks_;
    std::uint64_t lastMark_ = 0;   // one past the start of the last mark found (0: none)
};
