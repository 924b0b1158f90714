// Enrolment: the fee rule, enrolling and removing students, places left, the enrolled
// students' list and attendance.
#include "courses/data/CourseODBC.h"

#include "core/System.h"
#include "courses/data/CourseODBC_p.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"

#include <QSet>
#include <QStringBuilder>
#include <algorithm>
#include <iterator>
#include <limits>

using namespace coursedb;

namespace {

// System values of the tax at enrolment.
constexpr qint32 kTaxLabel = 16;
constexpr qint32 kTaxRate = 17;

const Currency kHundred = Currency::fromUnits(100);

QString studentText(const ado::Recordset& rs)
{
    return rs.text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ") + rs.text(QStringLiteral("Cust_Forename"));
}

// Made for each of thousands of rows: written in one piece.
QString studentKey(qint32 contactRef)
{
    QString key;
    key.reserve(12);
    key += QLatin1Char('?');
    AppendNumber(key, contactRef);
    return key;
}

// The fee before any concession.
EnrolmentFee feeAlone(const Currency& fee)
{
    EnrolmentFee out;
    out.concessionType = QStringLiteral(""); // bound as '' rather than NULL
    out.fee = fee;
    return out;
}

// The fee rule, for a contact's concessions weighed one at a time in ConcessionRef order: true
// when this one gives the best discount now (its name is then the caller's to set, so that a
// name is read only for one that wins).
bool weighConcession(EnrolmentFee& best, const Currency& percentage, const Currency& hardDiscount)
{
    // Strictly greater: of equal discounts the first read keeps it, and within one concession
    // the fixed amount is weighed before the percentage. No discount passes 100 %, so no net
    // fee is negative.
    bool wins = false;
    if (hardDiscount > Currency()) {
        const Currency asPercent = qMin(Currency::percentage(hardDiscount, best.fee), kHundred);
        if (asPercent > best.discount) {
            best.discount = asPercent;
            wins = true;
        }
    }
    const Currency percent = qMin(percentage, kHundred);
    if (percent > best.discount) {
        best.discount = percent;
        wins = true;
    }
    return wins;
}

// Those of the contacts the course holds, read by their keys.
QList<qint32> enrolledAmong(qint32 courseRef, const QList<qint32>& contactRefs)
{
    QList<qint32> out;
    if (contactRefs.isEmpty())
        return out;
    ado::Connection& db = DBConnection();
    db.readColumns(QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef IN ")
                       + ado::numberListSql(db.dialect()),
                   {courseRef, ado::numberListValue(db.dialect(), contactRefs)},
                   [&](const ado::RowView& r) { out.append(qint32(r.integer(0))); });
    return out;
}

// Enrols the contacts, known to be there and not enrolled, each with the fee rule (fee the
// course's, read as it was locked): the concessions of them all read at once and the rows
// written in one statement, the unit's last, sent with the reads of after and the COMMIT's note.
void enrolNew(qint32 courseRef, const Currency& fee, const QList<qint32>& contactRefs,
              std::vector<ado::Connection::Read> after)
{
    ado::Connection& db = DBConnection();
    if (contactRefs.isEmpty()) {
        db.readColumnsBeforeCommit(after);
        return;
    }
    const EnrolmentFee alone = feeAlone(fee);
    QHash<qint32, EnrolmentFee> fees;
    if (fee > Currency()) {
        // Each contact's concessions come together, folded into its fee as they come.
        EnrolmentFee* best = nullptr;
        qint32 last = 0;
        // Read by position as the engine hands the rows over: hundreds of students at a time.
        db.readColumns(QStringLiteral("SELECT ContactConcession.ContactRef, Concessions.Name, Concessions.Percentage, "
                                      "Concessions.HardDiscount FROM Concessions INNER JOIN ContactConcession ON "
                                      "Concessions.ConcessionRef = ContactConcession.ConcessionRef WHERE "
                                      "ContactConcession.ContactRef IN ")
                           + ado::numberListSql(db.dialect())
                           + QStringLiteral(" ORDER BY ContactConcession.ContactRef, Concessions.ConcessionRef"),
                       {ado::numberListValue(db.dialect(), contactRefs)}, [&](const ado::RowView& row) {
                           const auto contactRef = qint32(row.integer(0));
                           if (!best || contactRef != last) {
                               auto at = fees.find(contactRef);
                               if (at == fees.end())
                                   at = fees.insert(contactRef, alone);
                               best = &*at;
                               last = contactRef;
                           }
                           if (weighConcession(*best, Currency::fromColumn(row, 2), Currency::fromColumn(row, 3)))
                               best->concessionType = row.text(1);
                       });
    }
    // Every row's fee is the course's, and most have no concession: their values are made
    // once and shared, where hundreds of rows would each write the same texts.
    const QVariant feeValue = alone.fee.toVariant(), noDiscount = alone.discount.toVariant(),
                   noConcession = alone.concessionType;
    // All the rows in one statement: a batch of bound values a statement costs the engine
    // a parse and a bind of each, many times the insert's own time.
    QList<QVariantList> rows;
    rows.reserve(contactRefs.size());
    for (qint32 contactRef : contactRefs) {
        const auto f = fees.constFind(contactRef);
        if (f == fees.cend())
            rows.append({contactRef, feeValue, noDiscount, noConcession});
        else
            rows.append({contactRef, feeValue, f->discount.toVariant(), f->concessionType});
    }
    const QString insert
        = QStringLiteral(
              "INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
              "ConcessionType, ReceiptNo, Vouchers, TaxName, TaxRate) SELECT CAST(? AS INTEGER), r.c0, r.c1, "
              "r.c2, 0, r.c3, '0', 0, CAST(? AS TEXT), CAST(? AS NUMERIC) FROM ")
          + ado::rowListSql(db.dialect(), {QStringLiteral("INTEGER"), QStringLiteral("NUMERIC"),
                                           QStringLiteral("NUMERIC"), QStringLiteral("TEXT")})
          + QStringLiteral(" AS r");
    after.insert(after.begin(), {insert,
                                 {courseRef, taxName(), taxRate().toVariant(), ado::rowListValue(rows)},
                                 [](const ado::RowView&) {},
                                 {}});
    db.readColumnsBeforeCommit(after);
}

// The values of EnrolledStudentsQuery: the course's students, or those of keys alone.
QVariantList studentListParams(qint32 courseRef, const QList<qint32>* keys)
{
    QVariantList params{courseRef};
    if (keys)
        params << ado::numberListValue(DBConnection().dialect(), *keys);
    return params;
}

// The course's change stamp; none read as 0, as the tree reads it; -1 without the course.
qint64 readStamp(qint32 courseRef);
// The same as a read to send with others, into stamp (left as it is without the course).
ado::Connection::Read stampRead(qint32 courseRef, qint64& stamp);

} // namespace

