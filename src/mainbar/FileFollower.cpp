#include "mainbar/FileFollower.h"

#include <algorithm>
#include <cstring>
#include <regex>

#include "platform/vcl/Classes.h"
#include "platform/vcl/System.h"
#include "text/TextEncoding.h"

namespace {

// How many bytes at the start and before the end of the last read are
// compared to notice a rewritten file.
constexpr std::uint64_t kSample = 256;
// Read storage up to this size is kept for the next read (its pages are
// touched only as far as reads fill them).
constexpr std::uint64_t kKeptStorage = 1 << 20;

// Whether the file holds `expected` at `at` (a sample, at most kSample bytes).
bool Holds(const TFileReader& in, std::uint64_t at, const std::string& expected) {
    char buf[kSample];
    return in.ReadAt(at, expected.size(), buf) == expected.size() &&
           std::memcmp(buf, expected.data(), expected.size()) == 0;
}

std::string Sample(const TFileReader& in, std::uint64_t at, std::uint64_t count) {
    char buf[kSample];
    return std::string(buf, static_cast<size_t>(in.ReadAt(at, std::min(count, kSample), buf)));
}

// Where a chunk cut short by the slice limit ends: after its last line end;
// without one, before a UTF-8 sequence (or a CR) that the limit would split.
std::uint64_t CutPoint(std::string_view bytes) {
    const size_t lf = bytes.rfind('\n');
    if (lf != std::string_view::npos) return lf + 1;
    size_t n = TextEncoding::WholeLength(bytes);   // a sequence going on beyond the limit waits
    if (n > 1 && bytes[n - 1] == '\r') --n;   // its LF may follow
    return n;
}

}   // namespace

void TFileFollower::Reset() {
    fresh_ = true;
    offset_ = 0;
    head_.clear();
    tail_.clear();
}

char* TFileFollower::Storage(std::uint64_t bytes) {
    if (bytes > capacity_ || (capacity_ > kKeptStorage && bytes <= kKeptStorage)) {
        capacity_ = std::max(bytes, kKeptStorage);
        storage_.reset(new char[static_cast<size_t>(capacity_)]);   // left uninitialised: the read fills it
    }
    return storage_.get();
}

std::uint64_t TFileFollower::Waiting(const std::string& path) const {
    const long long bytes = FileSizeOf(path);
    if (bytes < 0) return 0;
    const std::uint64_t size = static_cast<std::uint64_t>(bytes);
    return fresh_ || size < offset_ ? size : size - offset_;
}

TFileFollower::Chunk TFileFollower::Read(const std::string& path, std::uint64_t maxBytes, std::uint64_t sliceBytes) {
    const TFileReader in(path);
    const std::uint64_t size = in.Size();

    bool whole = fresh_ || size < offset_;
    if (!whole) whole = !Holds(in, 0, head_) || !Holds(in, offset_ - tail_.size(), tail_);
    Chunk chunk;
    std::uint64_t from = whole ? 0 : offset_;
    if (size - from > maxBytes) {
        // More than one read may take: reading starts at the last part.
        from = size - maxBytes;
        whole = true;
        chunk.Skipped = true;
    }
    chunk.Replace = whole;
    const std::uint64_t count = std::min(size - from, sliceBytes);
    char* buf = Storage(count);
    // A file that shrank while it was read gives what was there.
    std::uint64_t got = in.ReadAt(from, count, buf);
    if (got == count && count < size - from) {
        // A slice too small for one character is taken as it is.
        const std::uint64_t cut = CutPoint(std::string_view(buf, static_cast<size_t>(got)));
        if (cut > 0) got = cut;
    }
    chunk.Text = std::string_view(buf, static_cast<size_t>(got));
    const std::uint64_t newOffset = from + got;
    chunk.Waiting = size > newOffset ? size - newOffset : 0;

    // The samples: the first bytes of the file and the last ones read.
    const std::uint64_t headLen = std::min(kSample, newOffset);
    if (from == 0) head_ = std::string(chunk.Text.substr(0, static_cast<size_t>(headLen)));
    else if (whole || head_.size() < headLen) head_ = Sample(in, 0, headLen);
    const std::uint64_t tailLen = std::min(kSample, newOffset);
    if (got >= tailLen) tail_ = std::string(chunk.Text.substr(static_cast<size_t>(got - tailLen)));
    else tail_ = Sample(in, newOffset - tailLen, tailLen);
    offset_ = newOffset;
    fresh_ = false;
    return chunk;
}

void TLineFollower::Apply(const TFileFollower::Chunk& chunk, TStringList& lines) {
    if (chunk.Replace) {
        lines.SetText(std::string(chunk.Text));
        last_ = chunk.Text.empty() ? 0 : chunk.Text.back();
        return;
    }
    if (chunk.Text.empty()) return;
    size_t start = 0;
    // An LF right after a CR that ended the last chunk completes that line end.
    if (last_ == '\r' && chunk.Text[0] == '\n') start = 1;
    std::string rest(chunk.Text.substr(start));
    // A last line without its line end goes on with the new bytes.
    if (last_ != 0 && last_ != '\r' && last_ != '\n' && lines.Count() > 0) {
        rest = lines.Strings(lines.Count() - 1) + rest;
        lines.Delete(lines.Count() - 1);
    }
    TStringList more;
    more.SetText(rest);
    auto& dst = lines.Lines();
    dst.insert(dst.end(), more.Lines().begin(), more.Lines().end());
    last_ = chunk.Text.back();
}

