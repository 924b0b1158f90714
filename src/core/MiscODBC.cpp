/*
 * Runs queries and keyed writes, and turns a duplicate, a record deleted meanwhile and other
 * failures into return values and messages. An add or update behind a duplicate check goes through
 * RunDuplicateChecked: it opens a transaction, locks the table, checks, writes and commits. A
 * record found missing is remembered after the unit ends, so KeyAfterFailure can give its value
 * first and ReportRecordMissing can tell the user later. Two pieces of state are shared: the chain
 * of RecordNames, and the note of what the current transaction holds. The procedures that fill
 * lists and boxes come last.
 */
#include "core/MiscODBC.h"
#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/Currency.h"
#include "core/DecodeDateFunc.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QLineEdit>
#include <QRegularExpression>

void ReadRowsByKeys(const QString& head, const QList<qint32>& keys,
                    const std::function<void(const ado::RowView&)>& onRow)
{
    // The keys go as one value: the engine reads them itself, where a mark for each had the
    // driver bind hundreds of values a statement.
    ado::Connection& db = DBConnection();
    const QString sql = ado::numberListCondition(db.dialect(), head);
    // With 1200 keys this runs three statements, of 500, 500 and 200 keys; with no keys it runs
    // none. Rows come in the order of the parts, so onRow must not count on one order across all
    // the keys.
    for (qsizetype start = 0; start < keys.size(); start += KeysPerQuery)
        db.readColumns(sql, {ado::numberListValue(db.dialect(), keys.mid(start, KeysPerQuery))}, onRow);
}

RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params)
{
    return DBConnection().openRecordset(sql, params);
}

void CloseRecordset(RecordsetPtr& rs)
{
    rs.reset();
}

qint32 InsertReturningKey(const QString& procName, const QString& sql, const QVariantList& params)
{
    const QVariant key = DBConnection().insertReturning(sql, params);
    // A null key would turn into 0 in toInt, and AddUnlessDuplicate would then give its caller the
    // value for a duplicate, so it is raised as a failure instead.
    if (!key.isValid() || key.isNull())
        throw AppError(0, procName, QStringLiteral("The new row's key could not be read back."));
    return key.toInt();
}

