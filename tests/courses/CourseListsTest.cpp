/*
 * Checks the functions that fill controls with course lookup rows and add, update, read and delete
 * those rows, all steered by a kind number that picks the table. Kind 4 is Venues, for example,
 * and kind 7 ExamType. Not every function serves every kind, so the tests cover refusals as well
 * as results. They mostly set rows up with direct SQL, call a function by kind, then compare the
 * control's entries or query the tables again. Messages are caught by a dlg::Responder, which has
 * to exist before the call that raises them.
 */
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

// The blanks at both ends count, since whole entries are compared.
const QString kPrompt = QStringLiteral(" Select or Type New ");
const QString kItemExists = QStringLiteral("Item already exists in database.");

class CourseListsTest : public CourseDbTest {
protected:
    qint32 venue(const QString& name, const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO Venues (Description, ReferenceID) VALUES (?, ?) RETURNING VenueRef"),
                      {name, reference});
    }
    qint32 facility(const QString& name, const QString& description)
    {
        return insert(QStringLiteral("INSERT INTO Facilities (Name, Description) VALUES (?, ?) RETURNING FacilityRef"),
                      {name, description});
    }
};

TEST_P(CourseListsTest, FillsShowThePromptInCombosAndLeaveRowOneOutOfLists)
{
    // With ShowIDs at 1 a reference is shown in brackets before the name, as in "[H1] Hall"; Annex
    // has none and appears bare.
    ShowIDs = 1;
    const qint32 hall = venue(QStringLiteral("Hall"), QStringLiteral("H1"));
    const qint32 annex = venue(QStringLiteral("Annex"));

    ctl::ComboBox combo;
    Course_FillComboByKind(4, combo);
    // Entries read key=text. Row 1 leads with the prompt, and Annex precedes Hall although it was
    // inserted later, so the order is not that of insertion.
    EXPECT_EQ(comboEntries(combo), (QStringList{QStringLiteral("1=") + kPrompt, QStringLiteral("%1=Annex").arg(annex),
                                                QStringLiteral("%1=[H1] Hall").arg(hall)}));
    // The prompt is what stands selected after a fill.
    EXPECT_EQ(combo.listIndex(), 0);

    ctl::ListView list;
    // The same kind in a list view: keys carry a leading "!", and row 1 is left out, giving two
    // entries where the combo has three.
    Course_FillListViewByKind(4, list);
    EXPECT_EQ(listItems(list),
              (QStringList{QStringLiteral("!%1=Annex").arg(annex), QStringLiteral("!%1=[H1] Hall").arg(hall)}));
    // Asserted, not expected, because the next line dereferences the pointer.
    ASSERT_NE(list.selectedItem(), nullptr);
    EXPECT_EQ(list.selectedItem()->key(), QStringLiteral("!%1").arg(annex));

    // Kinds without a fill of that sort leave the control alone.
    Course_FillComboByKind(5, combo);
    // Still the three venue entries from the first fill: an unserved kind does not even clear the
    // control.
    EXPECT_EQ(combo.count(), 3);
    Course_FillListViewByKind(0, list);
    EXPECT_EQ(list.count(), 2);

    // An empty table: nothing listed, nothing chosen.
    Course_FillComboByKind(9, combo);
    // Kind 9 does have a combo fill, so the old entries go. Its table holds no row 1 to show as a
    // prompt, which leaves the index at -1.
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.listIndex(), -1);
    Course_FillListViewByKind(3, list);
    EXPECT_EQ(list.count(), 0);
}

TEST_P(CourseListsTest, AddAndUpdateByKindRefuseDuplicatesAndStoreAsTyped)
{
    // One row per kind that can be added to: its table, key column and text column. The updates
    // flag tells whether Course_UpdateItem serves the kind too.
    struct Case {
        qint32 kind;
        const char* table;
        const char* key;
        const char* name;
        bool updates;
    };
    const Case cases[] = {
        {3, "CourseCharNames", "ConcessionRef", "Name", true}, {4, "Venues", "VenueRef", "Description", false},
        {7, "ExamType", "ExamTypeRef", "Type", true},          {8, "ExamName", "ExamNameRef", "Name", true},
        {9, "AwardNames", "AwardRef", "AwardName", false},
    };
    // Apostrophes and backticks would break or alter a statement built by pasting text, so they
    // have to come back exactly as typed.
    const QString name = QStringLiteral("O'Hara's `best`");
    const QString reference = QStringLiteral("R'1`");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table);
        // Table and column names can't be bound as parameters, so they are put into the text; the
        // key stays a placeholder.
        const QString stored
            = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(c.name), table, QLatin1String(c.key));
        // Made anew for each kind, so no message carries over from the one before.
        dlg::Responder responder;
        const qint32 key = Course_AddItem(c.kind, name, reference);
        ASSERT_GT(key, 0);
        EXPECT_EQ(value(stored, {key}).toString(), name);
        EXPECT_TRUE(responder.messages().isEmpty());

        const qint64 rows = count(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // The name in capitals with the reference in small letters still counts as the same item,
        // so the comparison ignores case. Refusal means a result of 0, a message and an unchanged
        // row count.
        EXPECT_EQ(Course_AddItem(c.kind, name.toUpper(), reference.toLower()), 0);
        EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Item|") + kItemExists});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + table), rows);
        // The same name under another reference is accepted: the pair has to be unique, not the
        // name. This second row also serves the update checks below.
        const qint32 other = Course_AddItem(c.kind, name, QStringLiteral("R2"));
        EXPECT_GT(other, key);

        responder.clear();
        if (c.updates) {
            EXPECT_EQ(Course_UpdateItem(c.kind, name, key, reference), key); // its own row is no duplicate
            // Would give the second row the first row's name and reference, so it is refused like
            // a duplicate add.
            EXPECT_EQ(Course_UpdateItem(c.kind, name, other, reference), 0);
            EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Item|") + kItemExists});
            // A successful update returns the key it was given.
            EXPECT_EQ(Course_UpdateItem(c.kind, QStringLiteral("Renamed"), other, QStringLiteral("R2")), other);
            EXPECT_EQ(value(stored, {other}).toString(), QStringLiteral("Renamed"));
        } else {
            // Kinds 4 and 9 can be added to but not updated here: the result is 0, the message is
            // the same as for a duplicate, and the stored name stays.
            EXPECT_EQ(Course_UpdateItem(c.kind, QStringLiteral("Renamed"), key, reference), 0);
            EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Item|") + kItemExists});
            EXPECT_EQ(value(stored, {key}).toString(), name);
        }
    }
}

