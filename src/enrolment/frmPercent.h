#pragma once
// The discount-change picker: the courses whose students hold a changed concession, of which
// the user chooses those to re-price.
#include "courses/data/EnrolmentViews.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;

class frmPercent : public QDialog, public PercentPickerView {
    Q_OBJECT
public:
    explicit frmPercent(QWidget* parent = nullptr);

    void addCourse(const QString& title, qint32 courseRef) override;
    int courseCount() const override;
    void showPicker() override;
    // Only what was chosen when "&Apply" ended the choice; closing the window chooses nothing.
    QList<qint32> chosenCourses() const override;

    void OkBtn_Click();

    QGroupBox* Frame1 = nullptr;
    QListWidget* CourseList = nullptr;
    QPushButton* OkBtn = nullptr;

private:
    bool m_applied = false;
};

// Registers the picker for the data module's re-pricing (LoadRegisteredScreen "frmPercent"),
// made anew for each use.
void RegisterPercentPicker();
