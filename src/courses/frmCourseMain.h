#pragma once
// Course Maintenance: the eight course-side lists (characteristics, assessment subjects and
// types, awards, venues, facilities, assessments, exclusion dates), each kept through its own
// editor as the user's rights in its area allow.
#include "core/MaintenanceScreen.h"

class frmCourseMain : public MaintenanceScreen {
    Q_OBJECT
public:
    explicit frmCourseMain(QWidget* parent = nullptr);

    void SecList_Click() override;
    void RefBtn_Click() override { SecList_Click(); }
    void AddBtn_Click() override;
    void EditBtn_Click() override;
    void DelBtn_Click() override;

private:
    void ApplyUserRights(qint16 level);
    // Opens the editor of the chosen list on key (0 adds); the editor's DialogResult.
    int openEditor(qint32 number, qint32 key, const QString& rowText);
};

// Puts Course Maintenance on the main window's tool ID_CourseMaintenance.
void RegisterCourseMaintenance();
