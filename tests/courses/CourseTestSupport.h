#pragma once
// Fixture and stand-in editors for the course data-access tests.
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/data/EventEditorView.h"
#include "courses/data/FacilityEditorView.h"
#include "courses/data/VenueEditorView.h"
#include "platform/dialogs/Dialogs.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace coursetest {

// The row helpers bypass the course module's own functions, so a test can also store states those
// functions might refuse, and a fault in adding cannot spoil a test about something else.
class CourseDbTest : public tbtest::DbTest {
protected:
    void exec(const QString& sql, const QVariantList& params = {}) { db().execute(sql, params); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    // The statement needs a RETURNING clause naming the key, since the key is read from the
    // statement's own result; a value that is no number comes back as 0.
    qint32 insert(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    // A course stored directly, for tests that are not about adding.
    qint32 course(const QString& title, const QString& reference = QString(), const QString& description = QString())
    {
        return insert(QStringLiteral("INSERT INTO Courses (Title, ReferenceID, Description) VALUES (?, ?, ?) "
                                     "RETURNING CourseRef"),
                      {title, reference, description});
    }
    // The end is the start plus 100 by plain addition, so the default 900 is stored as 900 to
    // 1000. Use eventAt() when a test depends on the end time.
    qint32 event(qint32 courseRef, qint32 eventNo, qint32 date, qint32 timeFrom = 900)
    {
        return insert(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING EventRef"),
                      {courseRef, eventNo, date, timeFrom, timeFrom + 100});
    }
    qint32 contact(const QString& surname, const QString& forename = QStringLiteral("Ann"))
    {
        return insert(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename) VALUES (?, ?) "
                                     "RETURNING ContactRef"),
                      {surname, forename});
    }
    qint32 venue(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO Venues (Description) VALUES (?) RETURNING VenueRef"), {name});
    }
    qint32 facility(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO Facilities (Name) VALUES (?) RETURNING FacilityRef"), {name});
    }
    qint32 roleType(const QString& name, qint32 status = 1)
    {
        return insert(QStringLiteral("INSERT INTO RoleTypes (Name, Status) VALUES (?, ?) RETURNING RoleTypeRef"),
                      {name, status});
    }
    // An event with its date and times as given.
    qint32 eventAt(qint32 courseRef, qint32 date, qint32 timeFrom, qint32 timeTo, qint32 eventNo = 1)
    {
        return insert(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING EventRef"),
                      {courseRef, eventNo, date, timeFrom, timeTo});
    }
    void enrol(qint32 courseRef, qint32 contactRef)
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"),
             {courseRef, contactRef});
    }
    // The EventNo column takes the event's key here, as returned by event(), and not the running
    // number that CourseEvents keeps in its own EventNo column.
    void attended(qint32 courseRef, qint32 contactRef, qint32 eventRef)
    {
        exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
             {courseRef, contactRef, eventRef});
    }
    // A booking row written directly, with its event's copy of date and times.
    void bookRow(const QString& table, const QString& column, qint32 courseRef, qint32 eventRef, qint32 key,
                 qint32 date, qint32 timeFrom, qint32 timeTo)
    {
        // Table and column names cannot be bound as parameters, so they are joined into the text;
        // the six values stay bound, in the order of the column list.
        exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (CourseRef, EventNo, ") + column
                 + QStringLiteral(", EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?)"),
             {courseRef, eventRef, key, date, timeFrom, timeTo});
    }
    // Staff need a helper of their own because the row carries two keys, the contact and the role
    // type, where bookRow() has room for one.
    void staffRow(qint32 courseRef, qint32 eventRef, qint32 contactRef, qint32 roleTypeRef, qint32 date,
                  qint32 timeFrom, qint32 timeTo)
    {
        exec(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, "
                            "TimeTo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {courseRef, eventRef, contactRef, roleTypeRef, date, timeFrom, timeTo});
    }
    // Fails every statement that starts with prefix, and answers the error with Cancel.
    void failStatementsStartingWith(const QString& prefix, dlg::Responder& responder)
    {
        // The injector is set on the class and not on one connection, and it outlives this call,
        // which is why the prefix is captured by copy. The match is case-sensitive and starts at
        // the first character, so a statement that is reworded at its start no longer fails.
        ado::Connection::setFaultInjector([prefix](const QString& sql) { return sql.startsWith(prefix); });
        responder.answerMessage(dlg::Cancel);
    }
};

// The message boxes a responder saw, as "title|text".
inline QStringList shown(const dlg::Responder& responder)
{
    // Entries keep the order in which the responder lists its messages, so a comparison with a
    // whole list checks order and number as well as wording.
    QStringList out;
    for (const dlg::Asked& a : responder.messages())
        out << a.title + QLatin1Char('|') + a.text;
    return out;
}

using tbtest::comboEntries;
using tbtest::listItems;

