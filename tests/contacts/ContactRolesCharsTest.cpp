/*
 * Exercises role types, the roles contacts hold, and the concessions (also called characteristics)
 * given to contacts. Tests create their own rows, call the contact functions, often through list
 * or dialog controls as a screen would, and then compare the tables with what was expected.
 * Several tests make a statement fail or let a second connection hold a transaction, to show that
 * a rewrite is undone as a whole and that a role and its bookings stay consistent. Fault injectors
 * are shared by the whole process, so a test that sets one clears it before going on.
 */
#include "ContactTestSupport.h"

#include "core/DecodeDateFunc.h"
#include "courses/data/CourseModule.h"
#include "platform/ado/Dialect.h"

#include <QLocale>

using namespace contacttest;

namespace {

class ContactRolesCharsTest : public ContactDbTest {
protected:
    // Gives a contact's roles as type/rate/start/end, for example 20/20240101/0 after the type's
    // key for an open role. The fixed order by role type lets two snapshots be compared directly.
    QStringList roleRows(qint32 contactRef)
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT RoleTypeRef, ChargeRate, StartDate, EndDate FROM ContactRoles "
                           "WHERE ContactRef = ? ORDER BY RoleTypeRef"),
            {contactRef});
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1/%2/%3/%4")
                       .arg(rs->integer(QStringLiteral("RoleTypeRef")))
                       .arg(rs->value(QStringLiteral("ChargeRate")).toDouble())
                       .arg(rs->integer(QStringLiteral("StartDate")))
                       .arg(rs->integer(QStringLiteral("EndDate")));
        return out;
    }
    // Lists the contacts holding a concession in key order. The query does not merge equal rows,
    // so a contact stored twice would appear twice and fail the comparison.
    QStringList holders(qint32 concessionRef)
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT ContactRef FROM ContactConcession WHERE ConcessionRef = ? ORDER BY ContactRef"),
            {concessionRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("ContactRef"));
        return out;
    }
    // Formats with the default locale, so expected texts follow the decimal sign of the machine
    // running the tests; with an English locale 15.5 becomes 15.50.
    static QString money(double v) { return QLocale().toString(v, 'f', 2); }
    // Takes the amount as text, so a value such as 12.5 is not passed through a double.
    static Currency amount(const char* text) { return Currency::fromText(QLatin1String(text)); }
};

TEST_P(ContactRolesCharsTest, RoleTypeDuplicatesAreRefusedWithTheirMessages)
{
    dlg::Responder responder;
    const qint32 tutor = Contact_AddRoleType(QStringLiteral("Tutor"), QStringLiteral("Teaches"), amount("12.5"), 1,
                                             QString());
    ASSERT_GT(tutor, 0);
    // Only the case of the name differs in what identifies the role; the other description and
    // rate do not make it a new one.
    EXPECT_EQ(Contact_AddRoleType(QStringLiteral("tutor"), QString(), Currency::fromUnits(1), 1, QString()), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Role already exists in database."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Role"));
    EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Information);

    // The same name is accepted under another reference. Status 2 makes this type inactive, which
    // the list checks below rely on.
    const qint32 t2 = Contact_AddRoleType(QStringLiteral("Tutor"), QString(), Currency::fromUnits(1), 2,
                                          QStringLiteral("T2"));
    EXPECT_GT(t2, tutor);
    // Saving a role under its own name must not count as a duplicate of itself.
    EXPECT_EQ(
        Contact_UpdateRoleType(tutor, {QStringLiteral("Tutor"), QStringLiteral("x"), Currency::fromUnits(15), 1}, {}),
        tutor);
    // Drops the message of the refused add, so that the first message read below belongs to the
    // update.
    responder.clear();
    // The new values carry no reference, so this row would become a second plain Tutor beside the
    // first.
    EXPECT_EQ(Contact_UpdateRoleType(t2, {QStringLiteral("Tutor"), {}, Currency::fromUnits(1), 1}, {}), 0);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Role"));
    // The rate of 15 comes from the accepted update above; a key with no role type gives a zero
    // amount instead of an error.
    EXPECT_EQ(ADO_Contact_GetRoleChargeRate(tutor), Currency::fromUnits(15));
    EXPECT_EQ(ADO_Contact_GetRoleChargeRate(9999), Currency());

    // The editor lists active role types only; the course side lists them all.
    ctl::ComboBox combo;
    Contact_FillRoleTypeList(combo, false);
    EXPECT_EQ(comboEntries(combo), QStringList{QStringLiteral("%1=Tutor").arg(tutor)});
    // The combo still holds the entry of the first fill. A count of 2 and not 3 shows that filling
    // replaces the old entries.
    Contact_FillRoleTypeList(combo, true);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.listIndex(), 0);
}

