// Assessment records, their grade bands and award link, and the assessment-side deletes.
#include "courses/data/CourseODBC.h"

#include "core/DecodeDateFunc.h"
#include "core/ListKinds.h"
#include "core/RefLists.h"
#include "courses/data/CourseODBC_p.h"
#include "courses/data/ExamEditorView.h"

#include <QDate>

#include <algorithm>
#include <optional>

using namespace coursedb;

namespace {

// The band columns by number: the only way a band reaches SQL text.
const char* const kScoreColumns[kExamBands] = {"ScoreAbove0", "ScoreAbove1", "ScoreAbove2", "ScoreAbove3",
                                               "ScoreAbove4", "ScoreAbove5", "ScoreAbove6", "ScoreAbove7",
                                               "ScoreAbove8", "ScoreAbove9"};
// Pairs by index with kScoreColumns: band 3 is ScoreAbove3 with AwardGrade3. Both arrays need the
// same order, as writeBand and GradeBands take the two names of a band with one index.
const char* const kGradeColumns[kExamBands] = {"AwardGrade0", "AwardGrade1", "AwardGrade2", "AwardGrade3",
                                               "AwardGrade4", "AwardGrade5", "AwardGrade6", "AwardGrade7",
                                               "AwardGrade8", "AwardGrade9"};

// Name and reference must both match for a duplicate. The updates append " AND ExamRef <> ?" to
// this text so that a record does not match itself, so the WHERE clause has to stay last.
const QString kDuplicateExam = QStringLiteral("SELECT ExamRef FROM Exam WHERE ExamName = ? AND ReferenceID = ?");

// Texts are stored as '' rather than NULL.
QString stored(const QString& text)
{
    // Only a null string is replaced; an empty one passes through as it is.
    return text.isNull() ? QStringLiteral("") : text;
}

// An assessment's own columns, in the order of definitionValues and of its INSERT.
const char* const kDefinitionColumns[] = {"ExamName", "ReferenceID", "ExamNameRef", "ExamTypeRef",  "OrganRef",
                                          "VenueRef", "DateFrom",    "DateTo",      "ResultFormat", "Notes"};

// The values pair by position with kDefinitionColumns and with the INSERT's placeholders, and the
// save compares positions 0 and 1 as name and reference. A new column has to go into all of them
// at the same place.
QVariantList definitionValues(const ExamSave& save)
{
    // The editor has no organisation field: 0 for a new assessment, and never written over.
    return {save.examName, stored(save.reference), save.examNameRef, save.examTypeRef,          0,
            save.venueRef, save.dateFrom,          save.dateTo,      stored(save.resultFormat), stored(save.notes)};
}

// The columns as shown and as they stand; nothing shown writes every one.
QList<ColumnEdit> definitionEdits(const QVariantList& shown, const QVariantList& now)
{
    // An empty shown list is allowed: value(i) past its end gives an invalid QVariant, which
    // stands for a column that was not shown. The list of current values may not be longer than
    // kDefinitionColumns.
    QList<ColumnEdit> edits;
    for (qsizetype i = 0; i < now.size(); ++i)
        edits.append({kDefinitionColumns[i], shown.value(i), now[i]});
    return edits;
}

// A band is written whole, threshold and grade, where the person changed either: a stored
// threshold with another copy's grade would grade by neither.
QList<ColumnEdit> bandEdits(const QList<ExamBand>& shown, const QList<ExamBand>& now)
{
    // Going from 60 with "B" to 65 with "B" gives two edits, the threshold and the unchanged
    // grade. A band beyond the end of the shown list counts as changed, and bands past kExamBands
    // are ignored.
    QList<ColumnEdit> edits;
    for (int band = 0; band < qMin<int>(now.size(), kExamBands); ++band) {
        if (band < shown.size() && shown[band].score == now[band].score
            && stored(shown[band].grade) == stored(now[band].grade))
            continue;
        // The invalid QVariant says that nothing was shown for the column, so the unchanged half
        // of the pair is written along with the changed one.
        edits.append({kScoreColumns[band], QVariant(), now[band].score.toDouble()});
        edits.append({kGradeColumns[band], QVariant(), stored(now[band].grade)});
    }
    return edits;
}

// Result and estimate become doubles here just as the save converts the new ones for
// writeCandidateResult, so the shown and the new cells arrive there in the same form.
CandidateCells cellsOf(const CandidateResult& r)
{
    return {r.result.toDouble(), r.estimated.toDouble(), r.notes, r.grade};
}

// The numbers are compared in their own type, before any conversion to double. The candidate's
// name is not compared, so a row that differs only in its name is not written.
bool sameCells(const CandidateResult& a, const CandidateResult& b)
{
    return a.result == b.result && a.estimated == b.estimated && stored(a.notes) == stored(b.notes)
           && stored(a.grade) == stored(b.grade);
}

// A candidate's row to write and its cells as the editor showed them (none: every cell).
struct ResultWrite {
    // Points into the results of the ExamSave given to changedResults, which must outlive the list
    // of writes and stay unaltered meanwhile.
    const CandidateResult* row;
    std::optional<CandidateCells> shown;
};

// The rows the person changed; with nothing shown, every row.
QList<ResultWrite> changedResults(const ExamSave& save, const ExamSave* shown)
{
    // Keyed by contact and course together: contact 5 on course 2 and contact 5 on course 3 are
    // two rows, each compared with its own earlier cells.
    QHash<std::pair<qint32, qint32>, const CandidateResult*> before;
    if (shown)
        for (const CandidateResult& r : shown->results)
            before.insert({r.contactRef, r.courseRef}, &r);
    // A row that was shown but is absent from the save gives no entry here, so leaving a candidate
    // out of the save does not delete or blank the stored row.
    QList<ResultWrite> writes;
    for (const CandidateResult& r : save.results) {
        const CandidateResult* was = before.value({r.contactRef, r.courseRef}, nullptr);
        if (!was)
            writes.append({&r, std::nullopt});
        else if (!sameCells(*was, r))
            writes.append({&r, cellsOf(*was)});
    }
    return writes;
}

void chooseEntry(ctl::ComboBox& combo, qint32 itemData)
{
    // An item that is not in the list leaves the combo's selection as it was.
    const int index = combo.findEntryData(itemData);
    if (index >= 0)
        combo.setListIndex(index);
}

} // namespace

