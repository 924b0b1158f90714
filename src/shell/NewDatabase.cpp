/*
 * Creates a database file from the blank template and opens the registration dialog for it.
 * CreateNewDatabase copies the template to a work file, checks that the copy opens and contains
 * tables, and only then asks for the target, so a bad template is reported before the user picks a
 * place. The work file is removed on cancel, on failure and after the final copy.
 */
#include "shell/NewDatabase.h"

#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/frmRegisterDB.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

// An unset and an empty variable both give the built-in value.
QString TemplatePassword()
{
    const QString configured = qEnvironmentVariable("TOLVENBROOK_TEMPLATE_PASSWORD");
    return configured.isEmpty() ? QStringLiteral("vintrops") : configured;
}

namespace {

const QString kFatalTitle = QStringLiteral("Fatal System Error");

// The template must open as a SQLite database; a damaged or foreign file is refused here
// rather than handed to the user as their new database.
bool opensAsDatabase(const QString& file)
{
    try {
        ado::Connection c;
        ado::ConnectionSettings s = ado::ConnectionSettings::sqliteFile(file);
        s.password = TemplatePassword();
        c.open(s);
        // SQLite opens a zero-length file as an empty database, so a successful open is not
        // enough; at least one user table must exist.
        const bool ok = ado::userTableCount(c) > 0;
        c.close();
        return ok;
    } catch (...) {
        return false;
    }
}

// Linux lets an open file be replaced; the database in use must not be.
bool isConnectedDatabase(const QString& file)
{
    if (!DBConnected || DBQType != DBQTypeSqlite || DBQFileName.isEmpty())
        return false;
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. The result is empty for a file that does not exist, hence the test before comparing.
    const QString current = QFileInfo(DBQFileName).canonicalFilePath();
    return !current.isEmpty() && current == QFileInfo(file).canonicalFilePath();
}

bool replaceFile(const QString& from, const QString& to)
{
    if (isConnectedDatabase(to))
        return false;
    // QFile::copy does not overwrite, so an existing target has to go first; the check for the
    // connected database comes before that removal.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

} // namespace

void CreateNewDatabase(QWidget* window)
{
    const QString blank = AppFile(QStringLiteral("system/blank"));
    if (!FileExists(blank)) {
        dlg::messageBox(QStringLiteral("Fatal:Missing blank database template."), dlg::OkOnly | dlg::Critical,
                        kFatalTitle);
        return;
    }
    const QString work = AppFile(QStringLiteral("new.tmp"));
    // A work file left from an earlier run would make the copy below fail.
    QFile::remove(work);
    if (!QFile::copy(blank, work) || !opensAsDatabase(work)) {
        QFile::remove(work);
        dlg::messageBox(QStringLiteral("Fatal:Invalid blank database template or from different version."),
                        dlg::OkOnly | dlg::Critical, kFatalTitle);
        return;
    }
    // A copy of the shipped file may be read-only; the user's database must not be.
    QFile::setPermissions(work, QFile::permissions(work) | QFile::ReadOwner | QFile::WriteOwner);

    const QString target = dlg::saveFileName(window, QStringLiteral("New Tolvenbrook Database Location"),
                                             AppFile(QStringLiteral("database/new.db")),
                                             QStringLiteral("SQLite Database (*.db)"));
    if (target.isEmpty()) {
        QFile::remove(work);
        return;
    }
    if (!replaceFile(work, target)) {
        QFile::remove(work);
        dlg::messageBox(QStringLiteral("Unable to create database ") + target, dlg::OkOnly | dlg::Exclamation,
                        QStringLiteral("Error"));
        return;
    }
    QFile::remove(work);

    frmRegisterDB dialog(window);
    dialog.DSN->setText(QStringLiteral("New Blank Tolvenbrook Database"));
    dialog.Description->setText(QStringLiteral("Tolvenbrook Database"));
    dialog.DatabasePath->setText(target);
    dlg::showModal(&dialog);
}
