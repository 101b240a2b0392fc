// The read-back of a slot's output, error and pager files into its window's
// panes (run/ReadBack.cpp), and the output page rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextEncoding.h"
#include "platform/win/Process.h"
#include "mainbar/SlotState.h"
#include "run/RunSlots.h"

class TMF_Cod;
class TMainBar;
class TStringList;
class TSynEdit;

// Forgets what was read of slot k's files: the next load reads them whole.
// Every process start of the slot calls it after resetting the files.
void ResetReadBack(int k);
// The poll of slot k begins: Timer2 reads its files once a second, and the
// poll runs as soon as the slot's process ends, not at the next tick. Every
// process start of the slot calls it last, once the slot's state is set.
void BeginPoll(TMainBar* bar, int k);

// A debugger is about to start in slot k, its pager file just reset: from
// now on every answer perl writes into that file reaches the window (its
// panes, the marked line) from the event loop at once, not at the next tick.
void WatchPagerFile(int k);

// The output load: the pane shows the file, of which only what was appended
// since the last load is read, and of that at most `sliceBytes` (ending at a
// line end where one comes; true when more waits). The caret follows the end
// when it stood on the last line (or the pane was empty), else keeps its line
// while that line exists. One update bracket: the pane repaints once. The
// pane reads the output in the charset OutputCharset gives for its head
// and the script's encoding.
bool LoadOutputPane(TSynEdit* pane, TFileFollower& follower, const std::string& path,
                    std::uint64_t sliceBytes = UINT64_MAX, TTextEncoding scriptEncoding = teUtf8);
// The charset a run's output is shown in, as a browser reads it: the one its
// page declares (a byte order mark of UTF-8, the charset of the CGI
// header's Content-Type, a <meta> of the page's head), as a browser takes
// its label (ISO-8859-1 and ASCII as windows-1252, ISO-8859-15 as itself);
// else, and for UTF-16, the script's own (windows-1252 for a windows-1252
// script, UTF-8 for any other). The Std. Error list shows its lines alike.
std::string OutputCharset(const std::string& head, TTextEncoding scriptEncoding);
// How much of a run's output one step of the poll puts into the pane; more
// follows in steps queued behind the events that wait, so that the window
// keeps answering while a script prints fast. A pane that colours its text
// takes smaller steps: the colouring of a step is done when it is shown.
constexpr std::uint64_t kOutputSlice = 1 << 20;
constexpr std::uint64_t kColouredOutputSlice = 256 << 10;
// The step for the pane as it is now.
std::uint64_t OutputSliceFor(const TSynEdit* pane);
// The most of a run's output a pane holds (and a tick reads): beyond it the
// pane shows the last part under a note naming the file with the whole
// output. The most error lines kept of a run.
constexpr long kOutputPaneTail = 4L << 20;
constexpr std::size_t kMaxErrorLines = 100000;
std::string OutputTailNote(const std::string& path);

// The pager load: the pane shows the answer of the debugger's last command
// (the file grows by one answer per command, run/DebugConsole.h), of which
// only what the file gained is read; the caret keeps its line while it
// exists. False, with the pane untouched, when the file did not change. A
// note goes above the answer.
// The pane reads the file in `charset` (TSynEdit::SetCharset).
bool LoadPagerPane(TSynEdit* pane, TPagerFollower& follower, const std::string& path,
                   const std::string& note = std::string(), const std::string& charset = "UTF-8");
// Shows slot k's pager note (RunSlot(k).PagerNote) above the answer the pane
// shows, at once.
void ShowPagerNote(int k);

// Makes an output page: the window's OutputHtmlLines become the source lines
// without the first "Content-type:" or "Content-Type:" line among the first
// six, saved as pagePath (replacing an older file). A failure to write
// reaches the caller.
void WriteOutputPage(TMF_Cod* window, const TStringList& sourceLines, const std::string& pagePath);