namespace coursedb {

// The row must carry all the band columns, as SELECT * gives them. A band without a threshold is
// left out, so m_bands may be shorter than kExamBands and its positions are not band numbers.
GradeBands::GradeBands(const ado::Recordset& exam)
{
    for (int band = 0; band < kExamBands; ++band) {
        const QVariant threshold = exam.value(QLatin1String(kScoreColumns[band]));
        if (!threshold.isNull()) // never reached
            m_bands.append({Currency::fromVariant(threshold), exam.text(QLatin1String(kGradeColumns[band]))});
    }
}

// No score gives no grade, which keeps a missing result apart from a result of 0, as that may well
// reach a band.
QString GradeBands::gradeFor(const QVariant& score) const
{
    if (score.isNull())
        return {};
    // Fixed-point, so a result typed as 49.8 reaches a threshold stored as 49.8.
    return gradeFor(Currency::fromVariant(score));
}

QString GradeBands::gradeFor(Currency result) const
{
    // Starts below zero so that a band with threshold 0 can still be chosen.
    Currency best = Currency::fromUnits(-1);
    QString grade;
    // The bands may stand in any order, as the highest threshold reached wins. With 70 "A", 0 "F"
    // and 50 "C", a result of 65 misses 70, takes "F" at 0 and then "C" at 50. Of two bands with
    // the same threshold the first is kept, and a result below all of them gives an empty grade.
    for (const auto& [threshold, bandGrade] : m_bands) {
        if (result >= threshold && threshold > best) {
            best = threshold;
            grade = bandGrade;
        }
    }
    return grade;
}

// Reads the bands from the row on each call. Where many scores are graded against one assessment,
// a GradeBands kept by the caller reads them once.
QString bandGrade(const ado::Recordset& exam, const QVariant& score)
{
    return GradeBands(exam).gradeFor(score);
}

// The band indexes the column arrays without a test here, so callers must keep it from 0 to
// kExamBands - 1. Column names cannot be bound as parameters, which is why they are put into the
// text while the values are bound.
void writeBand(qint32 examRef, int band, double score, const QString& grade)
{
    const QString sql = QStringLiteral("UPDATE Exam SET %1 = ?, %2 = ? WHERE ExamRef = ?")
                            .arg(QLatin1String(kScoreColumns[band]), QLatin1String(kGradeColumns[band]));
    DBConnection().execute(sql, {score, stored(grade), examRef});
}

// A null gives an empty text, so a band without a threshold shows a blank box and not a zero.
QString numberText(const QVariant& value)
{
    return value.isNull() ? QString() : Currency::fromVariant(value).toShortText();
}

// Holds what an assessment names, each but the placeholder, before its row is written: one
// gone raises RecordMissingError.
void holdExamReferences(qint32 examNameRef, qint32 examTypeRef, qint32 organRef, qint32 venueRef)
{
    // Add, update and save all hold these rows through this one sequence. Two writers taking the
    // same rows in opposite orders could each wait for the other.
    HoldReferences(records::Subject, {examNameRef});
    HoldReferences(records::AssessmentType, {examTypeRef});
    HoldReferences(records::Organisation, {organRef});
    HoldReferences(records::Venue, {venueRef});
}

} // namespace coursedb

