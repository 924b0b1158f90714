/*
 * Provides the fixture behind the contact manager tests: it owns one window, reaches the controls
 * by object name and turns their contents into plain lists to compare. A test inserts its rows and
 * calls open() before it uses window(), control() or the helpers built on them, since these
 * dereference m_window. A selection can be checked in three places: the chosen list, the Ref table
 * and the text file.
 */
#pragma once
// The contact manager on a fresh database, with its controls found by name.
#include "ContactTestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmContact.h"
#include "core/RefTable.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace contacttest {

class ContactManagerDbTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // One character for each area, set to 9 throughout; tests lower single areas by index.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        // The window goes first, while the rights and the base fixture's state still exist.
        m_window.reset();
        UnregisterScreen(QStringLiteral("frmContactWiz"));
        CurrentSecurityRights.clear();
        ContactDbTest::TearDown();
    }

    frmContact& open()
    {
        // A second call builds the new window before the old one is destroyed, and references to
        // the old controls then dangle.
        m_window = std::make_unique<frmContact>();
        m_window->show();
        return *m_window;
    }
    frmContact& window() { return *m_window; }
    template <class T = QWidget>
    T* control(const char* name)
    {
        T* w = m_window->findChild<T*>(QLatin1String(name));
        // Records a failure but still returns null, so the reference helpers below need the name
        // and type to be right.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    // QAbstractButton::click() does nothing on a disabled button.
    void click(const char* name) { button(name)->click(); }
    ContactListView& available() { return *control<ContactListView>("ContactList2"); }
    ctl::FastListView& chosen() { return *control<ctl::FastListView>("ContactInfo"); }
    // The selection list's row of that contact, -1 for none.
    int chosenRow(qint32 contactRef) { return chosen().rows().findKey(contactRef); }
    ctl::ComboBox& filter() { return *control<ctl::ComboBox>("ConcessionList"); }
    ctl::ComboBox& charList() { return *control<ctl::ComboBox>("CharList"); }

    QStringList availableTexts()
    {
        QStringList out;
        const ContactListModel& m = available().contacts();
        for (int r = 0; r < m.count(); ++r)
            out << m.textAt(r);
        return out;
    }
    QStringList selectedAvailable()
    {
        QStringList out;
        for (int r : available().selectedRowNumbers())
            out << available().contacts().textAt(r);
        return out;
    }
    // Selects exactly the rows of these texts in the available list.
    void selectAvailable(const QStringList& texts)
    {
        available().deselectAll();
        for (const QString& t : texts) {
            const int row = int(availableTexts().indexOf(t));
            // Stops this helper, not the calling test. Among equal texts the first row is taken.
            ASSERT_GE(row, 0) << t.toStdString();
            available().setRowSelected(row, true);
        }
    }
    QStringList chosenKeys()
    {
        QStringList out;
        for (int r = 0; r < chosen().count(); ++r)
            out << chosen().rows().rowKeyAt(r);
        return out;
    }

    // Takes the connection because Ref is a temporary table, and sorts by key, so the order of
    // choosing is not visible here.
    QList<qint32> refRows(ado::Connection& c)
    {
        QList<qint32> out;
        for (auto rs = c.openRecordset(QStringLiteral("SELECT ContactRef FROM Ref ORDER BY ContactRef")); !rs->eof();
             rs->moveNext())
            out << rs->integer(QStringLiteral("ContactRef"));
        return out;
    }
    QList<qint32> refRows() { return refRows(db()); }
    static QByteArray selectionFile()
    {
        QFile f(AppFile(QStringLiteral("temp/CurrentContactSelection.txt")));
        // The marker tells an unreadable file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The selection file for these contacts, in this order.
    static QByteArray lines(const QList<qint32>& keys)
    {
        // Keys 3 and 7 give "3\r\n7\r\n"; no keys give an empty array.
        QByteArray out;
        for (qint32 k : keys)
            out += QByteArray::number(k) + "\r\n";
        return out;
    }
    static QString keyOf(qint32 contactRef) { return QLatin1Char('?') + QString::number(contactRef); }

    std::unique_ptr<frmContact> m_window;

private:
    // The contact editor, opened for real, closes at once unless a test answers it.
    dlg::Responder m_editorCloser;
};

} // namespace contacttest
