#pragma once
// How the contact editor is opened by other screens, and what it calls in subsystems built
// after it. Each hook is set by the subsystem that owns the work; until then the defaults
// below do the least that work asks for.
#include <QList>
#include <QtGlobal>
#include <functional>

class QWidget;
namespace ctl {
class TreeView;
}

// ---- opening the contact editor (set by RegisterContactEditor)
// mode: ContactEditorNew opens an empty new record (its "Courses" tab disabled);
// ContactEditorShow shows contactRef in viewing mode. Returns DialogResult after the editor
// has closed: the contact's key when one was written during the opening, otherwise 0.
enum ContactEditorMode { ContactEditorNew = 0, ContactEditorShow = 1 };
inline std::function<int(int mode, int contactRef, QWidget* parent)> OpenContactEditor;
// Shows contactRef with Prev and Next stepping through browseSet (contact keys in the
// opener's order); otherwise as OpenContactEditor.
inline std::function<int(const QList<qint32>& browseSet, int contactRef, QWidget* parent)> OpenContactEditorBrowsing;

// ---- organisation management
// True when the organisation has a characteristic that the contact lacks; false after a
// database error.
bool DefaultOrganisationCheckChars(qint32 organRef, qint32 contactRef);
// Gives the contact every characteristic of the organisation, keeping its own.
void DefaultOrganisationAddChars(qint32 organRef, qint32 contactRef);
inline std::function<bool(qint32 organRef, qint32 contactRef)> ContactOrganisationCheckChars
    = DefaultOrganisationCheckChars;
inline std::function<void(qint32 organRef, qint32 contactRef)> ContactOrganisationAddChars
    = DefaultOrganisationAddChars;
