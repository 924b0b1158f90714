#pragma once
// The user editor: a new user with his password, or the rights of several users at once,
// set in a tree of security areas read from system/secmap.dat.
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace ctl {
class ComboBox;
class TreeView;
class TreeNode;
} // namespace ctl

// One node of the area map: a group ("!" key) or an area of the group above it.
struct SecurityMapLine {
    QString key; // as written in the map
    QString text;
    QString groupKey; // areas: the key of their group
    int lineNumber = 0;
    bool isGroup() const { return key.startsWith(QLatin1Char('!')); }
    // The node key in the tree: groups their own key, areas theirs followed by the group's.
    QString nodeKey() const { return isGroup() ? key : key + groupKey; }
};

// Reads the section of the area map. False, with a message for the administrator in
// problem, when the file cannot be read, lacks the section, or breaks the grammar (a key
// whose "]=" comes before its "[", an area number outside 0 to 255, a repeated node key).
bool ReadSecurityMap(const QString& path, const QString& section, QList<SecurityMapLine>* lines, QString* problem);
// The area an area node's key names (its digits after "?" or "#"), or -1.
int SecurityAreaOfKey(const QString& key);

class frmAddEditUser : public QDialog {
    Q_OBJECT
public:
    explicit frmAddEditUser(QWidget* parent = nullptr);

    // Unsaved changes.
    bool Warn = false;
    // The 256 level digits joined, as the save writes them.
    QString RightsText() const { return AreaLevels; }

    QFrame* NewFrame = nullptr;
    QLineEdit* UserName = nullptr;
    QLineEdit* NewPass1 = nullptr;
    QLineEdit* NewPass2 = nullptr;
    QLabel* Label[3] = {};
    QFrame* EditFrame = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* EditList = nullptr; // item data (Qt::UserRole): the UserID
    QCheckBox* AdminChk = nullptr;
    QCheckBox* CopyFromChk = nullptr;
    ctl::ComboBox* UserList = nullptr;
    ctl::TreeView* SecurityList = nullptr;
    QMenu* ID_SecurityMenu = nullptr;
    QMenu* ID_YesNo = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // Cancel, Escape and the close box: with unsaved changes asks whether to save first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSecurityMap(const QString& section);
    void ShowSecurityLevels();
    void LoadUserRights(qint32 userId);
    void SetSelectedAreaLevel(QChar digit);

    void SecurityList_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    void SecurityMenu_ToolClick(const QString& toolId);
    void AdminChk_Click();
    void CopyFromChk_Click();
    void UserList_Click();
    void EditList_Click();
    void Field_Change(int index);
    void Timer1_Timer();
    void AddBtn_Click();
    void ExitBtn_Click();

    QMenu* makeMenu(const QString& id, const QList<QPair<QString, QString>>& tools);
    bool isViewOnly() const;

    QString AreaLevels;        // 256 digits, index = area
    QString m_adminRemembered; // the levels from before AdminChk was ticked
};
