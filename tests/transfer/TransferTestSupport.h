#pragma once
// What the transfer tests share: the shipped sets, contacts to export, files to import and a
// picture of every table an import may touch.
#include "TestSupport.h"
#include "core/GlobalCode.h"
#include "platform/ado/Connection.h"
#include "transfer/CSV_Text_Support.h"
#include "shell/SSWizardNavBar.h"
#include "transfer/CsvMap.h"

#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tbtest {

inline CsvSet shippedSet(const QString& name)
{
    QList<CsvSet> sets;
    QString problem;
    EXPECT_TRUE(
        ReadCsvMap(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"), QStringLiteral("English"), sets, problem))
        << problem.toStdString();
    for (const CsvSet& s : sets) {
        if (s.name == name)
            return s;
    }
    ADD_FAILURE() << "no set " << name.toStdString();
    return {};
}

// Every field of the set ticked, as the wizard hands them over.
inline QList<CsvExportField> everyField(const CsvSet& set)
{
    QList<CsvExportField> out;
    for (const CsvSetField& f : set.fields)
        out << CsvExportField{f.key, f.title, true};
    return out;
}

// The import wizard's automatic mapping of a file whose titles are the set's own.
inline QList<CsvImportItem> mapByTitle(const CsvSet& set, const QStringList& header)
{
    QList<CsvImportItem> items;
    for (int i = 0; i < header.size(); ++i) {
        QString key = QStringLiteral("?") + QString::number(i + 1);
        for (const CsvSetField& f : set.fields) {
            if (f.title == header[i])
                key = (f.isKey ? QStringLiteral("*") : QStringLiteral("?")) + QString::number(i + 1) + QLatin1Char('-')
                      + f.key;
        }
        items << CsvImportItem{key, key.contains(u'-')};
    }
    return items;
}

// The titles of the set's required (key) fields, as the import wizard hands them over.
inline QStringList requiredTitles(const CsvSet& set)
{
    QStringList titles;
    for (const CsvSetField& f : set.fields) {
        if (f.isKey)
            titles << f.title;
    }
    return titles;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every row of the tables an import may write, in key order.
inline QStringList tablesPicture(ado::Connection& db)
{
    QStringList out;
    const char* const tables[][2] = {{"Contacts", "ContactRef"},  {"Organisations", "OrganRef"},
                                     {"City", "City_ID"},         {"County", "County_ID"},
                                     {"Country", "Country_ID"},   {"Designation", "Designation_ID"},
                                     {"EthnicGroup", "Ethnic_ID"}};
    for (const auto& t : tables) {
        auto rs = db.openRecordset(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(t[0]), QLatin1String(t[1])));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row{QLatin1String(t[0])};
            for (int i = 0; i < rs->fieldCount(); ++i)
                row << rs->value(i).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

// Clicks a button of a wizard's navigation bar, which must be enabled.
inline void clickNav(SSWizardNavBar* bar, int button)
{
    QPushButton* b = bar->cmdNav(button);
    ASSERT_TRUE(b->isEnabled()) << "button " << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

class LocaleScope {
public:
    explicit LocaleScope(const QString& name) : m_old(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

} // namespace tbtest
