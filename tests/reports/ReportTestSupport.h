#pragma once
// What the report tests share: the desktop's opener recorded, the page read back, and the
// page checked by tidy as a validator sees it.
#include "platform/shell/Shell.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace tbtest {

// Records every page or address handed to the desktop while it lives.
class OpenedPages {
public:
    OpenedPages()
    {
        m_previous = shell::setOpenHandler([this](const QUrl& url) {
            m_opened.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
            return true;
        });
    }
    ~OpenedPages() { shell::setOpenHandler(m_previous); }
    const QStringList& opened() const { return m_opened; }

private:
    shell::OpenHandler m_previous;
    QStringList m_opened;
};

inline QByteArray pageBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString pageText(const QString& path)
{
    return QString::fromUtf8(pageBytes(path));
}

// tidy's complaints about the page: empty when it passes silently.
inline QString tidyComplaints(const QString& path)
{
    QProcess tidy;
    tidy.setProcessChannelMode(QProcess::MergedChannels);
    tidy.start(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"), path});
    if (!tidy.waitForFinished(30000))
        return QStringLiteral("tidy did not run (scripts/setup.sh installs it)");
    const QString out = QString::fromUtf8(tidy.readAll()).trimmed();
    if (tidy.exitCode() != 0 && out.isEmpty())
        return QStringLiteral("tidy exit code %1").arg(tidy.exitCode());
    return out;
}

#define EXPECT_PAGE_VALID(path) EXPECT_EQ(::tbtest::tidyComplaints(path), QString())

} // namespace tbtest
