/*
 * Drives the frmRegisterDB dialog through the mouse and keyboard, then checks the messages it
 * showed and the data source it left behind. A test hands a lambda to run, which shows the dialog
 * modally; the handler that SetUp gave the responder calls that lambda while the dialog is on
 * screen. Answers for message boxes and file choosers are queued on the responder beforehand, and
 * it records what was asked for the checks made after run returns. Registrations land in the
 * sandbox's own ODBC settings, so the sandbox has to exist before a data source function is
 * called.
 */
#include "TestSupport.h"
#include "platform/OdbcSandbox.h"

#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/frmRegisterDB.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kSuccess = QStringLiteral("Successfully created and registered Database.");
// Compared as a whole with the message shown, line break included. The doubled backslash at the
// end is a single one in the text.
const QString kInvalid = QStringLiteral("Invalid character for the Database Source Name.\n"
                                        "Invalid characters are =()*!{}[];@,?\\");
const QString kAsk = QStringLiteral("Some of the data has changed.\nOkay to update before exiting?");

class RegisterDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox = std::make_unique<tbtest::OdbcSandbox>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test registers
        // anything outside the sandbox.
        ASSERT_TRUE(sandbox->ready()) << "unixODBC was bound to another ODBCSYSINI before the sandbox";
        database = folder.file(QStringLiteral("database/courses.db"));
        QFile f(database);
        // Opening for writing creates the file with no content, which is enough for the dialog to
        // accept it as found.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        savedColour = NoTextCol;
        NoTextCol = 0x0000FF; // red, as 0xBBGGRR
        // Installed once per test but looks up m_fill when it is called, so a test can call run
        // several times with different lambdas.
        responder.onModal(QStringLiteral("frmRegisterDB"), [this](QDialog* d) {
            m_ran = true;
            m_fill(static_cast<frmRegisterDB*>(d));
            // Read after the lambda has finished and before run returns: false means that the
            // lambda's own clicks closed the dialog.
            stillOpen = d->isVisible();
        });
    }
    void TearDown() override { NoTextCol = savedColour; }

    // Opens the dialog and runs fill inside it.
    int run(std::function<void(frmRegisterDB*)> fill)
    {
        m_fill = std::move(fill);
        // Cleared for each call, so that a second run in one test can't pass on the flag left by
        // the first.
        m_ran = false;
        frmRegisterDB dialog;
        const int result = dlg::showModal(&dialog);
        // The checks inside the lambda would be skipped silently if the handler were never called;
        // this turns that into a failure.
        EXPECT_TRUE(m_ran);
        return result;
    }
    static void type(QLineEdit* box, const QString& text) { QTest::keyClicks(box, text); }
    void fillValid(frmRegisterDB* d, const QString& name)
    {
        d->DSN->setText(name);
        type(d->Description, QStringLiteral("Main courses"));
        // The answer must be queued before the click, because the click opens the chooser and goes
        // on only once that has been answered.
        responder.answerFile(database);
        QTest::mouseClick(d->SelectBtn, Qt::LeftButton);
    }
    static void ok(frmRegisterDB* d) { QTest::mouseClick(d->OkBtn, Qt::LeftButton); }

    // Members are destroyed in reverse order: the responder goes before the sandbox, and the
    // folder holding the database file goes last.
    tbtest::ProgramFolder folder;
    std::unique_ptr<tbtest::OdbcSandbox> sandbox;
    dlg::Responder responder;
    QString database;
    qint32 savedColour = 0;
    bool stillOpen = false;
    std::function<void(frmRegisterDB*)> m_fill;
    bool m_ran = false;
};