TEST_P(CourseListsTest, KindsTheyDoNotServeWriteNothing)
{
    dlg::Responder responder;
    // Kinds 5 and 10 are the reverse of the cases above: they can be deleted, and kind 5 also
    // listed, but nothing is added through this call.
    EXPECT_EQ(Course_AddItem(5, QStringLiteral("Projector"), QString()), 0);
    EXPECT_EQ(Course_AddItem(10, QStringLiteral("Final"), QString()), 0);
    const qint32 hall = venue(QStringLiteral("Hall"));
    EXPECT_EQ(Course_UpdateItem(4, QStringLiteral("Renamed"), hall, QString()), 0);
    EXPECT_EQ(shown(responder),
              (QStringList{QStringLiteral("Add Item|") + kItemExists, QStringLiteral("Add Item|") + kItemExists,
                           QStringLiteral("Update Item|") + kItemExists}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Facilities")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Exam")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Venues WHERE VenueRef = ?"), {hall}).toString(),
              QStringLiteral("Hall"));
    // Kind 0 is not deleted this way, so the course must still be there afterwards.
    EXPECT_FALSE(Course_DeleteByKind(0, course(QStringLiteral("Welding"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), 1);
}

TEST_P(CourseListsTest, GetItemReadsTheKindsTextColumn)
{
    const qint32 projector = facility(QStringLiteral("Projector"), QStringLiteral("Ceiling mounted"));
    const qint32 welding = course(QStringLiteral("Welding"), QString(), QStringLiteral("Two days"));
    const qint32 folder = insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent, Description) "
                                                "VALUES ('Trades', 0, 'Hands on') RETURNING HRef"));
    const qint32 oral = insert(QStringLiteral("INSERT INTO ExamType (Type) VALUES ('Oral') RETURNING ExamTypeRef"));

    // The column read depends on the kind: the description for 5, 0 and 6, but the type's own text
    // for 7.
    EXPECT_EQ(Course_GetItem(5, projector), QVariant(QStringLiteral("Ceiling mounted")));
    EXPECT_EQ(Course_GetItem(0, welding), QVariant(QStringLiteral("Two days")));
    EXPECT_EQ(Course_GetItem(6, folder), QVariant(QStringLiteral("Hands on")));
    EXPECT_EQ(Course_GetItem(7, oral), QVariant(QStringLiteral("Oral")));
    // A key without a row gives an invalid QVariant, which callers can tell from an empty text.
    EXPECT_FALSE(Course_GetItem(5, projector + 100).isValid());
    // Kind 4 is not read at all: the result is invalid although Venues has a row 1.
    EXPECT_FALSE(Course_GetItem(4, 1).isValid());

    // The list of kind 5 shows the name where the read gives the description.
    ctl::ListView list;
    Course_FillListViewByKind(5, list);
    EXPECT_EQ(listItems(list), QStringList{QStringLiteral("!%1=Projector").arg(projector)});
    ctl::ComboBox combo;
    Course_FillComboByKind(0, combo);
    // Courses have no prompt row, so the combo holds just the one course, unlike the venue combo.
    EXPECT_EQ(comboEntries(combo), QStringList{QStringLiteral("%1=Welding").arg(welding)});
}

