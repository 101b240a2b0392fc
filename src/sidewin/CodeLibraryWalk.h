// The Code Library on disk: every plain folder below its root is a category,
// every ".txt" file (any letter case) a snippet, listed in name order (letter
// case aside), whatever order the file system returns them in. The walk reads folders by their full paths: it never changes the
// process's current folder, and it never follows a link, so a link cannot
// lead it round in a loop.
#pragma once

#include <string>
#include <vector>

class TTreeView;

// Image indexes of the tree's nodes (the selected image is the image + 3).
enum TLibraryImage { liFolder = 0, liFolderOpen = 1, liSnippet = 2 };

struct TLibraryTree {
    // Per node by its absolute index: the snippet's full path ("" for a
    // folder), and the folder's full path ("" for a snippet).
    std::vector<std::string> SnippetPaths;
    std::vector<std::string> FolderPaths;
};

// Clears the tree and fills it from the library folder root.
TLibraryTree BuildLibraryTree(TTreeView* tree, const std::string& root);
// The icon names of the library's images.
void SetLibraryImages(TTreeView* tree);
// The snippet name rule of the library dialogs: the text without leading and
// trailing characters of code 0 to 32, which must not be empty and hold only
// blanks, "-", "_", digits and ASCII letters. Returns false when invalid.
bool LibraryName(const std::string& text, std::string& name);
// The hint of a snippet: at most eight lines, the eighth followed by "...".
std::string SnippetHint(const std::vector<std::string>& lines);
// The lines of a file's bytes (CR LF, LF and CR end a line).
std::vector<std::string> SplitLines(const std::string& bytes);
