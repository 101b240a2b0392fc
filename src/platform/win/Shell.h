// The Windows shell's "open" and the help system, carried out by desktop means:
// documents and web addresses go to the desktop's opener, help pages are shown
// in the program's own help window.
#pragma once

#include <functional>
#include <string>

// Hands a document path or a web address to the desktop's opener with the
// verb ("open" is the only verb here). Returns false when it could not be handed on.
bool ShellExecuteA(const std::string& operation, const std::string& file);

namespace Platform {

// True when the path names a program rather than a document: a bare name found
// on the search path, an executable file, or a file the desktop would start
// (a desktop launcher, a binary, a script).
bool IsProgramFile(const std::string& path);

// Tests see every shell request here instead of the desktop's opener (an empty
// function restores the opener).
using ShellOpenHook = std::function<void(const std::string& operation, const std::string& file)>;
void SetShellOpenHook(ShellOpenHook hook);

// The help window: shows one HTML page (links between pages stay in the
// window, web links go to the opener) under the caption, and closes.
void ShowHelpPage(const std::string& file, const std::string& caption);
void CloseHelpWindow();
// The page the help window shows; empty while it is closed.
std::string HelpWindowPage();

}   // namespace Platform
