#pragma once
// Document service procedures: what the screens call. They pass values on to DocumentODBC
// (bound there, so texts are not quoted here) and show the duplicate and copy messages.
#include "documents/DocumentODBC.h"

// ---- document records
bool Document_CheckDoc(qint32 reportRef);
// New ReportRef; 0 after "Document with this name already." under "Add Document"; -1 on failure.
qint32 Document_AddDoc(const QString& reportName, const QString& fileName, const QString& sqlString);
qint32 Document_AddDoc_DragDrop(const QString& reportName, const QString& fileName, const QString& sqlString);
// reportRef; 0 after the message under "Update Document"; -1 on failure.
qint32 Document_UpdateDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown);
// reportRef; 0 after the message under "Rename Document"; -1 on failure.
qint32 Document_RenameDoc(const QString& reportName, qint32 reportRef);
bool Document_DeleteDoc(qint32 reportRef);
// The dialog's save of the row and its links as one change; 0 after the duplicate message
// under "Add Document" (reportRef 0) or "Update Document"; -1 on failure.
qint32 Document_SaveDoc(qint32 reportRef, const DocumentRecord& record, const DocumentRecord& shown,
                        const QList<qint32>& folders);
bool Document_UpdateDocRelations(qint32 reportRef, const ctl::TreeView& tree);
folders::LinkResult Document_AddDocRelations(qint32 reportRef, qint32 href);
bool Document_RemoveDocRelations(qint32 reportRef, qint32 href);

// ---- folders
void Document_ShowFolders(ctl::TreeView& tree, bool showRoot, bool tickBoxes);
void Document_ShowDocRelations(qint32 reportRef, ctl::TreeView& tree);
// Kind 0 a folder's description, 1 a document's target; an invalid QVariant without a row or
// for another kind (no query).
QVariant Document_GetItem(qint32 kind, qint32 key);
// The same, nothing without a row; an empty text after a failure (the row may be there).
std::optional<QString> Document_FindItem(qint32 kind, qint32 key);
// Its question sent ahead (ADO_Document_FindItemAhead).
void Document_FindItemAhead(qint32 kind, qint32 key);
bool Document_CheckFolder(qint32 href);
// New HRef; 0 for a taken label (no message); -1 on failure.
qint32 Document_AddFolder(qint32 parent, const QString& label, const QString& description);
void Document_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                     ctl::TreeView& docTree);
// href; 0 after "Folder with this name already exists in the database at this level." under
// "Update Folder" ("Rename Folder"); -1 on failure.
qint32 Document_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent);
qint32 Document_RenameFolder(const QString& label, qint32 href, qint32 parent);
bool Document_DeleteFolder(qint32 href);
// The new top folder's key; -1 after "Folder copying terminated unexpectly." under "Folder Copy".
qint32 Document_CopyFolder(qint32 source, qint32 target, bool copyLinks);
// The new key; -1 after the refusal of a paste into the folder itself, below it or into the
// folder that holds it, after saying which folder was deleted meanwhile, or after the copy's
// failure message, nothing changed in each.
qint32 Document_MoveFolder(qint32 source, qint32 target, bool copyLinks);

// ---- the document trees
// withFolders: in tree form, the folders shown first as Document_ShowFolders(tree, false, false)
// shows them, read with the documents in one go.
void Document_FillDocList(ctl::TreeView& tree, bool simpleList, ImageList& images, bool withFolders = false);
void Document_UpdateDocList(qint32 reportRef, ctl::TreeView& tree, bool simpleList, ImageList& images);
void Document_RepairDocList(ctl::TreeView& tree, ImageList& images);