TEST_P(ContactRolesCharsTest, RolesListShowsOpenEndDateEmptyAndSavesItBackAsZero)
{
    const qint32 tutor = Contact_AddRoleType(QStringLiteral("Tutor"), QString(), Currency::fromUnits(20), 1, QString());
    const qint32 assessor = Contact_AddRoleType(QStringLiteral("Assessor"), QString(), Currency::fromUnits(10), 1,
                                                QString());
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // An end date of 0 means the role has no end. Dates are whole numbers in year, month, day
    // order, so 20240101 is 1 January 2024.
    Contact_AddContactRole(ann, tutor, Currency::fromUnits(20), 20240101, 0);
    Contact_AddContactRole(ann, assessor, amount("15.5"), 20230601, 20231231);

    ctl::ListView roles;
    Contact_GetRoles(ann, roles);
    QStringList shown;
    for (ctl::ListItem* item : roles.items())
        shown << QStringList{item->key(), item->text(), item->subItem(1), item->subItem(2), item->subItem(3)}.join('|');
    // Stored 20230601 is shown as 01/06/2023, and the end date 0 as an empty column. Assessor is
    // expected first although it was added second.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("?%1|Assessor|%2|01/06/2023|31/12/2023").arg(assessor).arg(money(15.5)),
                           QStringLiteral("?%1|Tutor|%2|01/01/2024|").arg(tutor).arg(money(20))}));

    const QStringList before = roleRows(ann);
    // The save takes its values from the list's texts, so this is a round trip: the formatted
    // rate, the day-first dates and the empty end date must all turn back into the stored numbers.
    EXPECT_TRUE(Contact_SaveRoles(ann, roles));
    EXPECT_EQ(roleRows(ann), before);
    // Checked on its own as well, so the open end is known to be 0 and not merely the same as
    // before.
    EXPECT_TRUE(roleRows(ann).contains(QStringLiteral("%1/20/20240101/0").arg(tutor)));
}

TEST_P(ContactRolesCharsTest, FailedRoleRewriteKeepsOldRoles)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    QList<qint32> types;
    for (const char* name : {"Tutor", "Assessor", "Verifier"})
        types << Contact_AddRoleType(QLatin1String(name), QString(), Currency(), 1, QString());
    Contact_AddContactRole(ann, types[0], amount("15.5"), 20240101, 0);
    ctl::ListView roles;
    // The list names two roles the contact does not hold yet and leaves out the one held, so a
    // completed save would replace everything.
    for (qint32 role : {types[1], types[2]}) {
        ctl::ListItem* item = roles.addItem(QStringLiteral("?%1").arg(role), QStringLiteral("Role"));
        item->setSubItem(1, money(1));
        item->setSubItem(2, QStringLiteral("01/02/2024"));
    }
    dlg::Responder responder;
    int inserts = 0;
    // Counts just the inserts into ContactRoles, because the counter is reached only when the text
    // matches. The first insert succeeds and the second fails, so there is already a new row to
    // undo.
    ado::Connection::setFaultInjector([&inserts](const QString& sql) {
        return sql.startsWith(QLatin1String("INSERT INTO ContactRoles")) && ++inserts == 2;
    });
    // The reply has to be set before the save, which has no user to answer a message box.
    responder.answerMessage(dlg::Cancel);
    EXPECT_FALSE(Contact_SaveRoles(ann, roles));
    ado::Connection::setFaultInjector({});
    // Neither the first new role nor the loss of the old one may remain; the contact has exactly
    // the role it started with.
    EXPECT_EQ(roleRows(ann), QStringList{QStringLiteral("%1/15.5/20240101/0").arg(types[0])});
}

