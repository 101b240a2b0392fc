// The desktop's folders as the Directory Window browses them, in place of the
// Windows shell namespace: a "Computer" root that holds "/", the home folder
// and the mounted volumes, and below it the file system's folders. Items are
// named by their for-parsing names: a full path, or for the root a text that
// begins with "::". Pictures come from the desktop's icon theme and are
// handed out as indexes into one image list shared by the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QIcon;

namespace Platform {

// The for-parsing name of the Computer root.
extern const char* const kComputerFolder;

struct TShellEntry {
    std::string DisplayName;   // as shown
    std::string ParsingName;   // the full path (for the root: the folder that an entry stands for)
    bool IsFolder = false;
};

// The items of a folder (a path or kComputerFolder); folders first, each part
// in natural order (letter case ignored, runs of digits by their value); the
// Computer root keeps its own order. Throws Exception with the system's reason
// when the folder cannot be listed.
std::vector<TShellEntry> EnumShellFolder(const std::string& folder);
// Tests see each listing begin here, with the folder, before anything is read
// (an empty function removes the hook).
void SetShellEnumHook(std::function<void(const std::string& folder)> hook);
// Negative when a comes before b in a listing.
int CompareShellEntries(const TShellEntry& a, const TShellEntry& b);
// The parent of a folder: "/" has the Computer root, the root has none ("").
std::string ShellParentFolder(const std::string& folder);
// Resolves a typed or chosen path to the for-parsing name of a folder;
// throws Exception when it names no folder.
std::string ParseShellFolder(const std::string& path);

// The item's attribute word, as the Windows file attributes: 1 read-only (not
// writable by this user), 2 hidden (a name beginning with "."), 4 system (not
// a regular file or a folder: a device, FIFO or socket), 16 a folder.
// 0 for the entries of the Computer root.
std::uint32_t ShellFileAttributes(const std::string& path);
// The index of the item's picture in the shared image list.
int ShellIconIndex(const TShellEntry& entry);
// The picture at an index of the shared image list (the layer's controls draw it).
QIcon SystemImage(int index);

// Moves a file or folder to the desktop's trash; false when there is no trash
// for it or the move fails.
bool MoveToTrash(const std::string& path);

}   // namespace Platform
