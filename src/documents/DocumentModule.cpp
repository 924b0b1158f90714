/*
 * Forwards calls from the screens to the ADO_Document functions and turns some of their results
 * into messages for the user. The database functions report a taken name or a failed copy only as
 * a return value; the wrappers here pass that value through a reporting helper together with the
 * caption to show. Calls without such a helper hand the result back unchanged, so their callers
 * must deal with it themselves.
 */
#include "documents/DocumentModule.h"

#include "core/MiscODBC.h"

namespace {
const QString kDocumentExists = QStringLiteral("Document with this name already.");
} // namespace

bool Document_CheckDoc(qint32 reportRef)
{
    return ADO_Document_CheckDoc(reportRef);
}

// ReportDuplicate gets the raw key along with the message and caption, so the caller still
// receives a result to test after the user has been told.
qint32 Document_AddDoc(const QString& reportName, const QString& fileName, const QString& sqlString)
{
    return ReportDuplicate(ADO_Document_AddDoc(reportName, fileName, sqlString), kDocumentExists,
                           QStringLiteral("Add Document"));
}

// Needs no duplicate message: the database function returns the existing document when name and
// target match, and otherwise numbers the name until it is free.
qint32 Document_AddDoc_DragDrop(const QString& reportName, const QString& fileName, const QString& sqlString)
{
    return ADO_Document_AddDoc_DragDrop(reportName, fileName, sqlString);
}

// Here shown holds the values the user started from and record those to save. Both are needed to
// find the columns that were really changed.
qint32 Document_UpdateDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown)
{
    return ReportDuplicate(ADO_Document_UpdateDoc(reportRef, record, shown), kDocumentExists,
                           QStringLiteral("Update Document"));
}

qint32 Document_RenameDoc(const QString& reportName, qint32 reportRef)
{
    return ReportDuplicate(ADO_Document_RenameDoc(reportName, reportRef), kDocumentExists,
                           QStringLiteral("Rename Document"));
}

qint32 Document_SaveDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown,
                        const QList<qint32>& folders)
{
    // The caption follows the same test as the save itself, where reportRef 0 inserts a row and
    // another value updates it.
    return ReportDuplicate(ADO_Document_SaveDoc(reportRef, record, shown, folders), kDocumentExists,
                           reportRef == 0 ? QStringLiteral("Add Document") : QStringLiteral("Update Document"));
}

bool Document_DeleteDoc(qint32 reportRef)
{
    return ADO_Document_DeleteDoc(reportRef);
}

bool Document_UpdateDocRelations(qint32 reportRef, const ctl::TreeView& tree)
{
    // Unlike the single-link calls below, this one passes its outcome through ToldIfMissing, with
    // the caption for the message.
    return ToldIfMissing(ADO_Document_UpdateDocRelations(reportRef, tree), QStringLiteral("Document Folders"));
}

folders::LinkResult Document_AddDocRelations(qint32 reportRef, qint32 href)
{
    return ADO_Document_AddDocRelations(reportRef, href);
}

bool Document_RemoveDocRelations(qint32 reportRef, qint32 href)
{
    return ADO_Document_RemoveDocRelations(reportRef, href);
}

void Document_ShowFolders(ctl::TreeView& tree, bool showRoot, bool tickBoxes)
{
    ADO_Document_ShowFolders(tree, showRoot, tickBoxes);
}

void Document_ShowDocRelations(qint32 reportRef, ctl::TreeView& tree)
{
    ADO_Document_ShowDocRelations(reportRef, tree);
}

QVariant Document_GetItem(qint32 kind, qint32 key)
{
    return ADO_Document_GetItem(kind, key);
}

// Use this rather than Document_GetItem where a missing row must be told from a failed read, as
// Document_GetItem returns an invalid value for both.
std::optional<QString> Document_FindItem(qint32 kind, qint32 key)
{
    return ADO_Document_FindItem(kind, key);
}

void Document_FindItemAhead(qint32 kind, qint32 key)
{
    ADO_Document_FindItemAhead(kind, key);
}

bool Document_CheckFolder(qint32 href)
{
    return ADO_Document_CheckFolder(href);
}

// A taken label comes back as 0 without passing through ReportFolderExists, unlike updating and
// renaming below, so the caller has to react to it.
qint32 Document_AddFolder(qint32 parent, const QString& label, const QString& description)
{
    return ADO_Document_AddFolder(parent, label, description);
}

void Document_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                     ctl::TreeView& docTree)
{
    ADO_Document_AddCat(label, description, tickTree, docTree);
}

// The parent goes along with the folder's own key because a label has to be unique only among the
// folders of one level.
qint32 Document_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent)
{
    return folders::ReportFolderExists(ADO_Document_UpdateFolder(label, description, href, parent),
                                       QStringLiteral("Update Folder"));
}

qint32 Document_RenameFolder(const QString& label, qint32 href, qint32 parent)
{
    return folders::ReportFolderExists(ADO_Document_RenameFolder(label, href, parent), QStringLiteral("Rename Folder"));
}

bool Document_DeleteFolder(qint32 href)
{
    return ADO_Document_DeleteFolder(href);
}

// Copying and moving have separate reporting helpers, since a move can also be refused because of
// where the target lies.
qint32 Document_CopyFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::ReportCopy(ADO_Document_CopyFolder(source, target, copyLinks));
}

qint32 Document_MoveFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::ReportMove(ADO_Document_MoveFolder(source, target, copyLinks));
}

void Document_FillDocList(ctl::TreeView& tree, bool simpleList, ImageList& images, bool withFolders)
{
    ADO_Document_FillDocList(tree, simpleList, images, withFolders);
}

void Document_UpdateDocList(qint32 reportRef, ctl::TreeView& tree, bool simpleList, ImageList& images)
{
    ADO_Document_UpdateDocList(reportRef, tree, simpleList, images);
}

void Document_RepairDocList(ctl::TreeView& tree, ImageList& images)
{
    ADO_Document_RepairDocList(tree, images);
}
