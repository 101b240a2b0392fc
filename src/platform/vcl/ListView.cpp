#include "platform/vcl/ListView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPalette>

#include "platform/vcl/QtBridge.h"
#include "platform/win/ShellFolders.h"

// The model asks the owner for every item it is shown; it holds nothing.
class TListView::Model : public QAbstractListModel {
public:
    explicit Model(TListView* owner) : owner_(owner) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : owner_->count_; }
    QVariant data(const QModelIndex& index, int role) const override {
        const int i = index.row();
        if (i < 0 || i >= owner_->count_) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::DecorationRole) {
            std::string caption;
            int image = 0;
            if (owner_->OnData) Platform::Guard([&] { owner_->OnData(owner_, i, caption, image); });
            if (role == Qt::DecorationRole) return Platform::SystemImage(image);
            return Platform::ToQ(caption);
        }
        if (role == Qt::ForegroundRole && owner_->OnCustomDrawItem) {
            TColor c = clWindowText;
            Platform::Guard([&] { owner_->OnCustomDrawItem(owner_, i, c); });
            if (c == clWindowText) return {};
            if (c == clGrayText) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            return Platform::ToQColor(c);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !owner_->OnEdited) return false;
        // The owner hears of the label once the editor has closed, so that it
        // may list its items anew (a model reset) without pulling the editor
        // from under the view. The label is drawn from the owner's records,
        // never from the edit.
        const int row = index.row();
        const std::string text = Platform::FromQ(value.toString());
        QMetaObject::invokeMethod(
            this,
            [this, row, text] {
                std::string s = text;
                if (owner_->OnEdited) Platform::Guard([&] { owner_->OnEdited(owner_, row, s); });
            },
            Qt::QueuedConnection);
        return true;
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TListView* owner_;
};

class TListView::View : public QListView {
public:
    explicit View(TListView* owner) : owner_(owner) {}
    TListView* owner_ = nullptr;

private:
    QString typed_;
    QElapsedTimer lastKey_;
    // A click renames only the item the user chose before (by a click or a
    // key) while the view has the focus, as in every file list: a click on
    // the item a listing selected chooses it. A key pressed before the
    // click's rename begins (it waits out a double click) calls it off.
    bool clickMayRename_ = false;
    int chosenRow_ = -1;
    bool renameScheduled_ = false, renameCalledOff_ = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        // Announce the items in sight before they are asked for one by one.
        if (owner_->count_ > 0 && owner_->OnDataHint) {
            const QModelIndex first = indexAt(QPoint(2, 2));
            QModelIndex last = indexAt(QPoint(2, viewport()->height() - 2));
            const int a = first.isValid() ? first.row() : 0;
            const int b = last.isValid() ? last.row() : owner_->count_ - 1;
            Platform::Guard([&] { owner_->OnDataHint(owner_, a, b); });
        }
        QListView::paintEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QModelIndex i = indexAt(e->position().toPoint());
        clickMayRename_ = hasFocus() && i.isValid() && selectionModel()->isSelected(i) && i.row() == chosenRow_;
        if (renameScheduled_) renameCalledOff_ = true;
        QListView::mousePressEvent(e);
        chosenRow_ = currentIndex().isValid() ? currentIndex().row() : -1;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (renameScheduled_) renameCalledOff_ = true;
        if (state() != EditingState && owner_->OnKeyDown) {
            // The owner hears each key as its virtual key code: only the
            // Delete key is VK_DELETE ("." and the keypad's "." are not).
            unsigned short key = Platform::VirtualKey(e->key(), e->modifiers());
            const TShiftState shift = Platform::ShiftState(e->modifiers());
            if (key != 0) {
                Platform::Guard([&] { owner_->OnKeyDown(owner_, key, shift); });
                if (key == 0) {
                    e->accept();
                    return;
                }
            }
        }
        QListView::keyPressEvent(e);
        chosenRow_ = currentIndex().isValid() ? currentIndex().row() : -1;
    }
    void focusOutEvent(QFocusEvent* e) override {
        if (renameScheduled_) renameCalledOff_ = true;
        // The keyboard gone to another control or another window: the item
        // chosen before is chosen no more, so the click that brings the list
        // (or its window) back only chooses. (A press gives the view the
        // focus before the view hears of it, so the focus at the press says
        // nothing about the time before.) A pop-up menu takes nothing.
        if (e->reason() != Qt::PopupFocusReason) chosenRow_ = -1;
        QListView::focusOutEvent(e);
    }
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // The owner is asked only when an edit would really begin.
        const bool begins = trigger == AllEditTriggers || (editTriggers() & trigger);
        if (!begins || !index.isValid() || state() == EditingState) return QListView::edit(index, trigger, event);
        if (trigger == SelectedClicked) {
            if (!clickMayRename_) return false;
            clickMayRename_ = false;
            // The view begins the rename (with no event) once no double click
            // can follow any more.
            const bool scheduled = QListView::edit(index, trigger, event);
            if (scheduled) renameScheduled_ = true, renameCalledOff_ = false;
            return scheduled;
        }
        if (trigger == AllEditTriggers && !event && renameScheduled_) {
            renameScheduled_ = false;
            if (renameCalledOff_) return false;
        }
        bool allow = true;
        if (owner_->OnEditing) Platform::Guard([&] { owner_->OnEditing(owner_, index.row(), allow); });
        if (!allow || !QListView::edit(index, trigger, event)) return false;
        SelectEditedPart(index);
        return true;
    }
    // The label's editor selects the part the owner names (the name without
    // its extension, in a file list); the whole label otherwise.
    void SelectEditedPart(const QModelIndex& index) {
        auto* line = qobject_cast<QLineEdit*>(indexWidget(index));
        if (!line || !owner_->OnEditSelection) return;
        const std::string label = Platform::FromQ(line->text());
        size_t length = label.size();
        Platform::Guard([&] { owner_->OnEditSelection(owner_, index.row(), label, length); });
        if (length >= label.size()) return;
        line->setSelection(0, static_cast<int>(Platform::ToQ(label.substr(0, length)).size()));
    }

    // Tab and Shift+Tab end an edit as Enter does, on the edited label: they
    // do not go on to edit the next or the previous item's label.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
            hint = QAbstractItemDelegate::NoHint;
        QListView::closeEditor(editor, hint);
    }