// The last day comes before the first day in the parameters, but the INSERT takes DateFrom first.
// Returns the new key, or 0 where an assessment already has this name and reference.
qint32 ADO_Course_AddExam(const QString& examName, qint32 examNameRef, qint32 examTypeRef, qint32 organRef,
                          qint32 venueRef, qint32 dateTo, qint32 dateFrom, const QString& resultFormat,
                          const QString& notes, const QString& reference)
{
    const QString proc = QStringLiteral("ADO_Course_AddExam");
    return RunDuplicateChecked(proc, QStringLiteral("Exam"), [&]() -> qint32 {
        holdExamReferences(examNameRef, examTypeRef, organRef, venueRef);
        if (!OpenRecordset(kDuplicateExam, {examName, reference})->eof())
            return 0;
        return InsertReturningKey(
            proc,
            QStringLiteral(
                "INSERT INTO Exam (ExamName, ReferenceID, ExamNameRef, ExamTypeRef, OrganRef, VenueRef, "
                "DateFrom, DateTo, ResultFormat, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ExamRef"),
            {examName, reference, examNameRef, examTypeRef, organRef, venueRef, dateFrom, dateTo, resultFormat, notes});
    });
}

// Writes only the assessment's own columns: its bands, award link and results stay as they are.
// Returns the key given, or 0 where another assessment has the same name and reference. As in the
// add, dateTo comes before dateFrom.
qint32 ADO_Course_UpdateExam(qint32 examRef, const QString& examName, qint32 examNameRef, qint32 examTypeRef,
                             qint32 organRef, qint32 venueRef, qint32 dateTo, qint32 dateFrom,
                             const QString& resultFormat, const QString& notes, const QString& reference)
{
    return RunDuplicateChecked(QStringLiteral("ADO_Course_UpdateExam"), QStringLiteral("Exam"), [&]() -> qint32 {
        holdExamReferences(examNameRef, examTypeRef, organRef, venueRef);
        // Name and reference together, as the add tests them, so same-named assessments stay editable.
        if (!OpenRecordset(kDuplicateExam + QStringLiteral(" AND ExamRef <> ?"), {examName, reference, examRef})->eof())
            return 0;
        // Every field is given: all are written.
        UpdateChangedColumns(records::Assessment, examRef,
                             definitionEdits({}, {examName, stored(reference), examNameRef, examTypeRef, organRef,
                                                  venueRef, dateFrom, dateTo, stored(resultFormat), stored(notes)}));
        return examRef;
    });
}

bool ADO_Course_CheckExam(qint32 examRef)
{
    // Stays false when the read fails as well, so a false answer does not prove that the
    // assessment is gone.
    bool exists = false;
    RunWithRetry(QStringLiteral("ADO_Course_CheckExam"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ExamRef FROM Exam WHERE ExamRef = ?"), {examRef});
        exists = !rs->eof();
    });
    return exists;
}

// Removes only the rows that link the assessment to awards. An assessment without links is no
// error, as the DELETE then matches nothing.
bool ADO_Course_ExamCertWipe(qint32 examRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_ExamCertWipe"), [&] {
        DBConnection().execute(QStringLiteral("DELETE FROM Awards WHERE ExamRef = ?"), {examRef});
    });
}