void UpdateByKey(const QString& sql, const QVariantList& params)
{
    if (DBConnection().execute(sql, params) != 0)
        return;
    // "UPDATE table ... WHERE key = ?" names its record by the last value: the user is told which.
    static const QRegularExpression byKey(QStringLiteral("^\\s*UPDATE\\s+(\\w+)\\s.*\\sWHERE\\s+\\w+\\s*=\\s*\\?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // For "UPDATE City SET City = ? WHERE City_ID = ?" with the values "York" and 7, this captures
    // "City" and the error names key 7. A WHERE with a second condition does not match, since the
    // last value need not be the key there; the error then goes out without table or key.
    const QRegularExpressionMatch m = byKey.match(sql);
    if (!m.hasMatch() || params.isEmpty())
        throw RecordMissingError();
    throw RecordMissingError(m.captured(1), {params.last().toInt()});
}

ChangedUpdate ChangedColumnsUpdate(const RecordTable& record, qint32 key, const QList<ColumnEdit>& columns)
{
    ChangedUpdate out;
    QStringList sets;
    for (const ColumnEdit& c : columns) {
        // A null text binds as an empty one, and compares equal to it.
        if (c.shown.isNull() == c.now.isNull() && c.shown == c.now)
            continue;
        sets << QLatin1String(c.column) + QStringLiteral(" = ?");
        out.values << c.now;
    }
    // Counted before the key is set to itself below, so an unchanged record keeps 0 and
    // UpdateChangedColumns can tell the two cases apart.
    out.changed = int(sets.size());
    const QString keyColumn = QLatin1String(record.key);
    if (sets.isEmpty())
        sets << keyColumn + QStringLiteral(" = ") + keyColumn;
    out.sql = QStringLiteral("UPDATE ") + QLatin1String(record.table) + QStringLiteral(" SET ")
              + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?");
    // The key must come last: its mark is the last in the statement, and UpdateByKey takes the
    // last value as the key of a missing record.
    out.values << key;
    return out;
}

void UpdateChangedColumns(const RecordTable& record, qint32 key, const QList<ColumnEdit>& columns)
{
    const ChangedUpdate update = ChangedColumnsUpdate(record, key, columns);
    if (update.changed == 0)
        HoldRecord(record, key);
    else
        UpdateByKey(update.sql, update.values);
}

QString RecordMissingText()
{
    return QStringLiteral("This record no longer exists: another user may have deleted it.");
}

QString DeletedMeanwhileText(const NamedRecord& record)
{
    QString text = QStringLiteral("The ") + record.kind + QStringLiteral(" '") + record.name
                   + QStringLiteral("' was deleted by another user");
    return text + (record.edited ? QStringLiteral(": your changes cannot be saved.") : QStringLiteral("."));
}

namespace {
// The innermost living RecordNames, or nullptr. Each object keeps the one before it in m_outer, so
// nested ones form a chain.
RecordNames* g_recordNames = nullptr;
} // namespace

RecordNames::RecordNames(QList<NamedRecord> names) : m_names(std::move(names)), m_outer(g_recordNames)
{
    g_recordNames = this;
}

RecordNames::~RecordNames()
{
    // Right only when the objects end in the reverse order of their making, as local variables do;
    // otherwise the pointer could be left on one that has ended.
    g_recordNames = m_outer;
}

const NamedRecord* RecordNames::gone() const
{
    // The pointer leads into m_names, so it must not be used after this object has ended.
    return m_gone < 0 ? nullptr : &m_names[m_gone];
}

bool RecordNames::wentMeanwhile(const RecordTable& record) const
{
    return gone() && gone()->record == record;
}

bool ReportRecordMissing(const QString& title)
{
    if (!RecordWasMissing())
        return false;
    ClearRecordMissing();
    QString text = RecordMissingText();
    if (RecordNames* names = g_recordNames) {
        const MissingRecord missing = WhatWasMissing();
        for (qsizetype i = 0; i < names->m_names.size(); ++i) {
            const NamedRecord& n = names->m_names[i];
            // A record not yet stored (key 0) and a reference's placeholder are never gone.
            if (n.key <= 0 || (!n.edited && n.key == PlaceholderKey(n.record)))
                continue;
            // The table is compared without regard to case, because its name may come from the
            // text of a statement. When the error carries no keys, the table alone decides, and
            // the first named record of that table is the one told.
            if (missing.table.compare(QLatin1String(n.record.table), Qt::CaseInsensitive) != 0
                || !(missing.keys.isEmpty() || missing.keys.contains(n.key)))
                continue;
            // Kept as a position for gone() and wentMeanwhile(), which the screen can ask once the
            // message has been shown.
            names->m_gone = i;
            text = DeletedMeanwhileText(n);
            break;
        }
    }
    dlg::messageBox(text, dlg::OkOnly | dlg::Exclamation, title);
    return true;
}

bool ToldIfMissing(bool done, const QString& title)
{
    if (!done)
        ReportRecordMissing(title);
    return done;
}

qint32 KeyAfterFailure()
{
    // Reads the state without clearing it, so that a later ReportRecordMissing, for example
    // through ReportDuplicate, still finds the loss to tell.
    return RecordWasMissing() ? RecordMissing : -1;
}

namespace {

// What the current transaction already holds: row keys by table, and table locks (under
// "lock " and the table's name). Forgotten when another transaction begins.
struct HeldByTransaction {
    const ado::Connection* connection = nullptr;
    quint64 transaction = 0;
    QHash<QString, QSet<qint32>> keys;
};

// Gives the set of one table, made empty when there is none. Use the reference before calling this
// for another table: adding an entry to the hash may move the sets.
QSet<qint32>& heldOf(const QString& table)
{
    static HeldByTransaction held;
    ado::Connection& db = DBConnection();
    // A change of connection or transaction number empties all the sets, as the locks they stand
    // for ended with the old transaction. Outside a transaction every call empties them, so
    // nothing is ever taken as held there.
    if (held.connection != &db || held.transaction != db.transactionNumber() || !db.inTransaction()) {
        held.connection = &db;
        held.transaction = db.transactionNumber();
        held.keys.clear();
    }
    return held.keys[table];
}

} // namespace

QList<qint32> NotYetHeld(const char* table, const QList<qint32>& keys)
{
    const QSet<qint32>& held = heldOf(QLatin1String(table));
    QList<qint32> out;
    out.reserve(keys.size());
    QSet<qint32> taken;
    taken.reserve(keys.size());
    // Keeps the order of the first appearances: with 9 already held, the keys 4, 9, 4, 6 give 4,
    // 6. The result is not noted as held here; that is for NoteHeld, once the rows really are.
    for (qint32 key : keys)
        if (!held.contains(key) && !taken.contains(key)) {
            taken.insert(key);
            out.append(key);
        }
    return out;
}

void NoteHeld(const char* table, const QList<qint32>& keys)
{
    // Has an effect only inside a transaction, since outside one the next call of heldOf drops
    // what is noted here.
    QSet<qint32>& held = heldOf(QLatin1String(table));
    held.reserve(held.size() + keys.size());
    for (qint32 key : keys)
        held.insert(key);
}

// Marks of a table's locks in what the transaction holds of "lock <table>".
constexpr qint32 kSharedLock = 0;
// This mark also covers the shared lock: ShareTableLock asks for nothing when it finds either
// mark, while LockTableForDuplicateCheck is content only with this one.
constexpr qint32 kWholeLock = 1;

void LockTableForDuplicateCheck(const QString& table)
{
    ado::Connection& db = DBConnection();
    // Taken once a transaction, however many adds and checks it makes: the lock lasts until
    // it ends.
    QSet<qint32>& taken = heldOf(QStringLiteral("lock ") + table);
    if (db.inTransaction() && taken.contains(kWholeLock))
        return;
    // lower() makes "City" and "city" the same lock on the server. The marks go by exact spelling,
    // so another spelling asks again, which PostgreSQL grants at once to the transaction that
    // already holds the lock.
    if (db.dialect() == ado::Dialect::Postgres) {
        // Released by the transaction's end; the first number keeps clear of other users' locks.
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext(lower(?)))"), {table});
    } else if (db.engine() == ado::Engine::Odbc) {
        // The driver begins deferred: a write that changes nothing takes the write lock now.
        db.execute(QStringLiteral("UPDATE Version SET DBVersion = DBVersion WHERE 1 = 0"));
    }
    // A direct SQLite connection begins every transaction immediate, holding the lock already.
    taken.insert(kWholeLock);
}

void ShareTableLock(const QString& table, std::span<const ado::Connection::Read> then)
{
    ado::Connection& db = DBConnection();
    // Taken once a transaction, and not where the whole lock is held already.
    QSet<qint32>& taken = heldOf(QStringLiteral("lock ") + table);
    if (db.inTransaction() && (taken.contains(kSharedLock) || taken.contains(kWholeLock))) {
        // Only the request for the lock is left out here; the caller's queries must still run.
        db.readColumns(then);
        return;
    }
    std::vector<ado::Connection::Read> reads;
    if (db.dialect() == ado::Dialect::Postgres)
        reads.push_back({QStringLiteral("SELECT pg_advisory_xact_lock_shared(1952539, hashtext(lower(?)))"),
                         {table},
                         [](const ado::RowView&) {},
                         {}});
    else if (db.engine() == ado::Engine::Odbc)
        db.execute(QStringLiteral("UPDATE Version SET DBVersion = DBVersion WHERE 1 = 0"));
    // The lock query, where there is one, must stay in front: a query run before it could read the
    // table as it was before the other holder's changes.
    reads.insert(reads.end(), then.begin(), then.end());
    db.readColumns(reads);
    taken.insert(kSharedLock);
}

qint32 RunDuplicateChecked(const QString& procName, const QString& table, const std::function<qint32()>& change)
{
    qint32 result = -1;
    const bool ok = RunWithRetry(procName, [&] {
        // Set back for every attempt, so that a Retry does not keep a key which an earlier attempt
        // reached before it failed.
        result = -1;
        try {
            ado::Transaction tx(DBConnection());
            LockTableForDuplicateCheck(table);
            result = change();
            // A result of 0 leaves before the commit, so change must not give 0 for work that is
            // to be kept.
            if (result == 0)
                return; // a duplicate writes nothing
            tx.commit();
        } catch (const ado::DbError& e) {
            // The transaction object has already ended when this runs, as it belongs to the try
            // block. Turning the refusal into 0 here, inside the unit, lets RunWithRetry see a
            // success, so it reports no error; other errors go on to it.
            if (!e.isUniqueViolation())
                throw;
            result = 0;
        }
    });
    // A duplicate counts as a success of the unit, so its 0 passes through. Only a failed unit
    // gets -2 (record gone) or -1.
    return ok ? result : KeyAfterFailure();
}

namespace {
// The table an INSERT or UPDATE writes.
QString writtenTable(const QString& sql)
{
    static const QRegularExpression table(QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE)\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // "INSERT INTO City (City) VALUES (?)" gives "City". Any other kind of statement gives an
    // empty text, so the change has to begin with INSERT INTO or UPDATE for the lock to be on its
    // own table.
    return table.match(sql).captured(1);
}

// The duplicate check and the change run as one unit, so a Retry repeats both.
qint32 changeUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                             const QString& changeSql, const std::function<qint32()>& change)
{
    return RunDuplicateChecked(procName, writtenTable(changeSql), [&]() -> qint32 {
        // Only the presence of a row matters; its columns are not read. The recordset is a
        // temporary and is gone before change() begins to write.
        if (!OpenRecordset(duplicateSql, duplicateParams)->eof())
            return 0;
        return change();
    });
}
} // namespace

