#include "text/LineOrigins.h"

#include <algorithm>
#include <cstring>

TLineOrigins::TLineOrigins() = default;

void TLineOrigins::Reset(int lines) {
    buf_.assign(static_cast<size_t>(std::max(lines, 0)), -1);
    gapStart_ = gapEnd_ = buf_.size();
    ForgetHistory();
    lost_ = false;
}

void TLineOrigins::Restart(int lines) {
    buf_.resize(static_cast<size_t>(std::max(lines, 0)));
    for (size_t i = 0; i < buf_.size(); ++i) buf_[i] = static_cast<int>(i);
    gapStart_ = gapEnd_ = buf_.size();
    ++session_;
}

void TLineOrigins::ForgetHistory() {
    std::vector<Step>().swap(undo_);
    std::vector<Step>().swap(redo_);
}

void TLineOrigins::MoveGap(size_t at, size_t room) {
    if (gapEnd_ - gapStart_ < room) {
        // A new buffer with a gap of at least half the text, at `at`.
        const size_t n = size(), gap = std::max(room, n / 2 + 64);
        std::vector<int> grown(n + gap);
        for (size_t i = 0, j = 0; i < buf_.size(); ++i) {
            if (i >= gapStart_ && i < gapEnd_) continue;
            grown[j < at ? j : j + gap] = buf_[i];
            ++j;
        }
        buf_.swap(grown);
        gapStart_ = at;
        gapEnd_ = at + gap;
        return;
    }
    if (at < gapStart_) {
        const size_t n = gapStart_ - at;
        std::memmove(&buf_[gapEnd_ - n], &buf_[at], n * sizeof(int));
        gapStart_ -= n, gapEnd_ -= n;
    } else if (at > gapStart_) {
        const size_t n = at - gapStart_;
        std::memmove(&buf_[gapStart_], &buf_[gapEnd_], n * sizeof(int));
        gapStart_ += n, gapEnd_ += n;
    }
}

void TLineOrigins::Insert(size_t at, const std::vector<int>& run) {
    MoveGap(at, run.size());
    std::copy(run.begin(), run.end(), buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    gapStart_ += run.size();
}

std::vector<int> TLineOrigins::Erase(size_t at, size_t n) {
    MoveGap(at, 0);
    std::vector<int> run(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                         buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + n));
    gapEnd_ += n;
    return run;
}

int TLineOrigins::Origin(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= size()) return -1;
    const auto i = static_cast<size_t>(line);
    return buf_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)];
}

void TLineOrigins::Set(int line, int origin) {
    if (line < 0 || static_cast<size_t>(line) >= size()) return;
    const auto i = static_cast<size_t>(line);
    buf_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)] = origin;
}

int TLineOrigins::LineOf(int origin) const {
    if (origin < 0) return -1;
    const auto before = buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_);
    auto at = std::find(buf_.begin(), before, origin);
    if (at != before) return static_cast<int>(at - buf_.begin());
    at = std::find(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), buf_.end(), origin);
    if (at == buf_.end()) return -1;
    return static_cast<int>(at - buf_.begin() - static_cast<std::ptrdiff_t>(gapEnd_ - gapStart_));
}

void TLineOrigins::Apply(Step& step, bool forward) {
    // The first line put in or taken out.
    const size_t at = static_cast<size_t>(step.Line) + (step.KeepLast ? 0 : 1);
    const bool inserting = (step.Added > 0) == forward;
    const auto n = static_cast<size_t>(step.Added > 0 ? step.Added : -step.Added);
    if (inserting) {
        if (step.Session != session_ || step.Run.size() != n) step.Run.assign(n, -1);
        Insert(std::min(at, size()), step.Run);
        std::vector<int>().swap(step.Run);
    } else {
        step.Run = Erase(std::min(at, size()), std::min(n, size() - std::min(at, size())));
        step.Session = session_;
    }
}

// Of a line split after text typed in front of its own (Home, text, Enter)
// the editor may say that the last piece keeps the line's origin
// (`keepLast`): the new lines then come before it, as at the line's start.
void TLineOrigins::Change(int line, bool atStart, int added, Made made, bool recorded, bool keepLast) {
    if (added == 0) return;
    Step step{line, atStart, atStart || (keepLast && added > 0), added, {}, session_};
    if (made == Made::Done) {
        if (added > 0) step.Run.assign(static_cast<size_t>(added), -1);
        Apply(step, true);
        if (recorded) {
            redo_.clear();
            undo_.push_back(std::move(step));
        }
        return;
    }
    // An undo takes back the last change done; a redo does again the last
    // one undone. A change that puts in or takes out lines has a step here.
    std::vector<Step>& from = made == Made::Undone ? undo_ : redo_;
    std::vector<Step>& to = made == Made::Undone ? redo_ : undo_;
    const int sign = made == Made::Undone ? -1 : 1;
    if (!from.empty() && from.back().Line == line && from.back().AtStart == atStart &&
        from.back().Added * sign == added) {
        Step s = std::move(from.back());
        from.pop_back();
        Apply(s, made == Made::Redone);
        to.push_back(std::move(s));
        return;
    }
    // Out of step with the editor's history (which no change of this text
    // should bring about): the lines put in are taken as new, and the
    // history goes.
    lost_ = true;
    ForgetHistory();
    if (added > 0) step.Run.assign(static_cast<size_t>(added), -1);
    Apply(step, true);
}
