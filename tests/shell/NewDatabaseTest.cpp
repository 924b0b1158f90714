/*
 * Creates a new database from the blank template and checks each way this can end: no template, a
 * damaged one, a cancelled save dialog, a failed copy, an existing target, the database in use,
 * and success with registration as an ODBC data source. The fixture supplies a temporary program
 * folder, an ODBC sandbox so that registrations stay out of the real system, and a responder that
 * answers the dialogs. A test installs the template, queues the file answer, calls
 * CreateNewDatabase() and then looks at the messages and the files left behind. Every test also
 * checks that the work file is gone.
 */
#include "TestSupport.h"
#include "platform/OdbcSandbox.h"

#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "platform/ado/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/NewDatabase.h"
#include "shell/frmRegisterDB.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

const QString kFatal = QStringLiteral("Fatal System Error");

class NewDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox = std::make_unique<tbtest::OdbcSandbox>();
        // A fatal failure in SetUp makes googletest skip the test body, so nothing is registered
        // outside the sandbox. The globals below then state that no database is open, which
        // matters because the one in use is refused as a target.
        ASSERT_TRUE(sandbox->ready()) << "unixODBC was bound to another ODBCSYSINI before the sandbox";
        DBConnected = false;
        DBQType = 0;
        DBQFileName.clear();
    }
    // The in-use test sets these globals by hand; left as they are, they would make later tests in
    // this process look connected.
    void TearDown() override
    {
        DBConnected = false;
        DBQType = 0;
        DBQFileName.clear();
    }
    // QFile::copy creates no folders and does not overwrite, so "system" must exist and hold no
    // template yet. The copy is made read-only to show that the new database does not inherit
    // this; the success test checks that it is writable.
    void installTemplate()
    {
        const QString blank = folder.file(QStringLiteral("system/blank"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), blank));
        // Shipped files may arrive read-only.
        QFile::setPermissions(blank, QFile::ReadOwner | QFile::ReadGroup);
    }
    // Covers the intermediate copy, which must disappear on failure and cancellation as well as on
    // success.
    bool workFileGone() const { return !QFile::exists(folder.file(QStringLiteral("new.tmp"))); }
    // Opens the file directly with SQLite and not through the data source, so it tells what is in
    // the file whether or not the registration worked.
    QStringList tablesOf(const QString& file)
    {
        ado::Connection c;
        const ado::ConnectionSettings s = ado::ConnectionSettings::sqliteFile(file);
        c.open(s);
        QStringList out;
        auto rs = c.openRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("name"));
        return out;
    }

    // Declared first and so destroyed last, after the sandbox and the responder.
    tbtest::ProgramFolder folder;
    std::unique_ptr<tbtest::OdbcSandbox> sandbox;
    dlg::Responder responder;
};

TEST_F(NewDatabaseTest, MissingTemplateStopsAtOnce)
{
    CreateNewDatabase();
    // asked() also lists file and modal dialogs, not just messages, so a size of 1 shows that the
    // user was not asked for a location first.
    ASSERT_EQ(responder.asked().size(), 1);
    EXPECT_EQ(responder.asked()[0].text, QStringLiteral("Fatal:Missing blank database template."));
    EXPECT_EQ(responder.asked()[0].title, kFatal);
    EXPECT_EQ(responder.asked()[0].style, dlg::OkOnly | dlg::Critical);
    EXPECT_TRUE(workFileGone());
}

