#pragma once
// The Document Manager: the document library in its folder tree (or every document once as
// a simple list); a double click opens a document in its own program, names change in place.
// A child window of the main window with one shared instance.
#include "core/FileIcons.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

class frmDoc : public QWidget {
    Q_OBJECT
public:
    explicit frmDoc(QWidget* parent = nullptr);

    ctl::TreeView& DocList() { return *m_docList; }
    // The first panel of the status bar: what is selected.
    QString StatusText() const;
    // "1" a document, "2" a folder: the kind of the last selection found in the database.
    QString KindTag() const { return m_kindTag; }

    // The selection handler every action runs afterwards.
    void DocList_NodeClick(ctl::TreeNode* node);
    void DocList_DblClick();
    // The end of an in-place edit: false keeps the old label; text may be shortened.
    bool DocList_AfterLabelEdit(ctl::TreeNode* node, QString& text);
    // Opens the selected node's label for typing (F2), with level 3 in the documents area.
    void Rename();
    void CheckView_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void RefBtn_Click();

public slots:
    // Rebuilds the tree from the database; the main window runs it after a database switch.
    void Form_Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void ApplyUserRights();
    bool simpleList() const;
    void rebuild();
    void setStatus(const QString& text);
    void selectFirstAndRefresh();
    void removeDocumentNodes(qint32 reportRef);
    bool mayRename() const;

    ctl::TreeView* m_docList = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QStatusBar* m_statBar = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_addCat = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_delBtn = nullptr;
    QPushButton* m_expandBtn = nullptr;
    QPushButton* m_collapseBtn = nullptr;
    QPushButton* m_refBtn = nullptr;
    QCheckBox* m_checkView = nullptr;
    QPushButton* m_exitBtn = nullptr;
    // ImageList1: the pictures of the document types met so far, by "!" and type.
    ImageList m_images;

    QString m_kindTag;
    bool m_inNodeClick = false;
};

// The shared Document Manager, shown as a child window.
frmDoc* ShowDocumentManager();
// Puts the Document Manager on the main window's tool ID_ReportManager.
void RegisterDocuments();
