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

AttributeNameDialog::AttributeNameDialog(QWidget* parent)
    : QDialog(parent)
{
    AttribName = new QLineEdit(this);
    AttribName->setObjectName(QStringLiteral("AttribName"));
    AttribName->setMaxLength(50);
    Label0 = new QLabel(QStringLiteral("Name:"), this);
    Label0->setObjectName(QStringLiteral("Label_0"));
    Label0->setBuddy(AttribName);
    AddBtn = new QPushButton(QStringLiteral("&Add"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setDefault(true);
    CanBtn = new QPushButton(QStringLiteral("E&xit"), this);
    CanBtn->setObjectName(QStringLiteral("CanBtn"));
    CanBtn->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    connect(AttribName, &QLineEdit::textChanged, this, [this] { AttribName_Change(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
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
    const QColor colour = m_warn ? ColourFromRGB(NoTextCol) : QApplication::palette(AddBtn).color(QPalette::Button);
    if (AddBtn->palette().color(QPalette::Button) != colour) {
        QPalette p = AddBtn->palette();
        p.setColor(QPalette::Button, colour);
        AddBtn->setPalette(p);
    }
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
        const int answer
            = dlg::messageBox(QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"),
                dlg::YesNoCancel | dlg::Question | dlg::DefaultButton2, QStringLiteral("Warning"));
        if (answer == dlg::Cancel)
            return;
        if (answer == dlg::Yes && !Save())
            return;
    }
    Timer1->stop();
    QDialog::reject();
}