qint32 AddUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                          const QString& insertSql, const QVariantList& insertParams)
{
    // The new key has to be above 0, because 0 stands for a duplicate and negative values for
    // failures.
    return changeUnlessDuplicate(procName, duplicateSql, duplicateParams, insertSql,
                                 [&] { return InsertReturningKey(procName, insertSql, insertParams); });
}

qint32 UpdateUnlessDuplicate(const QString& procName, const QString& duplicateSql, const QVariantList& duplicateParams,
                             const QString& updateSql, const QVariantList& updateParams, qint32 key,
                             const std::function<void()>& holdFirst, const std::function<void()>& alsoDo)
{
    return changeUnlessDuplicate(procName, duplicateSql, duplicateParams, updateSql, [&] {
        if (holdFirst)
            holdFirst();
        // Raises an error when the record is gone, so alsoDo is then not run and the commit is not
        // reached; whatever holdFirst did belongs to the same transaction.
        UpdateByKey(updateSql, updateParams);
        if (alsoDo)
            alsoDo();
        // key must not be 0: RunDuplicateChecked would take it for a duplicate and leave without
        // committing the update.
        return key;
    });
}

bool ExecuteAllInTransaction(const QString& procName, std::initializer_list<const char*> statements,
                             const QVariantList& params)
{
    return RunInTransaction(procName, [&] {
        // Every statement gets the whole list of values, so all of them need the same marks in the
        // same order. The number of rows changed is not looked at: a statement that finds nothing
        // to change does not stop the rest.
        for (const char* sql : statements)
            DBConnection().execute(QLatin1String(sql), params);
    });
}

