// A course's assessments and the candidates of an assessment on a course, with their results.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"
#include "platform/controls/FastList.h"

#include <QHash>
#include <QSet>
#include <iterator>
#include <QSqlQuery>

#include <cstring>
#include <optional>
#include <vector>

using namespace coursedb;

namespace {

// Subject, type, organisation and venue joined loosely: an assessment whose organisation or
// venue row is missing is still listed, since the picker's list becomes the course's list.
const QString kExamInfo = QStringLiteral(
    "SELECT Exam.ExamRef, Exam.ExamName, ExamName.Name, ExamType.Type, Organisations.OrganName, "
    "Venues.Description FROM Exam LEFT JOIN ExamType ON Exam.ExamTypeRef = ExamType.ExamTypeRef "
    "LEFT JOIN ExamName ON Exam.ExamNameRef = ExamName.ExamNameRef "
    "LEFT JOIN Organisations ON Exam.OrganRef = Organisations.OrganRef "
    "LEFT JOIN Venues ON Exam.VenueRef = Venues.VenueRef ");

QString examKey(qint32 examRef)
{
    return QLatin1Char('?') + QString::number(examRef);
}

// Appends the assessment rows of rs, skipping keys the list already has.
void addExamRows(ctl::ListView& list, ado::Recordset& rs)
{
    for (; !rs.eof(); rs.moveNext()) {
        const QString key = examKey(rs.integer(QStringLiteral("ExamRef")));
        if (list.findItem(key))
            continue;
        ctl::ListItem* row = list.addItem(key, rs.text(QStringLiteral("ExamName")));
        row->setSubItem(1, rs.text(QStringLiteral("Name")));
        row->setSubItem(2, rs.text(QStringLiteral("Type")));
        row->setSubItem(3, rs.text(QStringLiteral("OrganName")));
        row->setSubItem(4, rs.text(QStringLiteral("Description")));
        row->setSelected(false);
    }
}

// The keys of the list's rows, less their first character, read before any change starts.
QList<qint32> rowKeys(const ctl::ListView& list)
{
    QList<qint32> keys;
    for (ctl::ListItem* row : list.items())
        keys << row->key().mid(1).toInt();
    return keys;
}

// Appends " unit" to a header unless it already ends with it or the unit is longer.
QString withUnit(const QString& header, const QString& unit)
{
    if (unit.isEmpty() || unit.size() > header.size() || header.endsWith(unit))
        return header;
    return header + QLatin1Char(' ') + unit;
}

// Thousands of candidates share a few results: each stored number is turned into text, and
// its band looked up, once.
class ScoreTexts {
public:
    // A score's text and, once asked for, its band's grade.
    struct Entry {
        QString text, grade;
        bool graded = false;
        std::optional<Currency> number; // a double's, made once for its text and its band
    };

    explicit ScoreTexts(const GradeBands& bands) : m_bands(bands), m_slots(kFirstSlots, kEmpty) {}
    // The score in a column of the row as text, and its band's grade into grade when one is
    // asked for. A double's texts are kept to the end of the read; any other form's are made
    // into spare, which the views then show.
    QStringView text(const ado::RowView& row, int column, Entry& spare, QStringView* grade = nullptr)
    {
        // A double, as the engines hand a result over, is found by its bits with no QVariant made.
        double real = 0;
        const bool isReal = row.isReal(column, real);
        const QVariant score = isReal ? QVariant() : row.value(column);
        Entry& e = isReal ? entry(real) : other(score, spare);
        if (grade) {
            if (!e.graded) {
                e.grade = e.number ? m_bands.gradeFor(*e.number) : m_bands.gradeFor(score);
                e.graded = true;
            }
            *grade = e.grade;
        }
        return e.text;
    }

private:
    static constexpr size_t kFirstSlots = 1024;
    static constexpr quint32 kEmpty = ~quint32(0);

