/*
 * Takes the program through Main and ShutdownProgram with the splash and the login check replaced,
 * and looks at the globals and files left behind. One test starts without prog.ini, the other with
 * a SQLite database that does or does not accept an empty login. Both finish with
 * RegisterProgramScreens, after the last call of Main.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Seams.h"
#include "core/Security.h"
#include "program/ProgramScreens.h"

#include <QDir>
#include <QFile>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Start-up and shutdown with no database named: the program starts, logs and closes.
TEST(Startup, WithoutSettingsNoConnectionIsTriedAndShutdownWritesEverything)
{
    tbtest::ProgramFolder folder;
    // Leftovers show that Main clears the names itself when there is no prog.ini.
    DBQName = QStringLiteral("left over");
    DBQFileName = QStringLiteral("left over");
    DBQUseODBC = false;
    DBQType = 1;
    // Starts as the opposite of what is expected, so the check below fails unless the splash
    // really was called with false.
    bool splashSignIn = true;
    int splashes = 0;
    seams::ShowSplash = [&](bool signIn) {
        ++splashes;
        splashSignIn = signIn;
    };
    seams::CheckLogin = [](const QString&, const QString&) {
        // ADD_FAILURE records the failure and goes on; FAIL would return without a value, which
        // this lambda cannot do.
        ADD_FAILURE() << "no sign-in without a database";
        return 0;
    };

    Main();
    EXPECT_FALSE(DBConnected);
    EXPECT_EQ(splashes, 1);
    EXPECT_FALSE(splashSignIn);
    EXPECT_TRUE(DBQName.isEmpty());
    EXPECT_TRUE(DBQFileName.isEmpty());
    EXPECT_TRUE(readText(folder.file(QStringLiteral("log.txt"))).startsWith(QStringLiteral("Tolvenbrook Version ")));

    ShutdownProgram();
    const QString log = readText(folder.file(QStringLiteral("log.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nError Log finished at ")));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("prog.ini"))));
    // Nothing to store without a connection.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("key.dat"))));

    // A second run starts a fresh log.
    Main();
    // The first run ended its log with a "finished" line, so its absence shows that the log was
    // replaced and not appended to.
    EXPECT_FALSE(readText(folder.file(QStringLiteral("log.txt"))).contains(QStringLiteral("finished")));
    RegisterProgramScreens();
}

TEST(Startup, ConnectedDatabaseAsksForSignInOnlyWhenTheEmptyLoginFails)
{
    for (const bool emptyLoginWorks : {true, false}) {
        tbtest::ProgramFolder folder;
        const QString db = folder.file(QStringLiteral("database/main.db"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(folder.file(QStringLiteral("prog.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[DBQName]=\r\n[DBQFilename]=%1\r\n[DBQUseODBC]=False\r\n[DBQType]=1\r\n").arg(db).toUtf8());
        // Closed before Main so that the text is on disk when the program reads it.
        ini.close();
        bool signIn = !emptyLoginWorks;
        seams::ShowSplash = [&](bool s) { signIn = s; };
        // Only an empty user with an empty password can succeed, and only in the first round; the
        // second must ask for a sign-in.
        seams::CheckLogin = [&](const QString& u, const QString& p) {
            return u.isEmpty() && p.isEmpty() && emptyLoginWorks ? 1 : 0;
        };
        Main();
        EXPECT_TRUE(DBConnected);
        EXPECT_EQ(signIn, !emptyLoginWorks);
        // Set between start and shutdown because it is ShutdownProgram that stores the login,
        // under the path of the database as its key.
        DBUserID = QStringLiteral("a@b");
        DBPassword = QStringLiteral("p@ss");
        ShutdownProgram();
        EXPECT_FALSE(DBConnectionOpen());
        // Direct mode stores user and password joined by "@", each with "@" as "%40".
        EXPECT_EQ(ReadSecureSetting(folder.file(QStringLiteral("key.dat")), db), QStringLiteral("a%40b@p%40ss"));
        DBConnected = false;
        DBUserID.clear();
        DBPassword.clear();
    }
    RegisterProgramScreens();
}

} // namespace
