#include "core/EditorDialog.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"

bool EditorDialog::AddBtn_Click()
{
    return AcceptWhenSaved(this, editorTimer(), [this] { return Save(); });
}

void EditorDialog::CanBtn_Click()
{
    DialogResult = 0;
    reject();
}

void EditorDialog::reject()
{
    if (CloseEditorUnlessKept(hasUnsavedChanges(), m_saved, editorTimer(), [this] { return Save(); }))
        QDialog::reject();
}