qint32 ReportDuplicate(qint32 result, const QString& text, const QString& title)
{
    // A key above 0 passes without a message. A negative result gets one only when a record was
    // found missing, so a plain -1 is not reported twice.
    if (result == 0)
        dlg::messageBox(text, dlg::OkOnly | dlg::Information, title);
    else if (result < 0)
        ReportRecordMissing(title);
    return result;
}

// ---------------------------------------------------------------- the card payment log

namespace {

// An address of any line ends on one line, its lines joined by ", ".
QString addressOnOneLine(const QString& address)
{
    QString text = address;
    // The pair must be replaced before the single "\r": "1 High St\r\nYork" becomes "1 High St,
    // York", while the other order would make two line ends of it and give "1 High St, , York".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n')).join(QStringLiteral(", "));
}

} // namespace

void ADO_CreditCard_History(ctl::ListView& list, qint32 firstDate, qint32 lastDate, bool fullNumbers)
{
    const QString symbol = GetSystemValue(2);
    RunWithRetry(QStringLiteral("ADO_CreditCard_History"), [&] {
        // Cleared inside the unit, so a Retry starts from an empty list and does not add the same
        // payments again.
        list.clearItems();
        // Both joins are inner ones, so a payment is listed only when its course and its contact
        // are still found.
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT CreditCardTransaction.*, Courses.Title, Contacts.Cust_Forename, "
                           "Contacts.Cust_Surname FROM (CreditCardTransaction INNER JOIN Courses ON "
                           "CreditCardTransaction.CourseRef = Courses.CourseRef) INNER JOIN Contacts ON "
                           "CreditCardTransaction.ContactRef = Contacts.ContactRef WHERE DateTrn >= ? AND "
                           "DateTrn <= ? ORDER BY DateTrn, CreditCardRef"),
            {firstDate, lastDate});
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 date = rs->integer(QStringLiteral("DateTrn"));
            ctl::ListItem* item = list.addItem(QStringLiteral("?")
                                                   + QString::number(rs->integer(QStringLiteral("CreditCardRef"))),
                                               date > 0 ? LongToDateString(QVariant(date)) : QString());
            item->setSubItem(1,
                             symbol + Currency::fromVariant(rs->value(QStringLiteral("AmountPaid"))).toLocaleText(2));
            item->setSubItem(2, rs->text(QStringLiteral("CardHolderName")));
            item->setSubItem(3, addressOnOneLine(rs->text(QStringLiteral("CardHolderAddr"))));
            item->setSubItem(4, rs->text(QStringLiteral("CardType")));
            item->setSubItem(5, rs->text(QStringLiteral("Title")));
            item->setSubItem(6, rs->text(QStringLiteral("Cust_Forename")) + QLatin1Char(' ')
                                    + rs->text(QStringLiteral("Cust_Surname")));
            const QString number = rs->text(QStringLiteral("CardNumber"));
            // A lower-case "x" is the sign of a number stored already masked. Such a number is
            // shown as it stands, even with fullNumbers.
            const bool whole = !number.contains(QLatin1Char('x'));
            item->setSubItem(7, fullNumbers || !whole ? number : MaskCardNumber(number));
            // -1 is the value that ADO_CreditCard_PaymentCleared writes; any other value leaves
            // the row unticked.
            item->setChecked(rs->integer(QStringLiteral("PaymentCleared")) == -1);
            // Follows the stored number and not the text shown, so a whole number that is masked
            // on screen is still bold.
            item->setBold(whole);
        }
    });
}