namespace coursedb {

EnrolmentFee feeRule(qint32 courseRef, qint32 contactRef)
{
    const Currency fee = Currency::fromVariant(
        DBConnection().scalar(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {courseRef}));
    EnrolmentFee out = feeAlone(fee);
    if (fee <= Currency())
        return out;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT Concessions.Name, Concessions.Percentage, "
                                                   "Concessions.HardDiscount FROM Concessions INNER JOIN "
                                                   "ContactConcession ON Concessions.ConcessionRef = "
                                                   "ContactConcession.ConcessionRef WHERE ContactConcession.ContactRef "
                                                   "= ? ORDER BY Concessions.ConcessionRef"),
                                    {contactRef});
    for (; !rs->eof(); rs->moveNext())
        if (weighConcession(out, Currency::fromVariant(rs->value(QStringLiteral("Percentage"))),
                            Currency::fromVariant(rs->value(QStringLiteral("HardDiscount")))))
            out.concessionType = rs->text(QStringLiteral("Name"));
    return out;
}

QString taxName()
{
    const QString label = GetSystemValue(kTaxLabel);
    return label.isNull() ? QStringLiteral("") : label;
}

Currency taxRate()
{
    bool ok = false;
    const Currency rate = Currency::fromText(GetSystemValue(kTaxRate), &ok);
    return ok ? rate.rounded(2) : Currency();
}

std::optional<qint32> lockCourse(qint32 courseRef, std::optional<qint32> limit, qint64* stamp, Currency* fee)
{
    RecordsetPtr rs = ado::lockAndReadRow(DBConnection(), QStringLiteral("Courses"), QStringLiteral("CourseRef"),
                                          courseRef, QStringLiteral("\"Limit\", ChangeStamp, Fee"));
    if (rs->eof())
        return std::nullopt;
    if (fee)
        *fee = Currency::fromVariant(rs->value(QStringLiteral("Fee")));
    // Locked for update, so locked against any change too: the course's touch asks no more.
    NoteCourseLocked(courseRef);
    if (stamp)
        *stamp = rs->value(QStringLiteral("ChangeStamp")).toLongLong(); // none read as 0, as the tree reads it
    if (limit)
        return *limit;
    return rs->value(QStringLiteral("Limit")).toInt();
}

bool lockContact(qint32 contactRef)
{
    return ado::lockRowAgainstDelete(DBConnection(), QStringLiteral("Contacts"), QStringLiteral("ContactRef"),
                                     contactRef);
}

qint32 enrolledCount(qint32 courseRef)
{
    return DBConnection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {courseRef})
        .toInt();
}

bool isEnrolled(qint32 courseRef, qint32 contactRef)
{
    return DBConnection()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                       {courseRef, contactRef})
               .toInt()
           > 0;
}

EnrolOutcome enrolStudent(qint32 courseRef, qint32 contactRef, std::optional<qint32> limit)
{
    const std::optional<qint32> places = lockCourse(courseRef, limit);
    if (!places)
        return EnrolOutcome::NoCourse;
    touchCourse(courseRef);
    if (!lockContact(contactRef))
        return EnrolOutcome::NoContact;
    if (isEnrolled(courseRef, contactRef))
        return EnrolOutcome::AlreadyEnrolled;
    if (*places > 0 && enrolledCount(courseRef) >= *places)
        return EnrolOutcome::Full;
    const EnrolmentFee fee = feeRule(courseRef, contactRef);
    DBConnection().execute(
        QStringLiteral(
            "INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
            "ConcessionType, ReceiptNo, Vouchers, TaxName, TaxRate) VALUES (?, ?, ?, ?, 0, ?, '0', 0, ?, ?)"),
        {courseRef, contactRef, fee.fee.toVariant(), fee.discount.toVariant(), fee.concessionType, taxName(),
         taxRate().toVariant()});
    return EnrolOutcome::Enrolled;
}

} // namespace coursedb

