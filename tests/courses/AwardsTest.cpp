/*
 * Checks exam awards from creation to issue: adding and renaming them, showing one in its editor,
 * filling the lists of the issuing screen, and the audit rows that record an issue. The tests
 * insert the contacts, courses, exams and reports they need, call the Course_ and Audit_
 * procedures, and then look at the tables, the controls or the messages shown. An issue writes to
 * both IssuedAwards and Audit_AwardsIssued, and these rows stay when the award is deleted. Some
 * tests change the default locale, which the fixture restores.
 */
#include "CourseTestSupport.h"

#include "courses/data/AuditModule.h"
#include "courses/data/AwardEditorView.h"

using namespace coursetest;

namespace {

// Stands in for the editor window: the accessors hand out references to its own public controls,
// so a test can prepare them before the call and read them after it.
class FakeAwardEditor : public AwardEditorView {
public:
    QLineEdit& AwardName() override { return awardName; }
    QLineEdit& RefName() override { return refName; }
    QLineEdit& Notes() override { return notes; }
    QLineEdit& Filename() override { return filename; }
    qint32 FilenameTag() const override { return tag; }
    void setFilenameTag(qint32 reportRef) override { tag = reportRef; }
    ctl::ComboBox& ExamBoardList() override { return boards; }

    QLineEdit awardName, refName, notes, filename;
    // Starts at a value that is neither a report key nor 0, so a test can tell that the code under
    // test has set it.
    qint32 tag = -1;
    ctl::ComboBox boards;
};

class AwardsTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        // The default locale belongs to the whole process, so a test that ended under de_DE would
        // change how later ones format numbers.
        QLocale::setDefault(m_locale);
        CourseDbTest::TearDown();
    }
    // Returns the new ContactRef. The county is stored as a bare number, so it may name a county
    // that no longer exists.
    qint32 contact(const QString& surname, qint32 county = 1)
    {
        return insert(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename, Cust_County) "
                                     "VALUES (?, 'Pat', ?) RETURNING ContactRef"),
                      {surname, county});
    }
    qint64 rows(const char* table, qint32 awardRef)
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the award is
        // bound.
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE AwardRef = ?").arg(QLatin1String(table)),
                     {awardRef});
    }
    // Taken when the fixture is built, before a test body can change the default.
    QLocale m_locale;
};