TEST_P(CourseListsTest, DeletingAVenueMovesItsAssessmentsToVenueOne)
{
    // Two venues, each with an assessment and a booking, so the checks show that the delete
    // touches only the rows of the venue named.
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 annex = venue(QStringLiteral("Annex"));
    const qint32 exam = insert(
        QStringLiteral("INSERT INTO Exam (ExamName, VenueRef) VALUES ('Final', ?) RETURNING ExamRef"), {hall});
    const qint32 elsewhere = insert(
        QStringLiteral("INSERT INTO Exam (ExamName, VenueRef) VALUES ('Oral', ?) RETURNING ExamRef"), {annex});
    for (qint32 v : {hall, annex})
        exec(QStringLiteral("INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef) VALUES (1, 1, ?)"), {v});

    EXPECT_TRUE(Course_DeleteByKind(4, hall));
    EXPECT_EQ(value(QStringLiteral("SELECT VenueRef FROM Exam WHERE ExamRef = ?"), {exam}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT VenueRef FROM Exam WHERE ExamRef = ?"), {elsewhere}).toInt(), annex);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE VenueRef = ?"), {hall}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE VenueRef = ?"), {annex}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Venues WHERE VenueRef = ?"), {hall}), 0);

    // The placeholder stays.
    EXPECT_FALSE(Course_DeleteByKind(4, 1));
    // Row 1 is where assessments of deleted venues are sent, so deleting it would leave them
    // pointing at nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Venues WHERE VenueRef = 1")), 1);

    // A failure before the last statement leaves the bookings and the assessments.
    dlg::Responder responder;
    // Only the statement on Venues itself is made to fail. Whatever the call did to the other two
    // tables before it must be undone for the checks below to hold.
    failStatementsStartingWith(QStringLiteral("DELETE FROM Venues"), responder);
    EXPECT_FALSE(Course_DeleteByKind(4, annex));
    // The injector is set on the Connection class, not on one connection, so it would go on
    // failing later statements if left in place.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE VenueRef = ?"), {annex}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT VenueRef FROM Exam WHERE ExamRef = ?"), {elsewhere}).toInt(), annex);
}

TEST_P(CourseListsTest, DeletesByKindTakeWhatHangsOnTheRow)
{
    const qint32 a = course(QStringLiteral("A"));
    const qint32 b = course(QStringLiteral("B"));
    const qint32 ch = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
    const qint32 keep = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Day') RETURNING ConcessionRef"));
    // Both courses get both characteristics, four links in all. Deleting one characteristic must
    // take two of them and leave the two of the other.
    for (qint32 c : {a, b}) {
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, ch});
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, keep});
    }
    EXPECT_TRUE(Course_DeleteByKind(3, ch));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar WHERE ConcessionRef = ?"), {ch}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar WHERE ConcessionRef = ?"), {keep}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseCharNames")), 1);

    const qint32 projector = insert(
        QStringLiteral("INSERT INTO Facilities (Name) VALUES ('Projector') RETURNING FacilityRef"));
    exec(QStringLiteral("INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef) VALUES (?, 1, ?)"),
         {a, projector});
    EXPECT_TRUE(Course_DeleteByKind(5, projector));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Facilities")), 0);

    // Assessment types and subjects fall back to row 1, which itself stays.
    const qint32 oral = insert(QStringLiteral("INSERT INTO ExamType (Type) VALUES ('Oral') RETURNING ExamTypeRef"));
    const qint32 maths = insert(QStringLiteral("INSERT INTO ExamName (Name) VALUES ('Maths') RETURNING ExamNameRef"));
    // One assessment uses both the type and the subject, so each fallback can be read from the
    // same row.
    const qint32 exam = insert(
        QStringLiteral("INSERT INTO Exam (ExamName, ExamTypeRef, ExamNameRef) VALUES ('Final', ?, ?) "
                       "RETURNING ExamRef"),
        {oral, maths});
    EXPECT_TRUE(Course_DeleteByKind(7, oral));
    EXPECT_TRUE(Course_DeleteByKind(8, maths));
    EXPECT_EQ(value(QStringLiteral("SELECT ExamTypeRef FROM Exam WHERE ExamRef = ?"), {exam}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ExamNameRef FROM Exam WHERE ExamRef = ?"), {exam}).toInt(), 1);
    EXPECT_FALSE(Course_DeleteByKind(7, 1));
    EXPECT_FALSE(Course_DeleteByKind(8, 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamType WHERE ExamTypeRef = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName WHERE ExamNameRef = 1")), 1);

    // An award takes its assessment links; an assessment its course links and candidates.
    const qint32 award = insert(
        QStringLiteral("INSERT INTO AwardNames (AwardName) VALUES ('Cert') RETURNING AwardRef"));
    exec(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (?, ?)"), {exam, award});
    // A record of an award already given to a contact. Unlike the link in Awards, it is expected
    // to outlive the award's name.
    exec(QStringLiteral("INSERT INTO IssuedAwards (ContactRef, AwardRef) VALUES (1, ?)"), {award});
    EXPECT_TRUE(Course_DeleteByKind(9, award));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Awards")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AwardNames")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IssuedAwards")), 1);

    exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {a, exam});
    exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, ?, 1)"), {a, exam});
    // The only assessment in the table, so Exam and both link tables must be empty afterwards; the
    // loop names the table that is not.
    EXPECT_TRUE(Course_DeleteByKind(10, exam));
    for (const char* table : {"CourseExams", "StudentExams", "Exam"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0) << table;
}

TB_ENGINE_TESTS(CourseListsTest);

} // namespace