QString CourseFullText(qint32 limit)
{
    return QStringLiteral("This Course has a max limit of ") + QString::number(limit) + QStringLiteral(" enrollments.");
}

EnrolOutcome ADO_Course_EnrollStudent(qint32 courseRef, qint32 contactRef)
{
    EnrolOutcome outcome = EnrolOutcome::Failed;
    if (!RunInTransaction(QStringLiteral("ADO_Course_EnrollStudent"),
                          [&] { outcome = enrolStudent(courseRef, contactRef); }))
        return EnrolOutcome::Failed;
    return outcome;
}

EnrolOutcome ADO_Course_EnrollStudents(qint32 courseRef, qint32 limit, const QList<qint32>& added,
                                       const QList<qint32>& dropped, QList<qint32>* missing, EnrolmentChange* change,
                                       qint64 knownStamp)
{
    EnrolOutcome outcome = EnrolOutcome::Failed;
    QList<qint32> gone;
    EnrolmentChange wrote;
    const bool done = RunInTransaction(QStringLiteral("ADO_Course_EnrollStudents"), [&] {
        wrote = EnrolmentChange();
        qint64 stamp = -1;
        Currency fee;
        const std::optional<qint32> places = lockCourse(courseRef, limit, &stamp, &fee);
        if (!places) {
            outcome = EnrolOutcome::NoCourse;
            return;
        }
        touchCourse(courseRef);
        // Every new student must still be there, held so until the commit: else nothing is written.
        const QList<qint32> found = ado::lockRowsAgainstDelete(DBConnection(), QStringLiteral("Contacts"),
                                                               QStringLiteral("ContactRef"), added);
        const QSet<qint32> there(found.cbegin(), found.cend());
        gone.clear();
        for (qint32 contactRef : added)
            if (!there.contains(contactRef))
                gone << contactRef;
        if (!gone.isEmpty()) {
            outcome = EnrolOutcome::NoContact;
            return;
        }
        // One enrolled meanwhile by someone else keeps that enrolment. A course still at the
        // stamp the caller knew has had none: every write of an enrolment moves it, and takes
        // the lock held here before its commit.
        const QList<qint32> already = stamp == knownStamp ? QList<qint32>() : enrolledAmong(courseRef, added);
        QSet<qint32> skip(already.cbegin(), already.cend());
        QList<qint32> fresh;
        for (qint32 contactRef : added)
            if (!skip.contains(contactRef)) {
                skip.insert(contactRef); // listed twice, enrolled once
                fresh << contactRef;
            }
        // Weighed before anything is written, so a full course can still swap students.
        if (*places > 0
            && enrolledCount(courseRef) - enrolledAmong(courseRef, dropped).size() + fresh.size() > *places) {
            outcome = EnrolOutcome::Full;
            return;
        }
        deleteWhereIn(QStringLiteral("DELETE FROM StudentsEnrolled WHERE CourseRef = ? AND"), {courseRef},
                      QStringLiteral("ContactRef"), dropped);
        // What the screen needs to know of the writes is read in the insert's round trip.
        std::vector<ado::Connection::Read> after;
        if (change) {
            after.push_back(stampRead(courseRef, wrote.stampAfter));
            if (!dropped.isEmpty()) {
                ado::Connection& db = DBConnection();
                after.push_back(
                    {QStringLiteral("SELECT ContactRef FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef IN ")
                         + ado::numberListSql(db.dialect()) + QStringLiteral(" LIMIT 1"),
                     {courseRef, ado::numberListValue(db.dialect(), dropped)},
                     [&](const ado::RowView&) { wrote.droppedAttended = true; },
                     {}});
            }
        }
        enrolNew(courseRef, fee, fresh, std::move(after));
        outcome = EnrolOutcome::Enrolled;
        wrote.added = fresh;
        wrote.dropped = dropped;
        wrote.stampBefore = stamp;
    });
    if (missing)
        *missing = done ? gone : QList<qint32>();
    if (change)
        *change = done && outcome == EnrolOutcome::Enrolled ? wrote : EnrolmentChange();
    // The screen reads the new students' rows next, once the picker has closed: the server
    // works on them meanwhile.
    if (change && !change->added.isEmpty())
        DBConnection().readAhead(EnrolledStudentsQuery(true), studentListParams(courseRef, &change->added));
    return done ? outcome : EnrolOutcome::Failed;
}

qint32 ADO_Course_EnrolmentLimit(qint32 courseRef, std::optional<qint32> limit)
{
    if (limit)
        return *limit;
    qint32 stored = 0;
    RunWithRetry(QStringLiteral("ADO_Course_EnrolmentLimit"), [&] {
        stored = DBConnection()
                     .scalar(QStringLiteral("SELECT \"Limit\" FROM Courses WHERE CourseRef = ?"), {courseRef})
                     .toInt();
    });
    return stored;
}