TEST_P(AwardsTest, AwardsAreKeptByNameAndReferenceAndTheirHistoryOutlivesThem)
{
    dlg::Responder responder;
    const qint32 pass = Course_AddExamAward(QStringLiteral("O'Brien `Pass`"), QStringLiteral("P"), QString(), 0, 0);
    ASSERT_GT(pass, 0);
    // Both name and reference differ from the first award only in case, so this is a duplicate: 0
    // comes back and a message is shown.
    EXPECT_EQ(Course_AddExamAward(QStringLiteral("o'brien `pass`"), QStringLiteral("p"), QString(), 0, 0), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Awards|Award already exists in database.")});
    const qint32 body = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName) VALUES ('Body') RETURNING OrganRef"));
    const qint32 merit = Course_AddExamAward(QStringLiteral("Merit"), QStringLiteral("M"), QStringLiteral("n"), 0,
                                             body);
    // Clears the refusal above, so the next checks see only what the updates show.
    responder.clear();
    // The name is now the same as that of pass, but the reference is still "M", so the pair is
    // unique and the update returns the award's key.
    EXPECT_EQ(
        Course_UpdateExamAward(merit, {QStringLiteral("O'Brien `Pass`"), QStringLiteral("M"), QString(), 0, body}),
        merit);
    EXPECT_TRUE(responder.messages().isEmpty());
    // Now name and reference both match pass. The update is refused although the two awards have
    // different organisations, so the organisation does not make an award distinct.
    EXPECT_EQ(
        Course_UpdateExamAward(merit, {QStringLiteral("O'Brien `Pass`"), QStringLiteral("P"), QString(), 0, body}), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Awards|Award already exists in database.")});

    const qint32 examRef = insert(
        QStringLiteral("INSERT INTO Exam (ExamName, DateTo) VALUES ('Final', 20240305) RETURNING ExamRef"));
    ASSERT_TRUE(Course_AddExamCert(examRef, pass));
    const qint32 smith = contact(QStringLiteral("Smith"));
    EXPECT_FALSE(Course_AlreadySentAward(smith, pass));
    // The issue writes its audit row with it; a first issue of a pair issued already writes nothing.
    ASSERT_EQ(Course_IssueCeritificate(smith, pass, 20240305, false), IssueOutcome::Issued);
    EXPECT_TRUE(Course_AlreadySentAward(smith, pass));
    // The date is a day later, yet the contact and award are the same pair, so no second row is
    // written.
    EXPECT_EQ(Course_IssueCeritificate(smith, pass, 20240306, false), IssueOutcome::AlreadyIssued);
    EXPECT_EQ(rows("IssuedAwards", pass), 1);

    // Kind 9 removes the award and its names. Rows that record what a contact was given must
    // remain, or the history would be lost with the award.
    EXPECT_TRUE(Course_DeleteByKind(9, pass));
    EXPECT_EQ(rows("Awards", pass), 0);
    EXPECT_EQ(rows("AwardNames", pass), 0);
    EXPECT_EQ(rows("IssuedAwards", pass), 1);
    EXPECT_EQ(rows("Audit_AwardsIssued", pass), 1);
}

TEST_P(AwardsTest, TheAwardEditorIsFilledWithItsCertificate)
{
    // The award stores the report's key, so the report has to exist first. The editor shows the
    // report's name and keeps the key in the tag.
    const qint32 report = insert(
        QStringLiteral("INSERT INTO Reports (ReportName) VALUES ('Certificate.odt') RETURNING ReportRef"));
    const qint32 board = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName) VALUES ('Board') RETURNING OrganRef"));
    const qint32 award = Course_AddExamAward(QStringLiteral("Pass"), QStringLiteral("P"), QStringLiteral("Notes"),
                                             report, board);
    FakeAwardEditor editor;
    // The board list is filled before the call, which then selects the entry whose data is the
    // award's board.
    editor.boards.addEntry(QString(), 0);
    editor.boards.addEntry(QStringLiteral("Board"), board);
    Course_ShowExamAward(editor, award);
    EXPECT_EQ(editor.awardName.text(), QStringLiteral("Pass"));
    EXPECT_EQ(editor.refName.text(), QStringLiteral("P"));
    EXPECT_EQ(editor.filename.text(), QStringLiteral("Certificate.odt"));
    EXPECT_EQ(editor.tag, report);
    EXPECT_EQ(editor.boards.currentData32(), board);

    // An unknown award leaves the file name alone but sets the tag to 0, so no earlier report key
    // stays behind.
    FakeAwardEditor none;
    none.filename.setText(QStringLiteral("as it was"));
    Course_ShowExamAward(none, 9999);
    EXPECT_EQ(none.filename.text(), QStringLiteral("as it was"));
    EXPECT_EQ(none.tag, 0);
}

TEST_P(AwardsTest, TheIssuingScreenListsCompletedAssessmentsAwardsAndAttendance)
{
    const qint32 onDay = insert(
        QStringLiteral("INSERT INTO Exam (ExamName, DateTo) VALUES ('On the day', 20240305) RETURNING ExamRef"));
    // Ends one day after the date asked for. An exam that ends on that date is listed and this one
    // is not, which fixes the limit as inclusive.
    insert(QStringLiteral("INSERT INTO Exam (ExamName, DateTo) VALUES ('Day after', 20240306) RETURNING ExamRef"));
    ctl::ComboBox exams;
    Course_ShowCompletedExams(20240305, exams);
    EXPECT_EQ(comboEntries(exams), QStringList{QStringLiteral("%1=On the day").arg(onDay)});
    EXPECT_EQ(exams.listIndex(), 0);

    const qint32 merit = Course_AddExamAward(QStringLiteral("Merit"), QString(), QString(), 0, 0);
    const qint32 pass = Course_AddExamAward(QStringLiteral("Pass"), QString(), QString(), 0, 0);
    // The links are made with Pass first, while the list must show Merit first, so it does not
    // simply follow the order of linking.
    Course_AddExamCert(onDay, pass);
    Course_AddExamCert(onDay, merit);
    ctl::ComboBox awards;
    Course_ShowAwards(onDay, awards);
    EXPECT_EQ(comboEntries(awards),
              (QStringList{QStringLiteral("%1=Merit").arg(merit), QStringLiteral("%1=Pass").arg(pass)}));

    const qint32 noEvents = course(QStringLiteral("Talk"));
    const qint32 threeEvents = course(QStringLiteral("Welding"));
    // Gives events on 2, 3 and 4 March 2024. With the one attendance below, the share is 1 of 3,
    // or 33.33%.
    for (int n = 1; n <= 3; ++n)
        event(threeEvents, n, 20240301 + n);
    const qint32 smith = contact(QStringLiteral("Smith"));
    for (qint32 c : {noEvents, threeEvents})
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"), {c, smith});
    exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, 1)"),
         {threeEvents, smith});

    ctl::ListView list;
    list.setColumns({QStringLiteral("Name"), QStringLiteral("Attendance")});
    Course_ShowCourseStudents(noEvents, list);
    EXPECT_EQ(listItems(list), QStringList{QStringLiteral("?%1=Smith, Pat").arg(smith)});
    // A course without events has nothing to divide by and counts as fully attended. Items are
    // numbered from 1, so itemAt(1) is the first.
    EXPECT_EQ(list.itemAt(1)->subItem(1), QStringLiteral("0/0 100%"));
    const struct {
        const char* locale;
        const char* expected;
    } locales[] = {{"en_GB", "1/3 33.33%"}, {"de_DE", "1/3 33,33%"}};
    // The same list is filled again on each pass, and a count of 1 shows that the old entries were
    // cleared. The decimal mark follows the default locale, a comma in de_DE.
    for (const auto& l : locales) {
        QLocale::setDefault(QLocale(QLatin1String(l.locale)));
        Course_ShowCourseStudents(threeEvents, list);
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.itemAt(1)->subItem(1), QLatin1String(l.expected)) << l.locale;
    }
}

