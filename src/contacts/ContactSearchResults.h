#pragma once
// The contact search's result list: contact, address, town and postcode of each found
// contact. A search can list every contact of a large organisation, so rows are a key and
// slices of one shared text buffer, published to the view in batches while the search runs.
#include "platform/controls/ColumnFit.h"

#include <QAbstractTableModel>
#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <QTableView>
#include <QVector>
#include <array>

class ContactSearchResults : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Columns = 4; // "Contact", "Address", "City", "Postcode"
    explicit ContactSearchResults(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows held, published or not.
    int count() const { return int(m_rows.size()); }
    qint32 keyAt(int row) const { return m_rows[row].key; }
    // The row's text of a column: 0 "surname, forename", 1 address, 2 town, 3 postcode.
    QString textAt(int row, int column) const { return textViewAt(row, column).toString(); }
    QStringView textViewAt(int row, int column) const;

    void clear();
    // The texts may come in the engine's UTF-8 (QUtf8StringView), decoded straight into the list.
    void append(qint32 key, QAnyStringView surname, QAnyStringView forename, QAnyStringView addr1, QAnyStringView city,
                QAnyStringView postcode);
    // Shows the rows appended since the last publish.
    void publish();

private:
    struct Row {
        qint32 key;
        std::array<quint32, Columns + 1> start; // column c is [start[c], start[c + 1])
    };
    QVector<Row> m_rows;
    QString m_text;
    int m_published = 0;
};

// The result list on screen: one row per found contact, the whole row selected. Its columns
// fit what they hold as the lists' do (platform/controls/ColumnFit.h), again as rows come and
// as it is resized; a column the person sizes keeps its width.
class ContactSearchResultView : public QTableView {
    Q_OBJECT
public:
    explicit ContactSearchResultView(QWidget* parent = nullptr);
    ContactSearchResults& results() { return m_model; }
    // The selected row, or -1.
    int selectedRow() const;
    void selectRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void noteWidest(int first, int last);
    // After the rows of one pass of the event loop, however many.
    void scheduleFit();
    void fitColumns();
    void spreadColumns();

    ContactSearchResults m_model;
    QList<ctl::fit::Need> m_needs;
    QList<bool> m_held;
    QList<ctl::fit::Widest> m_widest;
    bool m_fitPending = false, m_fitting = false;
};
