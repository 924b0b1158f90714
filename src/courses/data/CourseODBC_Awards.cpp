// Awards, the assessments an award-issuing screen lists, and the record of issued awards.
#include "courses/data/CourseODBC.h"

#include "courses/data/AuditODBC.h"
#include "courses/data/AwardEditorView.h"
#include "courses/data/CourseODBC_p.h"

#include <QLocale>

using namespace coursedb;

namespace {

// Finds an award by name and reference together; either one may repeat on its own. The text must
// end inside its WHERE clause and keep its parameter order, because the update appends a further
// condition and a third value to it.
const QString kDuplicateAward = QStringLiteral(
    "SELECT AwardRef FROM AwardNames WHERE AwardName = ? AND ReferenceID = ?");

// Holds the award's certificate document and board, each but the placeholder (none), before
// its row is written: one gone raises RecordMissingError.
void holdAwardReferences(qint32 reportRef, qint32 board)
{
    HoldReferences(records::Document, {reportRef});
    HoldReferences(records::Organisation, {board});
}

} // namespace

// Returns the key the INSERT hands back, or 0 when another award already has this name and
// reference. The references are held first, so a certificate document or board that is gone raises
// its error before the duplicate test or any write.
qint32 ADO_Course_AddExamAward(const QString& awardName, const QString& reference, const QString& notes,
                               qint32 reportRef, qint32 board)
{
    const QString proc = QStringLiteral("ADO_Course_AddExamAward");
    return RunDuplicateChecked(proc, QStringLiteral("AwardNames"), [&]() -> qint32 {
        holdAwardReferences(reportRef, board);
        if (!OpenRecordset(kDuplicateAward, {awardName, reference})->eof())
            return 0;
        return InsertReturningKey(proc,
                                  QStringLiteral("INSERT INTO AwardNames (AwardName, ReferenceID, Notes, ReportRef, "
                                                 "Board) VALUES (?, ?, ?, ?, ?) RETURNING AwardRef"),
                                  {awardName, reference, notes, reportRef, board});
    });
}

// Returns awardRef once the edits have been passed on, or 0 when a different award already has the
// new name and reference. Each edit pairs a column's earlier value, taken from shown, with its new
// one.
qint32 ADO_Course_UpdateExamAward(qint32 awardRef, const AwardFields& award, const std::optional<AwardFields>& shown)
{
    const AwardFields was = shown.value_or(AwardFields());
    // Without shown, the earlier value goes in as a null QVariant. The defaults in was would
    // otherwise pass for values really seen, such as an empty name.
    const auto as = [&](const QVariant& value) { return shown ? value : QVariant(); };
    const QList<ColumnEdit> edits{{"AwardName", as(was.name), award.name},
                                  {"ReferenceID", as(was.reference), award.reference},
                                  {"Notes", as(was.notes), award.notes},
                                  {"ReportRef", as(was.reportRef), award.reportRef},
                                  {"Board", as(was.board), award.board}};
    return RunDuplicateChecked(QStringLiteral("ADO_Course_UpdateExamAward"), QStringLiteral("AwardNames"),
                               [&]() -> qint32 {
                                   holdAwardReferences(award.reportRef, award.board);
                                   // The award's own row is left out of the test. Without this,
                                   // saving award 7 with only its notes changed would find award 7
                                   // itself and be refused with 0.
                                   if (!OpenRecordset(kDuplicateAward + QStringLiteral(" AND AwardRef <> ?"),
                                                      {award.name, award.reference, awardRef})
                                            ->eof())
                                       return 0;
                                   UpdateChangedColumns(records::Award, awardRef, edits);
                                   return awardRef;
                               });
}

bool ADO_Course_DeleteExamAward(qint32 awardRef)
{
    // Issued awards and their audit rows stay: they record what was handed out.
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteExamAward"), records::Award, awardRef);
}

