// Which line of an earlier text (the text as a debugger was started on it)
// each line of the editor's text stands for, carried through the changes of
// the text as they are made, undo and redo included. Toolkit-free: the
// editor tells it of each change (TMemoSource).
//
// A change that puts lines in or takes lines out starts on one line of the
// text, at the line's start or after some of its text. Taking out n lines
// from a place after the start of line L leaves line L (its start stays),
// and lines L+1 to L+n go; from the start of line L, lines L to L+n-1 go and
// the line that held the end of the deletion stays. Putting in n lines is
// the reverse: after the start of line L, n new lines follow it; at its
// start, n new lines come before it. A changed line keeps its origin; a line
// put in is new (origin -1), also when its text is that of a line elsewhere.
//
// The lines a change takes out keep their origins in a history that mirrors
// the editor's undo history, so that the undo of the change, and the redo of
// the undo, put back exactly the origins those lines had.
#pragma once

#include <cstddef>
#include <vector>

class TLineOrigins {
public:
    // How the editor made a change: for the first time, as an undo or as a redo.
    enum class Made { Done, Undone, Redone };

    TLineOrigins();
    // `lines` lines, each new (origin -1); the history is emptied.
    void Reset(int lines);
    // Each of the `lines` lines its own origin (line i stands for i): the text
    // as it stands becomes the earlier text. The history stays, but lines it
    // brings back count as new: they are no lines of this earlier text.
    void Restart(int lines);
    // One change that put in (`added` > 0) or took out (`added` < 0) lines,
    // starting on `line` at its start (`atStart`) or after some of its text.
    // `recorded`: the editor keeps a change done in its undo history.
    // `keepLast`: of a line split by a change done first, the last piece
    // keeps the line's origin (it holds the line's own text), not the first.
    void Change(int line, bool atStart, int added, Made made, bool recorded, bool keepLast = false);
    // Gives a line an origin: after a change that replaced lines whose lines
    // the editor knows stand where they stood (a replacement of every match
    // in a stretch of lines). The history takes it as the line's origin.
    void Set(int line, int origin);
    // The editor's history of changes was emptied.
    void ForgetHistory();

    int Count() const { return static_cast<int>(size()); }
    // The origin of a line (-1 for a new line or a line out of range).
    int Origin(int line) const;
    // The line that stands for an origin, -1 when none does.
    int LineOf(int origin) const;
    // Whether the history went out of step with the editor's since the last
    // Reset (the lines the editor brought back then were taken as new).
    bool LostStep() const { return lost_; }

private:
    // The origins as a gap buffer: a run of changes in one place moves no
    // more than the lines between that place and the last one.
    std::vector<int> buf_;
    size_t gapStart_ = 0, gapEnd_ = 0;
    size_t size() const { return buf_.size() - (gapEnd_ - gapStart_); }
    void MoveGap(size_t at, size_t room);
    void Insert(size_t at, const std::vector<int>& run);
    std::vector<int> Erase(size_t at, size_t n);

    // A change as the history keeps it: its place, its lines, and for the
    // lines it took out (or put in, once undone) their origins, valid for
    // the earlier text of the same `Session`.
    struct Step {
        int Line = 0;
        bool AtStart = false;
        bool KeepLast = false;   // the lines put in or taken out begin at Line, not after it
        int Added = 0;
        std::vector<int> Run;
        unsigned Session = 0;
    };
    std::vector<Step> undo_, redo_;
    unsigned session_ = 0;
    bool lost_ = false;
    // Applies a step forwards (`forward`) or backwards, keeping the
    // origins of the lines it takes out in it.
    void Apply(Step& step, bool forward);
};
