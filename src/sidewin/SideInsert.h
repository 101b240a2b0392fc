// What the side window's pages put into the current script window.
#pragma once

#include <string>
#include <vector>

// The slot whose window is first in the window list; -1 when none is open.
int CurrentScriptSlot();
// Brings the window of slot k back from the task bar and, when it shows its
// "Script" page, inserts the text at the caret of its editor (a selection is
// left in place). On any other page nothing is inserted.
void InsertIntoScript(int slot, const std::string& text);
// The same with lines: each line but the last is followed by a line end.
void InsertLinesIntoScript(int slot, const std::vector<std::string>& lines);
// The character of code 32 to 255 in the Windows ANSI code page, as UTF-8
// ("" for the codes the code page leaves without one: 129, 141, 143, 144, 157).
std::string AnsiCharacter(int code);
