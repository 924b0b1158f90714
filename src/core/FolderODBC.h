#pragma once
// The folder trees of the course catalogue and of the document library: one implementation
// of folders, their links and whole-folder delete, copy and move over either pair of tables.
// Every value is bound; table and column names come only from a FolderTables.
#include "platform/ado/Connection.h"
#include "platform/controls/Controls.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <array>
#include <functional>
#include <span>
#include <vector>

// A pair of folder and link tables, and what the procedures over them are called.
struct FolderTables {
    const char* folders;    // HRef, Label, Parent, Description
    const char* links;      // item and folder key, one row a link; folder 0 the root
    const char* itemTable;  // the filed items, keyed by itemColumn
    const char* itemColumn; // the filed item's key in links
    const char* linkColumn; // the folder's key in links
    const char* procPrefix; // "ADO_Course_": the procedure names HandleError reports
    const char* itemWord;   // "Course": ADO_Course_ShowCourseRelations and the like
    // The second picture of a folder below the top in a tick tree.
    int tickSubFolderImage;
};

namespace folders {

// The nodes of a fill, checked as they come: a node whose parent is neither in the tree
// nor among the new ones, or whose key is taken, is passed over.
class NodeList {
public:
    explicit NodeList(const ctl::TreeView& tree) : m_tree(tree) {}
    bool has(const QString& key) const { return m_keys.contains(key) || m_tree.hasKey(key); }
    bool add(ctl::NodeSpec spec);
    void clear();
    void reserve(qsizetype n);
    const QList<ctl::NodeSpec>& specs() const { return m_specs; }

private:
    const ctl::TreeView& m_tree;
    QList<ctl::NodeSpec> m_specs;
    QSet<QString> m_keys;
};

QString folderKey(qint64 href);
// An item's node key: "?" and its number, then its folder's key when given.
QString filedKey(qint64 itemRef, const QString& folder = QString());
// The same key made in a buffer kept from node to node: a fill makes thousands.
class FiledKey {
public:
    QStringView make(qint64 itemRef, QStringView folder = {});

private:
    QVarLengthArray<char16_t, 48> m_chars;
};
void selectFirstNode(ctl::TreeView& tree);
void showAndSelect(ctl::TreeView& tree, ctl::TreeNode* node);

// The queries of the folder nodes, in order: for the benchmarks beside the fills.
QStringList FolderQueries(const FolderTables& t);
// The queries FiledLinks reads in turn: every link of an item, in no order, and the keys of
// the folders that are there.
QStringList FiledLinksQueries(const FolderTables& t);
// Every link of an item to a folder that is there or to the root, as FiledLinksQueries read
// them (an item with none is unfiled, filed at the root by fileAtRoot), kept by item and
// folder in one list: a fill of thousands of items finds each one's folders without a list or
// a hash entry made for each.
class FiledLinks {
public:
    struct Link {
        qint64 item = 0;
        qint64 folder = 0; // 0 the root
    };
    // Reads them afresh on the connection (inside the caller's retry).
    void read(const FolderTables& t);
    // The same reads, to go with the caller's others in one round trip (afresh each time,
    // inside the caller's retry): the links are there once the second one's onEnd has run.
    std::array<ado::Connection::Read, 2> reads(const FolderTables& t);
    // The item's links in folder order; none for an unfiled item.
    std::span<const Link> of(qint64 item) const;

private:
    // Keeps the links to the root and to the folders given (those that are there).
    void keepFiled(std::vector<qint64>& folders);
    std::vector<Link> m_links;
    std::vector<qint64> m_folders; // while they are read
    // Where each item's links start, by its key counted from m_firstItem (one more at the
    // end): kept when the keys are close together, as numbered rows are, so that a fill finds
    // an item's links without a search. Empty when they are far apart: then found by search.
    std::vector<qint32> m_starts;
    qint64 m_firstItem = 0;
};
// "NOT EXISTS (...)" true of a row of the items (table named as t.itemTable) that no link
// files in a folder that is there or at the root.
QString UnfiledCondition(const FolderTables& t);
// Inside the caller's transaction: files each item of items that is still there and unfiled
// (as UnfiledCondition) at the root level, its links to missing folders taken away; the items
// filed, in the order given.
QList<qint32> fileAtRoot(const FolderTables& t, const QList<qint32>& items);

// Clears the tree and adds the folders: top-level ones by label, each sub-folder under its
// parent, read in key order (a folder whose parent is gone is left out with its subtree). A
// plain tree has the folder pictures; a tick tree unticked boxes (6) with second picture 3 at
// the top and tickSubFolderImage below.
void ShowFolders(const FolderTables& t, ctl::TreeView& tree, bool withRoot, bool tickBoxes);
// The same folders, read with the caller's other reads in one go: reads() made afresh each
// time (inside the caller's retry); the tree holds the folders alone once the second read's
// onEnd has run, before the rows of the reads after it come.
class FolderNodes {
public:
    FolderNodes(const FolderTables& t, ctl::TreeView& tree, bool withRoot, bool tickBoxes);
    std::array<ado::Connection::Read, 2> reads();

private:
    void show();
    struct Folder {
        qint32 href, parent;
        QString label;
    };
    const FolderTables& m_t;
    ctl::TreeView& m_tree;
    bool m_withRoot, m_tickBoxes;
    QList<Folder> m_top, m_sub;
};

// Results of a paste refused before anything changed: another user deleted the folder to be
// pasted, or the one to paste into; a cut folder pasted into the folder that holds it.
constexpr qint32 kSourceGone = -2;
constexpr qint32 kTargetGone = -3;
constexpr qint32 kAlreadyThere = -4;

// ---- folder records
// Raising helper for a bigger unit: the new HRef, 0 when parent has a folder of that label,
// kTargetGone when parent (not the root level) no longer exists.
qint32 addFolder(const FolderTables& t, qint32 parent, const QString& label, const QString& description);
// New HRef; 0 when parent has a folder of that label (letter case aside); -1 on failure, or
// after saying that parent has been deleted meanwhile.
qint32 AddFolder(const FolderTables& t, qint32 parent, const QString& label, const QString& description);
// Adds the folder under each ticked node of tickTree (none: at the top level) and shows each
// new folder in target, selecting the last.
void AddCat(const FolderTables& t, const QString& label, const QString& description, const ctl::TreeView& tickTree,
            ctl::TreeView& target);
// href; 0 when a sibling has the label; -1 on failure.
qint32 UpdateFolder(const FolderTables& t, const QString& label, const QString& description, qint32 href,
                    qint32 parent);
qint32 RenameFolder(const FolderTables& t, const QString& label, qint32 href, qint32 parent);
// False only when the folder is known to be missing.
bool CheckFolder(const FolderTables& t, qint32 href);
// The folder and every folder below it, level by level from the folder given, each level's
// children by key; empty when the folder does not exist.
QList<qint32> subtree(const FolderTables& t, qint32 href);

// ---- the links of one item
// Inside the caller's transaction: holds the folders (0 the root) against a delete, copy or
// move of the tree's folders until the transaction ends, through the lock those take; false
// when one of them is gone. A unit that changes an item's own row takes this first: a folder
// delete takes the lock before it deletes the items filed only there.
bool holdFolders(const FolderTables& t, const QList<qint32>& folderRefs);
// The same for a caller with its own answer to a folder gone: those of the folders still there
// (the root always), each once, in the order given.
QList<qint32> heldFolders(const FolderTables& t, const QList<qint32>& folderRefs);
// Unticks every node (expanding it), then ticks and selects the node of each folder the
// item is filed in ("!0" for the root); links without a node are passed over.
void ShowRelations(const FolderTables& t, qint32 itemRef, ctl::TreeView& tree);
// The same with the links given (folders, 0 the root); reveal expands every node and selects
// each ticked one in turn. The folders ticked are kept as read (KeysAsRead).
void ShowLinks(ctl::TreeView& tree, const QList<qint32>& links, bool reveal);
// The folders of the tree's ticked "!" nodes (0 the root), in tree order.
QList<qint32> TickedLinks(const ctl::TreeView& tree);
// Raising helper: the item's links become folders (0 the root; none gives the root), the item
// and the folders held first; a folder or the item gone raises RecordMissingError. Given last,
// the links' insert is added to it rather than run: a unit's last statements go to the engine
// together (Connection::readColumnsBeforeCommit).
void writeLinks(const FolderTables& t, qint32 itemRef, const QList<qint32>& folderRefs,
                std::vector<ado::Connection::Read>* last = nullptr);
// Raising helper of a save that writes only the ticks the person changed: the item held, its
// removed links deleted and its added ones not stored inserted (the caller holds the added
// folders and leaves out those gone), then, left in no folder, the item filed at the root:
// another copy's links stay. Nothing when neither has a folder. Given last, the statements
// after the delete are added to it rather than run, as writeLinks does.
void writeLinkChanges(const FolderTables& t, qint32 itemRef, const QList<qint32>& added, const QList<qint32>& removed,
                      std::vector<ado::Connection::Read>* last = nullptr);
// Files the item in the ticked folders of tree, at the root when none is, in one
// transaction; false (links as they were) after a failure, or when the item or a folder was
// deleted meanwhile (RecordWasMissing, not yet told).
bool UpdateRelations(const FolderTables& t, qint32 itemRef, const ctl::TreeView& tree);
// Gone: the folder or the item was deleted meanwhile; nothing was written or told.
enum class LinkResult { Added, AlreadyFiled, Gone, Failed };
LinkResult AddRelation(const FolderTables& t, qint32 itemRef, qint32 href);
bool RemoveRelation(const FolderTables& t, qint32 itemRef, qint32 href);

// ---- whole folders, each one transaction that tests its folders under the tree's lock
// Deletes the folder, its sub-folders and their links, and each item filed nowhere else with
// the rows hanging on it (core/DeleteOrders).
bool DeleteFolder(const FolderTables& t, qint32 href);
// Copies the folder and its sub-folders under target (0 the top level), with their links
// when copyLinks; the new top folder's key, kSourceGone or kTargetGone (nothing changed), -1
// on failure. DialogResult holds the key, or -1.
qint32 CopyFolder(const FolderTables& t, qint32 source, qint32 target, bool copyLinks);
// A paste after a cut: the copy (with its links when copyLinks), then the delete of the
// source, as one change; items left in no folder are filed at the root level. The new key; 0
// when target is the folder or below it, kAlreadyThere when it holds the folder, kSourceGone
// or kTargetGone (nothing changed in each); -1 on failure.
qint32 MoveFolder(const FolderTables& t, qint32 source, qint32 target, bool copyLinks);

// A new folder named "New Folder", or "New Folder (2)", "(3)" ... while add (which makes the
// folder of that name under the chosen parent: its HRef, 0 when the name is taken there)
// finds the name taken; gives up at 65535. The HRef, name set to the name used; 0 or less
// when none was made.
qint32 AddNewFolder(const std::function<qint32(const QString&)>& add, QString& name);

// The service procedures' messages over the copy and the move, under "Folder Copy".
// The copy's key, or -1 after "Folder copying terminated unexpectly." or after saying which
// folder was deleted meanwhile.
qint32 ReportCopy(qint32 result);
// The move's key, or -1 after the refusal of a paste into the folder itself or below it or
// into the folder that holds it, after saying which folder was deleted meanwhile, or after the
// copy's failure message.
qint32 ReportMove(qint32 result);
// "Folder with this name already exists in the database at this level." under title for 0.
qint32 ReportFolderExists(qint32 result, const QString& title);

} // namespace folders
