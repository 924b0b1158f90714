#pragma once
// A list of many thousand rows at once: each row a key and a slice of one shared text
// buffer, found by key or by the start of its text, so 100,000 rows cost a few megabytes
// and the view asks only for the rows it paints. The subsystem that owns the data fills it
// from one finished query.
#include <QAbstractTableModel>
#include <QString>
#include <QStringView>
#include <QTableView>
#include <QVector>

#include <initializer_list>

namespace ctl {

class FastListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // header: the caption of the one column.
    explicit FastListModel(const QString& header = QString(), QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    qint32 keyAt(int row) const { return m_rows[row].key; }
    // The key prefix (by default "?") followed by the row's key, as keyed list items carry it.
    QString rowKeyAt(int row) const;
    void setKeyPrefix(QChar prefix) { m_keyPrefix = prefix; }
    QStringView textViewAt(int row) const;
    QString textAt(int row) const { return textViewAt(row).toString(); }
    // The first row of that key from row `from` on, or -1.
    int findKey(qint32 key, int from = 0) const;
    // The first row from `from` on whose text, upper-cased, starts with the upper-cased
    // prefix; -1 for none.
    int findPrefix(QStringView prefix, int from) const;

    // Empties the list; rows are then added and published with endFill.
    void beginFill();
    // A row whose text is the pieces joined, without a copy of its own on the way.
    void appendRow(qint32 key, std::initializer_list<QStringView> pieces);
    void endFill();
    void clear();
    void removeRowAt(int row);

private:
    struct Row {
        qint32 key;
        quint32 offset;
        quint32 length;
    };
    QString m_header;
    QChar m_keyPrefix = QLatin1Char('?');
    QVector<Row> m_rows;
    // The first four characters of each row's text, upper-cased, sixteen bits each: most
    // rows fail a prefix search on these alone, without touching the text.
    QVector<quint64> m_heads;
    QString m_text;
    bool m_filling = false;
};

// A one-column report view over a FastListModel with the row operations that walks over a
// long list need. Several rows may be selected. A table view finds a row's place by
// arithmetic, so scrolling to a row far down costs nothing.
class FastListView : public QTableView {
    Q_OBJECT
public:
    explicit FastListView(QWidget* parent = nullptr);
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
    // Makes row current and selected and scrolls it into view.
    void setCurrentRowSelected(int row);
    void deselectRange(int first, int last);
    void deselectAll();
    void selectAllRows();

private:
    FastListModel* m_list;
};

} // namespace ctl
