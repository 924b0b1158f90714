#include "core/File_Tools.h"

#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The classic shell result codes: above 31 is success.
constexpr qint32 kOpened = 33;
constexpr qint32 kNoAssociation = 31;
constexpr qint32 kFileNotFound = 2;
constexpr qint32 kUnknownType = 14;
// A program refused: the code of a file the shell may not open.
constexpr qint32 kNotStarted = 5;

struct ShellError {
    qint32 code;
    const char* text;
};

const ShellError kShellErrors[] = {
    {0, "Insufficent system memory or corrupt program file."},
    {2, "File not found."},
    {3, "Invalid path."},
    {5, "Sharing or Protection Error."},
    {6, "Separate data segments are required for each task."},
    {8, "Insufficent memory to run the program."},
    {10, "Incorrect Windows version."},
    {11, "Invalid program file."},
    {12, "Program file requires a different operating system."},
    {13, "Program requires MS-DOS 4.0."},
    {14, "Unknown program file type."},
    {15, "Windows program does not support protected memory mode."},
    {16, "Invalid use of data segments when loading a second instance of a program."},
    {19, "Attempt to run a compressed program file."},
    {20, "Invalid dynamic link library."},
    {21, "Program requires Windows 32-bit extensions."},
};

void reportShellError(qint32 code, const QString& fileName)
{
    for (const ShellError& e : kShellErrors) {
        if (e.code == code) {
            dlg::messageBox(QString::fromLatin1(e.text), dlg::OkOnly, QStringLiteral("Error running ") + fileName);
            return;
        }
    }
}

// Only these schemes are addresses; anything else (even "c:") is a file name, so a
// document name can never smuggle in an unexpected handler.
bool isAddress(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*(https?|ftp|mailto):"),
                                           QRegularExpression::CaseInsensitiveOption);
    return scheme.match(text).hasMatch();
}

// Always a file URL, never a command line, so a name cannot carry arguments to a program.
QUrl urlFor(const QString& target)
{
    if (isAddress(target))
        return QUrl(target.trimmed(), QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

// Documents may have been filed with Windows paths, so both separators end the folder part.
QString nameWithoutFolder(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// A document's file: where it was filed, else by its name in the document folder (documents
// carried over were filed by bare name or by a Windows path), else in the program folder.
// False when it is in none of them; fileName then names the last place looked in.
bool findDocumentFile(QString& fileName)
{
    if (FileExists(fileName))
        return true;
    const QString name = nameWithoutFolder(fileName);
    const QString inDocDir = DocDir + QLatin1Char('/') + name;
    if (!DocDir.isEmpty() && !name.isEmpty() && FileExists(inDocDir)) {
        fileName = inDocDir;
        return true;
    }
    fileName = AppFile(name);
    // An empty name would otherwise find the program folder itself.
    return !name.isEmpty() && FileExists(fileName);
}

// What the desktop would run or install rather than open: programs, scripts, launchers and
// packages, by their type or any type it inherits from, and any file marked executable.
// path: the file itself with its links followed, as the desktop is handed it.
bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther))
        return true;
    static const char* const kinds[] = {"application/x-executable",
                                        "application/x-sharedlib",
                                        "application/x-pie-executable",
                                        "application/x-shellscript",
                                        "application/x-desktop",
                                        "application/x-java-archive",
                                        "application/x-java-jnlp-file",
                                        "application/vnd.appimage",
                                        "application/x-iso9660-appimage",
                                        "application/vnd.debian.binary-package",
                                        "application/x-rpm",
                                        "application/vnd.flatpak",
                                        "application/vnd.flatpak.ref",
                                        "application/vnd.snap",
                                        "application/x-ms-dos-executable",
                                        "application/x-msdownload",
                                        "application/vnd.microsoft.portable-executable",
                                        "application/x-msi",
                                        "application/x-bat"};
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    for (const char* kind : kinds)
        if (mime.inherits(QLatin1String(kind)))
            return true;
    return false;
}

} // namespace

qint32 OpenDocument(QWidget* window, QString& fileName, const QString& parameters)
{
    Q_UNUSED(window);
    // The desktop opens a document with its own program and takes no arguments for it.
    Q_UNUSED(parameters);

    const bool address = isAddress(fileName);
    if (!address && !findDocumentFile(fileName)) {
        reportShellError(kFileNotFound, fileName);
        return kFileNotFound;
    }

    // A link is judged, and handed on, as the file it points at: a link named notes.txt to a
    // launcher is a launcher to the desktop, whatever its own name says.
    const QString target = address ? fileName : QFileInfo(fileName).canonicalFilePath();
    if (target.isEmpty()) { // gone since it was found
        reportShellError(kFileNotFound, fileName);
        return kFileNotFound;
    }
    if (!address && isProgram(target)) {
        dlg::messageBox(QStringLiteral("This file is a program; Tolvenbrook does not start programs."), dlg::OkOnly,
                        QStringLiteral("Error running ") + fileName);
        return kNotStarted;
    }

    if (shell::openUrl(urlFor(target)))
        return kOpened;

    // No program for this type and no Open With dialog to fall back on: the user must hear of it.
    reportShellError(kUnknownType, fileName);
    return kNoAssociation;
}

qint32 ShellOpen(QWidget* window, const QString& target)
{
    Q_UNUSED(window);
    return shell::openUrl(urlFor(target)) ? kOpened : kFileNotFound;
}

QString WebAddress(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*://"));
    static const QRegularExpression web(QStringLiteral("^\\s*(https?|ftp)://"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!scheme.match(text).hasMatch())
        return QStringLiteral("http://") + text;
    return web.match(text).hasMatch() ? text : QString();
}

QString MailtoAddress(const QString& address)
{
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@"));
}

qint32 OpenEmailAddress(QWidget* window, const QString& address)
{
    return address.isEmpty() ? 0 : ShellOpen(window, MailtoAddress(address));
}

qint32 OpenWebAddress(QWidget* window, const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QString address = WebAddress(text);
    if (address.isEmpty()) {
        dlg::messageBox(QStringLiteral("Only web addresses starting with http://, https:// or ftp:// can be opened."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Error running ") + text);
        return kNotStarted;
    }
    return ShellOpen(window, address);
}

qint32 ShowFileProperties(const QString& fileName, QWidget* window)
{
    Q_UNUSED(window);
    if (isAddress(fileName)) {
        dlg::messageBox(QStringLiteral("This document is a web address, not a file: it has no file properties."),
                        dlg::OkOnly, QStringLiteral("Properties of ") + fileName);
        return 0;
    }
    QString file = fileName;
    if (!findDocumentFile(file)) {
        dlg::messageBox(QStringLiteral("File not found."), dlg::OkOnly, QStringLiteral("Properties of ") + file);
        return 0;
    }
    // No properties sheet on the desktop: showing the file's folder is the nearest thing.
    const QString folder = QFileInfo(file).absolutePath();
    if (shell::openUrl(QUrl::fromLocalFile(folder)))
        return kOpened;
    dlg::messageBox(QStringLiteral("No program is available to show the folder '") + folder + QStringLiteral("'."),
                    dlg::OkOnly, QStringLiteral("Properties of ") + file);
    return 0;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetSystemDir()
{
    return QStringLiteral("/usr/bin");
}
