#pragma once
// Fixture and stand-in editors for the course data-access tests.
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/data/FacilityEditorView.h"
#include "courses/data/VenueEditorView.h"
#include "platform/dialogs/Dialogs.h"

#include <QPushButton>

namespace coursetest {

class CourseDbTest : public tbtest::DbTest {
protected:
    void TearDown() override
    {
        ado::Connection::setFaultInjector({});
        ShowIDs = 0;
        tbtest::DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {}) { db().execute(sql, params); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    qint32 insert(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    // A course stored directly, for tests that are not about adding.
    qint32 course(const QString& title, const QString& reference = QString(), const QString& description = QString())
    {
        return insert(QStringLiteral("INSERT INTO Courses (Title, ReferenceID, Description) VALUES (?, ?, ?) "
                                     "RETURNING CourseRef"),
                      {title, reference, description});
    }
    qint32 event(qint32 courseRef, qint32 eventNo, qint32 date, qint32 timeFrom = 900)
    {
        return insert(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING EventRef"),
                      {courseRef, eventNo, date, timeFrom, timeFrom + 100});
    }
    // Fails every statement that starts with prefix, and answers the error with Cancel.
    void failStatementsStartingWith(const QString& prefix, dlg::Responder& responder)
    {
        ado::Connection::setFaultInjector([prefix](const QString& sql) { return sql.startsWith(prefix); });
        responder.answerMessage(dlg::Cancel);
    }
};

// The message boxes a responder saw, as "title|text".
inline QStringList shown(const dlg::Responder& responder)
{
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
    FakeResourceEditor()
    {
        for (QLineEdit* e : {&name, &refName, &description, &rate})
            QObject::connect(e, &QLineEdit::textChanged, [this] { warn = true; });
        organList.addEntry(QString(), 1);
        addBtn.setParent(this);
    }
    bool warn = false;
    qint32 tag = 0;
    QPushButton addBtn{QStringLiteral("&Add")};
    QLineEdit name, refName, description, rate;
    ctl::ComboBox organList;
};

class FakeVenueEditor : public FakeResourceEditor, public VenueEditorView {
public:
    bool Warn() const override { return warn; }
    void setWarn(bool w) override { warn = w; }
    QAbstractButton& AddBtn() override { return addBtn; }
    qint32 AddBtnTag() const override { return tag; }
    void setAddBtnTag(qint32 key) override { tag = key; }
    QLineEdit& VenueName() override { return name; }
    QLineEdit& RefName() override { return refName; }
    QLineEdit& Description() override { return description; }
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
    QLineEdit& Description() override { return description; }
    QLineEdit& Rate() override { return rate; }
    ctl::ComboBox& OrganList() override { return organList; }
};

} // namespace coursetest