bool ADO_Course_AddExamCert(qint32 examRef, qint32 awardRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_AddExamCert"), [&] {
        // Both records are held before the link is looked up, so neither can be deleted between
        // the test and the insert.
        HoldRecord(records::Assessment, examRef);
        HoldRecord(records::Award, awardRef);
        // A link that exists is left alone and counts as success. Another award is added beside
        // those already linked, whereas ADO_Course_SaveExam replaces them.
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ExamRef FROM Awards WHERE ExamRef = ? AND AwardRef = ?"),
                                        {examRef, awardRef});
        if (rs->eof())
            DBConnection().execute(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (?, ?)"),
                                   {examRef, awardRef});
    });
}

bool ADO_Course_AddExamGrade(qint32 examRef, double score, const QString& grade, qint32 band)
{
    // Refused before a transaction opens, as writeBand would use the number to index its column
    // arrays.
    if (band < 0 || band >= kExamBands)
        return false;
    return RunInTransaction(QStringLiteral("ADO_Course_AddExamGrade"), [&] { writeBand(examRef, band, score, grade); });
}

// The bands decide first. The grade stored for the candidate is only the fallback, used when the
// assessment is gone, has no bands or the score reaches none of them.
QString ADO_Course_GetGrade(qint32 examRef, qint32 courseRef, qint32 contactRef, double score)
{
    QString grade;
    RunWithRetry(QStringLiteral("ADO_Course_GetGrade"), [&] {
        RecordsetPtr exam = OpenRecordset(QStringLiteral("SELECT * FROM Exam WHERE ExamRef = ?"), {examRef});
        if (!exam->eof())
            grade = bandGrade(*exam, score);
        // Leaves only the lambda; the grade found from the bands is returned below.
        if (!grade.isEmpty())
            return;
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT AwardGrade FROM StudentExams WHERE ExamRef = ? AND "
                                                       "ContactRef = ? AND CourseRef = ?"),
                                        {examRef, contactRef, courseRef});
        if (!rs->eof())
            grade = rs->text(QStringLiteral("AwardGrade"));
    });
    return grade;
}

