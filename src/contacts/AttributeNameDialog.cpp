/*
 * Holds the common half of two small name editors: their widgets, the unsaved-changes flag and the
 * ways to close. A derived class calls layOut and Form_Load and supplies saveRecord. Typing raises
 * m_warn, which the timer turns into the save button's look and reject into a prompt; a successful
 * Save clears it.
 */
#include "contacts/AttributeNameDialog.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

AttributeNameDialog::AttributeNameDialog(QWidget* parent) : QDialog(parent)
{
    AttribName = MakeTextBox(this, QStringLiteral("AttribName"), 50);
    Label0 = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Name:"), AttribName);
    MakeAddExitButtons(this, AddBtn, CanBtn);
    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    connect(AttribName, &QLineEdit::textChanged, this, [this] { AttribName_Change(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    Timer1->start();
}

void AttributeNameDialog::layOut(QWidget* middle)
{
    auto* name = new QHBoxLayout;
    name->addWidget(Label0);
    name->addWidget(AttribName, 1);
    LayOutEditor(this, name, AddBtn, CanBtn, middle);
}

void AttributeNameDialog::Form_Load()
{
    // The handler marks the label but also raises m_warn, so the flag is cleared after it;
    // otherwise an untouched dialog would prompt on closing.
    AttribName_Change();
    m_warn = false;
}

void AttributeNameDialog::setViewOnly()
{
    m_viewOnly = true;
    AttribName->setReadOnly(true);
    AddBtn->hide();
}

void AttributeNameDialog::AttribName_Change()
{
    SetLabelWarned(Label0, AttribName->text().isEmpty());
    m_warn = true;
}

void AttributeNameDialog::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_warn);
}

bool AttributeNameDialog::Save()
{
    // A read-only dialog has no save button, and no other way to save either.
    if (m_viewOnly)
        return false;
    if (ReportMissingFields({Label0}, u'\r'))
        return false;
    if (!saveRecord())
        return false;
    DialogResultText = AttribName->text();
    m_warn = false;
    return true;
}

void AttributeNameDialog::AddBtn_Click()
{
    if (Save()) {
        Timer1->stop();
        QDialog::accept();
    }
}

void AttributeNameDialog::CanBtn_Click()
{
    // Reset before reject, since a Yes to its prompt can still save and leave a key there.
    DialogResult = 0;
    reject();
}

void AttributeNameDialog::reject()
{
    if (m_warn && !m_viewOnly) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        // A refused or failed save keeps the dialog open. A successful one still ends in
        // QDialog::reject, so the exec code does not show that a record was written.
        if (answer == dlg::Yes && !Save())
            return;
    }
    Timer1->stop();
    QDialog::reject();
}
