#pragma once
// What the event loading needs of the event editor (frmEvent): each control by its name.
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimeEdit>

// Where the event shown stood among its course's events when it was read: a step from an event
// another copy deleted since starts there.
struct EventPlace {
    qint32 eventRef = 0;
    qint32 date = 0;     // YYYYMMDD
    qint32 timeFrom = 0; // HHMM
};

class EventEditorView {
public:
    virtual ~EventEditorView() = default;

    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;

    // Its pages are the tab frames: the current page is the selected tab's frame.
    virtual QTabWidget& TabStrip1() = 0;
    // The course of the event shown.
    virtual void setExitBtnTag(qint32 courseRef) = 0;
    // The ordinal (or "ordinal/count"); its tag the EventRef.
    virtual QLineEdit& EventNo() = 0;
    virtual qint32 EventNoTag() const = 0;
    virtual void setEventNoTag(qint32 eventRef) = 0;
    // The number of events of the course as text, or empty.
    virtual QString EventLblTag() const = 0;
    virtual void setEventLblTag(const QString& count) = 0;
    virtual EventPlace ShownPlace() const = 0;
    virtual void setShownPlace(const EventPlace& place) = 0;

    virtual QTimeEdit& TimeFrom() = 0;
    virtual QTimeEdit& TimeTo() = 0;
    virtual ctl::DatePicker& EDate() = 0;
    virtual QLineEdit& Description() = 0;
    // The event's columns are in the fields as read: a save writes only those the person
    // changes from here.
    virtual void fieldsShown() {}

    virtual ctl::ListView& Students() = 0;
    virtual QAbstractButton& InfoBtn() = 0;
    // Active role types, item data RoleTypeRef.
    virtual ctl::ComboBox& RoleList() = 0;
    // The holders of the role chosen and those booked in it.
    virtual ctl::ListView& StaffAvail() = 0;
    virtual ctl::ListView& StaffUsed() = 0;
    // The role list's choice was set quietly and its staff lists filled: what else shows it.
    virtual void roleShown() {}
    virtual ctl::ListView& FacAvail() = 0;
    virtual ctl::ListView& FacUsed() = 0;
    virtual ctl::ListView& VenueAvail() = 0;
    virtual ctl::ListView& VenueUsed() = 0;
    virtual QAbstractButton& PrevBtn() = 0;
    virtual QAbstractButton& NextBtn() = 0;
};