// The controls both resource editors share; typing in a box sets Warn as the screens do.
class FakeResourceEditor : public QWidget {
public:
    // Only the text boxes are wired to warn; a choice in organList leaves it alone.
    FakeResourceEditor()
    {
        // textChanged also fires on setText, so filling the boxes from code raises warn just as
        // typing does. The senders are members, so the connections end with the object that the
        // lambda points to.
        for (QLineEdit* e : {&name, &refName, &rate})
            QObject::connect(e, &QLineEdit::textChanged, [this] { warn = true; });
        // QPlainTextEdit has its own textChanged signal without an argument, so it cannot join the
        // loop over the line edits.
        QObject::connect(&description, &QPlainTextEdit::textChanged, [this] { warn = true; });
        organList.addEntry(QString(), 1);
        // The button is a member and also a child of this widget. That is sound because members
        // are destroyed before the QWidget base, and the button then takes itself off the parent's
        // child list before the parent deletes its children.
        addBtn.setParent(this);
    }
    bool warn = false;
    qint32 tag = 0;
    QPushButton addBtn{QStringLiteral("&Add")};
    QLineEdit name, refName, rate;
    QPlainTextEdit description;
    ctl::ComboBox organList;
};

// The widget base holds the state and the view base the interface, so one object serves both as
// the module's editor and as the test's record of it.
class FakeVenueEditor : public FakeResourceEditor, public VenueEditorView {
public:
    bool Warn() const override { return warn; }
    void setWarn(bool w) override { warn = w; }
    QAbstractButton& AddBtn() override { return addBtn; }
    qint32 AddBtnTag() const override { return tag; }
    void setAddBtnTag(qint32 key) override { tag = key; }
    QLineEdit& VenueName() override { return name; }
    QLineEdit& RefName() override { return refName; }
    QPlainTextEdit& Description() override { return description; }
    QLineEdit& Rate() override { return rate; }
    ctl::ComboBox& OrganList() override { return organList; }
};

class FakeFacilityEditor : public FakeResourceEditor, public FacilityEditorView {
public:
    bool Warn() const override { return warn; }
    void setWarn(bool w) override { warn = w; }
    QAbstractButton& AddBtn() override { return addBtn; }
    qint32 AddBtnTag() const override { return tag; }
    void setAddBtnTag(qint32 key) override { tag = key; }
    QLineEdit& FacName() override { return name; }
    QLineEdit& RefName() override { return refName; }
    QPlainTextEdit& Description() override { return description; }
    QLineEdit& Rate() override { return rate; }
    ctl::ComboBox& OrganList() override { return organList; }
};

// The event editor's controls, on a plain widget or on a dialog that an opener shows.
template <class Base>
class FakeEventEditorOn : public Base, public EventEditorView {
public:
    // The tab widget takes ownership of the three pages, which get the indexes 0 to 2 in this
    // order; code that picks a page by index depends on it.
    FakeEventEditorOn()
    {
        for (const char* name : {"Details", "Students", "Resources"})
            tabs.addTab(new QWidget, QLatin1String(name));
    }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Warn() const override { return warn; }
    void setWarn(bool w) override { warn = w; }
    QTabWidget& TabStrip1() override { return tabs; }
    // The interface calls overridden here include no getter for this tag, so a test reads it from
    // exitTag.
    void setExitBtnTag(qint32 key) override { exitTag = key; }
    QLineEdit& EventNo() override { return eventNo; }
    qint32 EventNoTag() const override { return eventTag; }
    void setEventNoTag(qint32 key) override { eventTag = key; }
    QString EventLblTag() const override { return lblTag; }
    void setEventLblTag(const QString& count) override { lblTag = count; }
    EventPlace ShownPlace() const override { return place; }
    void setShownPlace(const EventPlace& p) override { place = p; }
    QTimeEdit& TimeFrom() override { return timeFrom; }
    QTimeEdit& TimeTo() override { return timeTo; }
    ctl::DatePicker& EDate() override { return eDate; }
    QLineEdit& Description() override { return description; }
    ctl::ListView& Students() override { return students; }
    QAbstractButton& InfoBtn() override { return infoBtn; }
    ctl::ComboBox& RoleList() override { return roleList; }
    ctl::ListView& StaffAvail() override { return staffAvail; }
    ctl::ListView& StaffUsed() override { return staffUsed; }
    // Counts the calls instead of showing anything, so a test can check how often the module
    // reported a role.
    void roleShown() override { ++rolesShown; }
    ctl::ListView& FacAvail() override { return facAvail; }
    ctl::ListView& FacUsed() override { return facUsed; }
    ctl::ListView& VenueAvail() override { return venueAvail; }
    ctl::ListView& VenueUsed() override { return venueUsed; }
    QAbstractButton& PrevBtn() override { return prevBtn; }
    QAbstractButton& NextBtn() override { return nextBtn; }

    QString caption, lblTag;
    // Starts raised, unlike in the resource editors, and no signal is wired to it: it drops only
    // when setWarn(false) is called or the test writes the field.
    bool warn = true;
    qint32 exitTag = 0, eventTag = 0;
    int rolesShown = 0;
    EventPlace place;
    QTabWidget tabs;
    QLineEdit eventNo, description;
    QTimeEdit timeFrom, timeTo;
    ctl::DatePicker eDate;
    ctl::ListView students, staffAvail, staffUsed, facAvail, facUsed, venueAvail, venueUsed;
    QPushButton infoBtn, prevBtn, nextBtn;
    ctl::ComboBox roleList;
};
using FakeEventEditor = FakeEventEditorOn<QWidget>;

} // namespace coursetest
