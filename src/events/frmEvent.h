#pragma once
// One dated event of a course: its description, date and times, the staff, venues and
// facilities it books and who attended it. Filled by Course_ShowEvent; saved as one change.
#include "courses/data/CourseODBC.h"
#include "courses/data/EventEditorView.h"

#include <QDialog>

enum class EventStep;
class QLabel;
class QPushButton;
class QTimer;

class frmEvent : public QDialog, public EventEditorView {
    Q_OBJECT
public:
    explicit frmEvent(QWidget* parent = nullptr);

    // ---- EventEditorView
    QString Caption() const override { return windowTitle(); }
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    QTabWidget& TabStrip1() override { return *m_tabStrip1; }
    void setExitBtnTag(qint32 courseRef) override;
    QLineEdit& EventNo() override { return *m_eventNo; }
    qint32 EventNoTag() const override;
    void setEventNoTag(qint32 eventRef) override;
    QString EventLblTag() const override;
    void setEventLblTag(const QString& count) override;
    EventPlace ShownPlace() const override { return m_place; }
    void setShownPlace(const EventPlace& place) override { m_place = place; }
    QTimeEdit& TimeFrom() override { return *m_timeFrom; }
    QTimeEdit& TimeTo() override { return *m_timeTo; }
    ctl::DatePicker& EDate() override { return *m_eDate; }
    QLineEdit& Description() override { return *m_description; }
    void fieldsShown() override;
    ctl::ListView& Students() override { return *m_students; }
    QAbstractButton& InfoBtn() override;
    ctl::ComboBox& RoleList() override { return *m_roleList; }
    ctl::ListView& StaffAvail() override { return *m_staffAvail; }
    ctl::ListView& StaffUsed() override { return *m_staffUsed; }
    void roleShown() override;
    ctl::ListView& FacAvail() override { return *m_facAvail; }
    ctl::ListView& FacUsed() override { return *m_facUsed; }
    ctl::ListView& VenueAvail() override { return *m_venueAvail; }
    ctl::ListView& VenueUsed() override { return *m_venueUsed; }
    QAbstractButton& PrevBtn() override;
    QAbstractButton& NextBtn() override;

    // The course of the event shown (ExitBtn's tag).
    qint32 CourseKey() const;

    // ---- handlers
    void UpBtn_Click();
    void PrevBtn_Click();
    void NextBtn_Click();
    void ExitBtn_Click();
    void Timer1_Timer();
    void TimeTo_LostFocus();
    void RoleList_Click();
    void InfoBtn_Click();
    void AddStudentBtn_Click();

public slots:
    // Esc, the close box and "E&xit": asks about unsaved changes, which may keep it open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyUserRights();
    // The whole event as one change; false when nothing was saved (the editor keeps its edits,
    // unless the event was gone: then it shows "#Event Deleted#").
    bool SaveEvent();
    void putTimesInOrder();
    qint32 ordinal() const;
    // "Event " n " on " its date, as the course's tree names it.
    QString eventName() const;
    // Asked before moving to another event; false keeps the editor on this one.
    bool mayLeaveEvent();
    void step(EventStep direction);
    void moveSelected(ctl::ListView& from, ctl::ListView& to);
    void clearBooked(ctl::ListView& used, ctl::ListView& avail, qint32 listKind);
    void ClearTBtn_Click();
    void Students_ItemCheck(ctl::ListItem* item);

    // The event's columns as the fields hold them, read as the save reads them.
    EventFields fieldsNow() const;

    bool m_warn = false;
    // The event's columns as read or last saved: a save writes only those changed since.
    EventFields m_shown;
    bool m_readOnly = false;
    // Something was stored during this opening (a save, the attendee picker's hand-back).
    bool m_stored = false;
    // The last save found the event deleted by another copy: its changes had nowhere to go.
    bool m_eventGone = false;
    EventPlace m_place;

    QLabel *m_courseLbl, *m_eventLbl, *m_label3;
    QLineEdit *m_eventNo, *m_description;
    ctl::DatePicker* m_eDate;
    QTimeEdit *m_timeFrom, *m_timeTo;
    QTabWidget* m_tabStrip1;
    ctl::ListView *m_students, *m_staffAvail, *m_staffUsed, *m_facAvail, *m_facUsed, *m_venueAvail, *m_venueUsed;
    ctl::ComboBox* m_roleList;
    QPushButton *m_upBtn, *m_prevBtn, *m_nextBtn, *m_exitBtn, *m_infoBtn, *m_addStudentBtn;
    QPushButton *m_addTBtn, *m_remTBtn, *m_clearTBtn, *m_addCBtn, *m_remCBtn, *m_clearCBtn, *m_addVBtn, *m_remVBtn,
        *m_clearVBtn;
    QTimer* m_timer1;
};

// "frmEvent": loaded anew for each opening (the course editor, the calendar).
void RegisterEventEditor();