void TPagerFollower::Reset() { *this = TPagerFollower(); }

bool NothingShownYet(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 5, "cont:") == 0) i += 5;
        else if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') ++i;
        else break;
    }
    // What follows may be the start of a prompt or of an own command's mark,
    // the rest still to come.
    const std::string_view rest = text.substr(i);
    const std::string_view mark = kOwnCommandMark;
    return rest.size() < 5
               ? std::string_view("cont:").substr(0, rest.size()) == rest || mark.substr(0, rest.size()) == rest
               : rest.size() < mark.size() && mark.substr(0, rest.size()) == rest;
}

void TPagerFollower::EndSegment(std::uint64_t from, std::uint64_t to, std::uint64_t promptStart) {
    bool own = false;
    for (std::uint64_t m : marks_)
        if (m >= from && m < promptStart) own = true;
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(), [to](std::uint64_t m) { return m < to; }), marks_.end());
    if (own) return;
    shown_ = true;
    shownStart_ = from;
    shownEnd_ = to;
}

void TPagerFollower::EndAnswer() {
    // A prompt of no length at the end of what was read.
    const std::uint64_t end = base_ + text_.size();
    if (anyPrompt_ && end <= lastEnd_) return;
    EndSegment(anyPrompt_ ? lastEnd_ : (leadingBlank_ ? 3 : 0), end, end);
    lastStart_ = lastEnd_ = end;
    anyPrompt_ = true;
}

std::string TPagerFollower::Answer() const {
    // A command still running (no prompt after its output yet) shows what
    // it wrote so far, unless it is an own command or has shown nothing
    // but the prompts of its continued lines.
    const std::uint64_t tail = anyPrompt_ ? lastEnd_ : 0;
    const std::string_view running = std::string_view(text_).substr(static_cast<size_t>(tail - base_));
    if (!anyPrompt_ && marks_.empty()) return text_;
    if (marks_.empty() && !NothingShownYet(running)) return std::string(running);
    if (!shown_) return "";
    return text_.substr(static_cast<size_t>(shownStart_ - base_), static_cast<size_t>(shownEnd_ - shownStart_));
}

bool TPagerFollower::Read(const std::string& path, std::string& answer) {
    const TFileFollower::Chunk chunk = file_.Read(path);
    if (chunk.Replace) {
        // The chunk's bytes live in the file follower, which is kept.
        TFileFollower kept = std::move(file_);
        *this = TPagerFollower();
        file_ = std::move(kept);
        text_ = chunk.Text;
    } else if (chunk.Text.empty()) {
        return false;
    } else {
        text_ += chunk.Text;
    }
    const std::uint64_t end = base_ + text_.size();
    if (base_ == 0) leadingBlank_ = text_.rfind(" \r\n", 0) == 0;

    // The prompts, marks and end words among the new bytes; one split
    // between two reads is found whole by starting a little before the end
    // of the last scan.
    static const std::regex prompt(R"(DB<+\d+>+ )");
    constexpr std::uint64_t kOverlap = 64;
    const std::uint64_t from = std::max(base_, scanned_ > kOverlap ? scanned_ - kOverlap : 0);
    const std::string_view fresh = std::string_view(text_).substr(static_cast<size_t>(from - base_));
    static const std::string endText = "Debugged program terminated.";
    if (!ended_ && fresh.find(endText) != std::string_view::npos) ended_ = true;
    const std::string_view mark = kOwnCommandMark;
    for (size_t at = fresh.find(mark); at != std::string_view::npos; at = fresh.find(mark, at + 1)) {
        const std::uint64_t offset = from + at;
        if (offset + 1 <= lastMark_) continue;   // seen in the last scan
        lastMark_ = offset + 1;
        marks_.push_back(offset);
    }
    const auto first = text_.cbegin() + static_cast<std::ptrdiff_t>(from - base_);
    for (std::sregex_iterator it(first, text_.cend(), prompt), stop; it != stop; ++it) {
        const std::uint64_t start = from + static_cast<std::uint64_t>(it->position());
        if (anyPrompt_ && start <= lastStart_) continue;   // seen in the last scan
        const std::uint64_t promptEnd = start + static_cast<std::uint64_t>(it->length());
        EndSegment(anyPrompt_ ? lastEnd_ : (leadingBlank_ ? 3 : 0), promptEnd, start);
        lastStart_ = start;
        lastEnd_ = promptEnd;
        anyPrompt_ = true;
    }
    scanned_ = end;

    answer = Answer();
    // What lies before the answer shown and the command still running is
    // no longer needed.
    std::uint64_t keep = base_;
    if (shown_) keep = shownStart_;
    else if (anyPrompt_) keep = lastEnd_;
    if (keep > base_) {
        text_.erase(0, static_cast<size_t>(keep - base_));
        base_ = keep;
    }
    return true;
}
