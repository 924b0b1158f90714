/*
 * Shows the start-up window and leads from it to the main window. ShowSplash creates it in one of
 * two modes: as a plain splash, Timer1 runs out after 2.5 seconds and opens the main window; in
 * sign-in mode the timer is stopped and OkBtn_Click opens the main window once CheckLogin accepts
 * the name and password, while Cancel ends the program. These ways out go through Unload, which
 * sets m_unloaded; OkBtn_Click, CancelBtn_Click and closeEvent test it, because the object lives
 * on until the event loop deletes it.
 */
#include "shell/frmSplash.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/Seams.h"
#include "core/Startup.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"
#include "shell/frmDBLogon.h"
#include "shell/frmMain.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<frmSplash> g_splash;

// As long as the user editor allows.
constexpr int kSignInMaxLength = 50;

} // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Tolvenbrook"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    Picture1 = MakeLabel(this, QStringLiteral("Picture1"), QStringLiteral("Tolvenbrook"));
    Picture1->setAlignment(Qt::AlignCenter);
    QFont big = Picture1->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setBold(true);
    Picture1->setFont(big);

    Picture2 = MakeLabel(this, QStringLiteral("Picture2"),
                         QStringLiteral("Education and training course administration"));
    Picture2->setAlignment(Qt::AlignCenter);

    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Version"));
    Label1->setAlignment(Qt::AlignCenter);

    Label7 = MakeLabel(this, QStringLiteral("Label7"), QStringLiteral("User Name:"));
    Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtUserName = MakeTextBox(this, QStringLiteral("txtUserName"), kSignInMaxLength);
    Label7->setBuddy(txtUserName);

    Label6 = MakeLabel(this, QStringLiteral("Label6"), QStringLiteral("Password:"));
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtPassword = MakeTextBox(this, QStringLiteral("txtPassword"), kSignInMaxLength);
    txtPassword->setEchoMode(QLineEdit::Password);
    Label6->setBuddy(txtPassword);

    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"));
    OkBtn->setDefault(true);
    CancelBtn = MakeButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
    CancelBtn->setAutoDefault(false);

    // Hidden explicitly, because children that are not are shown along with their window.
    // ShowSplash brings them back for sign-in, and inSignIn reads the state of CancelBtn.
    for (QWidget* w :
         {static_cast<QWidget*>(Label7), static_cast<QWidget*>(txtUserName), static_cast<QWidget*>(Label6),
          static_cast<QWidget*>(txtPassword), static_cast<QWidget*>(OkBtn), static_cast<QWidget*>(CancelBtn)})
        w->setVisible(false);

    auto* signIn = new QGridLayout;
    signIn->addWidget(Label7, 0, 0);
    signIn->addWidget(txtUserName, 0, 1);
    signIn->addWidget(Label6, 1, 0);
    signIn->addWidget(txtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    signIn->addLayout(buttons, 2, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 24);
    layout->addWidget(Picture1);
    layout->addWidget(Picture2);
    layout->addSpacing(12);
    layout->addWidget(Label1);
    layout->addSpacing(12);
    layout->addLayout(signIn);

    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2500);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    connect(OkBtn, &QPushButton::clicked, this, &frmSplash::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &frmSplash::CancelBtn_Click);

    Form_Load();
}

void frmSplash::Form_Load()
{
    // Without an open connection the version counts as 0, so the label ends in "/0.00)", with the
    // decimal sign of the user's locale.
    const double dbVersion = DBConnectionOpen() ? GetDBVersion() : 0.0;
    Label1->setText(Label1->text() + QStringLiteral(" ") + GetVersionString() + QStringLiteral(" (1020/")
                    + QLocale().toString(dbVersion, 'f', 2) + QStringLiteral(")"));
    Timer1->start();
}

bool frmSplash::inSignIn() const
{
    // isVisible would be false until the window itself is shown, even in sign-in mode; isHidden
    // tells the button's own state.
    return !CancelBtn->isHidden();
}

