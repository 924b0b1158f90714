#include "core/RefTable.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

#include <QFile>
#include <QLineEdit>
#include <QWidget>

namespace {

struct RefList {
    qint32 kind;
    const char* table;
    const char* keyColumn;
    const char* nameColumn;
};

const RefList kContactLists[] = {
    {1, "Designation", "Designation_ID", "Title"},
    {2, "City", "City_ID", "City"},
    {3, "County", "County_ID", "County"},
    {4, "Country", "Country_ID", "Country"},
    {5, "EthnicGroup", "Ethnic_ID", "Type"},
    {6, "Concessions", "ConcessionRef", "Name"},
    {7, "LinkNames", "LinkRef", "LinkName"},
    {8, "GroupNames", "GroupRef", "Name"},
};

const RefList kCourseLists[] = {
    {3, "CourseCharNames", "ConcessionRef", "Name"},
    {7, "ExamType", "ExamTypeRef", "Type"},
    {8, "ExamName", "ExamNameRef", "Name"},
};

template <size_t N>
const RefList* findKind(const RefList (&lists)[N], qint32 kind)
{
    for (const RefList& l : lists) {
        if (l.kind == kind)
            return &l;
    }
    return nullptr;
}

// The names go into the SQL text, so only the fixed pairs above are let through.
bool isKnownList(const QString& table, const QString& nameColumn, const QString& keyColumn)
{
    auto matches = [&](const RefList& l) {
        return table == QLatin1String(l.table) && nameColumn == QLatin1String(l.nameColumn)
               && keyColumn == QLatin1String(l.keyColumn);
    };
    for (const RefList& l : kContactLists) {
        if (matches(l))
            return true;
    }
    for (const RefList& l : kCourseLists) {
        if (matches(l))
            return true;
    }
    return false;
}

void viewList(const RefList* list, qint32 key, QWidget* editor)
{
    if (list)
        ADO_ViewItem(key, editor, QLatin1String(list->table), QLatin1String(list->nameColumn),
                     QLatin1String(list->keyColumn));
}

// Rows per INSERT: a long selection goes over in a few statements.
constexpr int kRowsPerInsert = 500;

} // namespace

bool CreateSessionTables()
{
    try {
        DBConnection().execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Ref (ContactRef INTEGER NOT NULL)"));
        return true;
    } catch (...) {
        return false;
    }
}

void FillRefTable(const QStringList& rowKeys, const QString& fileName)
{
    QList<qint32> contacts;
    for (const QString& rowKey : rowKeys) {
        if (!rowKey.startsWith(QLatin1Char('?')))
            continue;
        bool ok = false;
        const qint32 contact = rowKey.mid(1).toInt(&ok);
        if (ok)
            contacts.append(contact);
    }

    // The file holds who was chosen even when the database cannot take it.
    const QString path = AppFile(QStringLiteral("temp/") + fileName);
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QByteArray lines;
        for (qint32 contact : contacts)
            lines += QByteArray::number(contact) + "\r\n";
        file.write(lines);
        file.close();
    }

    RunInTransaction(QStringLiteral("FillRefTable"), [&] {
        ado::Connection& db = DBConnection();
        db.execute(QStringLiteral("DELETE FROM Ref"));
        for (qsizetype start = 0; start < contacts.size(); start += kRowsPerInsert) {
            const qsizetype count = qMin<qsizetype>(kRowsPerInsert, contacts.size() - start);
            QString sql = QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (?)");
            QVariantList params{contacts[start]};
            for (qsizetype i = 1; i < count; ++i) {
                sql += QStringLiteral(", (?)");
                params.append(contacts[start + i]);
            }
            db.execute(sql, params);
        }
    });
}

void GetContactRefListTable(qint32 kind, qint32 key, QWidget* editor)
{
    viewList(findKind(kContactLists, kind), key, editor);
}

void GetExamRefListTable(qint32 kind, qint32 key, QWidget* editor)
{
    viewList(findKind(kCourseLists, kind), key, editor);
}

void ADO_ViewItem(qint32 key, QWidget* editor, const QString& table, const QString& nameColumn,
                  const QString& keyColumn)
{
    if (!isKnownList(table, nameColumn, keyColumn))
        return;
    const QString sql = QStringLiteral("SELECT ReferenceID, ") + nameColumn + QStringLiteral(" FROM ") + table
                        + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?");
    RecordsetPtr rs;
    if (!RunWithRetry(QStringLiteral("ADO_ViewItem"), [&] { rs = OpenRecordset(sql, {key}); }))
        return;
    if (rs && !rs->eof() && editor) {
        if (auto* name = editor->findChild<QLineEdit*>(QStringLiteral("CatName")))
            name->setText(rs->value(nameColumn).toString());
        if (auto* ref = editor->findChild<QLineEdit*>(QStringLiteral("RefName")))
            ref->setText(rs->value(QStringLiteral("ReferenceID")).toString());
    }
    CloseRecordset(rs);
}
