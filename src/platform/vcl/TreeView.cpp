/*
 * Wraps a single-column tree widget whose nodes are known by their index in nodes_, the order
 * AddChild made them in. Each widget item carries that index under kIndexRole, so the widget's
 * signals map items back to indices before the On* events run inside Platform::Guard. Each node's
 * icon comes from its image or selected index into imageNames_, taken from the icon theme or else
 * from the style. Clear silences the change handler while it empties everything and then reports a
 * lost selection once as OnChange(-1).
 */
#include "platform/vcl/TreeView.h"

#include <QIcon>
#include <QStyle>
#include <QTreeWidget>

#include "platform/vcl/QtBridge.h"

namespace {
// The constructor hands TWinControl a QTreeWidget, so the handle can always be cast back to one.
QTreeWidget* Tree(const TTreeView* t) { return static_cast<QTreeWidget*>(t->Handle()); }
constexpr int kIndexRole = Qt::UserRole + 1;

QIcon ThemeIcon(const std::string& name, QWidget* w) {
    QIcon icon = QIcon::fromTheme(Platform::ToQ(name));
    if (!icon.isNull()) return icon;
    // Without an icon theme: the style's own folder and file pictures.
    const bool folder = name.rfind("folder", 0) == 0;
    return w->style()->standardIcon(folder ? (name == "folder-open" ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon)
                                           : QStyle::SP_FileIcon);
}
}   // namespace

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner, new QTreeWidget) {
    QTreeWidget* t = Tree(this);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setIndentation(19);
    t->setMouseTracking(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(t, &QTreeWidget::currentItemChanged, Hooks(), [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        // Ignored while Clear runs, because the items and nodes_ are being torn down and Clear
        // sends its one OnChange itself.
        if (clearing_) return;
        // Every icon is recomputed because the old and the new current item swap between their
        // image and selected pictures.
        for (int i = 0; i < Count(); ++i) UpdateIcon(i);
        const int node = cur ? cur->data(0, kIndexRole).toInt() : -1;
        if (OnChange) Platform::Guard([&] { OnChange(this, node); });
    });
    QObject::connect(t, &QTreeWidget::itemExpanded, Hooks(), [this](QTreeWidgetItem* it) {
        const int node = it->data(0, kIndexRole).toInt();
        if (OnExpanded) Platform::Guard([&] { OnExpanded(this, node); });
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, Hooks(), [this](QTreeWidgetItem* it) {
        const int node = it->data(0, kIndexRole).toInt();
        if (OnCollapsed) Platform::Guard([&] { OnCollapsed(this, node); });
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, Hooks(), [this](QTreeWidgetItem*, int) {
        if (OnDblClick) Platform::Guard([&] { OnDblClick(this); });
    });
}

void TTreeView::SetImageNames(const std::vector<std::string>& names) {
    imageNames_ = names;
    for (int i = 0; i < Count(); ++i) UpdateIcon(i);
}

void TTreeView::Clear() {
    // Read before clearing, since afterwards nothing is current.
    const bool hadSelection = Selected() >= 0;
    clearing_ = true;
    Tree(this)->clear();
    // Indices start again from 0 after a clear.
    nodes_.clear();
    clearing_ = false;
    if (hadSelection && OnChange) Platform::Guard([&] { OnChange(this, -1); });
}

int TTreeView::AddChild(int parent, const std::string& text) {
    auto* item = new QTreeWidgetItem(QStringList{Platform::ToQ(text)});
    // Because index equals Count(), the range test on parent also means the parent was made
    // earlier; -1 or any out-of-range value makes a top-level node.
    const int index = Count();
    item->setData(0, kIndexRole, index);
    if (parent >= 0 && parent < Count()) nodes_[static_cast<size_t>(parent)].item->addChild(item);
    else Tree(this)->addTopLevelItem(item);
    Node n;
    n.item = item;
    n.parent = parent >= 0 && parent < index ? parent : -1;
    nodes_.push_back(n);
    return index;
}

int TTreeView::Parent(int node) const {
    // -1 both for a top-level node and for an index out of range.
    return node >= 0 && node < Count() ? nodes_[static_cast<size_t>(node)].parent : -1;
}

std::string TTreeView::Text(int node) const {
    return node >= 0 && node < Count() ? Platform::FromQ(nodes_[static_cast<size_t>(node)].item->text(0))
                                       : std::string();
}

void TTreeView::SetText(int node, const std::string& text) {
    if (node >= 0 && node < Count()) nodes_[static_cast<size_t>(node)].item->setText(0, Platform::ToQ(text));
}

int TTreeView::ImageIndex(int node) const {
    return node >= 0 && node < Count() ? nodes_[static_cast<size_t>(node)].image : -1;
}

void TTreeView::SetImages(int node, int image, int selected) {
    if (node < 0 || node >= Count()) return;
    nodes_[static_cast<size_t>(node)].image = image;
    nodes_[static_cast<size_t>(node)].selected = selected;
    UpdateIcon(node);
}

void TTreeView::UpdateIcon(int node) {
    // No range check here, so callers pass a valid node.
    const Node& n = nodes_[static_cast<size_t>(node)];
    // For example with image 0 and selected 1, the node shows imageNames_[1] while selected; an
    // index outside imageNames_ leaves the icon as it was.
    const int i = n.item->isSelected() ? n.selected : n.image;
    if (i >= 0 && i < static_cast<int>(imageNames_.size()))
        n.item->setIcon(0, ThemeIcon(imageNames_[static_cast<size_t>(i)], Handle()));
}

void TTreeView::SetExpanded(int node, bool expanded) {
    if (node >= 0 && node < Count()) nodes_[static_cast<size_t>(node)].item->setExpanded(expanded);
}

int TTreeView::Selected() const {
    QTreeWidgetItem* cur = Tree(this)->currentItem();
    return cur ? cur->data(0, kIndexRole).toInt() : -1;
}

void TTreeView::Select(int node) {
    if (node < 0 || node >= Count()) return;
    // setCurrentItem emits currentItemChanged, so OnChange runs as for a click.
    Tree(this)->setCurrentItem(nodes_[static_cast<size_t>(node)].item);
}

// Not counted: a single EndUpdate turns painting back on, however many BeginUpdate calls came
// before.
void TTreeView::BeginUpdate() { Tree(this)->setUpdatesEnabled(false); }
void TTreeView::EndUpdate() { Tree(this)->setUpdatesEnabled(true); }