bool ADO_CreditCard_PaymentCleared(qint32 creditCardRef)
{
    return RunInTransaction(QStringLiteral("ADO_CreditCard_PaymentCleared"), [&] {
        DBConnection().execute(
            QStringLiteral("UPDATE CreditCardTransaction SET PaymentCleared = -1 WHERE CreditCardRef = ?"),
            {creditCardRef});
    });
}

void ADO_Assessments(ctl::ListView& list, qint32 examTypeRef, qint32 fromDate, qint32 toDate)
{
    list.clearItems();
    // The left joins keep an assessment that has no subject, type or venue, with those columns
    // left empty. The inner joins drop one without an award, and give one row for each award.
    QString sql = QStringLiteral(
        "SELECT Exam.ExamRef, Exam.ReferenceID, Exam.ExamName, Exam.DateFrom, Exam.DateTo, ExamName.Name, "
        "ExamType.Type, Venues.Description, AwardNames.AwardName FROM Exam "
        "LEFT JOIN ExamName ON Exam.ExamNameRef = ExamName.ExamNameRef "
        "LEFT JOIN ExamType ON Exam.ExamTypeRef = ExamType.ExamTypeRef "
        "LEFT JOIN Venues ON Exam.VenueRef = Venues.VenueRef "
        "INNER JOIN Awards ON Exam.ExamRef = Awards.ExamRef "
        "INNER JOIN AwardNames ON Awards.AwardRef = AwardNames.AwardRef "
        "WHERE Exam.DateFrom >= ? AND Exam.DateTo <= ?");
    // The values must follow the order of the marks: from, to, and then the type, whose condition
    // is added last.
    QVariantList params{fromDate, toDate};
    if (examTypeRef != 0) {
        sql += QStringLiteral(" AND Exam.ExamTypeRef = ?");
        params << examTypeRef;
    }
    // An assessment's rows come together, its awards by name, so its first row names the first.
    sql += QStringLiteral(" ORDER BY Exam.ExamName, Exam.ExamRef, AwardNames.AwardName, AwardNames.AwardRef");
    const auto dateText = [](const ado::Recordset& rs, const char* column) {
        const qint32 date = rs.integer(QLatin1String(column));
        return date > 0 ? LongToDateString(QVariant(date)) : QString();
    };
    RunWithRetry(QStringLiteral("ADO_Assessments"), [&] {
        RecordsetPtr rs = OpenRecordset(sql, params);
        for (; !rs->eof(); rs->moveNext()) {
            const QString key = QLatin1Char('?') + QString::number(rs->integer(QStringLiteral("ExamRef")));
            // An assessment with the awards "Gold" and "Silver" comes as two rows; the first makes
            // the entry and the second is passed over here. The same test lets a Retry skip what
            // an earlier attempt added, as the list is cleared only once, before the unit.
            if (list.findItem(key))
                continue;
            QString text = rs->text(QStringLiteral("ExamName"));
            const QString reference = rs->text(QStringLiteral("ReferenceID"));
            if (!reference.isEmpty())
                text += QStringLiteral(" (") + reference + QLatin1Char(')');
            ctl::ListItem* item = list.addItem(key, text);
            item->setSubItem(1, rs->text(QStringLiteral("Name")));
            item->setSubItem(2, rs->text(QStringLiteral("Type")));
            item->setSubItem(3, rs->text(QStringLiteral("AwardName")));
            item->setSubItem(4, rs->text(QStringLiteral("Description")));
            item->setSubItem(5, dateText(*rs, "DateFrom"));
            item->setSubItem(6, dateText(*rs, "DateTo"));
            item->setSelected(false);
        }
    });
}