TEST_P(AwardsTest, TheAuditKeepsTextsAsTypedAndSurvivesAMissingCounty)
{
    // The test uses a county of its own, since it is deleted further down.
    const qint32 county = insert(QStringLiteral("INSERT INTO County (County) VALUES ('Kerry') RETURNING County_ID"));
    const qint32 obrien = contact(QStringLiteral("O'Brien"), county);
    // The apostrophe and backquotes must reach the audit row as they stand, neither doubled nor
    // dropped.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Addr1 = '1 `Back` Lane' WHERE ContactRef = ?"), {obrien});
    const qint32 award = Course_AddExamAward(QStringLiteral("Pass"), QStringLiteral("P'1"), QString(), 0, 0);
    ASSERT_TRUE(Audit_IssuedAwards(obrien, award, 20240305));
    EXPECT_EQ(
        value(QStringLiteral("SELECT LastName FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien}).toString(),
        QStringLiteral("O'Brien"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT Address1 FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien}).toString(),
        QStringLiteral("1 `Back` Lane"));
    EXPECT_EQ(value(QStringLiteral("SELECT County FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien}).toString(),
              QStringLiteral("Kerry"));
    // The date is passed as the number 20240305 and kept in the audit as text, day first.
    EXPECT_EQ(value(QStringLiteral("SELECT AwardIssueDate FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien})
                  .toString(),
              QStringLiteral("05/03/2024"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT AwardIssueRef FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien}).toString(),
        QStringLiteral("P'1"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT AwardNotes FROM Audit_AwardsIssued WHERE ContactRef = ?"), {obrien}).toString(),
        QString());

    // Issued with no date: today's is stored.
    const qint32 undated = contact(QStringLiteral("Walsh"), county);
    ASSERT_TRUE(Audit_IssuedAwards(undated, award, 0));
    EXPECT_EQ(value(QStringLiteral("SELECT AwardIssueDate FROM Audit_AwardsIssued WHERE ContactRef = ?"), {undated})
                  .toString(),
              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    // The contact added next points to a county that is gone. The audit row must still be written,
    // with an empty county; a plain inner join to County would lose it.
    exec(QStringLiteral("DELETE FROM County WHERE County_ID = ?"), {county});
    const qint32 again = contact(QStringLiteral("Murphy"), county);
    ASSERT_TRUE(Audit_IssuedAwards(again, award, 20240305));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Audit_AwardsIssued WHERE ContactRef = ?"), {again}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT County FROM Audit_AwardsIssued WHERE ContactRef = ?"), {again}).toString(),
              QString());

    // Nothing is written for a contact or an award that does not exist.
    ASSERT_TRUE(Audit_IssuedAwards(99999, award, 20240305));
    ASSERT_TRUE(Audit_IssuedAwards(obrien, 99999, 20240305));
    // The three rows are those of O'Brien, Walsh and Murphy.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Audit_AwardsIssued")), 3);
}

TB_ENGINE_TESTS(AwardsTest);

} // namespace
