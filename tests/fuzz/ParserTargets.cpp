// The parsers of what the program reads from files and users: prog.ini, key.dat,
// secmap.dat, the tree-state files, dates, money and CSV files.
#include "FuzzTarget.h"

#include "core/Currency.h"
#include "core/DecodeDateFunc.h"
#include "core/INIfile.h"
#include "core/Security.h"
#include "core/TreeHelpers.h"
#include "platform/controls/Controls.h"
#include "shell/frmAddEditUser.h"
#include "transfer/CSV_Text_Support.h"

#include <QFile>
#include <QLocale>
#include <cstdlib>
#include <cstring>

namespace {

QString path(const std::string& p)
{
    return QString::fromStdString(p);
}

// The input as text, as the program reads a file (UTF-8, invalid bytes replaced).
QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace

TB_FUZZ_TARGET(ini)
{
    ReadIniFile(path(tbfuzz::scratchFile("prog.ini", data, size)));
}

TB_FUZZ_TARGET(keydat)
{
    // A real key beside the file, so the deciphering is reached, not only the key check.
    static const QString file = [] {
        const QString p = path(tbfuzz::scratchFile("key.dat", nullptr, 0));
        WriteSecureSetting(p, QStringLiteral("seed"), QStringLiteral("value"));
        return p;
    }();
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    out.close();
    for (const QString& key : SecureSettingKeys(file))
        ReadSecureSetting(file, key);
    ReadSecureSetting(file, QStringLiteral("seed"));
}

TB_FUZZ_TARGET(secmap)
{
    const QString file = path(tbfuzz::scratchFile("secmap.dat", data, size));
    for (const char* section : {"english", "", "x"}) {
        QList<SecurityMapLine> lines;
        QString problem;
        if (ReadSecurityMap(file, QLatin1String(section), &lines, &problem)) {
            for (const SecurityMapLine& line : lines)
                SecurityAreaOfKey(line.nodeKey());
        }
    }
}

TB_FUZZ_TARGET(treestate)
{
    ctl::TreeView tree;
    tree.addNode(QString(), QStringLiteral("!1"), QStringLiteral("One"));
    tree.addNode(QStringLiteral("!1"), QStringLiteral("?2"), QStringLiteral("Two"));
    tree.addNode(QStringLiteral("?2"), QStringLiteral("?3"), QStringLiteral("Three"));
    LoadTreeState(&tree, path(tbfuzz::scratchFile("tree.tmp", data, size)));
}

TB_FUZZ_TARGET(dates)
{
    const QString t = text(data, size);
    qint32 encoded = DateToLong(QVariant(t));
    LongToDateString(QVariant(encoded));
    LongToDate(encoded);
    TimeToLong(QVariant(t));
    if (size >= sizeof(qint32)) {
        qint32 raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        qint32 value = raw;
        LongToDateString(value);
        value = raw;
        YearOfLong(value);
        value = raw;
        MonthOfLong(value);
        value = raw;
        DayOfLong(value);
        LongToDate(raw);
        FormatHHMM(raw);
        HourOfLong(raw);
        MinuteOfLong(raw);
    }
}

TB_FUZZ_TARGET(money)
{
    const QString t = text(data, size);
    bool ok = false;
    Currency::fromText(t, &ok).toText(2);
    for (const char* name : {"C", "de_DE", "fr_FR"})
        Currency::fromLocaleText(t, &ok, QLocale(QLatin1String(name))).toLocaleText(2, QLocale(QLatin1String(name)));
    Currency::fromVariant(QVariant(t), &ok).toText();
    if (size >= sizeof(qint64)) {
        qint64 raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        Currency::fromVariant(QVariant(raw), &ok).toText(4);
        Currency::fromVariant(QVariant(quint64(raw)), &ok).toText(1);
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        Currency::fromVariant(QVariant(d), &ok).toText(3);
        const Currency c = Currency::fromRaw(raw);
        c.toText(0);
        c.toText(4);
        c.toLocaleText(2, QLocale::c());
        c.percentOf(Currency::fromUnits(100));
    }
}

TB_FUZZ_TARGET(csvtext)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString encoding;
    QList<qsizetype> undecoded;
    const QString text = CsvTextFromBytes(bytes, &encoding, &undecoded);
    // Every byte the encoding does not define is noted where it stands, in order, for its line
    // to be refused: nothing reaches a table as U+FFFD unsaid.
    if (encoding != QLatin1String("UTF-8") && encoding != QLatin1String("UTF-16")
        && encoding != QLatin1String("Windows-1252"))
        std::abort();
    qsizetype last = -1;
    for (const qsizetype at : undecoded) {
        if (at <= last || at >= text.size() || text[at] != QChar(QChar::ReplacementCharacter))
            std::abort();
        last = at;
    }
    // Windows-1252 has no U+FFFD of its own.
    if (encoding == QLatin1String("Windows-1252") && undecoded.size() != text.count(QChar(QChar::ReplacementCharacter)))
        std::abort();
    CsvFileFault(text, undecoded, encoding, {QStringLiteral("Forename"), QStringLiteral("Surname")});
    CsvReader reader(text);
    reader.setUndecoded(undecoded);
    qint64 records = 0;
    for (QStringList fields; reader.next(fields);) {
        for (const QString& f : fields)
            CsvControlCharacter(f, records > 0); // a title may hold no line break
        if (++records > text.size() + 1)
            std::abort();
    }
}