    // Only doubles are remembered, by their bits, in a table of open slots (each the index of
    // its entry): thousands of rows look one up each.
    Entry& entry(double d)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        const size_t mask = m_slots.size() - 1;
        size_t at = slotOf(bits, mask);
        for (; m_slots[at] != kEmpty; at = (at + 1) & mask)
            if (m_keys[m_slots[at]] == bits)
                return m_entries[m_slots[at]];
        const Currency number = Currency::fromDouble(d);
        // A moved text keeps its characters where they were, so the views of earlier rows hold.
        m_entries.push_back(Entry{number.toShortText(), QString(), false, number});
        m_keys.push_back(bits);
        m_slots[at] = quint32(m_entries.size() - 1);
        if (m_entries.size() * 2 > m_slots.size())
            grow();
        return m_entries.back();
    }
    static size_t slotOf(quint64 bits, size_t mask)
    {
        return size_t(((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
    }
    void grow()
    {
        m_slots.assign(m_slots.size() * 2, kEmpty);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            size_t at = slotOf(m_keys[i], mask);
            while (m_slots[at] != kEmpty)
                at = (at + 1) & mask;
            m_slots[at] = quint32(i);
        }
    }
    Entry& other(const QVariant& score, Entry& spare)
    {
        if (!score.isNull() && score.typeId() == QMetaType::Double)
            return entry(score.toDouble());
        spare = Entry{numberText(score), QString(), false, std::nullopt};
        return spare;
    }
    const GradeBands& m_bands;
    std::vector<quint32> m_slots;
    std::vector<quint64> m_keys;
    std::vector<Entry> m_entries;
};

} // namespace

void ADO_Course_FillExamInfo(qint32 examRef, ctl::ListView& list)
{
    if (list.findItem(examKey(examRef)))
        return;
    RunWithRetry(QStringLiteral("ADO_Course_FillExamInfo"), [&] {
        RecordsetPtr rs = OpenRecordset(kExamInfo + QStringLiteral("WHERE Exam.ExamRef = ?"), {examRef});
        addExamRows(list, *rs);
    });
}

void ADO_Course_FillExamInfoAll(qint32 courseRef, ctl::ListView& list)
{
    RunWithRetry(QStringLiteral("ADO_Course_FillExamInfoAll"), [&] {
        RecordsetPtr rs = OpenRecordset(
            kExamInfo
                + QStringLiteral("INNER JOIN CourseExams ON Exam.ExamRef = CourseExams.ExamRef "
                                 "WHERE CourseExams.CourseRef = ? ORDER BY Exam.ExamName, Exam.ExamRef"),
            {courseRef});
        addExamRows(list, *rs);
    });
    selectFirst(list);
}

bool ADO_Course_AddCourseExam(qint32 courseRef, const ctl::ListView& list)
{
    return ADO_Course_SetCourseExams(courseRef, rowKeys(list));
}

bool ADO_Course_SetCourseExams(qint32 courseRef, const QList<qint32>& wanted)
{
    const QSet<qint32> keep(wanted.begin(), wanted.end());
    return RunInTransaction(QStringLiteral("ADO_Course_AddCourseExam"), [&] {
        ado::Connection& db = DBConnection();
        touchCourse(courseRef);
        QList<qint32> read;
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ExamRef FROM CourseExams WHERE CourseRef = ?"),
                                        {courseRef});
        for (; !rs->eof(); rs->moveNext())
            read.append(rs->integer(QStringLiteral("ExamRef")));
        QSet<qint32> stored(read.cbegin(), read.cend());
        // The assessments added are held before any row is touched.
        QList<qint32> added;
        for (qint32 examRef : wanted)
            if (!stored.contains(examRef))
                added.append(examRef);
        HoldRecords(records::Assessment, added);
        for (qint32 examRef : std::as_const(read)) {
            if (keep.contains(examRef))
                continue;
            // Taking an assessment off a course takes its candidates there with it.
            db.execute(QStringLiteral("DELETE FROM StudentExams WHERE CourseRef = ? AND ExamRef = ?"),
                       {courseRef, examRef});
            db.execute(QStringLiteral("DELETE FROM CourseExams WHERE CourseRef = ? AND ExamRef = ?"),
                       {courseRef, examRef});
        }
        for (qint32 examRef : wanted) {
            if (stored.contains(examRef))
                continue;
            db.execute(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"),
                       {courseRef, examRef});
            stored.insert(examRef);
        }
    });
}