TEST_P(ContactRolesCharsTest, RoleInUseAndDeletion)
{
    const qint32 tutor = Contact_AddRoleType(QStringLiteral("Tutor"), QString(), Currency::fromUnits(20), 1, QString());
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 pottery = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    // A contact key of 0 asks about any contact; another key narrows the question to that
    // contact's bookings, as the calls for ann and bob show.
    EXPECT_FALSE(Contact_GetRoleInUse(tutor, 0));
    exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
         {pottery, ann, tutor});
    EXPECT_TRUE(Contact_GetRoleInUse(tutor, 0));
    EXPECT_TRUE(Contact_GetRoleInUse(tutor, ann));
    EXPECT_FALSE(Contact_GetRoleInUse(tutor, bob));

    // These are roles held, not bookings. They do not keep the role in use, as the second delete
    // below shows by removing them along with the type.
    Contact_AddContactRole(ann, tutor, Currency::fromUnits(1), 20240101, 0);
    Contact_AddContactRole(bob, tutor, Currency::fromUnits(1), 20240101, 0);
    // Booked on a course, the role stays whole; once nothing books it, it goes with its
    // contacts' roles.
    EXPECT_EQ(Contact_DeleteRole(tutor), RoleDeletion::InUse);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ContactRoles")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RoleTypes")), 1);
    exec(QStringLiteral("DELETE FROM CourseStaff"));
    EXPECT_EQ(Contact_DeleteRole(tutor), RoleDeletion::Deleted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ContactRoles")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RoleTypes")), 0);
}

// Another copy of the program, on its own connection, books a staff member in the role or
// deletes the role, and holds its transaction a moment while this copy does the other.
// Whichever holds the role first wins; no booking is ever left under a deleted role.
TEST_P(ContactRolesCharsTest, ARoleDeletedWhileAnotherCopyBooksItLeavesNoBookingWithoutItsRole)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 course = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    const qint32 event = key(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                            "VALUES (?, 1, 20250310, 900, 1000) RETURNING EventRef"),
                             {course});
    // The first pass has the booking come first and the second the delete, so both orders of the
    // race are covered.
    for (const bool theyBook : {true, false}) {
        SCOPED_TRACE(theyBook ? "they book, this copy deletes" : "they delete, this copy books");
        // Removes the booking left by the first pass; otherwise the second pass would count 1
        // where 0 is expected.
        exec(QStringLiteral("DELETE FROM StaffEmployed"));
        // The first pass ends with Tutor still stored, so the second needs another name or the add
        // would be refused as a duplicate and return 0.
        const qint32 role = Contact_AddRoleType(theyBook ? QStringLiteral("Tutor") : QStringLiteral("Helper"),
                                                QString(), Currency(), 1, QString());
        Contact_AddContactRole(ann, role, Currency(), 20240101, 0);
        // The body works on the other connection handed to it as c; db() is this copy's own
        // connection and would not compete for the lock.
        tbtest::HeldByAnotherCopy other(m_settings, [&](ado::Connection& c) {
            if (theyBook) {
                // As a booking does: the role held against a delete, then the row written.
                ASSERT_TRUE(
                    ado::lockRowAgainstDelete(c, QStringLiteral("RoleTypes"), QStringLiteral("RoleTypeRef"), role));
                c.execute(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, "
                                         "EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, 20250310, 900, 1000)"),
                          {course, event, ann, role});
            } else {
                // The role type is locked before its dependent rows are touched, so the two copies
                // meet at the same row whichever comes first.
                ado::lockRowForUpdate(c, QStringLiteral("RoleTypes"), QStringLiteral("RoleTypeRef"), role);
                c.execute(QStringLiteral("DELETE FROM ContactRoles WHERE RoleTypeRef = ?"), {role});
                c.execute(QStringLiteral("DELETE FROM RoleTypes WHERE RoleTypeRef = ?"), {role});
            }
        });
        dlg::Responder responder;
        if (theyBook) {
            // The booking was made by the other copy, so the delete can answer InUse only if it
            // sees that copy's committed row and not the state from before.
            EXPECT_EQ(Contact_DeleteRole(role), RoleDeletion::InUse);
        } else {
            qint32 date = 0, from = 0, to = 0;
            const BookingResult r = Course_StaffBooking(course, event, ann, role, date, from, to);
            // The role existed when the pass began and is gone once the other copy commits. The
            // booking must notice this and give an outcome the caller can turn into a sentence.
            EXPECT_EQ(r.outcome, BookingResult::NoRole);
            EXPECT_EQ(BookingRefusalText(BookedResource::Staff, QStringLiteral("Lee, Ann"), r),
                      QStringLiteral("Unable to book staff member 'Lee, Ann': its role has been deleted."));
        }
        // Checked before the counts, since they mean something only when the other copy's work was
        // really committed.
        ASSERT_TRUE(other.committed());
        EXPECT_TRUE(responder.messages().isEmpty());
        // With the booking first, one role and one booking remain; with the delete first, none of
        // either.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RoleTypes WHERE RoleTypeRef = ?"), {role}),
                  theyBook ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed")), theyBook ? 1 : 0);
        // States the rule itself, independent of which side won: no booking may name a role type
        // that is not there.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed s WHERE NOT EXISTS (SELECT 1 FROM "
                                       "RoleTypes r WHERE r.RoleTypeRef = s.RoleTypeRef)")),
                  0);
    }
}

