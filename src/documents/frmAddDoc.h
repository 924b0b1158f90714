#pragma once
// The document dialog "Add Document" ("Edit Doc" for a stored one): the document's name, the
// file, folder or web address it opens, and the folders it is filed in; the row and its links
// saved as one change. Made anew for each opening.
#include "core/EditorDialog.h"
#include "documents/DocumentODBC.h"

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class HandTicks;
namespace ctl {
class TreeView;
}

// What the opener sets before Form_Setup.
struct DocumentOpening {
    qint32 reportRef = 0; // 0 adds a new document
    QString preselect;    // a new document: the folder node to tick ("!0" the root level)
    QString name;         // a stored document: its name as the opener's node shows it
    bool readOnly = false;
};

class frmAddDoc : public EditorDialog {
    Q_OBJECT
public:
    explicit frmAddDoc(const DocumentOpening& opening, QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }
    // With 13 (Enter): the tab shows the target's type and picture, and the missing mark
    // shows while the target cannot be found. Other keys do nothing.
    void Filename_KeyPress(int keyAscii);
    void Form_Setup();
    void AddFBtn_Click();
    void ShowCat_Click();
    void Timer1_Timer();
    // The type text the tab shows.
    QString TabCaption() const;
    // The fields now hold the stored document: what a later save compares with.
    void RecordShown() { m_shown = gatherRecord(); }

    QTabWidget* TabStrip1 = nullptr;
    QLineEdit* Filename = nullptr;
    QToolButton* AddFBtn = nullptr;
    QLabel* MiniPic = nullptr;
    QPlainTextEdit* Description = nullptr;
    QPushButton* ShowCat = nullptr;
    ctl::TreeView* CatList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // 0 "FileName:", 1 "Description:".
    std::array<QLabel*, 2> Label{};

private:
    void ArrangeLayout(int index);
    bool Save() override;
    // The fields as they stand; the shown copy and a save both come from here.
    DocumentRecord gatherRecord() const;
    bool hasUnsavedChanges() const override;
    QTimer* editorTimer() const override { return Timer1; }

    DocumentOpening m_opening;
    DocumentRecord m_shown; // as loaded: a save writes only the fields that differ
    HandTicks* m_ticks = nullptr;
    bool m_dataChanged = false;
    bool m_paneShown = false;
};

// Opens the dialog as the opening says (a stored document filled from its row) and shows it
// modal; DialogResult after it has closed: the saved document's key, 0 otherwise.
qint32 OpenDocumentDialog(const DocumentOpening& opening, QWidget* parent = nullptr);
