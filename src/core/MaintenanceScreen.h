#pragma once
// The maintenance screens of several reference lists (Contact and Course Maintenance): the
// chooser of lists "SecList" over a list screen whose rows are the chosen list's entries. Each
// screen fills the rows, applies the rights and opens the editors of its own lists.
#include "core/FormSupport.h"

#include <QDialog>

class MaintenanceScreen : public QDialog {
    Q_OBJECT
public:
    // The chosen list shown afresh, as the user's rights in it allow.
    virtual void SecList_Click() = 0;
    virtual void AddBtn_Click() = 0;
    virtual void EditBtn_Click() = 0;
    virtual void DelBtn_Click() = 0;
    virtual void RefBtn_Click() = 0;

    ctl::ComboBox& SecList() { return *m_secList; }
    ctl::ListView& MainList() { return *m_list.mainList; }

protected:
    // The chooser has no caption on screen: chooserCaption names it. The rows have one column.
    MaintenanceScreen(const QString& name, const QString& title, const QString& chooserCaption, QWidget* parent);

    // Lists the lists of a table by caption (its rows' item data in the chooser) and shows the
    // first.
    template <class Row, std::size_t N, class Data>
    void listSections(const Row (&rows)[N], const char* Row::*caption, Data Row::*data)
    {
        QList<QPair<QString, qint32>> entries;
        for (const Row& row : rows)
            entries.append({QString::fromUtf8(row.*caption), qint32(row.*data)});
        listSections(entries);
    }
    void listSections(const QList<QPair<QString, qint32>>& entries);

    // The chosen list's item data and caption.
    qint32 chosenSection() const;
    QString chosenCaption() const;

    ctl::ComboBox* m_secList = nullptr;
    ListScreenControls m_list;
    bool m_viewOnly = true;
};
