#pragma once
// What every report procedure of the two wizards shares: the frame a report runs in (its
// progress window, retry loop and closing steps) and rows read forward only by column name.
#include "core/Currency.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class QProgressBar;
class QWidget;
namespace ado {
class RowView;
}
namespace dlg {
class Progress;
}

// What a wizard hands to the report it runs.
struct ReportRun {
    QWidget* owner = nullptr;    // the page opens over it
    QProgressBar* bar = nullptr; // the wizard's own bar, following the progress window
    QString title = QStringLiteral("Report Wizard");
};

// Runs one report: shows the progress window, runs body (which opens the page with
// OpenHtmlReport and moves the progress on with ReportStep) inside the retry loop, then puts
// the page in place and opens it. Retry writes the page again from its start; Cancel in the
// progress window, or giving up after a failure, drops the page and opens nothing. True when
// the page was opened.
bool RunHtmlReport(const QString& procName, const ReportRun& run, const std::function<void(dlg::Progress&)>& body);
// Moves the progress on; once Cancel was pressed it ends the report (nothing is shown).
void ReportStep(dlg::Progress& progress, int count = 1);

// The message of a report that found nothing to list.
void ShowNoReportInformation();

// One row of a query read forward only; columns are found by name without regard to case.
// A report reading many rows finds its columns once (column) and reads them by position.
class ReportRow {
public:
    const QVariant& value(const QString& name) const;
    QString text(const QString& name) const;
    qint64 number(const QString& name) const;
    Currency money(const QString& name) const;
    // The value as page text: escaped, a link for an address (FieldAsHtml).
    QString html(const QString& name) const;
    bool has(const QString& name) const;

    // The position of a column, or -1; reading a position of -1 raises the missing column.
    int column(const QString& name) const;
    const QVariant& value(int column) const;
    QString text(int column) const;
    qint64 number(int column) const;
    Currency money(int column) const;
    QString html(int column) const;
    // The same appended to a page's UTF-8.
    void appendHtml(QByteArray& to, int column) const;
    // Whether the column holds no text at all (NULL or empty), told without reading it.
    bool isBlank(int column) const;
    // A text column as the engine holds it, in UTF-8, valid until the next row; false where
    // the value is no text (NULL included) or comes otherwise (read text then).
    bool utf8(int column, QByteArrayView& text) const;

private:
    friend int ReadReportRows(const QString&, const QVariantList&, const std::function<void(const ReportRow&)>&);
    int lookUp(const QString& name) const;
    const ado::RowView* m_row = nullptr;
    QHash<QString, int> m_columns;
    // Names as asked, so each is lowered once a query rather than once a row.
    mutable QHash<QString, int> m_asked;
    // Names written in the program's text are told apart by where they are kept, which
    // needs no hashing: a report asks for a few columns by name at every row.
    struct Literal {
        const QChar* text;
        int column;
    };
    mutable QList<Literal> m_literals;
    // How each column is shown as page text, told by the first name it was asked by.
    mutable QList<qint8> m_links;
    mutable QVariant m_value;
};

// Runs sql on DBConnection forward only and hands every row to onRow; returns the count. On
// SQLite the rows come from the engine itself, a text column escaped for the page as it
// stores it.
int ReadReportRows(const QString& sql, const QVariantList& params, const std::function<void(const ReportRow&)>& onRow);
// The one value of a counting query.
qint64 CountReportRows(const QString& sql, const QVariantList& params = {});

// A date YYYYMMDD as DD/MM/YYYY; empty for 0 or none (never today).
QString ReportDate(const QVariant& value);