bool ADO_Course_AddStudentsExam(qint32 courseRef, qint32 examRef, const ctl::FastListModel& chosen)
{
    const QList<qint32> wanted = chosen.keys();
    const QSet<qint32> keep(wanted.begin(), wanted.end());
    return RunInTransaction(QStringLiteral("ADO_Course_AddStudentsExam"), [&] {
        ado::Connection& db = DBConnection();
        touchCourse(courseRef);
        HoldRecord(records::Assessment, examRef);
        QList<qint32> read;
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef FROM StudentExams WHERE CourseRef = ? AND ExamRef = ?"),
            {courseRef, examRef});
        for (; !rs->eof(); rs->moveNext())
            read.append(rs->integer(QStringLiteral("ContactRef")));
        QSet<qint32> stored(read.cbegin(), read.cend());
        // The candidates added are held before any row is touched.
        QList<qint32> added;
        for (qint32 contactRef : wanted)
            if (!stored.contains(contactRef))
                added.append(contactRef);
        HoldRecords(records::Contact, added);
        for (qint32 contactRef : std::as_const(read)) {
            if (!keep.contains(contactRef))
                db.execute(
                    QStringLiteral("DELETE FROM StudentExams WHERE ExamRef = ? AND CourseRef = ? AND ContactRef = ?"),
                    {examRef, courseRef, contactRef});
        }
        RecordsetPtr exam = OpenRecordset(QStringLiteral("SELECT ResultFormat FROM Exam WHERE ExamRef = ?"), {examRef});
        const QString unit = exam->eof() ? QString() : exam->text(QStringLiteral("ResultFormat"));
        for (qint32 contactRef : wanted) {
            if (stored.contains(contactRef))
                continue; // a candidate who stays keeps the results
            db.execute(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult, "
                                      "EstimatedResult, ResultFormat, Notes) VALUES (?, ?, ?, 0, 0, ?, '')"),
                       {courseRef, examRef, contactRef, unit.isNull() ? QStringLiteral("") : unit});
            stored.insert(contactRef);
        }
    });
}

bool ADO_Course_RemoveStudentExam(qint32 courseRef, qint32 examRef, qint32 contactRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_RemoveStudentExam"), [&] {
        touchCourse(courseRef, false);
        DBConnection().execute(
            QStringLiteral("DELETE FROM StudentExams WHERE CourseRef = ? AND ExamRef = ? AND ContactRef = ?"),
            {courseRef, examRef, contactRef});
    });
}

bool coursedb::writeCandidateResult(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                                    double estimatedResult, const QString& notes, const QString& awardGrade,
                                    const std::optional<CandidateCells>& shown)
{
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    // Without shown every cell counts as changed.
    const auto was = [&](auto cell) { return shown ? QVariant(cell(*shown)) : QVariant(); };
    return updateChangedCells(
               DBConnection(), {"StudentExams", "ExamRef"}, examRef,
               {{"ContactRef", contactRef}, {"CourseRef", courseRef}},
               {{"ExamResult", was([](const CandidateCells& c) { return c.result; }), examResult},
                {"EstimatedResult", was([](const CandidateCells& c) { return c.estimated; }), estimatedResult},
                {"Notes", was([&](const CandidateCells& c) { return text(c.notes); }), text(notes)},
                {"AwardGrade", was([&](const CandidateCells& c) { return text(c.grade); }), text(awardGrade)}})
           > 0;
}

bool ADO_Course_UpdateStudentExam(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                                  double estimatedResult, const QString& notes, const QString& awardGrade,
                                  const std::optional<CandidateCells>& shown, bool* gone)
{
    return RunInTransaction(QStringLiteral("ADO_Course_UpdateStudentExam"), [&] {
        touchCourse(courseRef, false);
        const bool there = writeCandidateResult(contactRef, courseRef, examRef, examResult, estimatedResult, notes,
                                                awardGrade, shown);
        if (gone)
            *gone = !there;
    });
}

