#pragma once
// The closing of the small editors: the save button closes an editor once its save succeeds;
// the exit button, Esc and the close box ask about unsaved changes first.
#include <QDialog>

class QTimer;

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    // The save button: true once the save succeeded and the editor closed.
    bool AddBtn_Click();
    // The exit button: nothing handed back, then as Esc.
    void CanBtn_Click();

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

    // A save of this opening succeeded.
    bool m_saved = false;
};
