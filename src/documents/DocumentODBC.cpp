// Documents, their links and their folders; each change all or nothing.
#include "documents/DocumentODBC.h"

#include "core/DbRetry.h"
#include "core/DeleteOrders.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

namespace {

// Looks at all documents, which suits a new one. Updating, renaming and saving use their own query
// that leaves out the document itself.
const QString kNameTaken = QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ?");
const QString kInsertDoc = QStringLiteral("INSERT INTO Reports (ReportName, Filename, SQLstring) VALUES (?, ?, ?) "
                                          "RETURNING ReportRef");

// The document with its links; awards naming it as their certificate name none.
void deleteDocument(qint32 reportRef)
{
    // Called inside the transaction of ADO_Document_DeleteDoc, so that a failure part way leaves
    // the document and its links in place.
    DeleteRecordRows(records::Document, reportRef);
}

} // namespace

const FolderTables& DocumentFolders()
{
    // Built on the first call and kept for the rest of the run, so callers may hold the reference
    // and no order of static initialisation matters.
    static const FolderTables tables{"ReportHierarchy",    "ReportRelationships", "Reports", "ReportRef",
                                     "ReportHierarchyRef", "ADO_Document_",       "Doc",     1};
    return tables;
}

// ---------------------------------------------------------------- document records

bool ADO_Document_CheckDoc(qint32 reportRef)
{
    // Starts as true so that a query that fails for good does not pass for a deleted document.
    // Only a query that ran and found no row gives false.
    bool result = true;
    RunWithRetry(QStringLiteral("ADO_Document_CheckDoc"), [&] {
        result
            = !OpenRecordset(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportRef = ?"), {reportRef})->eof();
    });
    return result;
}

qint32 ADO_Document_AddDoc(const QString& reportName, const QString& fileName, const QString& sqlString)
{
    return AddUnlessDuplicate(QStringLiteral("ADO_Document_AddDoc"), kNameTaken, {reportName}, kInsertDoc,
                              {reportName, fileName, sqlString});
}

qint32 ADO_Document_AddDoc_DragDrop(const QString& reportName, const QString& fileName, const QString& sqlString)
{
    const QString proc = QStringLiteral("ADO_Document_AddDoc_DragDrop");
    // The search for an existing document, the choice of a free name and the insert run as one
    // checked unit, so a name found free is used in the same step.
    return RunDuplicateChecked(proc, QStringLiteral("Reports"), [&]() -> qint32 {
        // Names ignore letter case but paths do not: only the very same target is the same
        // document, looked for under the name and the names made unique from it.
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ReportRef, ReportName, Filename FROM Reports "
                                                       "WHERE Filename = ? ORDER BY ReportRef"),
                                        {fileName});
        // The opening bracket belongs to the prefix, so for "Plan" the search accepts "Plan (2)"
        // but not "Planning".
        const QString numbered = reportName + QStringLiteral(" (");
        // Rows come in key order, so of several matching documents the oldest key is returned.
        // Without a match the code goes on to insert.
        for (; !rs->eof(); rs->moveNext()) {
            const QString name = rs->text(QStringLiteral("ReportName"));
            if (rs->text(QStringLiteral("Filename")) == fileName
                && (name.compare(reportName, Qt::CaseInsensitive) == 0
                    || name.startsWith(numbered, Qt::CaseInsensitive)))
                return rs->integer(QStringLiteral("ReportRef"));
        }
        QString name = reportName;
        // Counts from 2 until a name has no row: with "Plan" and "Plan (2)" taken, the new
        // document becomes "Plan (3)". Each try starts from the prefix, so the numbers do not pile
        // up.
        for (int n = 2; !OpenRecordset(kNameTaken, {name})->eof(); ++n)
            name = numbered + QString::number(n) + QLatin1Char(')');
        return InsertReturningKey(proc, kInsertDoc, {name, fileName, sqlString});
    });
}