public:
    // A choice made by the program (a new listing) is not the user's.
    void ForgetChoice() { chosenRow_ = -1; }
    using QListView::edit;
    bool Editing() const { return state() == EditingState; }
    void keyboardSearch(const QString& typed) override {
        // Letters typed in quick succession make one search text.
        if (!typed_.isEmpty() && lastKey_.isValid() && lastKey_.elapsed() > QApplication::keyboardInputInterval())
            typed_.clear();
        lastKey_.start();
        typed_ += typed;
        const QString search = typed_;
        if (owner_->count_ == 0 || search.isEmpty()) return;
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        // A first letter looks past the current item; a longer text may match it.
        int start = search.size() == 1 ? current + 1 : std::max(current, 0);
        if (start >= owner_->count_) start = 0;
        int found = -1;
        if (owner_->OnDataFind)
            Platform::Guard([&] { owner_->OnDataFind(owner_, Platform::FromQ(search), start, true, found); });
        if (found >= 0 && found < owner_->count_) owner_->SetSelected(found);
    }
};

TListView::TListView(TComponent* owner) : TWinControl(owner, new View(this)), model_(new Model(this)) {
    auto* v = static_cast<View*>(Handle());
    v->setModel(model_);
    model_->setParent(v);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setUniformItemSizes(true);
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    v->setIconSize(QSize(16, 16));
    QObject::connect(v, &QListView::doubleClicked, Hooks(), [this](const QModelIndex&) {
        if (OnDblClick) Platform::Guard([&] { OnDblClick(this); });
    });
}

TListView::~TListView() {
    // The view may be drawn no more once its owner is gone.
    auto* v = static_cast<View*>(Handle());
    v->setModel(nullptr);
    delete model_;
    v->setUpdatesEnabled(false);
}

void TListView::SetItemsCount(int n) {
    static_cast<View*>(Handle())->ForgetChoice();
    count_ = std::max(0, n);
    model_->Reset();
}

int TListView::Selected() const {
    auto* v = static_cast<View*>(Handle());
    const QModelIndexList rows = v->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TListView::SetSelected(int index) {
    auto* v = static_cast<View*>(Handle());
    v->ForgetChoice();
    if (index < 0 || index >= count_) {
        v->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = model_->index(index, 0);
    v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    v->scrollTo(i, QAbstractItemView::EnsureVisible);
}

void TListView::BeginUpdate() {
    if (updates_++ == 0) Handle()->setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) {
        Handle()->setUpdatesEnabled(true);
        static_cast<View*>(Handle())->viewport()->update();
    }
}

void TListView::Invalidate() {
    if (count_ > 0) emit model_->dataChanged(model_->index(0, 0), model_->index(count_ - 1, 0));
    static_cast<View*>(Handle())->viewport()->update();
}

void TListView::EditSelected() {
    auto* v = static_cast<View*>(Handle());
    const int i = Selected();
    if (i >= 0) v->edit(model_->index(i, 0));
}

bool TListView::IsEditing() const { return static_cast<View*>(Handle())->Editing(); }

void TListView::TypeAhead(const std::string& text) {
    static_cast<View*>(Handle())->keyboardSearch(Platform::ToQ(text));
}

void TListView::KeyDown(unsigned short key, TShiftState shift) {
    unsigned short k = key;
    if (OnKeyDown) OnKeyDown(this, k, shift);
}
