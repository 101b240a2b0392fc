#include "run/FileFollower.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "platform/vcl/Classes.h"
#include "platform/vcl/System.h"

namespace {

// How many bytes at the start and before the end of the last read are
// compared to notice a rewritten file.
constexpr std::uint64_t kSample = 256;

bool ReadAt(std::ifstream& in, std::uint64_t at, std::uint64_t count, std::string& out) {
    out.resize(static_cast<size_t>(count));
    if (count == 0) return true;
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(out.data(), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(in.gcount()) != count) {
        out.resize(static_cast<size_t>(in.gcount()));
        return false;
    }
    return true;
}

}  // namespace

void TFileFollower::Reset() {
    fresh_ = true;
    offset_ = 0;
    head_.clear();
    tail_.clear();
}

TFileFollower::Chunk TFileFollower::Read(const std::string& path, std::uint64_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFOpenError("Cannot open file \"" + path + "\"");
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) throw EReadError("Cannot read file \"" + path + "\"");
    const std::uint64_t size = static_cast<std::uint64_t>(end);

    bool whole = fresh_ || size < offset_;
    if (!whole) {
        std::string sample;
        if (!ReadAt(in, 0, head_.size(), sample) || sample != head_) whole = true;
        else if (!ReadAt(in, offset_ - tail_.size(), tail_.size(), sample) || sample != tail_) whole = true;
    }
    Chunk chunk;
    std::uint64_t from = whole ? 0 : offset_;
    if (size - from > maxBytes) {
        // More than one read may take: only the last part is read.
        from = size - maxBytes;
        whole = true;
        chunk.Skipped = true;
    }
    chunk.Replace = whole;
    if (!ReadAt(in, from, size - from, chunk.Text)) {
        // The file shrank while it was read: take what was there.
        if (in.bad()) throw EReadError("Cannot read file \"" + path + "\"");
    }
    const std::uint64_t newOffset = from + chunk.Text.size();
    // The samples: the first bytes of the file and the last ones read.
    if (whole && from == 0) head_ = chunk.Text.substr(0, static_cast<size_t>(std::min<std::uint64_t>(kSample, newOffset)));
    else if (whole) ReadAt(in, 0, std::min<std::uint64_t>(kSample, newOffset), head_);
    else if (head_.size() < kSample && newOffset > head_.size()) {
        std::string more;
        ReadAt(in, 0, std::min<std::uint64_t>(kSample, newOffset), more);
        head_ = more;
    }
    const std::uint64_t tailLen = std::min<std::uint64_t>(kSample, newOffset);
    if (chunk.Text.size() >= tailLen) {
        tail_ = chunk.Text.substr(chunk.Text.size() - static_cast<size_t>(tailLen));
    } else {
        std::string t;
        ReadAt(in, newOffset - tailLen, tailLen, t);
        tail_ = t;
    }
    offset_ = newOffset;
    fresh_ = false;
    return chunk;
}

void TLineFollower::Apply(const TFileFollower::Chunk& chunk, TStringList& lines) {
    if (chunk.Replace) {
        lines.SetText(chunk.Text);
        last_ = chunk.Text.empty() ? 0 : chunk.Text.back();
        return;
    }
    if (chunk.Text.empty()) return;
    size_t start = 0;
    // An LF right after a CR that ended the last chunk completes that line end.
    if (last_ == '\r' && chunk.Text[0] == '\n') start = 1;
    std::string rest = chunk.Text.substr(start);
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

bool TPagerFollower::Read(const std::string& path, std::string& answer) {
    const TFileFollower::Chunk chunk = file_.Read(path);
    if (chunk.Replace) {
        TFileFollower kept = file_;
        *this = TPagerFollower();
        file_ = kept;
        text_ = chunk.Text;
    } else if (chunk.Text.empty()) {
        return false;
    } else {
        text_ += chunk.Text;
    }
    const std::uint64_t end = base_ + text_.size();
    if (base_ == 0) leadingBlank_ = text_.rfind(" \r\n", 0) == 0;

    // The prompts among the new bytes; a prompt split between two reads is
    // found whole by starting a little before the end of the last scan.
    static const std::regex prompt(R"(DB<+\d+>+ )");
    constexpr std::uint64_t kOverlap = 64;
    const std::uint64_t from = std::max(base_, scanned_ > kOverlap ? scanned_ - kOverlap : 0);
    const auto first = text_.cbegin() + static_cast<std::ptrdiff_t>(from - base_);
    for (std::sregex_iterator it(first, text_.cend(), prompt), stop; it != stop; ++it) {
        const std::uint64_t start = from + static_cast<std::uint64_t>(it->position());
        if (promptCount_ > 0 && start <= lastStart_) continue;   // seen in the last scan
        prevStart_ = lastStart_;
        prevEnd_ = lastEnd_;
        lastStart_ = start;
        lastEnd_ = start + static_cast<std::uint64_t>(it->length());
        ++promptCount_;
    }
    scanned_ = end;

    // Where the answer begins, by the rule of PagerAnswer.
    std::uint64_t start = 0;
    if (promptCount_ > 0) {
        const bool endsWithPrompt =
            text_.find_first_not_of(" \t\r\n", static_cast<size_t>(lastEnd_ - base_)) == std::string::npos;
        start = lastEnd_;
        if (endsWithPrompt) {
            start = promptCount_ >= 2 ? prevEnd_ : 0;
            if (start == 0 && leadingBlank_) start = 3;
        }
    }
    // The answer never begins earlier at a later call: what lies before it
    // is no longer needed.
    if (start < base_) start = base_;
    if (start > base_) {
        text_.erase(0, static_cast<size_t>(start - base_));
        base_ = start;
    }
    answer = text_.substr(static_cast<size_t>(start - base_));
    return true;
}
