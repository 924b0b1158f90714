#include "contacts/AttributeNameDialog.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AttributeNameDialog::AttributeNameDialog(QWidget* parent) : QDialog(parent)
{
    AttribName = MakeTextBox(this, QStringLiteral("AttribName"), 50);
    Label0 = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Name:"), AttribName);
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    AddBtn->setDefault(true);
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    CanBtn->setAutoDefault(false);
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
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(name);
    if (middle)
        main->addWidget(middle, 1);
    main->addLayout(buttons);
}

void AttributeNameDialog::Form_Load()
{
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
    DialogResult = 0;
    reject();
}

void AttributeNameDialog::reject()
{
    if (m_warn && !m_viewOnly) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        if (answer == dlg::Yes && !Save())
            return;
    }
    Timer1->stop();
    QDialog::reject();
}
