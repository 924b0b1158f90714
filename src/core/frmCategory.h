#pragma once
// The folder dialog: a new folder made under every ticked folder (or at the root), or a
// folder's name and description changed. Made anew for each opening through FolderOpening.
// The course catalogue and the document library each open it on their own folders.
#include "core/EditorDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class HandTicks;
namespace ctl {
class TreeView;
}

// The folder procedures of the library the dialog works on (the course catalogue's, the
// document library's), handed over by the opener: core knows neither.
struct FolderProcedures {
    void (*showFolders)(ctl::TreeView& tree, bool withRoot, bool tickBoxes) = nullptr;
    // Adds the folder under every ticked folder of tickTree, its nodes also to target.
    void (*addCat)(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                   ctl::TreeView& target)
        = nullptr;
    // href; 0 for a sibling of that label (after the message); -1 on failure.
    qint32 (*updateFolder)(const QString& label, const QString& description, qint32 href, qint32 parent) = nullptr;
};

// What the opener sets before Form_Setup.
struct FolderOpening {
    qint32 folderKey = 0; // 0 adds a new folder
    qint32 parentKey = 0; // editing: the folder's parent, 0 the root level
    QString preselect;    // the node to tick and select: "!0" the root level, "!" HRef a folder
    QString name, description;
    bool readOnly = false;
    // Whose folders: the opener's library.
    FolderProcedures procedures;
    // The opener's tree, which gets the new folders' nodes.
    ctl::TreeView* openerTree = nullptr;
};

class frmCategory : public EditorDialog {
    Q_OBJECT
public:
    explicit frmCategory(const FolderOpening& opening, QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    void Form_Setup();
    void ExitBtn_Click() { reject(); }
    void Timer1_Timer();

    QLineEdit* CatName = nullptr;
    QPlainTextEdit* Description = nullptr;
    ctl::TreeView* CatList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // 0 "Name for this Folder:", 1 the description's label.
    std::array<QLabel*, 2> Label{};

private:
    void CatName_Change();
    bool Save() override;
    bool hasUnsavedChanges() const override;
    QTimer* editorTimer() const override { return Timer1; }

    FolderOpening m_opening;
    HandTicks* m_ticks = nullptr;
    bool m_dataChanged = false;
};

// Opens the dialog as the opening says and shows it modal; DialogResult after it has closed
// (the edited folder's key after a successful edit, 0 otherwise).
int OpenFolderDialog(const FolderOpening& opening, QWidget* parent = nullptr);
// The same, as a manager's tree opens it on its own library's folders.
struct TreeFolderOpening;
int OpenFolderDialog(const TreeFolderOpening& opening, const FolderProcedures& procedures, QWidget* parent);
