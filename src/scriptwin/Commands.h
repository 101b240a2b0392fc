// The operations of the script windows: the slot table's window lists, opening,
// saving and exporting scripts, the hand-over of a second start.
// The main bar's handlers (shell/) call them; each reaches the main bar through
// MainBar (mainbar/MainBar.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainbar/MainBar.h"
#include "scriptwin/ScriptSession.h"

struct TCgiRequest;
class TMF_Cod;
class TMemoSource;
class TPreparedText;
class TStringList;

// ---- operations of the script windows (scriptwin/) ----
void LoadRecentFiles();
void OpenScriptFile(int origin, const std::string& path);
// A script with lines too long for the editor is not opened as it is:
// says so and offers a copy with the long lines cut, made away from the
// interface's thread, in a new window once it is ready. True when the
// file was such a script, whatever the answer. Its lines are measured in
// `text` when given (the bytes read once), else on the disk a piece at a
// time; a file that cannot be read is not refused here.
bool RefuseLongLines(const std::string& path, const std::string* text = nullptr);
// Cut copies and large scripts being made ready away from the
// interface's thread, and what comes of each (scriptwin/Slots.cpp).
extern std::vector<std::shared_ptr<TPreparedText>> PendingLoads;
// Whether a script is large enough to be loaded that way.
bool LoadsAside(const std::string& path);
bool LoadPending(const std::string& path);
// The ready text out of the list; its error shown and nullptr when it failed.
std::shared_ptr<TPreparedText> TakePendingLoad(TPreparedText& text);
void OpenCutCopy(TPreparedText& copy);
void ShowLoadsPending();
void CancelPendingLoads();
// A script's new window, its text put in by `fill`, its entries in the lists.
void OpenScriptInNewWindow(const std::string& path, const std::function<void(TMemoSource*)>& fill);
// Says, once a window has taken the file at `path`, that its text is kept
// as its bytes (no text in an encoding the editor writes back): shown
// read-only and written only as those bytes. Nothing for any other text.
void SayWhenKeptAsBytes(TMF_Cod* w, const std::string& path);
// Loads a script into window w in place of its text; a path already open
// only brings its window forward. The window's entries in "Open scripts"
// and the Run list take the path (menuCode, runListCode when one is missing).
void ReplaceWindowScript(TMF_Cod* w, const std::string& path, int menuCode, int runListCode);
// Its second half: the text put in by `fill` (w is the front window).
void ReplaceWindowText(TMF_Cod* w, const std::string& path, int menuCode, int runListCode,
                       const std::function<void(TMemoSource*)>& fill);