// Text, or an empty file (which SQLite opens as a database of no tables).
TEST_F(NewDatabaseTest, ADamagedTemplateIsRefused)
{
    for (const QByteArray& bytes :
         {QByteArray("this is not a database, only some text that fills more than a header would need......."),
          QByteArray()}) {
        SCOPED_TRACE(bytes.size());
        // Drops the message of the previous pass, since the whole list is compared below.
        responder.clear();
        QFile f(folder.file(QStringLiteral("system/blank")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        CreateNewDatabase();
        // The empty file opens without an error, so its refusal has to come from a look at the
        // contents. Comparing the full list also rules out a second message.
        EXPECT_EQ(responder.messageTexts(),
                  QStringList{QStringLiteral("Fatal:Invalid blank database template or from different version.")});
        EXPECT_TRUE(workFileGone());
        EXPECT_TRUE(QDir(folder.file(QStringLiteral("database"))).isEmpty());
    }
}

TEST_F(NewDatabaseTest, MakesTheDatabaseAndOffersItsRegistration)
{
    installTemplate();
    const QString target = folder.file(QStringLiteral("database/evening.db"));
    responder.answerFile(target);
    bool offered = false;
    responder.onModal(QStringLiteral("frmRegisterDB"), [&](QDialog* dialog) {
        offered = true;
        // The handler is registered for this dialog name, which is what makes the unchecked cast
        // valid.
        auto* d = static_cast<frmRegisterDB*>(dialog);
        EXPECT_EQ(d->DSN->text(), QStringLiteral("New Blank Tolvenbrook Database"));
        EXPECT_EQ(d->Description->text(), QStringLiteral("Tolvenbrook Database"));
        EXPECT_EQ(d->DatabasePath->text(), target);
        // Checked while the dialog is still open: the work file has to be gone before registration
        // is offered, not just at the end.
        EXPECT_TRUE(workFileGone());
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    CreateNewDatabase();
    ASSERT_TRUE(offered);

    // The save dialog must be the first thing asked; its text is the proposed path, here new.db in
    // the database folder.
    const auto save = responder.asked().first();
    EXPECT_EQ(save.kind, QStringLiteral("save"));
    EXPECT_EQ(save.title, QStringLiteral("New Tolvenbrook Database Location"));
    EXPECT_EQ(save.text, folder.file(QStringLiteral("database/new.db")));
    EXPECT_EQ(responder.messageTexts(), QStringList{QStringLiteral("Successfully created and registered Database.")});

    const QStringList tables = tablesOf(target);
    for (const char* t : {"Contacts", "Organisations", "Version", "Users"})
        EXPECT_TRUE(tables.contains(QLatin1String(t), Qt::CaseInsensitive)) << t;
    // The template was installed read-only, so this fails if its permissions are carried over to
    // the new database.
    EXPECT_TRUE(QFileInfo(target).isWritable());
    EXPECT_TRUE(workFileGone());

    // The registered data source opens the new file through the driver.
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("New Blank Tolvenbrook Database")), target);
    ado::Connection c;
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = ado::Dialect::Sqlite;
    // For ODBC this is the data source name and not a path, so the driver has to find the file
    // through the registration.
    s.database = QStringLiteral("New Blank Tolvenbrook Database");
    ASSERT_NO_THROW(c.open(s));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Version")).toInt(), 1);
}

TEST_F(NewDatabaseTest, CancellingLeavesNoFiles)
{
    installTemplate();
    // An empty answer stands for a cancelled save dialog.
    responder.answerFile(QString());
    CreateNewDatabase();
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_TRUE(workFileGone());
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("database"))).isEmpty());
    // No modal entry means that registration was not offered for a database that was not made.
    for (const dlg::Asked& a : responder.asked())
        EXPECT_NE(a.kind, QStringLiteral("modal"));
}

TEST_F(NewDatabaseTest, AnExistingFileIsReplaced)
{
    installTemplate();
    const QString target = folder.file(QStringLiteral("database/old.db"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This text is not a SQLite database, so finding the Version table afterwards proves that the
    // file was replaced as a whole.
    old.write("old contents");
    old.close();
    responder.answerFile(target);
    CreateNewDatabase(); // the registration dialog is dismissed
    EXPECT_TRUE(tablesOf(target).contains(QStringLiteral("Version"), Qt::CaseInsensitive));
    EXPECT_TRUE(workFileGone());
}

TEST_F(NewDatabaseTest, ACopyThatFailsIsReported)
{
    installTemplate();
    // The folder does not exist, which makes the final copy fail after the template has already
    // been accepted. The single message below shows that no success is reported as well.
    const QString target = folder.file(QStringLiteral("no such folder/new.db"));
    responder.answerFile(target);
    CreateNewDatabase();
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Unable to create database ") + target);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Exclamation);
    EXPECT_TRUE(workFileGone());
}

TEST_F(NewDatabaseTest, TheDatabaseInUseIsNotReplaced)
{
    installTemplate();
    const QString current = folder.file(QStringLiteral("database/current.db"));
    QFile f(current);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the data in use");
    f.close();
    DBConnected = true;
    DBQType = 1;
    DBQFileName = current;
    // Names the same file as DBQFileName by a detour: "database/../database/current.db" leads to
    // "database/current.db". A plain comparison of the two texts would miss the match and let the
    // open database be overwritten.
    responder.answerFile(folder.file(QStringLiteral("database/../database/current.db")));
    CreateNewDatabase();
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_TRUE(responder.messages()[0].text.startsWith(QStringLiteral("Unable to create database ")));
    // The message alone would not show that the refusal came in time, so the contents are compared
    // too.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the data in use"));
    EXPECT_TRUE(workFileGone());
}

} // namespace
