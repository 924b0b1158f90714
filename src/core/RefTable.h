#pragma once
// The current contact selection handed to reports, and the lookup of one reference-list
// entry into its editor.
#include <QString>
#include <QStringList>

class QWidget;

// Gives this connection its own selection table Ref, hiding the shared one. Run after
// every successful connection; a failure is reported through HandleError and gives false.
bool CreateSessionTables();
// The same statements on c, raising the engine's error (a connection opened again).
namespace ado {
class Connection;
}
void MakeSessionTables(ado::Connection& c);

// Replaces Ref with the contacts among rowKeys ("?" followed by a contact key), in order,
// and writes the same keys, one a line, to temp/fileName in the program folder.
void FillRefTable(const QStringList& rowKeys, const QString& fileName);
// The same for contact keys, without a text for each (a selection of every contact).
void FillRefTable(const QList<qint32>& contacts, const QString& fileName);

// Replaces this connection's own CourseSubset table (one CourseRef a row, made when missing)
// with the courses, so reports read them as "CourseRef IN (SELECT CourseRef FROM
// CourseSubset)". A failure is reported through HandleError and gives false.
bool FillCourseSubset(const QList<qint32>& courses);

// Loads entry key of the contact-side list kind (1 to 8) into the editor's CatName and
// RefName; other kinds do nothing.
void GetContactRefListTable(qint32 kind, qint32 key, QWidget* editor);
// The same for the course-side kinds 3, 7 and 8.
void GetExamRefListTable(qint32 kind, qint32 key, QWidget* editor);
// Fills the editor's CatName and RefName from the row of table whose keyColumn is key;
// without a row they keep their text. Only the tables of the two lists above are read.
void ADO_ViewItem(qint32 key, QWidget* editor, const QString& table, const QString& nameColumn,
                  const QString& keyColumn);