// A role type booked anywhere is in use: on a course, or only on an event of one. A booking
// an older version left naming a course, an event or a contact that is gone holds nothing: no
// screen shows it, so the role is not in use and its delete takes the booking with it.
TEST_P(ContactRolesCharsTest, ARoleIsInUseByALivingBookingOnly)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    // Created and then deleted, so its key was a real one whose contact has gone, as with bookings
    // left behind by a deletion.
    const qint32 gone = contact(QStringLiteral("Cy"), QStringLiteral("Gone"));
    const qint32 pottery = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    const qint32 event = key(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                            "VALUES (?, 1, 20250310, 900, 1000) RETURNING EventRef"),
                             {pottery});
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {gone});
    // This test makes one course and one event, so keys 100 higher belong to no row.
    const qint32 noCourse = pottery + 100, noEvent = event + 100;
    const QString courseStaff = QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) "
                                               "VALUES (?, ?, ?)");
    const QString eventStaff = QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, "
                                              "EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, 20250310, 900, 1000)");
    // Each case holds the insert, the leading keys it needs, the contact and the expected answer.
    // A contact of -1 stands for a post still to be filled: it has no contact row, yet the booking
    // counts as living because its course and event exist.
    const struct {
        const char* name;
        QString booking;
        QVariantList course; // the booking's course (and event)
        qint32 contactRef;
        bool inUse;
    } cases[] = {
        {"course staff", courseStaff, {pottery}, ann, true},
        {"event staff", eventStaff, {pottery, event}, ann, true},
        {"event staff to be appointed", eventStaff, {pottery, event}, -1, true},
        {"course staff of a course gone", courseStaff, {noCourse}, ann, false},
        {"course staff of a contact gone", courseStaff, {pottery}, gone, false},
        {"event staff of an event gone", eventStaff, {pottery, noEvent}, ann, false},
        {"event staff of a course gone", eventStaff, {noCourse, event}, ann, false},
        {"event staff of a contact gone", eventStaff, {pottery, event}, gone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the role name. Roles in use survive their pass, so one shared
        // name would be refused as a duplicate in the next.
        const qint32 role = Contact_AddRoleType(QString::fromLatin1(c.name), QString(), Currency::fromUnits(20), 1,
                                                QString());
        // Shows that the answer after the insert comes from this booking and not from something
        // stored earlier.
        EXPECT_FALSE(Contact_GetRoleInUse(role, 0));
        // The parameters are joined in the order of the placeholders: course, then the event for
        // event staff, then contact and role. For an event booking that makes four values, for a
        // course booking three.
        exec(c.booking, c.course + QVariantList{c.contactRef, role});
        EXPECT_EQ(Contact_GetRoleInUse(role, 0), c.inUse);
        EXPECT_EQ(Contact_GetRoleInUse(role, c.contactRef), c.inUse);
        // Bob is in none of the bookings, so asking about him gives false even where the role is
        // in use.
        EXPECT_FALSE(Contact_GetRoleInUse(role, bob));
        EXPECT_EQ(Contact_DeleteRole(role), c.inUse ? RoleDeletion::InUse : RoleDeletion::Deleted);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RoleTypes WHERE RoleTypeRef = ?"), {role}),
                  c.inUse ? 1 : 0);
        // Adds up both booking tables for this role. Where the role is deleted the sum must be 0,
        // so the dead booking went too; where it is in use the refused delete must leave its 1.
        EXPECT_EQ(count(QStringLiteral("SELECT (SELECT COUNT(*) FROM CourseStaff WHERE RoleTypeRef = ?) + "
                                       "(SELECT COUNT(*) FROM StaffEmployed WHERE RoleTypeRef = ?)"),
                        {role, role}),
                  c.inUse ? 1 : 0);
    }
    // After all cases, the bookings inserted with missing courses, events or contacts must have
    // left with their roles.
    EXPECT_EQ(tbtest::orphanRows(db()), (QStringList{}));
}