// Returns the assessment's key, 0 where another has the same name and reference, or -1 where only
// results are to be saved but no assessment is named. The order inside is courses, references and
// award, the assessment's row, its award link, then the results, which need the key. With
// something shown, only what differs from it is written.
qint32 ADO_Course_SaveExam(const ExamSave& save, const std::optional<ExamSave>& shown, RemovedMeanwhile* removed)
{
    const QString proc = QStringLiteral("ADO_Course_SaveExam");
    const QVariantList values = definitionValues(save);
    // What the editor showed counts only for the assessment it showed.
    const ExamSave* was = shown && save.examRef > 0 && shown->examRef == save.examRef ? &*shown : nullptr;
    // Worked out before the transaction, so each attempt writes the same rows. The entries point
    // into save.results.
    const QList<ResultWrite> results = save.writeResults ? changedResults(save, was) : QList<ResultWrite>();
    RemovedMeanwhile gone;
    gone.results = true;
    const qint32 saved = RunDuplicateChecked(proc, QStringLiteral("Exam"), [&]() -> qint32 {
        // The body may run again after a failed attempt; names collected by that attempt would
        // otherwise be reported twice.
        gone.names.clear();
        ado::Connection& db = DBConnection();
        // The courses of the results first, as their rows' triggers update them and a delete
        // reaching the rows locks them before the assessment.
        QList<qint32> courses;
        for (const ResultWrite& w : results)
            courses << w.row->courseRef;
        // One fixed order for all saves, and each course once: results on courses 7, 3 and 7 touch
        // 3 and then 7. std::unique drops only neighbours that are equal, so the sort has to come
        // first.
        std::sort(courses.begin(), courses.end());
        courses.erase(std::unique(courses.begin(), courses.end()), courses.end());
        for (qint32 courseRef : std::as_const(courses))
            touchCourse(courseRef, false);
        // With nothing shown the award counts as changed, and the links are then replaced by what
        // the save holds.
        const bool awardChanged = !was || was->awardRef != save.awardRef;
        // Held before the assessment's award rows are touched, as the award's delete locks it first.
        if (save.writeDefinition) {
            holdExamReferences(save.examNameRef, save.examTypeRef, 0, save.venueRef);
            if (awardChanged)
                HoldRecord(records::Award, save.awardRef);
        }
        qint32 key = save.examRef;
        // Results alone: the definition, bands and award link are not touched, and without a key
        // there is nothing to file the results under.
        if (!save.writeDefinition) {
            if (key <= 0)
                return -1;
            // The results are filed under an assessment that is still there, and stays there.
            HoldRecord(records::Assessment, key);
        } else if (key > 0) {
            // Empty when nothing was shown. The condition below tests !was first, which keeps
            // before[0] and before[1] from being read on an empty list.
            const QVariantList before = was ? definitionValues(*was) : QVariantList();
            // Tested only where the person changed the name or reference.
            if ((!was || before[0] != values[0] || before[1] != values[1])
                && !OpenRecordset(kDuplicateExam + QStringLiteral(" AND ExamRef <> ?"),
                                  {save.examName, stored(save.reference), key})
                        ->eof())
                return 0;
            // Definition and bands go into one update of the row, with unchanged columns and bands
            // left to what is stored now.
            UpdateChangedColumns(records::Assessment, key,
                                 definitionEdits(before, values)
                                     + bandEdits(was ? was->bands : QList<ExamBand>(), save.bands));
        } else {
            if (!OpenRecordset(kDuplicateExam, {save.examName, stored(save.reference)})->eof())
                return 0;
            // The key is needed by the bands, the award link and the results below, so the row
            // goes in first.
            key = InsertReturningKey(
                proc,
                QStringLiteral("INSERT INTO Exam (ExamName, ReferenceID, ExamNameRef, ExamTypeRef, OrganRef, VenueRef, "
                               "DateFrom, DateTo, ResultFormat, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                               "RETURNING ExamRef"),
                values);
            // A new row has no shown bands to compare with, so each band given is written
            // directly; bands past kExamBands are dropped.
            for (int band = 0; band < qMin<int>(save.bands.size(), kExamBands); ++band)
                writeBand(key, band, save.bands[band].score.toDouble(), save.bands[band].grade);
        }
        if (save.writeDefinition && awardChanged) {
            // All links go before the chosen one is added, so the assessment ends with one award,
            // or with none when awardRef is 0 or less.
            db.execute(QStringLiteral("DELETE FROM Awards WHERE ExamRef = ?"), {key});
            if (save.awardRef > 0)
                db.execute(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (?, ?)"),
                           {key, save.awardRef});
        }
        for (const ResultWrite& w : results) {
            const CandidateResult& r = *w.row;
            // A false return does not stop the save: the candidate's name is noted for the caller
            // and the other results are still written.
            if (!writeCandidateResult(r.contactRef, r.courseRef, key, r.result.toDouble(), r.estimated.toDouble(),
                                      r.notes, r.grade, w.shown))
                gone.names << r.name;
        }
        return key;
    });
    // The caller's object is set only after a successful save that missed someone; otherwise it
    // keeps what it held. A null pointer means that the caller does not ask.
    if (removed && saved > 0 && !gone.names.isEmpty())
        *removed = gone;
    return saved;
}

namespace {
const QString kShownExam = QStringLiteral("SELECT * FROM Exam WHERE ExamRef = ?");
// An assessment may have several award links but the editor shows one; the ordering makes it the
// lowest AwardRef each time.
const QString kShownExamAward = QStringLiteral(
    "SELECT AwardRef FROM Awards WHERE ExamRef = ? ORDER BY AwardRef LIMIT 1");
} // namespace

QStringList ExamEditorQueries()
{
    QStringList queries{kShownExam, kShownExamAward};
    // Each number must belong to a known kind, as the result of the lookup is dereferenced at
    // once.
    for (const qint32 kind : {8, 7, 9, 4}) // subjects, types, awards, venues
        queries.append(RefListQuery(*CourseListKindOf(kind)));
    return queries;
}

namespace {

// False where the assessment is gone.
bool showExam(ExamEditorView& editor, qint32 examRef)
{
    QDate lastDay; // as the picker shows it
    bool found = false;
    RecordsetPtr row; // kept for the candidates' grading
    RunWithRetry(QStringLiteral("ADO_Course_ShowExam"), [&] {
        // The row and its award's key in one round trip, the row held for the candidates' grading.
        QStringList names;
        // Cells lie one after another, row by row, to be split by the number of names. Both lists
        // are local to the attempt, so a repeated read starts with empty ones.
        QVector<QVariant> cells;
        std::optional<qint32> awardRef;
        const ado::Connection::Read reads[] = {
            {kShownExam,
             {examRef},
             [&](const ado::RowView& r) {
                 for (int c = 0, n = r.count(); c < n; ++c) {
                     // Names are taken from the first row only; once there are n of them, later
                     // rows add just their cells.
                     if (names.size() < n)
                         names << r.name(c);
                     cells << r.value(c);
                 }
             },
             {}},
            {kShownExamAward, {examRef}, [&](const ado::RowView& r) { awardRef = qint32(r.integer(0)); }, {}}};
        DBConnection().readColumns(reads);
        row = std::make_unique<ado::Recordset>(std::move(names), std::move(cells));
        ado::Recordset* rs = row.get();
        // No row leaves names and cells empty. The return leaves the lambda with found still
        // false, so the candidates are not read.
        if (rs->eof()) {
            editor.setCaption(QStringLiteral("Exam not found"));
            return;
        }
        found = true;
        editor.ExamName().setText(rs->text(QStringLiteral("ExamName")));
        editor.setCaption(rs->text(QStringLiteral("ExamName")));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.ResultFormat().setText(rs->text(QStringLiteral("ResultFormat")));
        editor.Notes().setText(rs->text(QStringLiteral("Notes")));
        chooseEntry(editor.ExamNameList(), rs->integer(QStringLiteral("ExamNameRef")));
        chooseEntry(editor.ExamTypeList(), rs->integer(QStringLiteral("ExamTypeRef")));
        // Without an award link the award combo keeps the selection it has.
        if (awardRef)
            chooseEntry(editor.AwardList(), *awardRef);
        chooseEntry(editor.VenueList(), rs->integer(QStringLiteral("VenueRef")));
        // No stored date shows today.
        const auto shownDate = [](qint32 stored) {
            const QDate date = LongToDate(stored);
            return date.isValid() ? date : QDate::currentDate();
        };
        editor.DateFrom().setValue(shownDate(rs->integer(QStringLiteral("DateFrom"))));
        // An assessment without a stored last day gets today here, so the test below does not
        // count it as past.
        lastDay = shownDate(rs->integer(QStringLiteral("DateTo")));
        editor.DateTo().setValue(lastDay);
        for (int band = 0; band < kExamBands; ++band) {
            editor.ScoreText(band).setText(numberText(rs->value(QLatin1String(kScoreColumns[band]))));
            editor.GradeText(band).setText(rs->text(QLatin1String(kGradeColumns[band])));
        }
    });
    // Candidates are shown only once the last day has gone by: an assessment ending today stops
    // here, one that ended yesterday goes on.
    if (!found || lastDay >= QDate::currentDate())
        return found;
    editor.showResultsTab();
    ctl::FastListView& results = editor.ResultInfo();
    showExamCandidates(*row, examRef, results);
    const int first = results.currentRow();
    // With no candidate to edit, the frame is disabled, yet the assessment itself was shown, so
    // the answer is still true.
    if (results.count() == 0 || first < 0) {
        editor.Frame5().setEnabled(false);
        return true;
    }
    // The list's columns do not follow the order of the boxes: 1 is the estimate, 2 the result and
    // 3 the grade. The frame's title takes column 0 with column 4 in brackets.
    const ctl::FastListModel& rows = results.rows();
    editor.Frame5().setTitle(rows.textAt(first) + QStringLiteral(" (") + rows.textAt(first, 4) + QLatin1Char(')'));
    editor.ExamResult().setText(rows.textAt(first, 2));
    editor.EstResult().setText(rows.textAt(first, 1));
    editor.Grade().setText(rows.textAt(first, 3));
    return true;
}

} // namespace

void ADO_Course_ShowExam(ExamEditorView& editor, qint32 examRef)
{
    // ExamShown is called for an assessment without candidates too, but not for one that was not
    // found.
    if (showExam(editor, examRef))
        editor.ExamShown();
}

bool ADO_Course_DeleteExamType(qint32 examTypeRef)
{
    if (examTypeRef == 1)
        return false; // the placeholder that assessments fall back to
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteExamType"), records::AssessmentType, examTypeRef);
}

bool ADO_Course_DeleteExamName(qint32 examNameRef)
{
    // Key 1 is refused before a transaction opens, as with the assessment types above.
    if (examNameRef == 1)
        return false;
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteExamName"), records::Subject, examNameRef);
}

// No key is held back here, unlike the deletes of types and names, which refuse 1.
bool ADO_Course_DeleteExam(qint32 examRef)
{
    return DeleteRecordInTransaction(QStringLiteral("ADO_Course_DeleteExam"), records::Assessment, examRef);
}
