#pragma once
// Data access of the document library: documents (Reports), their folders (ReportHierarchy)
// and the links that file them (ReportRelationships), and the document trees. Every value is
// bound; each procedure reports a database error through HandleError under its own name and
// then returns its failure value. The folders share the course folders' implementation.
#include "core/FileIcons.h"
#include "core/FolderODBC.h"
#include "platform/controls/Controls.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Folder nodes are "!" HRef ("!0" the root level); document nodes "?" ReportRef at the top
// level and "?" ReportRef "!" HRef under a folder.
const FolderTables& DocumentFolders();

// ---- document records
// False only when the document is known to be missing.
bool ADO_Document_CheckDoc(qint32 reportRef);
// New ReportRef; 0 when a document has the name (letter case aside); -1 on failure.
qint32 ADO_Document_AddDoc(const QString& reportName, const QString& fileName, const QString& sqlString);
// The same for a dropped file: the document of that name (or of the name with " (2)", " (3)"
// ...) whose target is exactly fileName gives its key and stays as it is; otherwise a new
// document under the first of those names not taken.
qint32 ADO_Document_AddDoc_DragDrop(const QString& reportName, const QString& fileName, const QString& sqlString);
// A document's own fields, as its dialog shows and saves them.
struct DocumentRecord {
    QString reportName, fileName, sqlString;
};
// reportRef; 0 when another document has the name; -1 on failure. Writes only the fields where
// record differs from shown, the document as the person saw it.
qint32 ADO_Document_UpdateDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown);
qint32 ADO_Document_RenameDoc(const QString& reportName, qint32 reportRef);
// The document's links and row, and every award naming it as certificate names the
// placeholder 1 instead: one transaction. False after a failure (nothing changed).
bool ADO_Document_DeleteDoc(qint32 reportRef);
// Files the document in the ticked folders of tree ("!0" the root), at the root when none is,
// in one transaction; false (links as they were) after a failure.
bool ADO_Document_UpdateDocRelations(qint32 reportRef, const ctl::TreeView& tree);
// The document dialog's save as one change: the row (a new one when reportRef is 0) and its
// links, the folders given (0 the root; none gives the root). The key; 0 when another
// document has the name (nothing written); -1 after a failure (nothing written). An update
// writes only the fields where record differs from shown.
qint32 ADO_Document_SaveDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown,
                            const QList<qint32>& folders);
folders::LinkResult ADO_Document_AddDocRelations(qint32 reportRef, qint32 href);
bool ADO_Document_RemoveDocRelations(qint32 reportRef, qint32 href);

// ---- folders
void ADO_Document_ShowFolders(ctl::TreeView& tree, bool showRoot, bool tickBoxes);
void ADO_Document_ShowDocRelations(qint32 reportRef, ctl::TreeView& tree);
// What Document_GetItem reads: 0 a folder's Description, 1 a document's Filename.
enum DocumentItemKind : qint32 { FolderDescription = 0, DocumentFile = 1 };
// The value as text; an invalid QVariant when no row has the key or for another kind.
QVariant ADO_Document_GetItem(qint32 kind, qint32 key);
// The same, telling a missing row apart: nothing when no row has the key (or for another
// kind); an empty text after a failure (reported), as the row may well be there.
std::optional<QString> ADO_Document_FindItem(qint32 kind, qint32 key);
// Sends ADO_Document_FindItem's question to the server now, for the node a fill will select:
// its answer comes while the nodes are made, and the look-up takes it.
void ADO_Document_FindItemAhead(qint32 kind, qint32 key);
bool ADO_Document_CheckFolder(qint32 href);
qint32 ADO_Document_AddFolder(qint32 parent, const QString& label, const QString& description);
void ADO_Document_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                         ctl::TreeView& docTree);
qint32 ADO_Document_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent);
qint32 ADO_Document_RenameFolder(const QString& label, qint32 href, qint32 parent);
// The folder with its sub-folders and their links, and each document filed nowhere else (as
// the document delete), in one transaction.
bool ADO_Document_DeleteFolder(qint32 href);
qint32 ADO_Document_CopyFolder(qint32 source, qint32 target, bool copyLinks);
// As folders::MoveFolder.
qint32 ADO_Document_MoveFolder(qint32 source, qint32 target, bool copyLinks);

// ---- the document trees
// The second image of a document node whose file is not there: the "none" mark.
constexpr int kDocMissingImage = 16;
// Whether a document's target is a web address ("http://" or "https://", any case).
bool IsWebAddress(const QString& target);
// Simple list: clears the tree and lists every named document once by name. Tree form: adds
// each named document under each folder node it is filed in and at the top level when filed
// at the root; one without a link shows at the top and is filed at the root. New pictures
// join images and the tree. The first node is selected. withFolders: in tree form, the folders
// shown first as ADO_Document_ShowFolders(tree, false, false) shows them, read with the
// documents in one go.
void ADO_Document_FillDocList(ctl::TreeView& tree, bool simpleList, ImageList& images, bool withFolders = false);
// Renews the nodes of one document (its old ones go; none when the row is gone), each new
// one shown and the last selected. Keys of other documents ("?120" for 12) stay.
void ADO_Document_UpdateDocList(qint32 reportRef, ctl::TreeView& tree, bool simpleList, ImageList& images);
// Files each named document without a link at the root and shows it; deletes nothing.
void ADO_Document_RepairDocList(ctl::TreeView& tree, ImageList& images);
// The queries of a fill in order, for the benchmark beside it.
QStringList DocumentTreeQueries(bool simpleList);
