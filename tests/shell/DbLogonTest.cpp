/*
 * Drives the database logon dialog as a person would and checks what it leaves in the global logon
 * settings. Each test sets those globals, registers a handler for the modal dialog, then calls
 * ShowDBLogon, during which the handler types and presses a button. The handler has to be
 * registered before that call, and the stored values are compared after it returns.
 */
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/frmDBLogon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts the shared globals in a known state for one test and resets them when it ends, also after a
// failed assertion, so no test inherits another's logon.
struct LogonGlobals {
    LogonGlobals(qint16 type)
    {
        DBQType = type;
        DBUserID = QStringLiteral("clerk");
        DBPassword = QStringLiteral("old-pass");
        DialogResult = 0;
    }
    ~LogonGlobals()
    {
        DBQType = 0;
        DBUserID.clear();
        DBPassword.clear();
        DialogResult = 0;
    }
};

// A missing child is recorded as a failure under its name, but the test goes on and null is
// returned.
template <class T>
T* logonChild(QDialog* d, const char* name)
{
    T* w = d->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The boxes open already filled, so the old text is deleted first; otherwise "manager" would be
// added to "clerk".
void retypeLogon(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

TEST(DbLogon, OkStoresWhatWasTyped)
{
    LogonGlobals g(2);
    dlg::Responder r;
    bool shown = false;
    r.onModal(QStringLiteral("frmDBLogon"), [&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Database Logon"));
        auto* uid = logonChild<QLineEdit>(d, "txtUID");
        auto* pwd = logonChild<QLineEdit>(d, "txtPWD");
        // Leaves only the handler, not the test.
        ASSERT_TRUE(uid && pwd);
        EXPECT_FALSE(uid->isHidden());
        EXPECT_EQ(uid->text(), QStringLiteral("clerk"));
        EXPECT_EQ(pwd->text(), QStringLiteral("old-pass"));
        EXPECT_EQ(uid->echoMode(), QLineEdit::Normal); // only the password is hidden
        EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
        retypeLogon(uid, QStringLiteral("manager"));
        retypeLogon(pwd, QStringLiteral("n3w@pass"));
        QTest::mouseClick(logonChild<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    ShowDBLogon();
    // Without this, a dialog that never opened would skip the handler's checks unnoticed.
    EXPECT_TRUE(shown);
    EXPECT_EQ(DBUserID, QStringLiteral("manager"));
    EXPECT_EQ(DBPassword, QStringLiteral("n3w@pass"));
    EXPECT_EQ(DialogResult, 1);
}

TEST(DbLogon, CancelChangesNothing)
{
    LogonGlobals g(2);
    dlg::Responder r;
    r.onModal(QStringLiteral("frmDBLogon"), [&](QDialog* d) {
        retypeLogon(logonChild<QLineEdit>(d, "txtUID"), QStringLiteral("other"));
        retypeLogon(logonChild<QLineEdit>(d, "txtPWD"), QStringLiteral("other"));
        QTest::mouseClick(logonChild<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    ShowDBLogon();
    EXPECT_EQ(DBUserID, QStringLiteral("clerk"));
    EXPECT_EQ(DBPassword, QStringLiteral("old-pass"));
    EXPECT_EQ(DialogResult, 0);
}

TEST(DbLogon, ASqliteFileAsksForThePasswordOnly)
{
    LogonGlobals g(1);
    dlg::Responder r;
    r.onModal(QStringLiteral("frmDBLogon"), [&](QDialog* d) {
        // isHidden tells a box hidden on purpose from one whose window isn't showing.
        EXPECT_TRUE(logonChild<QLineEdit>(d, "txtUID")->isHidden());
        EXPECT_TRUE(logonChild<QLabel>(d, "lblStep3_2")->isHidden());
        EXPECT_FALSE(logonChild<QLineEdit>(d, "txtPWD")->isHidden());
        EXPECT_EQ(logonChild<QLineEdit>(d, "txtPWD")->text(), QStringLiteral("old-pass"));
        EXPECT_EQ(logonChild<QLabel>(d, "lblStep3_3")->buddy(), logonChild<QLineEdit>(d, "txtPWD"));
        // Enter in the box is the default button, OK.
        QTest::keyClick(logonChild<QLineEdit>(d, "txtPWD"), Qt::Key_Return);
    });
    ShowDBLogon();
    EXPECT_EQ(DialogResult, 1);
    // The user name box was hidden, so OK must leave the earlier name as it was.
    EXPECT_EQ(DBUserID, QStringLiteral("clerk"));
    EXPECT_EQ(DBPassword, QStringLiteral("old-pass"));
}

} // namespace
