#pragma once
// The document picker "Select File": one document of the library, or none, handed back to
// the opener. Made anew for each opening (ReloadedScreen), registered as "frmSelectFile".
//
// The opener sets DialogResult to 0, loads it with LoadRegisteredScreen("frmSelectFile"),
// may preset the current document with the invokable Preset(qint32 reportRef), shows it
// with dlg::showModal and reads DialogResult: above 0 the chosen ReportRef with its name in
// DialogResultText; -1 "&None" (DialogResultText untouched); 0 cancelled.
#include "core/FileIcons.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

class frmSelectFile : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectFile(QWidget* parent = nullptr);

    ctl::TreeView& DocList() { return *m_docList; }
    // The opener's current choice: its first node selected and shown, "&Ok" enabled. A
    // document with no node presets nothing.
    Q_INVOKABLE void Preset(qint32 reportRef);

    void DocList_NodeClick(ctl::TreeNode* node);
    void CheckView_Click();
    void ExitBtn_Click();
    void ClearBtn_Click();
    void CanBtn_Click();

private:
    void fill();

    ctl::TreeView* m_docList = nullptr;
    QCheckBox* m_checkView = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QPushButton* m_clearBtn = nullptr;
    QPushButton* m_canBtn = nullptr;
    ImageList m_images;
    // The chosen document's name as its node showed it when chosen.
    QString m_chosenName;
};

// Registers frmSelectFile for LoadRegisteredScreen.
void RegisterDocumentPicker();