bool ADO_Course_RemoveStudent(qint32 courseRef, qint32 contactRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_RemoveStudent"), [&] {
        touchCourse(courseRef, false);
        DBConnection().execute(QStringLiteral("DELETE FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                               {courseRef, contactRef});
    });
}

bool ADO_Course_IsEnrolled(qint32 courseRef, qint32 contactRef, bool* failed)
{
    bool enrolled = true;
    const bool done = RunWithRetry(QStringLiteral("ADO_Course_IsEnrolled"),
                                   [&] { enrolled = isEnrolled(courseRef, contactRef); });
    if (failed)
        *failed = !done;
    return enrolled;
}

std::optional<qint32> ADO_Course_PlacesLeft(qint32 courseRef)
{
    std::optional<qint32> left = -1;
    RunWithRetry(QStringLiteral("ADO_Course_PlacesLeft"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT \"Limit\" FROM Courses WHERE CourseRef = ?"),
                                        {courseRef});
        if (rs->eof()) {
            left = std::nullopt;
            return;
        }
        const qint32 limit = rs->value(QStringLiteral("Limit")).toInt();
        if (limit <= 0) {
            left = limit;
            return;
        }
        const qint32 count = enrolledCount(courseRef);
        left = count == limit ? -limit : limit - count;
    });
    return left;
}

// ---------------------------------------------------------------- fast-enrolment rows

QString FastEnrolKey(qint32 courseRef, qint32 contactRef)
{
    return QLatin1Char('?') + QString::number(courseRef) + QLatin1Char('!') + QString::number(contactRef);
}

QString DiscountText(Currency fee, Currency discount, const QString& concessionType)
{
    QString text = discount.toLocaleText(2) + QStringLiteral("%, ")
                   + (fee - NetFee(fee, discount).rounded(2)).toLocaleText(2);
    if (!concessionType.isEmpty())
        text += QStringLiteral(" (") + concessionType + QLatin1Char(')');
    return text;
}

QString TaxText(const QString& taxName, Currency taxRate)
{
    return taxName + QStringLiteral(" @ ") + taxRate.toLocaleText(2) + QLatin1Char('%');
}

FastEnrolRow FastEnrolRowOf(const ctl::ListItem& item)
{
    if (item.tag().userType() == qMetaTypeId<FastEnrolRow>())
        return item.tag().value<FastEnrolRow>();
    FastEnrolRow row;
    const QString key = item.key();
    const qsizetype bang = key.indexOf(QLatin1Char('!'));
    // A card number once appended after "@" is no part of the contact's key.
    const qsizetype at = key.indexOf(QLatin1Char('@'));
    row.courseRef = key.mid(1, bang < 0 ? -1 : bang - 1).toInt();
    row.contactRef = bang < 0 ? 0 : key.mid(bang + 1, at < 0 ? -1 : at - bang - 1).toInt();
    return row;
}

void SetFastEnrolRow(ctl::ListItem& item, const FastEnrolRow& row)
{
    item.setTag(QVariant::fromValue(row));
    const auto date = [](qint32 d) { return d == 0 ? QStringLiteral("") : QString::number(d); };
    const bool priced = row.fee > Currency();
    item.setSubItem(2, row.fee.toLocaleText(2));
    item.setSubItem(3, priced ? DiscountText(row.fee, row.discount, row.concessionType) : Currency().toLocaleText(2));
    item.setSubItem(4,
                    priced || !row.taxName.isEmpty() ? TaxText(row.taxName, row.taxRate) : Currency().toLocaleText(2));
    item.setSubItem(5, row.paid.cash.toLocaleText(2));
    item.setSubItem(6, row.paid.cheque.toLocaleText(2));
    item.setSubItem(7, row.paid.card.toLocaleText(2));
    for (int i = 0; i < 5; ++i)
        item.setSubItem(8 + i, row.paid.vouchers[i].toLocaleText(2));
    item.setSubItem(13, row.receiptNo);
    item.setSubItem(14, row.waiting ? QStringLiteral("On Waiting List") : row.notes);
    item.setSubItem(15, row.card.holderName);
    item.setSubItem(16, row.card.holderAddr);
    item.setSubItem(17, row.card.type);
    item.setSubItem(18, date(row.card.validFrom));
    item.setSubItem(19, date(row.card.validTo));
    item.setSubItem(20, row.card.issueNo);
    item.setSubItem(21, row.keywords);
    item.setSubItem(22, date(row.latestDate));
}

void ADO_Course_DummyEnrollStudent(qint32 courseRef, qint32 contactRef, ctl::ListItem& item)
{
    RunWithRetry(QStringLiteral("ADO_Course_DummyEnrollStudent"), [&] {
        const EnrolmentFee fee = feeRule(courseRef, contactRef);
        if (fee.fee <= Currency())
            return;
        FastEnrolRow row = FastEnrolRowOf(item);
        row.courseRef = courseRef;
        row.contactRef = contactRef;
        row.fee = fee.fee;
        row.discount = fee.discount;
        row.concessionType = fee.concessionType;
        row.taxName = taxName();
        row.taxRate = taxRate();
        row.paid.cash = AmountDue(row.fee, row.discount, row.taxRate);
        SetFastEnrolRow(item, row);
    });
}