QString ExamCandidatesQuery(bool oneCourse)
{
    return QStringLiteral("SELECT Contacts.Cust_Forename, Contacts.Cust_Surname, StudentExams.ContactRef, "
                          "StudentExams.CourseRef, StudentExams.ExamResult, StudentExams.EstimatedResult, "
                          "StudentExams.AwardGrade, StudentExams.Notes, Courses.Title FROM StudentExams ")
           + contactNamesJoin(QStringLiteral("StudentExams.ContactRef")) + QLatin1Char(' ')
           + ado::joinByKey(DBConnection().dialect(), QStringLiteral("Courses"), QStringLiteral("CourseRef"),
                            QStringLiteral("StudentExams.CourseRef"), QStringLiteral("CourseRef, Title"))
           + QStringLiteral(" WHERE StudentExams.ExamRef = ?")
           + (oneCourse ? QStringLiteral(" AND StudentExams.CourseRef = ?") : QString()) + QStringLiteral(" ORDER BY ")
           + byNamesOrder(QStringLiteral("StudentExams.ContactRef, StudentExams.CourseRef"));
}

namespace {

// A candidate as the lists show one. The names, title, notes and a recorded grade are the
// engine's own UTF-8 where it hands text over (else texts the read keeps), the results and a
// grade of the bands views of texts the read keeps (the rows' shared results or its own): all
// valid while the candidate is taken.
struct Candidate {
    qint32 contactRef, courseRef;
    QAnyStringView surname, forename, title, notes, grade;
    QStringView estimated, result;
    // The texts read into, which keep their room from row to row.
    QString surnameRead, forenameRead, titleRead, notesRead, gradeRead;
    ScoreTexts::Entry spareEstimated, spareResult;
};

// Reads the candidates of exam, a row of Exam (on one course, or on every course for
// courseRef <= 0), as the engine hands them over, each once, graded against the bands read
// once, and gives each to take.
template <class Take>
void readCandidates(const ado::Recordset& exam, qint32 courseRef, qint32 examRef, Take take)
{
    const bool allCourses = courseRef <= 0;
    QVariantList params{examRef};
    if (!allCourses)
        params << courseRef;
    // Columns as ExamCandidatesQuery gives them.
    enum { Forename, Surname, Contact, Course, Result, Estimated, AwardGrade, Notes, Title };
    const GradeBands bands(exam);
    ScoreTexts scores(bands);
    Candidate c;
    bool first = true;
    // Each text is read into the candidate's own, which keeps its room from row to row.
    DBConnection().readColumns(ExamCandidatesQuery(!allCourses), params, [&](const ado::RowView& rs) {
        const auto contactRef = qint32(rs.integer(Contact)), courseRef = qint32(rs.integer(Course));
        // A candidate's rows come together (the order ends with the contact and the course):
        // a second row of a pair follows the first.
        if (!first && contactRef == c.contactRef && courseRef == c.courseRef)
            return;
        first = false;
        c.contactRef = contactRef;
        c.courseRef = courseRef;
        c.surname = rs.heldText(Surname, c.surnameRead);
        c.forename = rs.heldText(Forename, c.forenameRead);
        c.estimated = scores.text(rs, Estimated, c.spareEstimated);
        // The grade recorded for the candidate comes first; the bands only fill a blank.
        c.grade = rs.heldText(AwardGrade, c.gradeRead);
        QStringView banded;
        const bool recorded = !c.grade.isEmpty();
        c.result = scores.text(rs, Result, c.spareResult, recorded ? nullptr : &banded);
        if (!recorded)
            c.grade = banded;
        if (allCourses)
            c.title = rs.heldText(Title, c.titleRead);
        c.notes = rs.heldText(Notes, c.notesRead);
        take(c);
    });
}

const QString kExamRow = QStringLiteral("SELECT * FROM Exam WHERE ExamRef = ?");

// A row's key and name, made for each of thousands of candidates: each written in one piece.
void putNumber(char16_t*& at, qint32 number)
{
    quint32 n = number < 0 ? 0u - quint32(number) : quint32(number);
    do {
        *--at = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (number < 0)
        *--at = u'-';
}

QString candidateKey(qint32 contactRef, qint32 courseRef)
{
    char16_t text[24];
    char16_t* const end = text + std::size(text);
    char16_t* at = end;
    putNumber(at, courseRef);
    *--at = u'!';
    putNumber(at, contactRef);
    *--at = u'?';
    return QString(reinterpret_cast<const QChar*>(at), end - at);
}

QString nameText(const Candidate& c)
{
    return c.surname.toString() + QStringLiteral(", ") + c.forename.toString();
}

// Fills list with the candidates of exam, as ADO_Course_ExamStudents; raises the engine's
// error with the list emptied.
void fillCandidates(ctl::FastListModel& list, const ado::Recordset& exam, qint32 courseRef, qint32 examRef)
{
    const bool allCourses = courseRef <= 0;
    list.beginFill();
    try {
        readCandidates(exam, courseRef, examRef, [&](const Candidate& c) {
            if (allCourses)
                list.appendColumns(
                    c.contactRef, c.courseRef,
                    {{c.surname, u", ", c.forename}, {c.estimated}, {c.result}, {c.grade}, {c.title}, {c.notes}});
            else
                list.appendColumns(c.contactRef, c.courseRef,
                                   {{c.surname, u", ", c.forename}, {c.estimated}, {c.result}, {c.grade}, {c.notes}});
        });
    } catch (...) {
        list.endFill();
        list.clear();
        throw;
    }
    // Before the rows are shown, so that the columns are fitted to their headings once.
    if (list.count() > 0) {
        const QString unit = exam.text(QStringLiteral("ResultFormat"));
        for (int column : {1, 2})
            list.setHeader(column, withUnit(list.header(column), unit));
    }
    list.endFill();
}

void selectFirstRow(ctl::FastListView& view)
{
    if (view.count() > 0)
        view.setCurrentRowSelected(0);
}

} // namespace

void ADO_Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::ListView& list)
{
    list.clearItems();
    const bool allCourses = courseRef <= 0;
    RunWithRetry(QStringLiteral("ADO_Course_ExamStudents"), [&] {
        list.clearItems();
        RecordsetPtr exam = OpenRecordset(kExamRow, {examRef});
        if (exam->eof())
            return;
        // The rows are made apart and join the list in one insertion.
        QList<ctl::ListItem*> rows;
        try {
            readCandidates(*exam, courseRef, examRef, [&](const Candidate& c) {
                ctl::ListItem* row = list.makeItem(candidateKey(c.contactRef, c.courseRef), nameText(c));
                rows.append(row);
                row->setSubItem(1, c.estimated.toString());
                row->setSubItem(2, c.result.toString());
                row->setSubItem(3, c.grade.toString());
                if (allCourses) {
                    row->setSubItem(4, c.title.toString());
                    row->setSubItem(5, c.notes.toString());
                } else {
                    row->setSubItem(4, c.notes.toString());
                }
            });
        } catch (...) {
            qDeleteAll(rows);
            throw;
        }
        if (!rows.isEmpty()) {
            const QString unit = exam->text(QStringLiteral("ResultFormat"));
            QTreeWidgetItem* header = list.headerItem();
            for (int column : {1, 2})
                header->setText(column, withUnit(header->text(column), unit));
        }
        list.addItems(rows);
    });
    selectFirst(list);
}

void ADO_Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::FastListView& view)
{
    RunWithRetry(QStringLiteral("ADO_Course_ExamStudents"), [&] {
        RecordsetPtr exam = OpenRecordset(kExamRow, {examRef});
        if (exam->eof())
            view.rows().clear();
        else
            fillCandidates(view.rows(), *exam, courseRef, examRef);
    });
    selectFirstRow(view);
}

void coursedb::showExamCandidates(const ado::Recordset& exam, qint32 examRef, ctl::FastListView& view)
{
    RunWithRetry(QStringLiteral("ADO_Course_ExamStudents"), [&] { fillCandidates(view.rows(), exam, 0, examRef); });
    selectFirstRow(view);
}