// Fills the editor from the award's row, then from the name of its certificate document. If the
// award has no row, the text fields and the board keep what they held, the tag becomes 0 and
// fieldsShown is still called.
void ADO_Course_ShowExamAward(AwardEditorView& editor, qint32 awardRef)
{
    qint32 reportRef = 0;
    RunWithRetry(QStringLiteral("ADO_Course_ShowExamAward"), [&] {
        // Reset on each attempt: if a first try read 12 and failed, and the retry finds the award
        // gone, 12 must not end up in the tag.
        reportRef = 0;
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT * FROM AwardNames WHERE AwardRef = ?"), {awardRef});
        if (rs->eof())
            return;
        editor.AwardName().setText(rs->text(QStringLiteral("AwardName")));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.Notes().setText(rs->text(QStringLiteral("Notes")));
        reportRef = rs->integer(QStringLiteral("ReportRef"));
        // The row stores the board's key while the list is set by position, so the key is looked
        // up first. A negative result means the list has no such board, and the selection is left
        // alone.
        const int board = editor.ExamBoardList().findEntryData(rs->integer(QStringLiteral("Board")));
        if (board >= 0)
            editor.ExamBoardList().setListIndex(board);
        if (reportRef == 0)
            return;
        RecordsetPtr report = OpenRecordset(QStringLiteral("SELECT ReportName FROM Reports WHERE ReportRef = ?"),
                                            {reportRef});
        if (!report->eof())
            editor.Filename().setText(report->text(QStringLiteral("ReportName")));
    });
    // Runs after the retries, so the tag gets the key from the last attempt. It keeps a non-zero
    // key even when Reports has no row for it.
    editor.setFilenameTag(reportRef);
    editor.fieldsShown();
}

void ADO_Course_ShowCompletedExams(qint32 date, ctl::ComboBox& combo)
{
    combo.clear();
    RunWithRetry(QStringLiteral("ADO_Course_ShowCompletedExams"), [&] {
        // Cleared again on each attempt, or a retry after a failure part way through the rows
        // would list the first ones twice.
        combo.clear();
        // An assessment counts as completed on its last day.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ExamName, ExamRef FROM Exam WHERE DateTo <= ? ORDER BY ExamName ASC, ExamRef"),
            {date});
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(rs->text(QStringLiteral("ExamName")), rs->integer(QStringLiteral("ExamRef")));
    });
    selectFirst(combo);
}

// Lists the awards attached to one assessment. The inner join drops an Awards row whose AwardRef
// has no match in AwardNames, so each entry has a name to show.
void ADO_Course_ShowAwards(qint32 examRef, ctl::ComboBox& combo)
{
    combo.clear();
    RunWithRetry(QStringLiteral("ADO_Course_ShowAwards"), [&] {
        combo.clear();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT AwardNames.AwardRef, AwardNames.AwardName FROM Awards INNER JOIN AwardNames ON "
                           "Awards.AwardRef = AwardNames.AwardRef WHERE Awards.ExamRef = ? "
                           "ORDER BY AwardNames.AwardName ASC, AwardNames.AwardRef"),
            {examRef});
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(rs->text(QStringLiteral("AwardName")), rs->integer(QStringLiteral("AwardRef")));
    });
    selectFirst(combo);
}

// Lists the course's enrolled students by surname, each with attendance as a count and a
// percentage of the course's events.
void ADO_Course_ShowCourseStudents(qint32 courseRef, ctl::ListView& list)
{
    list.clearItems();
    RunWithRetry(QStringLiteral("ADO_Course_ShowCourseStudents"), [&] {
        // Rows left from a failed attempt would be found by the key test below, which would then
        // skip the fresh rows and keep the old figures.
        list.clearItems();
        // Read once, since the same total divides every student's attendance; the count per
        // student comes from the subquery in the next query.
        const qint64 events = DBConnection()
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"),
                                          {courseRef})
                                  .toLongLong();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT Contacts.Cust_Forename, Contacts.Cust_Surname, Contacts.ContactRef, "
                           "(SELECT COUNT(*) FROM AttendanceRecord WHERE AttendanceRecord.CourseRef = "
                           "StudentsEnrolled.CourseRef AND AttendanceRecord.ContactRef = Contacts.ContactRef) "
                           "AS Attended FROM StudentsEnrolled INNER JOIN Contacts ON StudentsEnrolled.ContactRef = "
                           "Contacts.ContactRef WHERE StudentsEnrolled.CourseRef = ? "
                           "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef"),
            {courseRef});
        const QLocale locale;
        for (; !rs->eof(); rs->moveNext()) {
            const QString key = QLatin1Char('?') + rs->text(QStringLiteral("ContactRef"));
            // A contact enrolled twice on the course comes back as two rows with the same key; the
            // first is kept.
            if (list.findItem(key))
                continue;
            ctl::ListItem* row = list.addItem(key, rs->text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ")
                                                       + rs->text(QStringLiteral("Cust_Forename")));
            const qint64 attended = rs->number(QStringLiteral("Attended"));
            // A course with no events shows 100%, which also avoids a division by zero. Otherwise
            // 2 attended of 3 events gives 2 / 3 * 100, shown as "2/3 66.67%" with the locale's
            // own decimal sign.
            row->setSubItem(1, events == 0
                                   ? QStringLiteral("0/0 100%")
                                   : QStringLiteral("%1/%2 %3%")
                                         .arg(attended)
                                         .arg(events)
                                         .arg(locale.toString(double(attended) / double(events) * 100.0, 'f', 2)));
            row->setSelected(false);
        }
    });
    selectFirst(list);
}

