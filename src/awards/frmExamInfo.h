#pragma once
// One candidate's result in one assessment on one course: result, estimated result, grade and
// notes. The course editor fills the boxes from its row and sets the keys; a save writes the
// StudentExams row and then the opener's row (in the "ExamRows" property's list, found by the
// contact and the course), so it needs no refresh.
#include "courses/data/CourseODBC.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace ctl {
class FastListModel;
}

class frmExamInfo : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(qint32 ContactRef MEMBER m_contactRef)
    Q_PROPERTY(qint32 CourseRef MEMBER m_courseRef)
    Q_PROPERTY(qint32 ExamRef MEMBER m_examRef)
public:
    explicit frmExamInfo(QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    // Cleared once the opener has filled the boxes: what they then show is what a save compares with.
    void setDataChanged(bool changed);
    // The opener's list, whose row of the candidate is updated after a save (the "ExamRows"
    // property when it is not set here): keyed by the contact, the course its tag.
    ctl::FastListModel* ExamRows() const;
    void setExamRows(ctl::FastListModel* rows) { m_examRows = rows; }

    // ---- handlers (public for tests)
    // The save; false when it failed, the dialog staying open and the opener's row unchanged.
    bool OkBtn_Click();
    void ExitBtn_Click();
    void Timer1_Timer();

public slots:
    // Esc, the close box and "&Cancel": asks about unsaved changes, which may keep it open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyUserRights();
    void lookUpGrade();
    bool save();
    // The boxes as a save writes them.
    CandidateCells cells() const;

    bool m_dataChanged = false;
    CandidateCells m_shown;
    qint32 m_contactRef = 0, m_courseRef = 0, m_examRef = 0;
    ctl::FastListModel* m_examRows = nullptr;
    QLineEdit *m_examResult, *m_estResult, *m_grade, *m_notes;
    QPushButton *m_okBtn, *m_exitBtn;
    QTimer* m_timer1;
};
