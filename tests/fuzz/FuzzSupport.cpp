/*
 * Prepares a Qt application with a temporary application folder for fuzz targets, and writes input
 * bytes to named files there, for code that reads from a path.
 */
#include "FuzzTarget.h"

#include "core/GlobalCode.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace tbfuzz {

namespace {

QTemporaryDir* folder()
{
    static QTemporaryDir* dir = nullptr;
    if (!dir) {
        dir = new QTemporaryDir;
        QDir(dir->path()).mkpath(QStringLiteral("temp"));
        SetAppPath(dir->path());
    }
    return dir;
}

} // namespace

void initialise()
{
    static QApplication* app = nullptr;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tbfuzz";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    folder();
}

std::string scratchFile(const char* name, const uint8_t* data, size_t size)
{
    const QString path = folder()->filePath(QString::fromLatin1(name));
    QFile file(path);
    // Truncating keeps bytes of a longer earlier input out of a reused file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path.toStdString();
}

} // namespace tbfuzz