// ---------------------------------------------------------------- the list and attendance

QString EnrolledStudentsQuery(bool byKeys)
{
    // The list's own columns in a fixed order: the fill reads them by position, the payments
    // last, summed by the engine where it keeps them exactly.
    static const QStringList payments{
        QStringLiteral("StudentsEnrolled.AmountPaid"), QStringLiteral("StudentsEnrolled.ChequePaid"),
        QStringLiteral("StudentsEnrolled.CCardPaid"),  QStringLiteral("StudentsEnrolled.Vouchers"),
        QStringLiteral("StudentsEnrolled.Vouchers2"),  QStringLiteral("StudentsEnrolled.Vouchers3"),
        QStringLiteral("StudentsEnrolled.Vouchers4"),  QStringLiteral("StudentsEnrolled.Vouchers5")};
    const ado::Dialect dialect = DBConnection().dialect();
    return QStringLiteral("SELECT StudentsEnrolled.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                          "StudentsEnrolled.BasicFee, StudentsEnrolled.Discount, StudentsEnrolled.TaxRate, ")
           + ado::amountsSum(dialect, payments) + QStringLiteral(" FROM StudentsEnrolled ")
           + contactNamesJoin(QStringLiteral("StudentsEnrolled.ContactRef"))
           + QStringLiteral(" WHERE StudentsEnrolled.CourseRef = ?")
           + (byKeys ? QStringLiteral(" AND StudentsEnrolled.ContactRef IN ") + ado::numberListSql(dialect) : QString())
           + QStringLiteral(" ORDER BY ") + byNamesOrder(QStringLiteral("Contacts.ContactRef"));
}

namespace {

const char* const kListStampProperty = "courseChangeStamp";

// Reads the course's students (those of keys alone, when given) in the list's order, each
// pair once, and gives each to take(contactRef, surname, forename, paid state).
template <class Take>
void readStudents(qint32 courseRef, const QList<qint32>* keys, Take take)
{
    // Read by position as the engine hands the rows over: a big course lists thousands.
    enum { ContactRef, Surname, Forename, BasicFee, Discount, TaxRate, FirstPayment };
    QString surnameRead, forenameRead;
    qint32 last = 0;
    bool first = true;
    const QVariantList params = studentListParams(courseRef, keys);
    DBConnection().readColumns(EnrolledStudentsQuery(keys != nullptr), params, [&](const ado::RowView& rs) {
        // A pair stored twice by an older database is listed once: its rows come together.
        const auto contactRef = qint32(rs.integer(ContactRef));
        if (!first && contactRef == last)
            return;
        first = false;
        last = contactRef;
        const Currency due = AmountDue(Currency::fromColumn(rs, BasicFee), Currency::fromColumn(rs, Discount),
                                       Currency::fromColumn(rs, TaxRate));
        // An empty payment column leaves paid unknown (a sum of them is then empty).
        Currency paid;
        bool known = true;
        for (int c = FirstPayment, end = rs.count(); c < end; ++c) {
            bool stored = true;
            paid += Currency::fromColumn(rs, c, &stored);
            known = stored && known;
        }
        take(contactRef, rs.text(Surname, surnameRead), rs.text(Forename, forenameRead),
             PaymentStatus(paid, due, known));
    });
}

// Rows of the list read apart, in its order: where each one's surname ends in its text kept
// for placing them among others (a surname may hold ", " itself).
struct StudentRows {
    ctl::FastListModel rows{QStringList{QString(), QString()}};
    QList<qsizetype> surnameSizes;

    QStringView surname(int row) const { return rows.textViewAt(row).left(surnameSizes.at(row)); }
    QStringView forename(int row) const { return rows.textViewAt(row).sliced(surnameSizes.at(row) + 2); }
};

void readStudentRows(qint32 courseRef, const QList<qint32>& keys, StudentRows& out)
{
    out.rows.beginFill();
    out.surnameSizes.clear();
    out.surnameSizes.reserve(keys.size());
    try {
        readStudents(courseRef, &keys,
                     [&](qint32 contactRef, QStringView surname, QStringView forename, const QString& paid) {
                         out.rows.appendColumns(contactRef, 0, {{surname, u", ", forename}, {paid}});
                         out.surnameSizes.append(surname.size());
                     });
    } catch (...) {
        out.rows.endFill();
        out.rows.clear();
        throw;
    }
    out.rows.endFill();
}

ado::Connection::Read stampRead(qint32 courseRef, qint64& stamp)
{
    return {QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"),
            {courseRef},
            [&stamp](const ado::RowView& r) { stamp = r.isNull(0) ? 0 : r.integer(0); },
            {}};
}

qint64 readStamp(qint32 courseRef)
{
    qint64 stamp = -1;
    const ado::Connection::Read read = stampRead(courseRef, stamp);
    DBConnection().readColumns(read.sql, read.params, read.onRow);
    return stamp;
}

// Qt's comparison without regard to case, to its sign. Over ASCII it folds A-Z alone, done
// here without a call a character; from the first character beyond ASCII, Qt's own.
int compareCaseBlind(QStringView x, QStringView y)
{
    const qsizetype common = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t p = x[i].unicode(), q = y[i].unicode();
        if (p >= 0x80 || q >= 0x80)
            return x.sliced(i).compare(y.sliced(i), Qt::CaseInsensitive);
        const int fp = p >= u'A' && p <= u'Z' ? p + 32 : p, fq = q >= u'A' && q <= u'Z' ? q + 32 : q;
        if (fp != fq)
            return fp - fq;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Where ", " first stands in a list's text from `from` on, or -1: the names before it are
// short, and this is looked for thousands of times as rows are placed.
qsizetype commaAt(QStringView text, qsizetype from = 0)
{
    for (qsizetype i = from, last = text.size() - 1; i < last; ++i)
        if (text[i] == u',' && text[i + 1] == u' ')
            return i;
    return -1;
}

// The list's order as the client sees it, surname, forename without regard to case, then
// key; the engine's may differ in letters beyond ASCII, which the engine is asked about.
int compareNames(QStringView surnameA, QStringView forenameA, qint32 a, QStringView surnameB, QStringView forenameB,
                 qint32 b)
{
    if (const int c = compareCaseBlind(surnameA, surnameB))
        return c;
    if (const int c = compareCaseBlind(forenameA, forenameB))
        return c;
    return a < b ? -1 : a > b ? 1 : 0;
}

void setListStamp(QObject& list, qint64 stamp)
{
    list.setProperty(kListStampProperty, stamp);
}

} // namespace

qint64 EnrolledStudentsStamp(const QObject& list)
{
    const QVariant stamp = list.property(kListStampProperty);
    return stamp.isValid() ? stamp.toLongLong() : -1;
}

void ADO_Course_ShowEnrolledStudents(qint32 courseRef, ctl::ListView& list)
{
    qint64 stamp = -1;
    const QString comma = QStringLiteral(", ");
    const bool read = RunWithRetry(QStringLiteral("ADO_Course_ShowEnrolledStudents"), [&] {
        list.clearItems();
        // Read first: a change another copy makes while the rows are read moves it past this.
        stamp = readStamp(courseRef);
        // The rows are made apart and join the list in one insertion.
        QList<ctl::ListItem*> items;
        try {
            readStudents(courseRef, nullptr,
                         [&](qint32 contactRef, QStringView surname, QStringView forename, const QString& paid) {
                             QString text;
                             text.reserve(surname.size() + comma.size() + forename.size());
                             text.append(surname).append(comma).append(forename);
                             ctl::ListItem* item = list.makeItem(studentKey(contactRef), text);
                             items.append(item);
                             item->setSubItem(1, paid);
                         });
        } catch (...) {
            qDeleteAll(items);
            throw;
        }
        list.addItems(items);
    });
    setListStamp(list, read ? stamp : -1);
    selectFirst(list);
}

void ADO_Course_ShowEnrolledStudents(qint32 courseRef, ctl::FastListView& view)
{
    qint64 stamp = -1;
    ctl::FastListModel& list = view.rows();
    const bool read = RunWithRetry(QStringLiteral("ADO_Course_ShowEnrolledStudents"), [&] {
        list.beginFill();
        try {
            // Read first: a change another copy makes while the rows are read moves it past this.
            stamp = readStamp(courseRef);
            readStudents(courseRef, nullptr,
                         [&](qint32 contactRef, QStringView surname, QStringView forename, const QString& paid) {
                             list.appendColumns(contactRef, 0, {{surname, u", ", forename}, {paid}});
                         });
        } catch (...) {
            list.endFill();
            list.clear();
            throw;
        }
        list.endFill();
    });
    setListStamp(view, read ? stamp : -1);
    if (view.count() > 0)
        view.setCurrentRowSelected(0);
}

bool ADO_Course_PlaceEnrolledStudents(qint32 courseRef, ctl::FastListView& view, const EnrolmentChange& change,
                                      QList<restree::ResourceTree::PlacedStudent>* placed)
{
    if (placed)
        placed->clear();
    if (change.stampBefore < 0 || EnrolledStudentsStamp(view) != change.stampBefore)
        return false;
    ctl::FastListModel& list = view.rows();
    StudentRows fresh;
    const bool read = RunWithRetry(QStringLiteral("ADO_Course_PlaceEnrolledStudents"), [&] {
        if (!change.added.isEmpty())
            readStudentRows(courseRef, change.added, fresh);
    });
    const int added = fresh.rows.count();
    if (!read || added != change.added.size())
        return false;
    if (!change.dropped.isEmpty()) {
        const QSet<qint32> dropped(change.dropped.cbegin(), change.dropped.cend());
        QList<int> gone;
        for (int r = 0, n = list.count(); r < n; ++r)
            if (dropped.contains(list.keyAt(r)))
                gone.append(r);
        list.removeRowsAt(gone);
    }
    // Each new row's place among the rows shown, found by halves as the client compares
    // names: the shown rows are not all read for it.
    const int shown = list.count();
    // Looked at by the thousand as the rows are placed: the names are views of the list's text.
    struct Names {
        QStringView surname, forename;
        qint32 contactRef = 0;
    };
    const auto namesAt = [&](int i) {
        Names n;
        const QStringView text = list.textViewAt(i);
        const qsizetype at = commaAt(text);
        n.surname = at < 0 ? text : text.left(at);
        n.forename = at < 0 ? QStringView() : text.mid(at + 2);
        n.contactRef = list.keyAt(i);
        return n;
    };
    QList<int> places;
    places.reserve(added);
    for (int j = 0; j < added; ++j) {
        const qint32 contactRef = fresh.rows.keyAt(j);
        const auto before = [&](int i) {
            const Names n = namesAt(i);
            return compareNames(n.surname, n.forename, n.contactRef, fresh.surname(j), fresh.forename(j), contactRef)
                   < 0;
        };
        // From the last one's place in growing steps, then by halves: the rows looked at lie
        // near one another in the list's texts rather than all over tens of thousands.
        int low = places.isEmpty() ? 0 : places.constLast(), high = shown;
        for (int step = 1; low < high; step *= 2) {
            const int probe = low + std::min(step, high - low) - 1;
            if (!before(probe)) {
                high = probe;
                break;
            }
            low = probe + 1;
        }
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (before(mid))
                low = mid + 1;
            else
                high = mid;
        }
        places.append(low);
    }
    // Every pair of rows side by side that holds a new one must be in the engine's order, and
    // then the whole list is: the new rows with the shown ones beside them, sent as values,
    // come back from the engine in the order placed.
    bool ordered = false;
    {
        // The shown rows' names stand for themselves in the list's text, which stays as it is
        // while they are looked at.
        QList<ado::CaseBlindRow> meeting;
        meeting.reserve(3 * qsizetype(added));
        int lastShown = -1;
        bool plain = true;
        const auto meetShown = [&](int i) {
            if (i < 0 || i >= shown || i <= lastShown)
                return;
            const Names n = namesAt(i);
            // Its text tells the surname from the forename, one comma after the surname: the
            // engine is asked of no other.
            const QStringView text = list.textViewAt(i);
            plain = plain && n.surname.size() < text.size() && commaAt(text, n.surname.size() + 1) < 0;
            meeting.append({QString::fromRawData(n.surname.data(), n.surname.size()),
                            QString::fromRawData(n.forename.data(), n.forename.size()), n.contactRef});
            lastShown = i;
        };
        for (int j = 0; j < added; ++j) {
            meetShown(places.at(j) - 1);
            const QStringView surname = fresh.surname(j), forename = fresh.forename(j);
            meeting.append({QString::fromRawData(surname.data(), surname.size()),
                            QString::fromRawData(forename.data(), forename.size()), fresh.rows.keyAt(j)});
            if (j + 1 == added || places.at(j + 1) != places.at(j))
                meetShown(places.at(j));
        }
        QList<qint32> ours, engine;
        ours.reserve(meeting.size());
        for (const ado::CaseBlindRow& m : std::as_const(meeting))
            ours.append(m.key);
        ordered = plain
                  && RunWithRetry(QStringLiteral("ADO_Course_PlaceEnrolledStudents"),
                                  [&] { engine = ado::caseBlindOrder(DBConnection(), meeting); })
                  && engine == ours;
    }
    if (!ordered)
        return false;
    if (placed)
        for (int j = 0; j < added; ++j) {
            const qint32 after = j > 0 && places.at(j - 1) == places.at(j) ? fresh.rows.keyAt(j - 1)
                                 : places.at(j) > 0                        ? list.keyAt(places.at(j) - 1)
                                                                           : 0;
            placed->append({places.at(j) + j, fresh.rows.keyAt(j), after, fresh.rows.textAt(j)});
        }
    list.insertRowsAt(places, fresh.rows);
    setListStamp(view, change.stampAfter);
    if (view.count() > 0)
        view.setCurrentRowSelected(0);
    return true;
}

bool ADO_Course_StudentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_StudentAttended"),
                            [&] { studentAttended(courseRef, eventRef, contactRef); });
}

