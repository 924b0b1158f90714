#pragma once
// The assessments of one course: every assessment on one side, the course's on the other; on
// "E&xit" the course's links become the chosen list, as far as the user's level allows, and an
// assessment taken off loses the course's candidates of it. The opener fills SelectedList.
#include <QDialog>
#include <QSet>

class QMenu;
class QPushButton;
namespace ctl {
class ListView;
}

class frmSelectExams : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectExams(QWidget* parent = nullptr);

    Q_INVOKABLE void Form_Setup(qint32 courseRef);

    // ---- handlers (public for tests)
    void AddCBtn_Click();
    void RemCBtn_Click();
    void ClearCBtn_Click();
    void RefBtn_Click();
    void AddBtn_Click();
    void ViewBtn_Click();
    void ExitBtn_Click();
    void Menu_ToolClick(const QString& toolId);
    void showMenu(bool overAvailable, const QPoint& globalPos);

    ctl::ListView *ExamList = nullptr, *SelectedList = nullptr;
    QPushButton *AddCBtn = nullptr, *RemCBtn = nullptr, *ClearCBtn = nullptr, *RefBtn = nullptr, *AddBtn = nullptr,
                *ViewBtn = nullptr, *ExitBtn = nullptr;
    QMenu* Menu = nullptr;

public slots:
    // However the window closes: DialogResult 1 when an assessment was saved in the editor.
    void done(int result) override;

protected:
    // Notes the course's assessments as the opener listed them, against which Exit writes.
    void showEvent(QShowEvent* event) override;

private:
    void openExam(ctl::ListView& list);
    void removeFromList(ctl::ListView& list, qint32 examRef);

    qint32 m_courseRef = 0;
    bool ExamsChanged = false;
    bool m_menuOverAvailable = true;
    QList<qint32> m_openedWith;
};