bool ADO_Course_AlreadySentAward(qint32 contactRef, qint32 awardRef)
{
    // After a cancelled error the contact counts as already issued, so nothing is issued twice unasked.
    bool sent = true;
    // A row with any issue number counts, so a first issue and a re-issue give the same answer.
    RunWithRetry(QStringLiteral("ADO_Course_AlreadySentAward"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef FROM IssuedAwards WHERE ContactRef = ? AND AwardRef = ?"),
            {contactRef, awardRef});
        sent = !rs->eof();
    });
    return sent;
}

// Records one issue of an award to a contact and its audit row in a single transaction. An award
// already issued is recorded again only when reissue is true; otherwise the caller gets
// AlreadyIssued and nothing is written.
IssueOutcome ADO_Course_IssueCeritificate(qint32 contactRef, qint32 awardRef, qint32 issueDate, bool reissue)
{
    IssueOutcome outcome = IssueOutcome::Failed;
    const bool ok = RunWithRetry(QStringLiteral("ADO_Course_IssueCeritificate"), [&] {
        // Each attempt starts from Failed, so an outcome set by an attempt that then threw does
        // not carry over.
        outcome = IssueOutcome::Failed;
        try {
            // Declared inside the try, so the transaction object is destroyed before the handler
            // below runs. The early returns leave without reaching the commit.
            ado::Transaction tx(DBConnection());
            // Held against their deletes, which lock them first: an award issued names both.
            if (HeldRecords(records::Contact, {contactRef}).isEmpty()) {
                outcome = IssueOutcome::ContactGone;
                return;
            }
            if (HeldRecords(records::Award, {awardRef}).isEmpty()) {
                outcome = IssueOutcome::AwardGone;
                return;
            }
            // Numbered under the table's lock: two users issuing the pair at once record one
            // first issue, and the other meets the re-issue path.
            LockTableForDuplicateCheck(QStringLiteral("IssuedAwards"));
            // Issue numbers run separately for each contact and award. With no earlier issue this
            // is 0 and the new row gets 1, even if reissue is set; with a highest number of 2, a
            // re-issue gets 3.
            const qint32 last = DBConnection()
                                    .scalar(QStringLiteral("SELECT COALESCE(MAX(IssueNo), 0) FROM IssuedAwards "
                                                           "WHERE ContactRef = ? AND AwardRef = ?"),
                                            {contactRef, awardRef})
                                    .toInt();
            if (last > 0 && !reissue) {
                outcome = IssueOutcome::AlreadyIssued;
                return;
            }
            DBConnection().execute(QStringLiteral("INSERT INTO IssuedAwards (ContactRef, AwardRef, IssueDate, IssueNo) "
                                                  "VALUES (?, ?, ?, ?)"),
                                   {contactRef, awardRef, issueDate, last + 1});
            // Thrown before the commit, so an issue is not committed without its audit row.
            if (!auditdb::writeIssuedAward(contactRef, awardRef, issueDate))
                throw RecordMissingError();
            // Set before the commit: a commit whose answer was lost but which the server
            // stored ends the unit there, done.
            outcome = IssueOutcome::Issued;
            tx.commit();
        } catch (const ado::DbError& e) {
            // Another copy of the program numbered the same issue first.
            if (!e.isUniqueViolation())
                throw;
            outcome = IssueOutcome::AlreadyIssued;
        }
    });
    // The outcome alone is not enough: it already says Issued when the commit starts, so a commit
    // that fails for good must be turned back into Failed here.
    return ok ? outcome : IssueOutcome::Failed;
}
