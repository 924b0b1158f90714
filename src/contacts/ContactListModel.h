#pragma once
// The contact manager's list of available contacts: every contact of a large organisation
// at once. Rows come from one query and are held as a key and a slice of one shared text
// buffer, so 100,000 contacts cost a few megabytes; the view asks only for the rows it
// paints.
#include <QAbstractTableModel>
#include <QString>
#include <QStringView>
#include <QTableView>
#include <QVector>

class ContactListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContactListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    qint32 keyAt(int row) const { return m_rows[row].key; }
    // "?" followed by the contact's key, as the rows of the window's lists are keyed.
    QString rowKeyAt(int row) const;
    QStringView textViewAt(int row) const;
    QString textAt(int row) const { return textViewAt(row).toString(); }
    // The first row of that contact from row `from` on, or -1.
    int findKey(qint32 key, int from = 0) const;
    // The first row from `from` on whose text, upper-cased, starts with the upper-cased
    // prefix; -1 for none.
    int findPrefix(QStringView prefix, int from) const;

    // Empties the list; rows are then added and published with endFill.
    void beginFill();
    // The display text is the contact's reference in square brackets (when references are
    // shown) and "surname, forename", as FormatCodedName renders it.
    void appendContact(qint32 key, QStringView surname, QStringView forename, QStringView reference);
    void endFill();
    void clear();
    void removeRowAt(int row);

private:
    struct Row {
        qint32 key;
        quint32 offset;
        quint32 length;
    };
    QVector<Row> m_rows;
    // The first four characters of each row's text, upper-cased, sixteen bits each: most
    // rows fail a prefix search on these alone, without touching the text.
    QVector<quint64> m_heads;
    QString m_text;
    bool m_filling = false;
};

// The available list: a one-column report view over ContactListModel with the row
// operations the manager's walks need. Several rows may be selected. A table view finds a
// row's place by arithmetic, so scrolling to a row far down costs nothing.
class ContactListView : public QTableView {
    Q_OBJECT
public:
    explicit ContactListView(QWidget* parent = nullptr);

    ContactListModel& contacts() { return m_model; }
    const ContactListModel& contacts() const { return m_model; }
    int count() const { return m_model.count(); }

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
    ContactListModel m_model;
};

// Data access of the available list. Each reports a database error through HandleError
// under its own name and leaves the list empty.
// Every contact whose surname and forename are both given, in surname and forename order.
// The queries behind the list: every named contact, and the holders of a characteristic
// (bound: ConcessionRef). The benchmarks time them bare beside the manager.
QString ContactListQuery();
QString ContactHoldersQuery();

void ADO_Contact_Fill(ContactListModel& list);
// The holders of one characteristic, whatever their names.
void ADO_Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list);
// The key of the characteristic of that name and reference, letter case ignored; 0 for none.
qint32 ADO_Contact_FindConcession(const QString& name, const QString& reference);

// The list-kind fill of the available list (kind 0, every contact).
void FillListViewByKind(qint32 listKind, ContactListModel& list);
void Contact_Fill_Concession(qint32 concessionRef, ContactListModel& list);