namespace {

// The document's columns as shown and as saved.
QList<ColumnEdit> documentEdits(const DocumentRecord& record, const DocumentRecord& shown)
{
    // Each entry names the column, then the value shown, then the value to save. Swapping the last
    // two would write the old values back.
    return {{"ReportName", shown.reportName, record.reportName},
            {"Filename", shown.fileName, record.fileName},
            {"SQLstring", shown.sqlString, record.sqlString}};
}

} // namespace

qint32 ADO_Document_UpdateDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown)
{
    // Only columns whose value differs from what was shown go into the statement, so a change
    // another user made meanwhile to an untouched column is not overwritten.
    const ChangedUpdate update = ChangedColumnsUpdate(records::Document, reportRef, documentEdits(record, shown));
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Document_UpdateDoc"),
        QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ? AND ReportRef <> ?"),
        {record.reportName, reportRef}, update.sql, update.values, reportRef);
}

qint32 ADO_Document_RenameDoc(const QString& reportName, qint32 reportRef)
{
    // The document's own row is left out of the name check; otherwise changing only the letter
    // case of a name would count as a duplicate.
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Document_RenameDoc"),
        QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ? AND ReportRef <> ?"),
        {reportName, reportRef}, QStringLiteral("UPDATE Reports SET ReportName = ? WHERE ReportRef = ?"),
        {reportName, reportRef}, reportRef);
}

bool ADO_Document_DeleteDoc(qint32 reportRef)
{
    return RunInTransaction(QStringLiteral("ADO_Document_DeleteDoc"), [&] { deleteDocument(reportRef); });
}

// Saves the row and its folder links as one change: the name check comes first, then the folders
// are held, then the row and the links are written. A taken name returns 0 before anything is
// written, and a missing folder throws, which abandons the save.
qint32 ADO_Document_SaveDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown,
                            const QList<qint32>& folders)
{
    const QString& reportName = record.reportName;
    const QString proc = QStringLiteral("ADO_Document_SaveDoc");
    return RunDuplicateChecked(proc, QStringLiteral("Reports"), [&]() -> qint32 {
        if (!OpenRecordset(QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName = ? AND ReportRef <> ?"),
                           {reportName, reportRef})
                 ->eof())
            return 0;
        // The folders first, as a folder delete takes them before the documents it deletes.
        if (!folders::holdFolders(DocumentFolders(), folders))
            throw RecordMissingError();
        // For a new document the key exists only after the insert, so it is kept apart from
        // reportRef, and the links are written last with it.
        qint32 key = reportRef;
        if (reportRef == 0)
            key = InsertReturningKey(proc, kInsertDoc, {reportName, record.fileName, record.sqlString});
        else
            UpdateChangedColumns(records::Document, reportRef, documentEdits(record, shown));
        folders::writeLinks(DocumentFolders(), key, folders);
        return key;
    });
}

bool ADO_Document_UpdateDocRelations(qint32 reportRef, const ctl::TreeView& tree)
{
    // The folder code is shared and learns which tables to use from DocumentFolders(), so the link
    // functions here hold no SQL of their own.
    return folders::UpdateRelations(DocumentFolders(), reportRef, tree);
}

folders::LinkResult ADO_Document_AddDocRelations(qint32 reportRef, qint32 href)
{
    return folders::AddRelation(DocumentFolders(), reportRef, href);
}

bool ADO_Document_RemoveDocRelations(qint32 reportRef, qint32 href)
{
    return folders::RemoveRelation(DocumentFolders(), reportRef, href);
}

// ---------------------------------------------------------------- folders

void ADO_Document_ShowFolders(ctl::TreeView& tree, bool showRoot, bool tickBoxes)
{
    folders::ShowFolders(DocumentFolders(), tree, showRoot, tickBoxes);
}

void ADO_Document_ShowDocRelations(qint32 reportRef, ctl::TreeView& tree)
{
    folders::ShowRelations(DocumentFolders(), reportRef, tree);
}

