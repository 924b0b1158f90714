#pragma once
// What the course loading needs of the course editor (frmAddCourse): each control by its name.
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

class CourseEditorView {
public:
    virtual ~CourseEditorView() = default;

    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool DataChanged() const = 0;
    virtual void setDataChanged(bool changed) = 0;

    // Its pages are the tab frames: the current page is the selected tab's frame.
    virtual QTabWidget& TabStrip1() = 0;
    virtual QAbstractButton& AddBtn() = 0;
    // The key of the course shown, which the save updates; 0 while adding.
    virtual qint32 AddBtnTag() const = 0;
    virtual void setAddBtnTag(qint32 courseRef) = 0;

    virtual QLineEdit& Title() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QPlainTextEdit& CourseDescript() = 0;
    virtual QLineEdit& Fee() = 0;
    virtual QLineEdit& Limit() = 0;
    // The course's columns are in the fields as read or saved: a save writes only those the
    // person changes from here.
    virtual void fieldsShown() {}

    // Characteristics, keys "!" ConcessionRef.
    virtual ctl::ListView& AvailChar() = 0;
    virtual ctl::ListView& UsedChar() = 0;
    virtual ctl::FastListView& Students() = 0;
    virtual QAbstractButton& InfoBtn() = 0;
    virtual QAbstractButton& RemBtn() = 0;
    // Assessments, item data ExamRef.
    virtual ctl::ComboBox& ExamList() = 0;
    virtual QAbstractButton& AddSExamBtn() = 0;
    // The whole event tree (out of sight) and the filter of the visible one.
    virtual ctl::TreeView& MasterResourceList() = 0;
    virtual ctl::ComboBox& ShowEventList() = 0;

    // An opener that reaches the editor through the screen registry (the subsystems the course
    // editor hosts cannot name it): the folder node a new course is filed in, then the set-up.
    virtual void setNewCourseFolder(const QString& folderKey) {}
    virtual void Form_Setup() {}
};
