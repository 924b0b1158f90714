#pragma once
// A list of many thousand rows at once: each row a key and, for each column, a slice of one
// shared text buffer, found by key or by the start of its first column's text, so 100,000
// rows cost a few megabytes and the view asks only for the rows it paints. The subsystem
// that owns the data fills it from one finished query.
#include "platform/controls/ColumnFit.h"

#include <QAbstractTableModel>
#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTableView>
#include <QVector>

#include <initializer_list>

namespace ctl {

// Writes piece from out on, UTF-8 (QUtf8StringView) decoded; where it ended. No piece takes more
// UTF-16 units than it has units of its own: a list's text is grown by the pieces' sizes first.
char16_t* writePiece(QAnyStringView piece, char16_t* out);

class FastListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // header: the caption of the one column.
    explicit FastListModel(const QString& header = QString(), QObject* parent = nullptr);
    // A column for each caption.
    explicit FastListModel(const QStringList& headers, QObject* parent = nullptr);
    ~FastListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    int columns() const { return int(m_headers.size()); }
    QString header(int column) const { return m_headers.value(column); }
    const QStringList& headers() const { return m_headers; }
    // While filling, shown with the rows at endFill.
    void setHeader(int column, const QString& caption);
    qint32 keyAt(int row) const { return m_rows[row].key; }
    // A second number the filler keeps with the row (a candidate's course, say).
    qint32 tagAt(int row) const { return m_rows[row].tag; }
    // The key prefix (by default "?") followed by the row's key, as keyed list items carry it.
    QString rowKeyAt(int row) const;
    void setKeyPrefix(QChar prefix) { m_keyPrefix = prefix; }
    // Inline: the fit weighs every cell of thousands of rows through it.
    QStringView textViewAt(int row, int column = 0) const
    {
        const Cell& c = m_cells[qsizetype(row) * m_headers.size() + column];
        return QStringView(m_text).sliced(c.offset, c.length);
    }
    QString textAt(int row, int column = 0) const { return textViewAt(row, column).toString(); }
    // A column's new text; while filling, the rows are not yet shown and nothing is announced.
    void setText(int row, int column, QStringView text);
    // The first row of that key from row `from` on, or -1.
    int findKey(qint32 key, int from = 0) const;
    // Every row's key, in list order.
    QList<qint32> keys() const;
    // The first row from `from` on whose text, upper-cased, starts with the upper-cased
    // prefix; -1 for none.
    int findPrefix(QStringView prefix, int from) const;

    // Empties the list; rows are then added and published with endFill.
    void beginFill();
    // A row whose first column's text is the pieces joined, without a copy of its own on the
    // way; its other columns are empty until setText.
    void appendRow(qint32 key, std::initializer_list<QAnyStringView> pieces, qint32 tag = 0);
    // The same from pieces in UTF-16 or, as an engine hands its text over, in UTF-8
    // (QUtf8StringView): decoded straight into the list's text, with no text made for a piece.
    void appendDecoded(qint32 key, std::initializer_list<QAnyStringView> pieces, qint32 tag = 0);
    // A row of several columns, each the pieces joined (UTF-8 decoded, as appendDecoded's); the
    // columns left out are empty. The text grows once for the whole row.
    void appendColumns(qint32 key, qint32 tag, std::initializer_list<std::initializer_list<QAnyStringView>> columns);
    void endFill();
    // Shows the rows of filled (a list of as many columns, filled away from the screen) in
    // place of its own, which filled takes: a fill that fails half way leaves the shown rows.
    void takeRows(FastListModel& filled);
    void clear();
    void removeRowAt(int row);
    // Takes out these rows (first to last) in one pass however long the list.
    void removeRowsAt(const QList<int>& rows);
    // Adds the rows of more (a list of as many columns, no longer filling) after its own;
    // more is left empty.
    void appendRows(FastListModel& more);
    // Puts the rows of more (a list of as many columns, no longer filling) among its own, in
    // one pass however many: more's row j before its own row places[j] (count(): after the
    // last), places rising. A view hears of it as of a new fill; more is left empty.
    void insertRowsAt(const QList<int>& places, FastListModel& more);
    // While a view hears of insertRowsAt's reset, its places (more's row j went before the own
    // row placedAt()[j]); empty at any other time.
    const QList<int>& placedAt() const { return m_placedAt; }

private:
    struct Row {
        qint32 key;
        qint32 tag;
    };
    // Where a cell's text lies in m_text.
    struct Cell {
        quint32 offset;
        quint32 length;
    };
    QStringList m_headers;
    QChar m_keyPrefix = QLatin1Char('?');
    QVector<Row> m_rows;
    // Each row's cells, a row's columns after one another.
    QVector<Cell> m_cells;
    // The first four characters of each row's text, upper-cased, sixteen bits each: most
    // rows fail a prefix search on these alone, without touching the text.
    QVector<quint64> m_heads;
    QString m_text;
    bool m_filling = false;
    QList<int> m_placedAt;