TEST_P(ContactRolesCharsTest, RoleTypeDialogLoadsRateStatusAndKey)
{
    // Stands in for the real dialog with plain widgets, so the load function can be run through
    // the RoleTypeView interface and its effects read from the fields. The tag keeps the key of
    // the role type shown.
    struct Dialog : RoleTypeView {
        QPushButton add;
        qint32 tag = 0;
        QLineEdit name, ref, description, rate;
        ctl::ComboBox active;
        QAbstractButton& AddBtn() override { return add; }
        qint32 AddBtnTag() const override { return tag; }
        void setAddBtnTag(qint32 t) override { tag = t; }
        QLineEdit& RoleName() override { return name; }
        QLineEdit& RefName() override { return ref; }
        QLineEdit& Description() override { return description; }
        QLineEdit& Rate() override { return rate; }
        ctl::ComboBox& ActiveList() override { return active; }
    } dialog;
    // The entry numbers are the status values stored with a role type, 1 for active and 2 for
    // inactive, which lets the load pick the entry by the stored number.
    dialog.active.addEntry(QStringLiteral("Yes"), 1);
    dialog.active.addEntry(QStringLiteral("No"), 2);
    const qint32 key = Contact_AddRoleType(QStringLiteral("Tutor"), QStringLiteral("Teaches"), amount("12.5"), 2,
                                           QStringLiteral("T1"));

    // An unknown key disables the button and leaves the fields empty, so there is nothing to save.
    Contact_ShowRoleType(dialog, 9999);
    EXPECT_FALSE(dialog.add.isEnabled());
    EXPECT_EQ(dialog.name.text(), QString());

    // Uses the same dialog again, so the load must also enable the button that the failed one
    // disabled.
    Contact_ShowRoleType(dialog, key);
    EXPECT_TRUE(dialog.add.isEnabled());
    EXPECT_EQ(dialog.tag, key);
    EXPECT_EQ(QStringList({dialog.name.text(), dialog.ref.text(), dialog.description.text(), dialog.rate.text()}),
              (QStringList{QStringLiteral("Tutor"), QStringLiteral("T1"), QStringLiteral("Teaches"), money(12.5)}));
    // The role was added with status 2, which is the entry No.
    EXPECT_EQ(dialog.active.currentText(), QStringLiteral("No"));
}

TEST_P(ContactRolesCharsTest, ApplyingHeldCharacteristicAsksWhetherToReplaceHolders)
{
    const qint32 vip = Contact_AddConcession(QStringLiteral("VIP"), Currency::fromUnits(10), Currency(), QString());
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Clark"));
    ctl::ListView list;
    list.addItem(QStringLiteral("?%1").arg(ann), QStringLiteral("Lee, Ann"));

    // Nobody holds it yet: no question; applying twice keeps one row per contact.
    {
        dlg::Responder responder;
        Contact_AddConcessionList(vip, list);
        EXPECT_TRUE(responder.asked().isEmpty());
    }
    // The new list has bob and also ann, who already holds the concession, so the next call tests
    // both adding and not repeating.
    list.clearItems();
    list.addItem(QStringLiteral("?%1").arg(bob), QStringLiteral("Bell, Bob"));
    list.addItem(QStringLiteral("?%1").arg(ann), QStringLiteral("Lee, Ann"));

    // With No, the listed contacts join the present holders: ann stays once and bob is added. With
    // Yes, the holders are removed first and cy alone remains. The order matters, because the
    // second case needs the holders the first one leaves.
    const struct {
        int answer;
        QStringList expected;
    } cases[] = {
        {dlg::No, {QString::number(ann), QString::number(bob)}},
        {dlg::Yes, {QString::number(cy)}},
    };
    for (const auto& c : cases) {
        if (c.answer == dlg::Yes) {
            list.clearItems();
            list.addItem(QStringLiteral("?%1").arg(cy), QStringLiteral("Clark, Cy"));
        }
        // A new responder for each pass starts without messages, so exactly one question is
        // expected each time.
        dlg::Responder responder;
        responder.answerMessage(c.answer);
        Contact_AddConcessionList(vip, list);
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Remove all previous contacts added to this type?"));
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Contact Update"));
        // The second button is No, so pressing Enter keeps the present holders.
        EXPECT_EQ(responder.messages()[0].style, dlg::YesNo | dlg::Question | dlg::DefaultButton2);
        EXPECT_EQ(holders(vip), c.expected);
    }

    // Reads the result through the list a screen would show, where the key has a question mark in
    // front and the name is surname first.
    ctl::ListView shown;
    Contact_Fill_Concession(vip, shown);
    EXPECT_EQ(listItems(shown), QStringList{QStringLiteral("?%1=Clark, Cy").arg(cy)});
}