bool ADO_Course_Attended(qint32 courseRef, qint32 eventRef, const ctl::FastListModel& chosenRows,
                         RemovedMeanwhile* removed)
{
    const QList<qint32> chosen = chosenRows.keys();
    QList<qint32> gone;
    const bool done = RunInTransaction(QStringLiteral("ADO_Course_Attended"), [&] {
        gone.clear();
        touchCourse(courseRef, false);
        ado::Connection& db = DBConnection();
        if (chosen.isEmpty()) {
            db.execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                       {courseRef, eventRef});
            return;
        }
        // The difference from what is stored, many rows a statement.
        QSet<qint32> stored;
        db.readColumns(QStringLiteral("SELECT ContactRef FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                       {courseRef, eventRef}, [&](const ado::RowView& row) { stored.insert(qint32(row.integer(0))); });
        const QSet<qint32> wanted(chosen.cbegin(), chosen.cend());
        QList<Attendee> went, came;
        for (qint32 contactRef : std::as_const(stored))
            if (!wanted.contains(contactRef))
                went.append({contactRef, eventRef});
        QSet<qint32> added;
        for (qint32 contactRef : std::as_const(chosen))
            if (!stored.contains(contactRef) && !added.contains(contactRef)) {
                added.insert(contactRef);
                came.append({contactRef, eventRef});
            }
        // The event is held with them; gone, nothing is saved and the picker says so.
        holdEvent(courseRef, eventRef);
        const QList<Attendee> there = holdAttendees(courseRef, came);
        if (there.size() != came.size()) {
            const QSet<Attendee> found(there.cbegin(), there.cend());
            for (const Attendee& a : std::as_const(came))
                if (!found.contains(a))
                    gone.append(a.contactRef);
        }
        deleteAttendance(courseRef, went);
        insertAttendance(courseRef, there);
    });
    if (removed) {
        *removed = RemovedMeanwhile();
        if (done) {
            for (qint32 contactRef : std::as_const(gone))
                removed->names.append(RemovedStudentName(chosenRows.textAt(chosenRows.findKey(contactRef))));
            removed->attendance = !gone.isEmpty();
        }
    }
    return done;
}

void ADO_Course_ShowAttendedStudents(qint32 courseRef, qint32 eventRef, ctl::ListView& list)
{
    ADO_Course_ShowEnrolledStudents(courseRef, list);
    RunWithRetry(QStringLiteral("ADO_Course_ShowAttendedStudents"), [&] {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT AttendanceRecord.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename "
                           "FROM AttendanceRecord INNER JOIN Contacts ON AttendanceRecord.ContactRef = "
                           "Contacts.ContactRef WHERE AttendanceRecord.CourseRef = ? AND AttendanceRecord.EventNo = ? "
                           "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef"),
            {courseRef, eventRef});
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 contactRef = rs->integer(QStringLiteral("ContactRef"));
            if (ctl::ListItem* student = list.findItem(studentKey(contactRef))) {
                student->setChecked(true);
                continue;
            }
            const QString key = QLatin1Char('!') + QString::number(contactRef);
            if (list.findItem(key))
                continue;
            ctl::ListItem* item = list.addItem(key, studentText(*rs));
            item->setChecked(true);
            item->setSubItem(1, QStringLiteral("Not Enrolled"));
        }
    });
}