    // The storage of a list that is gone, kept for the next fill: a window opened again fills
    // memory already touched rather than fresh pages.
    struct Storage;
    static Storage& kept();
    void takeKept();
    void giveKept();
};

// A report view over a FastListModel with the row operations that walks over a long list
// need. Several rows may be selected unless the selection mode says otherwise. A table view finds a row's place by
// arithmetic, so scrolling to a row far down costs nothing.
class FastListView : public QTableView {
    Q_OBJECT
public:
    explicit FastListView(QWidget* parent = nullptr);
    // Shows model from the start, which must outlive the view; a child of it is freed with it.
    explicit FastListView(FastListModel* model, QWidget* parent = nullptr);
    // Shows model, which must outlive the view (a member of a derived view, say); a view
    // without one of its own makes an empty one.
    void setRows(FastListModel* model);

    FastListModel& rows() { return *m_list; }
    const FastListModel& rows() const { return *m_list; }
    int count() const { return m_list->count(); }

    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // Selected rows, first to last.
    QList<int> selectedRowNumbers() const;
    void selectRows(const QList<int>& rows);
    // The current row (the one the keyboard is on), or -1.
    int currentRow() const;
    // Makes row current and selected (the only one selected in single selection) and scrolls
    // it into view.
    void setCurrentRowSelected(int row);
    void deselectRange(int first, int last);
    void deselectAll();
    void selectAllRows();
    // The columns fit what they hold, as a list of item widgets' do (ColumnFit.h), again as
    // rows come and go and as the view is resized; a column the person sizes keeps its width.
    // A screen that sizes the columns itself opts out (keepColumnWidths, a stretched last
    // column, a resize mode of its own).
    void keepColumnWidths();
    // Columns after the first holding names, titles or addresses read whole (a candidate's
    // course): no column's share holds them down (the room left still goes to the first).
    void setTitleColumns(const QList<int>& columns);
    // Each column an even share of the list instead, widened to what its texts need, the
    // columns after it giving up room down to their own need first.
    void setEvenColumns();
    // What each column needs for what it holds (0 for a hidden one), measured now if rows have
    // changed since: for a window that opens wide enough for its list.
    QList<int> columnNeeds();

protected:
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchRows();
    bool fitsColumns() const;
    // After the changes of one pass of the event loop, however many rows they touched.
    void scheduleFit();
    void fitColumns();
    void spreadColumns();
    void noteWidest(int first, int last);
    void onRowsInserted(int first, int last);
    void onRowsPlaced(const QList<int>& places);
    void onRowsRemoved(int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    FastListModel* m_list;
    bool m_keepWidths = false, m_fitPending = false, m_fitting = false, m_evenColumns = false;
    QList<fit::Need> m_needs;
    // The columns the person has sized.
    QList<bool> m_held;
    // Each column's widest text (as estimated in m_measuredFont), kept up as rows come and
    // change; empty (unknown) after a fill or the removal of one of them.
    QList<fit::Widest> m_widest;
    QList<int> m_titleColumns;
    QFont m_measuredFont;
    const fit::TextWidths* m_widths = nullptr;
};

} // namespace ctl
