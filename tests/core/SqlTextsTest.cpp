#include "TestSupport.h"

#include "core/GlobalCode.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct SqlText {
    QString file;
    int line = 0;
    QString sql;
};

// Every whole statement the data layer writes as one literal: the files holding SQL (the
// data-access files and core). A text completed at run time (%1, or one ending in a
// keyword or a blank for more to follow) is left out; its parts are tested where they run.
QList<SqlText> dataLayerStatements()
{
    // The keyword in capitals or in small letters: "Select All Events" is a caption of core's.
    static const QRegularExpression statement(
        QStringLiteral(R"re(^\s*(SELECT|INSERT|UPDATE|DELETE|WITH|select|insert|update|delete|with)\b)re"));
    static const QRegularExpression qualified(QStringLiteral(R"re(\b[A-Za-z]\w*\.[A-Za-z]\w*)re"));
    static const QRegularExpression placeholder(QStringLiteral(R"re(%\d)re"));
    static const QRegularExpression unfinished(
        QStringLiteral(R"re((\s|,|\(|\(\?|\bWHERE|\bAND|\bOR|\bFROM|\bBY|=)$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto dataLayer = [](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        return !name.startsWith(QLatin1String("frm"))
               && (name.contains(QLatin1String("ODBC")) || path.contains(QLatin1String("/src/core/")));
    };
    QList<SqlText> out;
    for (const tbtest::SourceLiteral& literal : tbtest::sourceLiterals(dataLayer, true)) {
        const QString& sql = literal.text;
        // Joined to more at run time: a "+" beside it, or columns still waiting for their FROM.
        const bool joined = literal.after == QLatin1Char('+') || literal.before == QLatin1Char('+')
                            || (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                                && !sql.contains(QLatin1String(" FROM "), Qt::CaseInsensitive)
                                && qualified.match(sql).hasMatch());
        if (!statement.match(sql).hasMatch() || placeholder.match(sql).hasMatch() || unfinished.match(sql).hasMatch()
            || joined)
            continue;
        out.append({literal.file, literal.line, sql});
    }
    return out;
}

using SqlTextsTest = tbtest::DbTest;

// Each statement is compiled by the engine against the schema: a misspelt table or column,
// or a form one engine does not take, shows here rather than in a user's hands.
TEST_P(SqlTextsTest, EveryStatementOfTheDataLayerPreparesOnTheEngine)
{
    ASSERT_TRUE(m_ready);
    const QList<SqlText> texts = dataLayerStatements();
    ASSERT_GT(texts.size(), 100) << "the statements were not found in " TB_SOURCE_DIR;
    // A statement written for one engine only names that engine's own functions.
    const QString otherEngine = isPostgres() ? QStringLiteral("sqlite_|pragma_") : QStringLiteral("pg_");
    const QRegularExpression foreign(QStringLiteral("\\b(") + otherEngine + QLatin1Char(')'),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList refused;
    for (const SqlText& t : texts) {
        if (foreign.match(t.sql).hasMatch())
            continue;
        QSqlQuery q(db().database());
        if (!q.prepare(t.sql))
            refused << QStringLiteral("%1:%2: %3\n    %4").arg(t.file).arg(t.line).arg(t.sql, q.lastError().text());
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

TB_ENGINE_TESTS(SqlTextsTest);

} // namespace
