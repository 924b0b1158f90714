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

#define EXPECT_PAGE_VALID(path) EXPECT_EQ(::tbtest::tidyComplaints(path).toStdString(), std::string())

} // namespace tbtest

#include "TestSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "reports/HTMLscript.h"

#include <initializer_list>

namespace tbtest {

// A report test on each engine: its own program folder and database, the desktop's opener
// recorded, message boxes answered, and the report choices put back afterwards.
class ReportDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_contactFields = ContactReportFields;
        m_orgFields = OrgReportFields;
        m_courseFields = CourseReportFields;
        m_border = HtmlTableBorder;
        ContactReportFields.fill(0);
        OrgReportFields.fill(0);
        HtmlTableBorder = 0;
        m_opened = std::make_unique<OpenedPages>();
        m_responder = std::make_unique<dlg::Responder>();
    }
    void TearDown() override
    {
        DiscardHtmlReport();
        m_responder.reset();
        m_opened.reset();
        ContactReportFields = m_contactFields;
        OrgReportFields = m_orgFields;
        CourseReportFields = m_courseFields;
        HtmlTableBorder = m_border;
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {}) { db().execute(sql, params); }
    qint32 insert(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }
    qint32 contact(const QString& forename, const QString& surname)
    {
        return insert(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES (?, ?) "
                                     "RETURNING ContactRef"),
                      {forename, surname});
    }
    // A row of a list table with its name, giving its new key.
    qint32 named(const QString& table, const QString& column, const QString& name, const QString& key)
    {
        return insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?) RETURNING %3").arg(table, column, key), {name});
    }
    static void tick(std::initializer_list<int> codes)
    {
        for (int code : codes)
            ContactReportFields[size_t(code)] = 1;
    }

    // The page last put in place, and whether it was opened on the desktop.
    QString page() const { return pageText(HtmlReportPath()); }
    bool pageOpened() const { return m_opened->opened().contains(HtmlReportPath()); }
    const QStringList& opened() const { return m_opened->opened(); }
    dlg::Responder& responder() { return *m_responder; }

private:
    std::unique_ptr<OpenedPages> m_opened;
    std::unique_ptr<dlg::Responder> m_responder;
    std::array<qint16, 34> m_contactFields{};
    std::array<qint16, 13> m_orgFields{};
    std::array<qint16, 7> m_courseFields{};
    qint32 m_border = 0;
};

} // namespace tbtest
