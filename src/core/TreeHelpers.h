#pragma once
// What every screen with a tree does to it: expand or collapse it whole, find a node by its
// text, remember which nodes were open, and work the tick boxes (image 6 unticked, 7 ticked).
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

// Every node expanded; the first node shown and selected. An empty tree is left alone.
void ExpandAllNodes(ctl::TreeView* tree);
// The same with only the nodes that have children expanded, which shows the same: Qt lays
// out a big tree once rather than opening each of its leaves too.
void ExpandAllFolders(ctl::TreeView* tree);
// Every node collapsed and deselected; the first node shown and selected.
void CollapseAllNodes(ctl::TreeView* tree);
// Selects the next node after the selected one (or from the first, when none is) whose
// text contains text, ignoring case. Does not wrap; without a match nothing changes.
void SelectNodeByText(ctl::TreeView* tree, const QString& text);

// The tree-state file: the key of each expanded node, one per line, CR LF, rewritten whole.
// A relative fileName ("coursetree.tmp", "doctree.tmp") is in the program folder.
// Returns false when the file could not be written.
bool SaveTreeState(ctl::TreeView* tree, const QString& fileName);
// Expands the nodes the file lists (keys that are gone are skipped; no node is collapsed),
// then shows the first node. A missing or unreadable file opens nothing.
void LoadTreeState(ctl::TreeView* tree, const QString& fileName);

// Image 6 becomes 7; any other image becomes 6 (a node without a tick box gets an unticked one).
void ToggleNodeTick(ctl::TreeNode* node);
bool IsNodeTicked(const ctl::TreeNode* node);
bool HasNodeTickBox(const ctl::TreeNode* node);

// The keys a tree's ticks or a list's rows were last shown with as stored: a save compares
// the person's choice with them and writes only what changed, so another copy's links stay.
void SetKeysAsRead(QObject& control, const QList<qint32>& keys);
// Empty when the control was never shown from what is stored.
QList<qint32> KeysAsRead(const QObject& control);
// What the person changed since the read: chosen and not read, read and no longer chosen;
// each key once, in the order given.
struct KeyChanges {
    QList<qint32> added, removed;
    bool any() const { return !added.isEmpty() || !removed.isEmpty(); }
};
KeyChanges ChangesSinceRead(const QList<qint32>& read, const QList<qint32>& chosen);

// The tick boxes of a tree the user works by hand: a left click, or Space, ticks or unticks
// the selected node while mayTick allows, and then runs ticked; the click that ends an expand,
// a collapse or a double click does not. Owned by the tree.
class HandTicks : public QObject {
public:
    HandTicks(ctl::TreeView* tree, const std::function<bool()>& mayTick, const std::function<void()>& ticked);
    // After the tree was filled or expanded from code: the next click ticks again.
    void rearm() { m_suppressClick = false; }

private:
    void toggleSelected();

    ctl::TreeView* m_tree;
    std::function<bool()> m_mayTick;
    std::function<void()> m_ticked;
    bool m_suppressClick = false;
};
