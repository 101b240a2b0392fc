// The operations of the edit commands, the searches, the code generators, the
// Pod Viewer and the database tools on the current script.
// The main bar's handlers (shell/) call them; each reaches the main bar through
// MainBar (mainbar/MainBar.h).
#pragma once

#include <string>
#include <vector>

#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "edit/ToolState.h"

struct TCgiRequest;
class TMF_Cod;
class TStringList;

void FindInCurrentScript();
void FindNextInScripts();
void ReplaceInCurrentScript();
void GotoLineInCurrentScript();
// Ends a Find Next sequence: no start or search slot, "Find Next" disabled.
void ResetFindNext();
// The text a search dialog opens with, from the selected lines; sets the Scope it shows.
std::string SearchTextFromSelection(const std::vector<std::string>& lines);
// Fill the editors' shared search options (a slot outside 0 to 9 does nothing).
void ApplySearchOptions(int slot, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                        bool RegularExpressions, bool WholeWords, bool CaseSensitive);
void ApplyReplaceOptions(int slot, const std::string& replaceText, bool ReplaceAll, bool PromptOnReplace);
// Goes on with a Find in the windows after the start slot, then in those before it.
void FindInOtherWindows(int start, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                        bool RegularExpressions, bool WholeWords, bool CaseSensitive);
// One replace in the window of an open slot, from the start of its text.
bool ReplaceInWindow(int slot);
bool CaretToTextStart(int slot);
void RequireModule();   // "Require Module..."
void NewProcedure();   // "New Procedure..."
void PerlPrinter();   // "Perl Printer..."
std::string MakePrintStatements(const std::vector<std::string>& lines, int style, const std::string& label,
                                bool MultipleLines, bool EscapeSequences, bool EscapeArrays, bool EscapeScalars);
void OpenPodViewer();
void StartMySqlServer();
// "Stop MySQL Server": the stop command (or the cancel of a first start).
void StopMySqlServer();
// At exit: a first start still setting up is cancelled; a server this
// session started or took over is stopped by the stop command and, when
// that cannot reach it, asked to shut down and at last ended.
void EndMySqlServerAtExit();
void EditMySqlProperties();
void NewMySqlScript();
void NewMsAccessScript();
void UpperCaseSelection();
void LowerCaseSelection();
void InvertCaseSelection();
void UrlEncodeSelection();
void UrlDecodeSelection();
// The commands the handlers above and the script editor's context menu call.
void UndoEdit();
void RedoEdit();
void CutSelection();
void CopySelection();
void PasteClipboard();
void OutdentBlock();
void IndentBlock();
void ToggleCommentSelection();
void SelectAllText();
void SelectColumns();
void MatchNextBracket();
void MatchPreviousBracket();
// Bookmark k (1 to 9): toggle at the caret, go to it; and clear all nine.
void ToggleBookmark(int k);
void GotoBookmark(int k);
void ClearAllBookmarks();
// The SSI directives, inserted at the caret.
void InsertSsiExecCgi();
void InsertSsiExecCmd();
void InsertSsiDateLocal();
void InsertSsiDateGmt();
void InsertSsiLastModified();
void InsertSsiFileSize();
void InsertSsiIncludeFile();
// Each line with a leading "#" taken away, or "#" put in front; joined by CR LF.
std::string ToggleCommentLines(const TStringList& lines);
// The lines joined by CR LF, URL-encoded or decoded by the session's NMURL1 (edit/ToolState.h).
std::string ConvertUrlLines(bool encode, const TStringList& lines);
// Inserts the text at the caret of slot's editor, then moves the caret
// back by `back` characters on its line.
void InsertSnippet(int slot, const std::string& text, int back);
// The edit commands' part of every script window: the commands of the
// editor's pop-up menu.
TScriptWindowPart EditWindowPart();
