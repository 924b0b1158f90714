#pragma once
// The custom-attribute screen: every attribute with its values, added, edited, viewed and
// deleted by the user's rights.
#include <QDialog>

class QPushButton;
namespace ctl {
class TreeView;
}

class frmCustomAttributes : public QDialog {
    Q_OBJECT
public:
    explicit frmCustomAttributes(QWidget* parent = nullptr);
    // Refills the tree and applies the user's rights; run at every opening.
    void Form_Load();

    ctl::TreeView* AttribList = nullptr;
    QPushButton* AddAttribBtn = nullptr;
    QPushButton* AddValBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* RefBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    // EditBtn's tag: " " opens the dialogs read-only.
    QString EditBtnTag;

    void RefBtn_Click();
    void AddAttribBtn_Click();
    void AddValBtn_Click();
    void EditBtn_Click();
    void DelBtn_Click();
    void ExitBtn_Click();

private:
    void SetButtonsByRights();
    void AttribList_KeyDown(int key);
};

// The tool ID_CustomAttributes opens the screen modal on its shared instance.
void RegisterCustomAttributes();
