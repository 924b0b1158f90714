/*
 * Builds a fixed dialog whose only variable parts are the version line and the system information
 * button. That button depends on a tool file on this computer: its existence decides at
 * construction whether the button shows, and is checked again when it is clicked.
 */
#include "shell/frmAbout.h"
#include "core/FormSupport.h"

#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "core/System.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tolvenbrook"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48));
    picture->setAccessibleName(QStringLiteral("Tolvenbrook"));

    auto* title = MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("<b>Tolvenbrook</b>"));
    auto* purpose = MakeLabel(this, QStringLiteral("Label10"),
                              QStringLiteral("Course administration for education and training organisations."));
    purpose->setWordWrap(true);
    auto* disclaimer = MakeLabel(
        this, QStringLiteral("lblDisclaimer"),
        QStringLiteral("This program is provided as it is, without warranty of any kind. Keep regular "
                       "copies of your database."));
    disclaimer->setWordWrap(true);

    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Version"));
    // The database version as the user's regional settings write numbers.
    const double dbVersion = DBConnected ? GetDBVersion() : 0.0;
    // With database version 3.5 and a decimal comma in the regional settings the line ends in
    // "(1020/3,50)". Without a connection GetDBVersion is not called and the second number is
    // zero.
    Label1->setText(Label1->text() + QLatin1Char(' ') + GetVersionString() + QStringLiteral(" (")
                    + QStringLiteral("1020") + QLatin1Char('/') + QLocale().toString(dbVersion, 'f', 2)
                    + QLatin1Char(')'));

    SysInfoBtn = MakeButton(this, QStringLiteral("SysInfoBtn"), QStringLiteral("&System Info..."));
    // Stays hidden unless the file check at the end of the constructor finds the tool.
    SysInfoBtn->setVisible(false);
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"));
    OkBtn->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(Label1);
    text->addWidget(purpose);
    text->addWidget(disclaimer);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SysInfoBtn);
    buttons->addWidget(OkBtn);
    // Only this layout is created on the dialog; the inner ones get their owner through addLayout.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    if (FileExists(GetMsInfoPath()))
        SysInfoBtn->setVisible(true);

    connect(SysInfoBtn, &QPushButton::clicked, this, [this] { SysInfoBtn_Click(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// The path is looked up afresh, so a tool removed while the box is open is not started and the
// click does nothing.
void frmAbout::SysInfoBtn_Click()
{
    QString tool = GetMsInfoPath();
    if (FileExists(tool))
        OpenDocument(this, tool, QString());
}