bool frmSplash::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !txtUserName->isHidden())
        txtUserName->setFocus();
    return QDialog::event(e);
}

void frmSplash::setTopmost(bool on)
{
    // After Unload a show() here would bring the discarded window back; with the flag already as
    // asked there is nothing to change.
    if (m_unloaded || windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags hides the window.
    if (shown)
        show();
}

void frmSplash::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The timer repeats: left running, it could fire before the deletion and open the main window
    // a second time.
    Timer1->stop();
    txtPassword->clear();
    // Hidden rather than closed, so the next window opens before this one goes.
    hide();
    // Not deleted at once, as this runs inside signals of the window's own buttons and timer.
    deleteLater();
}

void frmSplash::Timer1_Timer()
{
    Unload();
    ShowMainWindow();
}

void frmSplash::OkBtn_Click()
{
    if (m_unloaded)
        return;
    const QString userName = txtUserName->text();
    const QString password = txtPassword->text();
    if (CheckLogin(userName, password) == 0) {
        // The message must come to the front.
        setTopmost(false);
        dlg::messageBox(QStringLiteral("Invalid Username or Password!"), dlg::OkOnly | dlg::Critical,
                        QStringLiteral("Login"));
        setTopmost(true);
        txtUserName->setFocus();
        // From position 0 to the end, which selects the whole name so that typing replaces it.
        txtUserName->setCursorPosition(0);
        txtUserName->end(true);
        return;
    }
    // Set before ShowMainWindow, so they are in place by the time it opens.
    CurrentUserName = userName;
    CurrentUserPassword = password;
    Unload();
    ShowMainWindow();
}

void frmSplash::CancelBtn_Click()
{
    if (m_unloaded)
        return;
    // An exception while the connection is dropped is swallowed, so that Unload and QuitProgram
    // still run.
    try {
        DiscardDBConnection();
    } catch (...) {
    }
    Unload();
    // Ends without the main window's closing work: prog.ini and key.dat stay as they were.
    QuitProgram();
}

void frmSplash::reject()
{
    // Escape in sign-in mode gives up as Cancel does; the splash itself waits for its timer.
    if (inSignIn())
        CancelBtn_Click();
}

void frmSplash::closeEvent(QCloseEvent* e)
{
    if (m_unloaded) {
        e->accept();
        return;
    }
    if (inSignIn()) {
        // Closing the sign-in window must not leave the program running with no window.
        CancelBtn_Click();
        e->accept();
        return;
    }
    // A close from the window system, such as Alt+F4, is refused: the plain splash waits for its
    // timer.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    // Closed by the program (its windows unloaded): its timer must not open the main window
    // afterwards, over whatever runs then.
    Unload();
    e->accept();
}

void ShowSplash(bool signIn)
{
    // At most one splash exists: the last one goes first, even if Unload has already scheduled its
    // deletion. On a null pointer, delete does nothing.
    delete g_splash.data();
    auto* splash = new frmSplash;
    g_splash = splash;
    if (signIn) {
        // The constructor has started the timer; left running, it would open the main window after
        // 2.5 seconds with nobody signed in.
        splash->Timer1->stop();
        splash->txtUserName->setVisible(true);
        splash->txtPassword->setVisible(true);
        splash->OkBtn->setVisible(true);
        splash->CancelBtn->setVisible(true);
        splash->Label7->setVisible(true);
        splash->Label6->setVisible(true);
    }
    splash->show();
}

// Lets code that knows only core/Seams.h reach the shell, so this has to run before the first such
// call.
void RegisterShellSeams()
{
    seams::CheckLogin = [](const QString& userName, const QString& password) { return CheckLogin(userName, password); };
    seams::ShowSplash = [](bool signIn) { ShowSplash(signIn); };
    seams::ShowDBLogon = [] { ShowDBLogon(); };
}