TEST_P(ContactRolesCharsTest, ContactCharacteristicsRewriteIsAllOrNothing)
{
    const qint32 a = Contact_AddConcession(QStringLiteral("A"), Currency(), Currency(), QString());
    const qint32 b = Contact_AddConcession(QStringLiteral("B"), Currency(), Currency(), QString());
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Giving the same concession twice is accepted but keeps one row.
    Contact_AddContactConcession(ann, a);
    Contact_AddContactConcession(ann, a);
    EXPECT_EQ(holders(a), QStringList{QString::number(ann)});

    // The list names B and leaves out A, so saving it means taking A away and adding B.
    ctl::ListView used;
    used.addItem(QStringLiteral("?%1").arg(b), QStringLiteral("B"));
    {
        dlg::Responder responder;
        failStatementsStartingWith(QStringLiteral("INSERT INTO ContactConcession"), responder);
        EXPECT_FALSE(Contact_SaveConcessions(ann, used));
        // Has to be cleared here, because the repeated save below runs the same kind of insert and
        // would fail as well.
        ado::Connection::setFaultInjector({});
    }
    // The failed insert of B must not cost ann the A she had; the next save, with nothing failing,
    // makes the exchange.
    EXPECT_EQ(holders(a), QStringList{QString::number(ann)});
    EXPECT_TRUE(Contact_SaveConcessions(ann, used));
    EXPECT_TRUE(holders(a).isEmpty());
    EXPECT_EQ(holders(b), QStringList{QString::number(ann)});
}

TEST_P(ContactRolesCharsTest, ConcessionsAddReadAndDelete)
{
    dlg::Responder responder;
    const qint32 student = Contact_AddConcession(QStringLiteral("Student"), amount("12.5"), amount("3.25"), QString());
    ASSERT_GT(student, 0);
    // Matches the stored Student apart from case, so it is refused although both amounts differ.
    EXPECT_EQ(
        Contact_AddConcession(QStringLiteral("STUDENT"), Currency::fromUnits(1), Currency::fromUnits(1), QString()), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Concession already exists in database."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Concession"));
    // The last argument holds the values as they were shown, 12.5 and 3.25; the one before it
    // holds the new ones, 20 and zero.
    EXPECT_EQ(Contact_UpdateConcession(student, {QStringLiteral("Student"), Currency::fromUnits(20), Currency()},
                                       {QStringLiteral("Student"), amount("12.5"), amount("3.25")}),
              student);
    EXPECT_EQ(Contact_GetConcessionPercent(student), Currency::fromUnits(20));
    EXPECT_EQ(Contact_GetConcesionDiscount(student), Currency());
    // A percentage that is NULL in the table reads as a zero amount, the same as for a key with no
    // concession.
    exec(QStringLiteral("UPDATE Concessions SET Percentage = NULL WHERE ConcessionRef = ?"), {student});
    EXPECT_EQ(Contact_GetConcessionPercent(student), Currency());
    EXPECT_EQ(Contact_GetConcessionPercent(9999), Currency());

    const qint32 older = Contact_AddConcession(QStringLiteral("Older"), Currency(), Currency(), QString());
    ctl::TreeView tree;
    Contact_ShowChar(tree);
    QStringList nodes;
    // Writes each node as key=text/image. The key is an exclamation mark and the concession's
    // number, unlike the question mark used for contact and role rows.
    for (ctl::TreeNode* n : tree.nodes())
        nodes << QStringLiteral("%1=%2/%3").arg(n->key(), n->text()).arg(n->image());
    // Older is expected before Student although it was added later, so the tree does not follow
    // the order of adding.
    EXPECT_EQ(nodes,
              (QStringList{QStringLiteral("!%1=Older/6").arg(older), QStringLiteral("!%1=Student/6").arg(student)}));

    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    Contact_AddContactConcession(ann, student);
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (1, ?)"), {student});
    // Passes the same number 6 that the tree nodes carry as their image. The delete must take the
    // concession's rows for contacts and for organisations with it.
    EXPECT_TRUE(DeleteByKind(6, student));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ContactConcession")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars")), 0);
    // The one concession left is Older, so the delete touched no other type.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Concessions")), 1);
}

TB_ENGINE_TESTS(ContactRolesCharsTest);

} // namespace
