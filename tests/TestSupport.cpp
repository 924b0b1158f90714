#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/Schema.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <memory>

namespace tbtest {

ProgramFolder::ProgramFolder() : m_previous(AppPath())
{
    SetAppPath(m_dir.path());
    QDir(m_dir.path()).mkpath(QStringLiteral("system"));
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
}

ProgramFolder::~ProgramFolder()
{
    SetAppPath(m_previous);
}

QString schemaScript()
{
    for (const QString& p : {QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                             QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql")}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

void DbTest::SetUp()
{
    m_showIds = ShowIDs;
    m_rights = CurrentSecurityRights;
    m_folder = std::make_unique<ProgramFolder>();
    // Without the engine the test is skipped, but the fixtures built on this one go on with
    // their own set-up after this returns: they get a SQLite file to do it on, so that the skip
    // is the whole outcome.
    const bool available = makeEmptyDatabase(GetParam(), m_folder->path(), m_settings);
    if (!available)
        m_settings = ado::ConnectionSettings::sqliteFile(m_folder->file(QStringLiteral("database/skipped.db")), true);
    const bool sqlite = !available || GetParam() == ado::Engine::Sqlite;
    const QString blank = QStringLiteral(TB_BINARY_DIR "/system/blank");
    if (sqlite && QFile::exists(blank))
        QFile::copy(blank, m_settings.database);
    QFile::setPermissions(m_settings.database, QFile::ReadOwner | QFile::WriteOwner);
    DiscardDBConnection();
    DBConnection().open(m_settings);
    if (!sqlite || !QFile::exists(blank)) {
        const QString script = schemaScript();
        if (!script.isEmpty())
            CreateSchema(DBConnection(), script);
    }
    DBQUseODBC = false;
    if (sqlite) {
        DBQType = 1;
        DBQName.clear();
        DBQFileName = m_settings.database;
    } else {
        DBQType = 2;
        DBQName = m_settings.host + QLatin1Char(':') + QString::number(m_settings.port);
        DBQFileName = m_settings.database;
        DBUserID = m_settings.user;
        DBPassword = m_settings.password;
    }
    DBConnected = true;
    if (!available) {
        TB_ENGINE_UNAVAILABLE();
    }
    m_ready = true;
}

void DbTest::TearDown()
{
    // What a test may leave behind is put back here, not by each fixture.
    ado::Connection::setFaultInjector({});
    ShowIDs = m_showIds;
    CurrentSecurityRights = m_rights;
    DiscardDBConnection();
    DBConnected = false;
    dropDatabase(m_settings);
    m_folder.reset();
}

namespace {

// Every setting of the program's global state, as a test found it.
struct GlobalSettings {
    qint16 searchStopFlag = SearchStopFlag;
    QString docDir = DocDir;
    qint32 noTextCol = NoTextCol;
    QVector<qint32> exportFieldMasks = ExportFieldMasks;
    std::array<qint16, 34> contactReportFields = ContactReportFields;
    std::array<qint16, 13> orgReportFields = OrgReportFields;
    std::array<qint16, 7> courseReportFields = CourseReportFields;
    QString reportFromDate = ReportFromDate;
    QString reportToDate = ReportToDate;
    std::array<QString, 2> codedNameParts = CodedNameParts;
    QString dialogResultText = DialogResultText;
    qint32 dialogResult = DialogResult;
    qint32 showIds = ShowIDs;
    qint32 htmlTableBorder = HtmlTableBorder;
    QString htmlHeaderFile = HtmlHeaderFile;
    QString currentUserName = CurrentUserName;
    QString currentUserPassword = CurrentUserPassword;
    QString currentSecurityRights = CurrentSecurityRights;
    QString dbqFileName = DBQFileName;
    QString dbqName = DBQName;
    QString dbDescription = DBDescription;
    QString dbPassword = DBPassword;
    QString dbUserId = DBUserID;
    qint16 dbqType = DBQType;
    bool dbqUseOdbc = DBQUseODBC;
    bool dbConnected = DBConnected;
    quint8 duplicateOptions = DuplicateOptions;
    QString appPath = AppPath();
    QLocale locale;

    void restore() const
    {
        SearchStopFlag = searchStopFlag;
        DocDir = docDir;
        NoTextCol = noTextCol;
        ExportFieldMasks = exportFieldMasks;
        ContactReportFields = contactReportFields;
        OrgReportFields = orgReportFields;
        CourseReportFields = courseReportFields;
        ReportFromDate = reportFromDate;
        ReportToDate = reportToDate;
        CodedNameParts = codedNameParts;
        DialogResultText = dialogResultText;
        DialogResult = dialogResult;
        ShowIDs = showIds;
        HtmlTableBorder = htmlTableBorder;
        HtmlHeaderFile = htmlHeaderFile;
        CurrentUserName = currentUserName;
        CurrentUserPassword = currentUserPassword;
        CurrentSecurityRights = currentSecurityRights;
        DBQFileName = dbqFileName;
        DBQName = dbqName;
        DBDescription = dbDescription;
        DBPassword = dbPassword;
        DBUserID = dbUserId;
        DBQType = dbqType;
        DBQUseODBC = dbqUseOdbc;
        DBConnected = dbConnected;
        DuplicateOptions = duplicateOptions;
        SetAppPath(appPath);
        QLocale::setDefault(locale);
        ado::Connection::setFaultInjector({});
    }
};

// Puts every global setting back after each test, so that no test sees what an earlier one
// in the same process left (CTest runs each test alone and would hide it).
class GlobalSettingsReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { m_saved = std::make_unique<GlobalSettings>(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (m_saved)
            m_saved->restore();
        m_saved.reset();
    }
    std::unique_ptr<GlobalSettings> m_saved;
};

} // namespace

void resetGlobalSettingsAfterEachTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalSettingsReset);
}

ado::Connection& DbTest::db()
{
    return DBConnection();
}

} // namespace tbtest
