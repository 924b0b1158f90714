#pragma once
// The closing of the small editors: the save button closes an editor once its save succeeds;
// the exit button, Esc and the close box ask about unsaved changes first. An editor the user may
// not save says so when asked to save, and never asks to save on closing.
#include <QDialog>

class QTimer;

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    // The save button: true once the save succeeded and the editor closed.
    bool AddBtn_Click();
    // The exit button: nothing handed back, then as Esc.
    void CanBtn_Click();

    // Said, under the editor's title, when a save is refused on the user's rights.
    static QString SaveRefusedText();

public slots:
    // Esc, the close box and the exit button: the question about unsaved changes may keep the
    // editor open; DialogResult is 0 unless a save of this opening succeeded.
    void reject() override;

protected:
    using QDialog::QDialog;
    // Stores the fields: true when stored, and then it sets m_saved.
    virtual bool Save() = 0;
    // Changes that closing asks about (none in a read-only editor).
    virtual bool hasUnsavedChanges() const = 0;
    // The editor's timer, which stops as the editor closes.
    virtual QTimer* editorTimer() const = 0;
    // Whether the user's rights let this opening save at all.
    virtual bool maySave() const { return true; }

    // Save, once the rights allow it; a refusal on rights is said, under the editor's title.
    bool SaveIfAllowed();
    // The closing question, asked only of an editor that holds changes and may save them:
    // false while it keeps the editor open.
    bool MayClose();
    // Greys the editor's tick boxes and option buttons while it is read-only: one left enabled
    // would mark the editor changed with nothing that could save it.
    void LockChoices(bool readOnly);

    // A save of this opening succeeded.
    bool m_saved = false;
};
