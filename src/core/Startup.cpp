/*
 * Prepares the program folder, runs Main and then decides whether there is anything to wait for.
 * RunProgram calls PrepareProgramFolder before Main, so the folders and the settings file are
 * dealt with first. The event loop is entered only when Main leaves a top-level window visible;
 * otherwise the closing work runs at once.
 */
#include "core/Startup.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/INIfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

void copyIfMissing(const QString& from, const QString& to)
{
    if (!QFile::exists(to) && QFile::exists(from)) {
        QFile::copy(from, to);
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
}

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

} // namespace

void PrepareProgramFolder(const QString& shippedDir)
{
    const QString home = AppPath();
    QDir dir;
    // The empty entry stands for the program folder itself. mkpath also accepts folders that exist
    // already, so this runs unchanged at each start.
    for (const char* sub : {"", "/system", "/database", "/Reports", "/temp"})
        dir.mkpath(home + QLatin1String(sub));
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString shipped = shippedDir.isEmpty() ? QCoreApplication::applicationDirPath() : shippedDir;
    const QDir system(shipped + QStringLiteral("/system"));
    for (const QString& name : system.entryList(QDir::Files)) {
        // Shipped files follow the program; the user's own copies elsewhere stay untouched.
        const QString target = home + QStringLiteral("/system/") + name;
        // QFile::copy refuses to overwrite, so without the removal an old shipped file would stay
        // in place after an update.
        QFile::remove(target);
        QFile::copy(system.filePath(name), target);
    }
    copyIfMissing(shipped + QStringLiteral("/tolvenbrook.pdf"), home + QStringLiteral("/tolvenbrook.pdf"));

    const QString ini = home + QStringLiteral("/prog.ini");
    const QString blank = home + QStringLiteral("/system/blank");
    // A missing prog.ini marks the first start. The template is looked for in the folder filled
    // just above, so this must follow the copying.
    if (!QFile::exists(ini) && QFile::exists(blank)) {
        const QString db = home + QStringLiteral("/database/tolvenbrook.db");
        copyIfMissing(blank, db);
        ReadIniFile(ini);
        // Set after ReadIniFile, which could otherwise replace these values, and before
        // WriteIniFile, which is to store them.
        DBQUseODBC = false;
        DBQType = DBQTypeSqlite;
        DBQName.clear();
        DBQFileName = db;
        WriteIniFile(ini);
    }
}

void NameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("tolvenbrook"));
    QGuiApplication::setApplicationDisplayName(QString());
}

int RunProgram(QApplication& app)
{
    PrepareProgramFolder();
    Main();
    // Until a screen takes over, start-up ends here with the closing work.
    if (!anyWindowVisible()) {
        ShutdownProgram();
        return 0;
    }
    return app.exec();
}

void QuitProgram()
{
    QCoreApplication::quit();
}
