/*
 * Edits the globals ShowIDs and NoTextCol through working copies: the check box and m_colour hold
 * the choice until OK writes it back, and Cancel leaves the globals alone. The check box member
 * has the same name as one of the globals, so the global is always written with a leading "::".
 */
#include "shell/frmLocalOptions.h"
#include "core/FormSupport.h"

#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmLocalOptions::frmLocalOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLocalOptions"));
    setWindowTitle(QStringLiteral("Local Options"));

    ShowIDs = new QCheckBox(QStringLiteral("Show IDs"), this);
    ShowIDs->setObjectName(QStringLiteral("ShowIDs"));
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Warn Colour:"));
    WarnColour = new QPushButton(this);
    WarnColour->setObjectName(QStringLiteral("WarnColour"));
    WarnColour->setAccessibleName(QStringLiteral("Warn Colour"));
    WarnColour->setMinimumSize(48, 24);
    Label1->setBuddy(WarnColour);
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&OK"));
    OkBtn->setDefault(true);
    CancelBtn = MakeButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(ShowIDs, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(WarnColour, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(ShowIDs, WarnColour);
    setTabOrder(WarnColour, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    // Only a hand-edited setting gives the grey state; a click leaves it for good.
    connect(ShowIDs, &QCheckBox::clicked, this, [this] { ShowIDs->setTristate(false); });
    connect(WarnColour, &QPushButton::clicked, this, [this] { WarnColour_Click(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();
}

void frmLocalOptions::Form_Load()
{
    ShowIDs->setTristate(::ShowIDs == 2);
    // 0 is unchecked and 2 is the grey state; any other value shows as checked and would be
    // written back as 1 by OK.
    ShowIDs->setCheckState(::ShowIDs == 0 ? Qt::Unchecked : ::ShowIDs == 2 ? Qt::PartiallyChecked : Qt::Checked);
    setSwatch(ColourFromRGB(NoTextCol));
}

// The one place that changes m_colour, so the button and the value OK stores cannot drift apart.
// The style sheet gets the colour as "#rrggbb", without its alpha part.
void frmLocalOptions::setSwatch(const QColor& colour)
{
    m_colour = colour;
    WarnColour->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid palette(mid);").arg(colour.name()));
}

void frmLocalOptions::WarnColour_Click()
{
    // The colour dialog starts from the swatch, which may hold an earlier choice that is not
    // stored yet.
    const QColor chosen = dlg::colour(this, m_colour);
    // Cancelled: the swatch stays as it was.
    if (chosen.isValid())
        setSwatch(chosen);
}

void frmLocalOptions::OkBtn_Click()
{
    // The globals change only here, and nothing is written to a database.
    NoTextCol = RGBFromColour(m_colour);
    switch (ShowIDs->checkState()) {
    case Qt::Unchecked: ::ShowIDs = 0; break;
    case Qt::Checked: ::ShowIDs = 1; break;
    // A grey box that was never clicked goes back as 2, so the setting survives an OK that was
    // meant for the colour.
    case Qt::PartiallyChecked: ::ShowIDs = 2; break;
    }
    accept();
}
