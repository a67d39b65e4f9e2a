/*
 * Turns a flat list of levelled log items into a tree widget and places progress windows on the
 * screen. The tree is built in one pass: a stack holds the latest node of each level on the
 * current path, and an item's level decides where it is hung. Showing a progress window centres
 * it, begins the wait state and then runs the caller's hook, so the hook can still move the
 * window.
 */
#include "library/ui/MessageLogProc.h"

#include "library/ui/LibUiTexts.h"
#include <QGuiApplication>
#include <QScreen>
#include <vector>

namespace {

QTreeWidgetItem* NewNode(QTreeWidget* tree, QTreeWidgetItem* parent, int afterIndex, const QString& text,
                         int number, int image)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, text);
    node->setData(0, ItemNumberRole, number);
    node->setData(0, ItemImageRole, image);
    // A negative afterIndex appends; otherwise it is the exact insert position, which is why
    // SiblingAfter passes index + 1.
    if (parent)
        parent->insertChild(afterIndex < 0 ? parent->childCount() : afterIndex, node);
    else
        tree->insertTopLevelItem(afterIndex < 0 ? tree->topLevelItemCount() : afterIndex, node);
    return node;
}

QTreeWidgetItem* SiblingAfter(QTreeWidget* tree, QTreeWidgetItem* node, const QString& text, int number, int image)
{
    QTreeWidgetItem* parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
    return NewNode(tree, parent, index + 1, text, number, image);
}

} // namespace

void FillItemTree(int first, int last, QTreeWidget* tree, const TItemTextSource& source, bool addRoot,
                  bool keepText, int itemImage, int groupImage, const TOnItemAdded& onItemAdded)
{
    if (!source || !tree)
        return;
    std::vector<QTreeWidgetItem*> parents;
    int raise = 0;
    if (addRoot) {
        parents.push_back(NewNode(tree, nullptr, -1, "Root", -1, itemImage));
        // The root takes level 0 of the path, so an item of level 0 moves to level 1 below it.
        raise = 1;
    }
    for (int i = first; i <= last; ++i) {
        std::int32_t level = 0;
        std::string msg, detail;
        if (!source(i, false, level, msg, detail))
            continue;
        level += raise;
        const QString text = keepText ? QString::fromStdString(msg) : QString();
        QTreeWidgetItem* node = nullptr;
        // Missing levels are filled with group nodes. If the first item has level 2 and there is
        // no root, the loop makes nodes for levels 0, 1 and 2; the last one then becomes the item
        // itself.
        if (level >= std::int32_t(parents.size())) {
            while (std::int32_t(parents.size()) <= level) {
                QTreeWidgetItem* parent = parents.empty() ? nullptr : parents.back();
                if (parent)
                    parent->setData(0, ItemImageRole, groupImage);
                node = NewNode(tree, parent, -1, LibUiQText(LibUiTextId::Group), -1, itemImage);
                parents.push_back(node);
            }
            node->setText(0, text);
            node->setData(0, ItemNumberRole, i);
        } else {
            // Dropping the deeper nodes keeps later items out of a finished branch. For levels 0,
            // 1, 0 the third item cuts the path to one node and follows the first.
            parents.resize(std::size_t(level) + 1);
            node = SiblingAfter(tree, parents[std::size_t(level)], text, i, itemImage);
            parents[std::size_t(level)] = node;
        }
        if (onItemAdded) {
            std::string raw, rawDetail;
            // The second call fetches the texts with markup. It overwrites level, which is no
            // longer needed for this item.
            source(i, true, level, raw, rawDetail);
            onItemAdded(node, raw, rawDetail);
        }
    }
}

void CentreOnScreen(QWidget* form)
{
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = form->frameGeometry().size();
    form->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void ShowProgressForm(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows,
                      const TProgressHook& hook)
{
    CentreOnScreen(form);
    BeginWaitWindow(form, activeWindow, disabledWindows);
    if (hook)
        hook(form);
}

void HideProgressForm(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows)
{
    EndWaitWindow(form, activeWindow, disabledWindows);
}