TEST_F(RegisterDBTest, RegistersTheChosenFileAndCloses)
{
    const int result = run([&](frmRegisterDB* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Register Existing Tolvenbrook Database"));
        fillValid(d, QStringLiteral("Courses 2024"));
        EXPECT_EQ(d->DatabasePath->text(), database);
        ok(d);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(stillOpen);
    // ASSERT rather than EXPECT, since the lines below index the first message.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, kSuccess);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("ODBC-32"));
    EXPECT_EQ(responder.messages()[0].style, dlg::Information);
    // The chooser was asked from the empty path, for SQLite files.
    const auto open = std::find_if(responder.asked().begin(), responder.asked().end(),
                                   [](const dlg::Asked& a) { return a.kind == QLatin1String("open"); });
    // Stops the test before the iterator is dereferenced when no file chooser was asked for.
    ASSERT_NE(open, responder.asked().end());
    EXPECT_EQ(open->title, QStringLiteral("Tolvenbrook Database Location"));

    EXPECT_EQ(GetDSNType(QStringLiteral("Courses 2024")), 1);
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Courses 2024")), database);
    EXPECT_EQ(GetDSNDescription(QStringLiteral("Courses 2024")), QStringLiteral("Main courses"));
    // fillValid enters no password, so the stored entry must not have a password key.
    EXPECT_FALSE(sandbox->odbcIni().contains(QStringLiteral("PWD")));
}

TEST_F(RegisterDBTest, AnEmptyNameIsReportedBeforeAnythingElse)
{
    run([&](frmRegisterDB* d) {
        // The label shows NoTextCol while its box is empty. SetUp made that 0x0000FF, whose lowest
        // byte is red, hence QColor(255, 0, 0); one typed character is enough to change it back.
        EXPECT_EQ(d->Label_0->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        ok(d);
        EXPECT_TRUE(d->isVisible());
        type(d->DSN, QStringLiteral("x"));
        EXPECT_NE(d->Label_0->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The refused OK leaves the dialog open, so the lambda has to close it itself.
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    ASSERT_EQ(responder.messages().size(), 1);
    // No file was chosen either, yet the list names just the data source name.
    EXPECT_EQ(responder.messages()[0].text,
              QStringLiteral("The followings fields must be completed:\n    Data Source Name\n"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Form not complete"));
    EXPECT_TRUE(SystemDataSourceNames().isEmpty());
}

TEST_F(RegisterDBTest, RefusesWhatCannotBeRegistered)
{
    // Taken in advance for the last two cases: "Existing" and "EXISTING" are both refused, so
    // letter case makes no difference to a clash.
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Existing"), database, QStringLiteral(""), QStringLiteral(""),
                                  QStringLiteral("")));
    struct Case {
        QString name;
        // When false the path stays empty, which is how the "Database not found!" case comes about
        // with a name that is otherwise fine.
        bool chooseFile;
        QString message;
        QString title;
    };
    const QList<Case> cases = {
        {QStringLiteral("Courses"), false, QStringLiteral("Database not found!"), QStringLiteral("Database not found")},
        {QStringLiteral("Accounts;2024"), true, kInvalid, QStringLiteral("Invalid DSN")},
        {QStringLiteral("a=b"), true, kInvalid, QStringLiteral("Invalid DSN")},
        {QStringLiteral("Year[1]"), true, kInvalid, QStringLiteral("Invalid DSN")},
        {QStringLiteral("back\\slash"), true, kInvalid, QStringLiteral("Invalid DSN")},
        {QStringLiteral("who@where"), true, kInvalid, QStringLiteral("Invalid DSN")},
        {QStringLiteral("Existing"), true, QStringLiteral("Data Source Name already in use."),
         QStringLiteral("Invalid DSN")},
        {QStringLiteral("EXISTING"), true, QStringLiteral("Data Source Name already in use."),
         QStringLiteral("Invalid DSN")},
    };
    for (const Case& c : cases) {
        // Drops the messages of the case before, so that messages()[0] belongs to this one.
        responder.clear();
        run([&](frmRegisterDB* d) {
            type(d->DSN, c.name);
            if (c.chooseFile) {
                responder.answerFile(database);
                QTest::mouseClick(d->SelectBtn, Qt::LeftButton);
            }
            ok(d);
            EXPECT_TRUE(d->isVisible()) << c.name.toStdString();
            QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        });
        ASSERT_EQ(responder.messages().size(), 1) << c.name.toStdString();
        EXPECT_EQ(responder.messages()[0].text, c.message) << c.name.toStdString();
        EXPECT_EQ(responder.messages()[0].title, c.title) << c.name.toStdString();
        EXPECT_EQ(responder.messages()[0].style, dlg::Exclamation) << c.name.toStdString();
    }
    // None of the refused names was written; the entry made at the start is still the sole one.
    EXPECT_EQ(SystemDataSourceNames(), QStringList{QStringLiteral("Existing")});
}

TEST_F(RegisterDBTest, ANameWithABlankIsAccepted)
{
    run([&](frmRegisterDB* d) {
        fillValid(d, QStringLiteral("Evening classes"));
        ok(d);
    });
    EXPECT_EQ(responder.messageTexts(), QStringList{kSuccess});
    EXPECT_EQ(CheckDSNKey(QStringLiteral("Evening classes")), 0);
}

TEST_F(RegisterDBTest, AMissingDriverKeepsTheDialogOpen)
{
    // Destroys the old sandbox before the new one is built. Assigning straight away would build
    // the new one first and run the old one's clean-up after it.
    sandbox.reset();
    sandbox = std::make_unique<tbtest::OdbcSandbox>(tbtest::OdbcSandbox::PostgresDriver);
    run([&](frmRegisterDB* d) {
        fillValid(d, QStringLiteral("Courses"));
        ok(d);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(responder.messageTexts(), QStringList{QStringLiteral("ODBC32 registration error")});
    // The failed registration must not leave a half-written entry behind.
    EXPECT_TRUE(sandbox->odbcIni().trimmed().isEmpty());
}

TEST_F(RegisterDBTest, ClosingWithAChangedNameAsks)
{
    // Cancel keeps it open; the Cancel button then closes without asking.
    responder.answerMessage(dlg::Cancel);
    run([&](frmRegisterDB* d) {
        // A name that differs from the one at opening is enough to count as changed data, even
        // with no file chosen.
        d->DSN->setText(QStringLiteral("New Blank Tolvenbrook Database"));
        d->close();
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, kAsk);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(responder.messages()[0].style, 291);

    // No closes without registering.
    responder.clear();
    responder.answerMessage(dlg::No);
    run([&](frmRegisterDB* d) {
        fillValid(d, QStringLiteral("Courses"));
        d->close();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(responder.messageTexts(), QStringList{kAsk});
    EXPECT_TRUE(SystemDataSourceNames().isEmpty());

    // Yes registers; a registration that fails keeps the dialog.
    responder.clear();
    // Answers are used in the order queued: Yes to the question, Ok to the error caused by the
    // empty path, Yes to the question again. The success message at the end has no queued answer.
    responder.answerMessage(dlg::Yes);
    responder.answerMessage(dlg::Ok); // "Database not found!"
    responder.answerMessage(dlg::Yes);
    run([&](frmRegisterDB* d) {
        type(d->DSN, QStringLiteral("Courses"));
        d->close();
        EXPECT_TRUE(d->isVisible());
        responder.answerFile(database);
        QTest::mouseClick(d->SelectBtn, Qt::LeftButton);
        // The path is filled by now, so the same Yes that failed before registers the source and
        // lets the dialog close.
        d->close();
    });
    EXPECT_FALSE(stillOpen);
    // The whole exchange in order: the question comes back on the second close because the first
    // attempt saved nothing.
    EXPECT_EQ(responder.messageTexts(), (QStringList{kAsk, QStringLiteral("Database not found!"), kAsk, kSuccess}));
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Courses")), database);
}

TEST_F(RegisterDBTest, AnUntouchedDialogClosesWithoutAsking)
{
    run([&](frmRegisterDB* d) { d->close(); });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(responder.messages().isEmpty());
}

} // namespace
