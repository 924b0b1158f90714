/*
 * Asks for waiting-list keywords and a latest start date, and leaves the answer in the shared
 * DialogResult and DialogResultText. Both button handlers fill these two before they close the
 * dialog, so the opener finds them in place once it has ended.
 */
#include "enrolment/frmWaitList.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/DatePicker.h"
#include "shell/ScreenRegistry.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The date is preset to today as the last step, so OK pressed on an untouched form hands back
// today's date.
frmWaitList::frmWaitList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWaitList"));
    setWindowTitle(QStringLiteral("Waiting List Options"));
    Keywords = MakeTextBox(this, QStringLiteral("Keywords"), 255);
    WidenWithText(Keywords, 30);
    LatestDate = Named(new ctl::DatePicker(this), QStringLiteral("LatestDate"));
    LatestDate->setAllowEmpty(false);
    LatestDate->setCalendarPopup(true);
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Ok"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("&Cancel"));
    // Enter in the keywords box presses OK; Cancel gives up autoDefault so that it does not take
    // over as the default button when focused.
    ExitBtn->setDefault(true);
    CanBtn->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Keywords:"), Keywords), 0, 0);
    grid->addWidget(Keywords, 0, 1);
    grid->addWidget(
        MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Latest willing to start course:"), LatestDate), 1, 0);
    grid->addWidget(LatestDate, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    LatestDate->setValue(QDate::currentDate());
}

void frmWaitList::ExitBtn_Click()
{
    DialogResult = DateToLong(LatestDate->value());
    DialogResultText = Keywords->text();
    accept();
}

void frmWaitList::CanBtn_Click()
{
    // The text is cleared as well, so keywords typed before cancelling do not reach the opener.
    DialogResult = -1;
    DialogResultText.clear();
    reject();
}

void RegisterWaitList()
{
    // Hands over a factory, not a dialog, so registering builds no widgets here.
    RegisterScreen(QStringLiteral("frmWaitList"), []() -> QDialog* { return ReloadedScreen<frmWaitList>(); });
}
