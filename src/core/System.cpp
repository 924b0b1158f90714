/*
 * Keeps the shared settings in a small array in memory and writes changes through to the table
 * System. LoadSystemValues fills the array, GetSystemValue reads only the array, and
 * SetSystemValue changes the table first and the array after it. Text read before a load is
 * therefore empty.
 */
#include "core/System.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

#include <array>

namespace {

constexpr qint32 kSystemValueCount = 21;

std::array<QString, kSystemValueCount>& systemValues()
{
    static std::array<QString, kSystemValueCount> values;
    return values;
}

bool inCache(qint64 ref)
{
    return ref >= 0 && ref < kSystemValueCount;
}

} // namespace

void LoadSystemValues()
{
    RecordsetPtr rs;
    // Emptied before the query, so a failed read leaves no values from an earlier load.
    systemValues().fill(QString());
    IgnoringDbError("a database without readable system values shows them empty", [&] {
        rs = OpenRecordset(QStringLiteral("SELECT Ref, SystemValue FROM System"));
        for (; rs && !rs->eof(); rs->moveNext()) {
            const QVariant& value = rs->value(QStringLiteral("SystemValue"));
            bool ok = false;
            const qint64 ref = rs->value(QStringLiteral("Ref")).toLongLong(&ok);
            // A row with an unreadable Ref, a Ref outside 0 to 20 or a null value is skipped, and
            // the rest still load.
            if (!ok || !inCache(ref) || value.isNull())
                continue;
            systemValues()[size_t(ref)] = value.toString();
        }
    });
    CloseRecordset(rs);
}

QString GetSystemValue(qint32 ref)
{
    return inCache(ref) ? systemValues()[size_t(ref)] : QString();
}

bool SetSystemValue(qint32 ref, const QString& text)
{
    // One unit, so a failed insert cannot leave the entry deleted; the cache follows the
    // table only once it holds the value.
    const bool stored = RunInTransaction(QStringLiteral("SetSystemValue"), [&] {
        ado::Connection& db = DBConnection();
        // Delete and insert together serve a new entry and an existing one alike.
        db.execute(QStringLiteral("DELETE FROM System WHERE Ref = ?"), {ref});
        db.execute(QStringLiteral("INSERT INTO System (Ref, SystemValue) VALUES (?, ?)"),
                   {ref, text.isNull() ? QStringLiteral("") : text});
    });
    // An entry such as 25 is stored in the table but has no place in the array, so GetSystemValue
    // still returns empty text for it.
    if (stored && inCache(ref))
        systemValues()[size_t(ref)] = text;
    return stored;
}

double GetDBVersion()
{
    double version = 0;
    IgnoringDbError("a database without a readable version row counts as version 0", [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT DBVersion FROM Version"));
        // Only the first row counts; text that is no number leaves the version at 0.
        if (rs && !rs->eof()) {
            bool ok = false;
            const double v = rs->value(0).toDouble(&ok);
            if (ok)
                version = v;
        }
        CloseRecordset(rs);
    });
    return version;
}
