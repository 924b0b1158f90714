#pragma once
// Course Maintenance: the eight course-side lists (characteristics, assessment subjects and
// types, awards, venues, facilities, assessments, exclusion dates), each kept through its own
// editor as the user's rights in its area allow.
#include "core/FormSupport.h"

#include <QDialog>

class QPushButton;
namespace ctl {
class ComboBox;
class ListView;
} // namespace ctl

class frmCourseMain : public QDialog {
    Q_OBJECT
public:
    explicit frmCourseMain(QWidget* parent = nullptr);

    void SecList_Click();
    void RefBtn_Click() { SecList_Click(); }
    void AddBtn_Click();
    void EditBtn_Click();
    void DelBtn_Click();

    ctl::ComboBox& SecList() { return *m_secList; }
    ctl::ListView& MainList() { return *m_list.mainList; }

private:
    void Form_Load();
    void ApplyUserRights(qint16 level);
    qint32 currentNumber() const;
    // Opens the editor of the chosen list on key (0 adds); the editor's DialogResult.
    int openEditor(qint32 number, qint32 key, const QString& rowText);

    ctl::ComboBox* m_secList = nullptr;
    ListScreenControls m_list;
    bool m_viewOnly = true;
};

// Puts Course Maintenance on the main window's tool ID_CourseMaintenance.
void RegisterCourseMaintenance();
