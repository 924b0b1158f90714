/*
 * Saving and leaving share one route here. Both the save button and the closing question run
 * SaveIfAllowed, which tests the user's rights before it calls the subclass's Save. Closing goes
 * through reject, which asks MayClose before the dialog may go.
 */
#include "core/EditorDialog.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractButton>

QString EditorDialog::SaveRefusedText()
{
    return QStringLiteral("Only users with the correct access rights can save changes here.");
}

bool EditorDialog::AddBtn_Click()
{
    return AcceptWhenSaved(this, editorTimer(), [this] { return SaveIfAllowed(); });
}

void EditorDialog::CanBtn_Click()
{
    DialogResult = 0;
    reject();
}

bool EditorDialog::SaveIfAllowed()
{
    if (!maySave()) {
        dlg::messageBox(SaveRefusedText(), dlg::OkOnly | dlg::Exclamation, windowTitle());
        return false;
    }
    return Save();
}

bool EditorDialog::MayClose()
{
    // Unsaved changes count only if they may be saved, so nobody is offered a save that would be
    // refused.
    return CloseEditorUnlessKept(hasUnsavedChanges() && maySave(), m_saved, editorTimer(),
                                 [this] { return SaveIfAllowed(); });
}

void EditorDialog::reject()
{
    if (MayClose())
        QDialog::reject();
}

void EditorDialog::LockChoices(bool readOnly)
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isCheckable())
            button->setEnabled(!readOnly);
    }
}
