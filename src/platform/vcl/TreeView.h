// A tree of text nodes. Nodes are named by their absolute index: the order in
// which they were added, which for a tree built parent before children is its
// depth-first order. Each node carries an image and a selected image, indexes
// into the tree's list of icon names (looked up in the desktop's icon theme).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QTreeWidgetItem;

class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent* owner);

    // Icon theme names by image index.
    void SetImageNames(const std::vector<std::string>& names);

    // Removes every node (runs OnChange with -1 when a node was selected).
    void Clear();
    // Appends a node as the last child of parent (-1: the last top-level
    // node); returns its absolute index.
    int AddChild(int parent, const std::string& text);
    int Count() const { return static_cast<int>(nodes_.size()); }
    int Parent(int node) const;
    std::string Text(int node) const;
    void SetText(int node, const std::string& text);
    int ImageIndex(int node) const;
    void SetImages(int node, int image, int selected);
    void SetExpanded(int node, bool expanded);   // runs OnExpanded / OnCollapsed
    // The selected node; -1 when none.
    int Selected() const;
    // Selects a node as a user's click does (runs OnChange).
    void Select(int node);
    void BeginUpdate();
    void EndUpdate();

    std::function<void(TObject*, int node)> OnChange;
    std::function<void(TObject*, int node)> OnExpanded;
    std::function<void(TObject*, int node)> OnCollapsed;
    TNotifyEvent OnDblClick;

private:
    struct Node {
        QTreeWidgetItem* item = nullptr;   // owned by the widget
        int parent = -1;
        int image = -1, selected = -1;
    };
    void UpdateIcon(int node);
    std::vector<Node> nodes_;
    std::vector<std::string> imageNames_;
    bool clearing_ = false;
};
