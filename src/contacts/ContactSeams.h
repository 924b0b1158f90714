#pragma once
// How other screens open the contact editor; RegisterContactEditor sets these.
#include <QList>
#include <QtGlobal>
#include <functional>

class QWidget;

// ---- opening the contact editor (set by RegisterContactEditor)
// mode: ContactEditorNew opens an empty new record (its "Courses" tab disabled);
// ContactEditorShow shows contactRef in viewing mode. Returns DialogResult after the editor
// has closed: the contact's key when one was written during the opening, otherwise 0.
enum ContactEditorMode { ContactEditorNew = 0, ContactEditorShow = 1 };
inline std::function<int(int mode, int contactRef, QWidget* parent)> OpenContactEditor;
// Shows contactRef with Prev and Next stepping through browseSet (contact keys in the
// opener's order); otherwise as OpenContactEditor.
inline std::function<int(const QList<qint32>& browseSet, int contactRef, QWidget* parent)> OpenContactEditorBrowsing;