void ADO_Assessment_CopyGrade(qint32 examRef, QWidget& target)
{
    // Stops at the first band that lacks either box, so position n in this list is always band n.
    // A target with boxes 0 to 4 gives five pairs, and only five bands are read.
    QList<QPair<QLineEdit*, QLineEdit*>> bands;
    // Exam holds ten bands, ScoreAbove0 to ScoreAbove9.
    for (int band = 0; band < 10; ++band) {
        auto* score = target.findChild<QLineEdit*>(QStringLiteral("ScoreText_%1").arg(band));
        auto* grade = target.findChild<QLineEdit*>(QStringLiteral("GradeText_%1").arg(band));
        if (!score || !grade)
            break;
        bands.append(qMakePair(score, grade));
    }
    QStringList scores, grades;
    const bool read = RunWithRetry(QStringLiteral("ADO_Assessment_CopyGrade"), [&] {
        // Emptied for each attempt: values left by a failed one would shift the bands and make the
        // lists longer than the pairs of boxes.
        scores.clear();
        grades.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT * FROM Exam WHERE ExamRef = ?"), {examRef});
        // Leaves both lists empty but counts as a success, so the loop that writes the boxes has
        // nothing to do.
        if (rs->eof())
            return;
        for (int band = 0; band < bands.size(); ++band) {
            const QVariant threshold = rs->value(QStringLiteral("ScoreAbove%1").arg(band));
            scores << (threshold.isNull() ? QStringLiteral("0") : Currency::fromVariant(threshold).toShortText());
            grades << rs->text(QStringLiteral("AwardGrade%1").arg(band));
        }
    });
    // The boxes are written only after the whole read has succeeded, so a failure halfway leaves
    // the target as it was.
    if (!read)
        return;
    // Set as typed, so the target's own change handling marks its data changed.
    for (int band = 0; band < scores.size(); ++band) {
        bands[band].first->setText(scores[band]);
        bands[band].second->setText(grades[band].isNull() ? QStringLiteral("") : grades[band]);
    }
}
