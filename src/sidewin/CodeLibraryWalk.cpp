/*
 * Builds the Code Library tree view from a folder on disk and provides small text helpers for
 * snippet names, hints and line splitting. BuildLibraryTree clears the tree and walks the folders
 * recursively through AddFolder, which lists each folder with InNameOrder. Each added node appends
 * one entry to both SnippetPaths and FolderPaths, so the two vectors stay aligned with the tree's
 * node order. SetLibraryImages supplies the icons whose indexes the walk assigns.
 */
#include "sidewin/CodeLibraryWalk.h"

#include <algorithm>

#include "platform/vcl/System.h"
#include "platform/vcl/TreeView.h"

namespace {
// A library deeper than this is cut off there (no walk can run away).
constexpr int kMaxDepth = 64;

bool IsSnippet(const TDirEntry& e) { return e.IsFile && LowerCase(ExtractFileExt(e.Name)) == ".txt"; }

// A folder's entries in name order, folders and snippets together, letter
// case aside (names equal but for case: in byte order), as the library's
// users find them in its tree on every system.
std::vector<TDirEntry> InNameOrder(std::vector<TDirEntry> entries) {
    // Upper-case comparison groups names regardless of case, and raw bytes break ties, so "ABC"
    // sorts before "abc". The stable sort keeps the result deterministic.
    std::stable_sort(entries.begin(), entries.end(), [](const TDirEntry& a, const TDirEntry& b) {
        const std::string ua = UpperCase(a.Name), ub = UpperCase(b.Name);
        return ua != ub ? ua < ub : a.Name < b.Name;
    });
    return entries;
}

void AddFolder(TTreeView* tree, TLibraryTree& out, const std::string& folder, int parent, int depth) {
    // Depths 0 to kMaxDepth are listed, and anything deeper is silently left out.
    if (depth > kMaxDepth) return;
    for (const TDirEntry& e : InNameOrder(ListDirectory(folder))) {
        const std::string path = folder + "/" + e.Name;
        if (IsSnippet(e)) {
            // The caption is cut at the first dot, so "for.each.txt" shows as "for".
            const int node = tree->AddChild(parent, e.Name.substr(0, e.Name.find('.')));
            tree->SetImages(node, liSnippet, liSnippet + 3);
            out.SnippetPaths.push_back(path);
            // An empty partner entry keeps both vectors at one entry per node. Entries that are
            // neither snippets nor plain folders add no node.
            out.FolderPaths.emplace_back();
        } else if (e.IsPlainDir) {
            const int node = tree->AddChild(parent, e.Name);
            tree->SetImages(node, liFolder, liFolder + 3);
            out.SnippetPaths.emplace_back();
            out.FolderPaths.push_back(path);
            AddFolder(tree, out, path, node, depth + 1);
        }
    }
}
}   // namespace

TLibraryTree BuildLibraryTree(TTreeView* tree, const std::string& root) {
    TLibraryTree out;
    tree->BeginUpdate();
    tree->Clear();
    // An empty root leaves the tree cleared and both vectors empty. The trailing delimiter is
    // removed to avoid a doubled "/".
    if (!root.empty()) AddFolder(tree, out, ExcludeTrailingPathDelimiter(root), -1, 0);
    tree->EndUpdate();
    return out;
}

void SetLibraryImages(TTreeView* tree) {
    // Indexes 3 to 5 repeat 0 to 2, which serve as the selected images (image + 3).
    tree->SetImageNames({"folder", "folder-open", "text-x-generic", "folder", "folder-open", "text-x-generic"});
    tree->OnExpanded = [tree](TObject*, int node) { tree->SetImages(node, liFolderOpen, liFolderOpen + 3); };
    tree->OnCollapsed = [tree](TObject*, int node) { tree->SetImages(node, liFolder, liFolder + 3); };
}

bool LibraryName(const std::string& text, std::string& name) {
    // name receives the trimmed text even when the function returns false.
    name = Trim(text);
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = c == ' ' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

std::string SnippetHint(const std::vector<std::string>& lines) {
    std::string hint;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 7) {
            hint += lines[i] + "...";
            break;
        }
        hint += lines[i];
        if (i + 1 < lines.size()) hint += "\r\n";
    }
    return hint;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // A trailing line break adds no empty last line: "a\n" gives ["a"], while "a\n\nb" gives ["a",
    // "", "b"].
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}
