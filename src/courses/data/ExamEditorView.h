#pragma once
// What the assessment loading needs of the assessment editor (frmExam): each control by its name.
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/FastList.h"

#include <QGroupBox>
#include <QLineEdit>

class ExamEditorView {
public:
    virtual ~ExamEditorView() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual QLineEdit& ExamName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QLineEdit& ResultFormat() = 0;
    virtual QLineEdit& Notes() = 0;
    // Filled by the editor before the loading: subjects, types, awards and venues with their keys.
    virtual ctl::ComboBox& ExamNameList() = 0;
    virtual ctl::ComboBox& ExamTypeList() = 0;
    virtual ctl::ComboBox& AwardList() = 0;
    virtual ctl::ComboBox& VenueList() = 0;
    virtual ctl::DatePicker& DateFrom() = 0;
    virtual ctl::DatePicker& DateTo() = 0;
    // The ten band boxes, index 0 to 9.
    virtual QLineEdit& ScoreText(int band) = 0;
    virtual QLineEdit& GradeText(int band) = 0;
    // Makes the third tab of SSActiveTabs1 ("Results") visible.
    virtual void showResultsTab() = 0;
    // The candidates on every course, each keyed by its ContactRef with its CourseRef as tag;
    // the editor gives the columns, "Est Result", "Result" and "Grade" second to fourth.
    virtual ctl::FastListView& ResultInfo() = 0;
    virtual QGroupBox& Frame5() = 0;
    virtual QLineEdit& ExamResult() = 0;
    virtual QLineEdit& EstResult() = 0;
    virtual QLineEdit& Grade() = 0;
    // Called once the assessment is shown whole, so that a save can tell what the person changed.
    virtual void ExamShown() {}
};
