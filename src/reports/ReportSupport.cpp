#include "reports/ReportSupport.h"

#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Progress.h"
#include "reports/HTMLscript.h"

namespace {
// Thrown through the reading of rows when Cancel is pressed; never leaves RunHtmlReport.
struct ReportCancelled {};
} // namespace

void ReportStep(dlg::Progress& progress, int count)
{
    if (!progress.step(count))
        throw ReportCancelled();
}

bool RunHtmlReport(const QString& procName, const ReportRun& run, const std::function<void(dlg::Progress&)>& body)
{
    dlg::Progress progress(run.title, QStringLiteral("The report is being generated..."), 0, run.owner, run.bar);
    bool finished = false;
    const bool ok = RunWithRetry(procName, [&] {
        progress.setValue(0);
        try {
            body(progress);
            finished = true;
        } catch (const ReportCancelled&) {
            finished = false;
        }
        if (finished)
            finished = CloseHtmlReport(run.owner);
        else
            DiscardHtmlReport();
    });
    if (!ok) {
        DiscardHtmlReport();
        return false;
    }
    return finished;
}

void ShowNoReportInformation()
{
    dlg::messageBox(QStringLiteral("No available information for this report."), dlg::Information);
}

int ReportRow::column(const QString& name) const
{
    // A literal's text is never freed or moved, so its address names it for the whole run.
    const bool literal = !name.isNull() && !name.data_ptr().isMutable();
    if (literal)
        for (const Literal& l : std::as_const(m_literals))
            if (l.text == name.constData())
                return l.column;
    const int index = lookUp(name);
    if (literal && m_literals.size() < 64)
        m_literals.append({name.constData(), index});
    return index;
}

int ReportRow::lookUp(const QString& name) const
{
    const auto asked = m_asked.constFind(name);
    if (asked != m_asked.constEnd())
        return *asked;
    const int index = m_columns.value(name.toLower(), -1);
    m_asked.insert(name, index);
    if (index >= 0 && m_links[index] < 0)
        m_links[index] = qint8(FieldLinkOf(name));
    return index;
}

const QVariant& ReportRow::value(int column) const
{
    if (column < 0)
        throw AppError(3265, QStringLiteral("ReportRow"), QStringLiteral("Item not found in this collection."));
    m_value = m_row->value(column);
    return m_value;
}

const QVariant& ReportRow::value(const QString& name) const
{
    const int index = column(name);
    if (index < 0)
        throw AppError(3265, QStringLiteral("ReportRow"), QStringLiteral("Item not found in this collection: ") + name);
    return value(index);
}

bool ReportRow::has(const QString& name) const
{
    return column(name) >= 0;
}

QString ReportRow::text(const QString& name) const
{
    return value(name).toString();
}

qint64 ReportRow::number(const QString& name) const
{
    const int index = column(name);
    if (index < 0)
        value(name); // raises the missing column by its name
    return number(index);
}

Currency ReportRow::money(const QString& name) const
{
    const int index = column(name);
    if (index < 0)
        value(name);
    return money(index);
}

QString ReportRow::html(const QString& name) const
{
    const int index = column(name);
    if (index < 0)
        value(name); // raises the missing column by its name
    return html(index);
}

QString ReportRow::text(int column) const
{
    return value(column).toString();
}

// A whole number the engine hands over is read as it is, with no QVariant made: a report
// reads a dozen amounts a row over hundreds of thousands of rows.
qint64 ReportRow::number(int column) const
{
    qint64 whole = 0;
    if (column >= 0 && m_row->isWhole(column, whole))
        return whole;
    return value(column).toLongLong();
}

Currency ReportRow::money(int column) const
{
    if (column < 0)
        value(column); // raises the missing column
    return Currency::fromColumn(*m_row, column);
}

QString ReportRow::html(int column) const
{
    const QVariant& v = value(column);
    return FieldAsHtml(FieldLink(m_links[column]), v);
}

void ReportRow::appendHtml(QByteArray& to, int column) const
{
    QByteArrayView utf8;
    if (column >= 0) {
        if (m_row->utf8(column, utf8)) {
            const FieldLink link = FieldLink(m_links[column]);
            if (link == FieldLink::Text) {
                AppendHtmlUtf8(to, utf8);
                return;
            }
            if (AppendPlainLinkUtf8(to, link, utf8))
                return;
        } else if (m_row->isNull(column)) {
            // A NULL adds nothing, told without making a value of it.
            return;
        }
    }
    AppendFieldHtml(to, FieldLink(m_links[column]), value(column));
}

bool ReportRow::isBlank(int column) const
{
    if (column < 0)
        value(column); // raises the missing column
    QByteArrayView utf8;
    return m_row->isNull(column) || (m_row->utf8(column, utf8) && utf8.isEmpty());
}

bool ReportRow::utf8(int column, QByteArrayView& text) const
{
    return column >= 0 && m_row->utf8(column, text);
}

int ReadReportRows(const QString& sql, const QVariantList& params, const std::function<void(const ReportRow&)>& onRow)
{
    ReportRow row;
    bool first = true;
    // A report's rows are held one at a time: its pages run to hundreds of thousands of them.
    return DBConnection().readColumns(
        sql, params,
        [&](const ado::RowView& view) {
            if (first) {
                const int count = view.count();
                for (int i = 0; i < count; ++i)
                    row.m_columns.insert(view.name(i).toLower(), i);
                row.m_links.fill(-1, count);
                first = false;
            }
            row.m_row = &view;
            onRow(row);
        },
        ado::RowsHeld::One);
}

qint64 CountReportRows(const QString& sql, const QVariantList& params)
{
    return DBConnection().scalar(sql, params).toLongLong();
}

QString ReportDate(const QVariant& value)
{
    qint32 date = value.toInt();
    return date == 0 ? QString() : LongToDateString(date);
}