// ---------------------------------------------------------------- re-pricing

void ADO_Course_ChangePercentage(const QString& name, Currency percentage, Currency hardDiscount,
                                 PercentPickerView& picker)
{
    const QString procName = QStringLiteral("ADO_Course_ChangePercentage");
    if (!RunWithRetry(procName, [&] {
            RecordsetPtr rs = OpenRecordset(
                QStringLiteral("SELECT DISTINCT Courses.CourseRef, Courses.Title FROM Courses INNER JOIN "
                               "StudentsEnrolled ON Courses.CourseRef = StudentsEnrolled.CourseRef WHERE "
                               "StudentsEnrolled.ConcessionType = ? ORDER BY Courses.Title, Courses.CourseRef"),
                {name});
            for (; !rs->eof(); rs->moveNext())
                picker.addCourse(rs->text(QStringLiteral("Title")), rs->integer(QStringLiteral("CourseRef")));
        }))
        return;
    if (picker.courseCount() == 0)
        return;
    const QString title = QStringLiteral("Concession Update");
    if (dlg::messageBox(QString::number(picker.courseCount())
                            + QStringLiteral(" Course(s) have Students on this concession.\r"
                                             "Would you like to update them to the new conecession value?"),
                        dlg::YesNo | dlg::Question, title)
        != dlg::Yes)
        return;
    picker.showPicker();
    const QList<qint32> chosen = picker.chosenCourses();
    if (chosen.isEmpty())
        return;
    const Currency percent = qMin(percentage, kHundred);
    for (qint32 courseRef : chosen) {
        const bool done = RunInTransaction(procName, [&] {
            RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ContactRef, BasicFee FROM StudentsEnrolled WHERE "
                                                           "ConcessionType = ? AND CourseRef = ?"),
                                            {name, courseRef});
            for (; !rs->eof(); rs->moveNext()) {
                const Currency fee = Currency::fromVariant(rs->value(QStringLiteral("BasicFee")));
                Currency discount = percent;
                if (fee > Currency() && hardDiscount > Currency())
                    discount = qMax(discount, qMin(Currency::percentage(hardDiscount, fee), kHundred));
                DBConnection().execute(
                    QStringLiteral("UPDATE StudentsEnrolled SET Discount = ? WHERE CourseRef = ? AND ContactRef = ?"),
                    {discount.toVariant(), courseRef, rs->integer(QStringLiteral("ContactRef"))});
            }
        });
        if (!done)
            return;
    }
    dlg::messageBox(QString::number(chosen.size()) + QStringLiteral(" Course(s) where updated."),
                    dlg::OkOnly | dlg::Information, title);
}