// Closing the main bar: every script window is asked to close; false when
// one stays open (the user kept it).
bool CloseQueryOfScripts();
// The same questions about the unsaved scripts, with no window closed (a
// log-out asked by the desktop): false when the user cancels one or a save
// did not happen.
bool AskToSaveScripts();
void SetScriptDialogFolder(int slot, const std::string& folder);
// The start folder of the main bar's file dialogs (Open, Save As, the two exports).
void SetMainDialogFolder(const std::string& folder);
void ReceiveHandOverChar(TMessage& message);
void HandOverSenderGone();
// Opens what a hand-over carried; queued by ReceiveHandOverChar.
void OpenHandedOverPath(const std::string& path);
bool NewScriptWindow(const std::string& caption, const std::string& text);
// The same, with the new window's text put in by `fill`.
bool NewScriptWindow(const std::string& caption, const std::function<void(TMemoSource*)>& fill);
void SetCurrentWindow(int slot);
void FocusScriptAtPosition(int position);
// The window of the script at `path`, when one is open, comes forward (true).
bool FocusScriptIfOpen(const std::string& path);
void RestoreScriptWindow(int slot);
// After a command or a side-window button has put text into the script of
// slot k: its window comes to the front showing its "Script" page, with
// the keyboard focus in the editor at the caret, so that typing goes on
// at the inserted text.
void FocusScriptEditor(int slot);
// A command of the main bar begins: whether the keyboard was at the main bar
// (a click there, or its key pressed while the bar was the active window),
// and how many boxes had been shown so far. It ends any earlier command's
// hold of the keyboard.
struct TMainBarCommand {
    bool atMainBar = false;
    unsigned boxesBefore = 0;
};
TMainBarCommand BeginMainBarCommand();
// After a command of the main bar has acted on the current script: when it
// was given at the main bar, the script's window comes forward with the
// keyboard in its editor, so that typing goes on in the script and not into
// the main bar; given anywhere else (the keys of the script's own window or
// of the side window), the keyboard stays where it is. When the command
// showed a box, the keyboard is held at the script while the window system
// settles, whichever window it activates after the box.
void ReturnKeyboardToScript(const TMainBarCommand& command);
// Runs a command given through the main bar's menus or tool bar or a script
// editor's menu. A command that showed a box or a dialog on the screen ends
// with the keyboard in the current script, wherever it was given: when the
// box closed, the window system activated a window of its own choice. The
// script's window keeps the page it shows; its editor takes the keyboard
// when that is its "Script" page.
void RunGivingKeyboardBack(const std::function<void()>& command);
// The current script's window in front with the keyboard in its editor
// (while its "Script" page is shown), held there while the window manager
// settles: after a box, or a window of the program that had the keys closed.
void GiveKeyboardBackToScript();
// Whether the keys of the commands on the script's text (the Edit menu) act
// on the current script: while its editor has the keyboard, or
// the main bar is the active window. Elsewhere they are the keys of the
// control that has the keyboard.
bool ScriptKeysApply();
std::string FileNameOfPath(const std::string& path);
void AddScriptToMenus(int slot, const std::string& text);
void MoveScriptToFront(int slot);
void RemoveScriptFromMenus(int slot);
void RemoveFromOpenScripts(const std::string& text);
void RenameScriptInMenus(int slot, const std::string& text);
// A file or folder renamed by the program (the Directory Window): every
// window holding that file, or a file inside that folder, takes the new path
// (caption, window lists), so that its next Save writes there; so do the
// files the windows' panes hold (ScriptWindowFileRenamed).
void FollowRenamedScripts(const std::string& oldPath, const std::string& newPath);
void ActivateScriptByPath(const std::string& text);
void ActivateScriptAtPosition(int position);
// The slot at Run-list position 1, or kNoSlot.
int CurrentSlot();
// The slot of the current script window; with none open, the error box
// `noWindowCode` and kNoSlot. The commands that act on the current window
// start with one of these two.
int CurrentSlotOrError(int noWindowCode);
// The same, with the window restored when it was minimized.
int RestoredCurrentSlotOrError(int noWindowCode);
// "New": a new "Untitled" window; "Close All": every script window closes.
void NewScript();
void CloseAllScripts();
void CascadeScriptWindows();
void MinimizeAllScripts();
void RestoreAllScripts();
void SaveScriptToFile(int slot, const std::string& path);
void AddRecentFile(const std::string& path);
void ApplySavingFormat(int slot);
void OpenScriptsByDialog();
// "Save": the current window's script to its file, or by the Save dialog.
void SaveCurrentScript();
void SaveCurrentScriptAs();
void SaveAllScripts();
// Save, Save As and Save All write behind the window: the text as it stands
// at the command is copied, and the file's bytes are built and written on a
// thread of their own while the window stays editable; the window counts as
// saved from the command on, and the outcome is reported once the file is
// written (a failure: the window is unsaved again and the error is shown).
// These wait for the window's save under way (all windows' saves) and report
// it at once; every command that needs its outcome (a second save, a close,
// the exit, another file in the window) calls one first.
void FinishScriptSave(TMF_Cod* w);
void FinishScriptSaves();
void ChooseWindowsFormat();
void ChooseUnixFormat();
void ChooseMacFormat();
// Export: the current window's script as an HTML page (SaveDialog2) or in
// the Rich Text Format (SaveDialog3).
enum TExportFormat { efHtml, efRtf };
void ExportCurrentScript(TExportFormat format);
void PrintCurrentScript();
// ---- editor settings of the script windows (shell/EditorSettings.cpp) ----
// Each applies the working copy or a "/Syntax" file to the window of slot
// k (0 to 9); a slot outside 0 to 9 does nothing.
// The six below in their order, for a window that has just opened.
void ApplyEditorSettings(int k);