namespace {

// The query of what Document_GetItem reads of kind; empty for another kind.
QString itemQuery(qint32 kind)
{
    // readItem and ADO_Document_FindItemAhead both take their text from here, so a question sent
    // ahead is the same as the one asked later. With two separate texts the early answer might not
    // be recognised.
    if (kind == FolderDescription)
        return QStringLiteral("SELECT Description FROM ReportHierarchy WHERE HRef = ?");
    if (kind == DocumentFile)
        return QStringLiteral("SELECT Filename FROM Reports WHERE ReportRef = ?");
    return {};
}

// What Document_GetItem reads into value (invalid when no row has the key); false after a
// failure (reported). Read as the rows come, so that an answer sent ahead is taken.
bool readItem(qint32 kind, qint32 key, QVariant& value)
{
    const QString sql = itemQuery(kind);
    // Another kind counts as success with value left invalid, so callers see it as a missing row
    // and not as a failure.
    if (sql.isEmpty())
        return true;
    return RunWithRetry(QStringLiteral("ADO_Document_GetItem"), [&] {
        // Cleared inside the retried block, because a failed attempt may already have set it, and
        // the test for the first row below would then keep the old value.
        value = QVariant();
        DBConnection().readColumns(sql, {key}, [&](const ado::RowView& row) {
            // Only the first row counts. A null column becomes an empty text, which is still
            // valid, so a row without a description differs from no row at all.
            if (!value.isValid())
                value = row.isNull(0) ? QStringLiteral("") : row.text(0);
        });
    });
}

} // namespace

// A failure and a missing row both end as an invalid value here; ADO_Document_FindItem keeps them
// apart.
QVariant ADO_Document_GetItem(qint32 kind, qint32 key)
{
    QVariant result;
    if (!readItem(kind, key, result))
        return {};
    return result;
}

// Has three outcomes: the text of the row, nothing when the query ran without finding one, and an
// empty text after a failure. A caller that treats nothing as deleted is thus not misled by a lost
// connection.
std::optional<QString> ADO_Document_FindItem(qint32 kind, qint32 key)
{
    QVariant result;
    if (!readItem(kind, key, result))
        return QString();
    if (!result.isValid())
        return std::nullopt;
    return result.toString();
}

void ADO_Document_FindItemAhead(qint32 kind, qint32 key)
{
    // For another kind the query text is empty and nothing is sent, in line with readItem, which
    // would not ask for it either.
    if (const QString sql = itemQuery(kind); !sql.isEmpty())
        DBConnection().readAhead(sql, {key});
}

bool ADO_Document_CheckFolder(qint32 href)
{
    return folders::CheckFolder(DocumentFolders(), href);
}

qint32 ADO_Document_AddFolder(qint32 parent, const QString& label, const QString& description)
{
    // The parent decides the level at which the label must be free. The result is returned as it
    // comes, with 0 for a taken label.
    return folders::AddFolder(DocumentFolders(), parent, label, description);
}

void ADO_Document_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                         ctl::TreeView& docTree)
{
    folders::AddCat(DocumentFolders(), label, description, tickTree, docTree);
}

qint32 ADO_Document_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent)
{
    // No message is worded at this level: Document_UpdateFolder and Document_RenameFolder pass the
    // result on to folders::ReportFolderExists.
    return folders::UpdateFolder(DocumentFolders(), label, description, href, parent);
}

qint32 ADO_Document_RenameFolder(const QString& label, qint32 href, qint32 parent)
{
    return folders::RenameFolder(DocumentFolders(), label, href, parent);
}

bool ADO_Document_DeleteFolder(qint32 href)
{
    return folders::DeleteFolder(DocumentFolders(), href);
}

qint32 ADO_Document_CopyFolder(qint32 source, qint32 target, bool copyLinks)
{
    // The new key or the failure code goes back unchanged for folders::ReportCopy in
    // Document_CopyFolder to act on.
    return folders::CopyFolder(DocumentFolders(), source, target, copyLinks);
}

qint32 ADO_Document_MoveFolder(qint32 source, qint32 target, bool copyLinks)
{
    // Returns the shared code's result as it is, refusals included. Document_MoveFolder hands it
    // to folders::ReportMove, so screens should call that wrapper if the user is to be told.
    return folders::MoveFolder(DocumentFolders(), source, target, copyLinks);
}
