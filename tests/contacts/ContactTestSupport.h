/*
 * Gives the contact tests a database fixture and an editor made of plain widgets. ContactDbTest
 * grants full rights before each test and offers short ways to run SQL, insert rows and make
 * chosen statements fail. FakeContactEditor implements ContactEditorView over member widgets, so
 * Contact_ShowContact can fill it and a test can read the result back without the real form. The
 * rights string is global and shared by both: the fixture sets it and the fake's edit button reads
 * it.
 */
#pragma once
// Fixture and a small stand-in contact editor for the contact data-access tests.
#include "TestSupport.h"

#include "contacts/ContactEditorView.h"
#include "contacts/ContactModule.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QPushButton>
#include <QWidget>
#include <array>

namespace contacttest {

class ContactDbTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        // Full rights unless a test says otherwise.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override { tbtest::DbTest::TearDown(); }

    void exec(const QString& sql, const QVariantList& params = {}) { db().execute(sql, params); }
    // Returns the first value of any query that yields a number, not just of a COUNT. A null value
    // reads as 0, as it does in key below.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    qint32 key(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    // A contact stored directly, for tests that are not about adding.
    qint32 contact(const QString& forename, const QString& surname, const QString& addr1 = QString(), qint32 city = 1)
    {
        // RETURNING hands back the new key from the insert itself, so no second query is needed.
        // The default city 1 is the value the combos use for their placeholder.
        return db()
            .scalar(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Addr1, Cust_City) "
                                   "VALUES (?, ?, ?, ?) RETURNING ContactRef"),
                    {forename, surname, addr1, city})
            .toInt();
    }
    // Inserts one row and returns its key: the call for Leeds becomes INSERT INTO City (City)
    // VALUES (?) RETURNING City_ID. Table and column names are joined into the SQL as they stand,
    // while the values are bound.
    qint32 row(const QString& table, const QString& nameColumn, const QString& name, const QString& keyColumn,
               const QString& extraColumns = QString(), const QVariantList& extra = {})
    {
        // extraColumns follows the first column directly, so it has to begin with its own comma,
        // and it must name as many columns as extra has values.
        QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + nameColumn + extraColumns
                      + QStringLiteral(") VALUES (?");
        for (int i = 0; i < extra.size(); ++i)
            sql += QStringLiteral(", ?");
        QVariantList params{name};
        // Appends the elements of extra one by one, matching the placeholders added above, rather
        // than the list as a single value.
        params << extra;
        return db().scalar(sql + QStringLiteral(") RETURNING ") + keyColumn, params).toInt();
    }
    // Fails every statement that starts with prefix, and answers the error with Cancel.
    void failStatementsStartingWith(const QString& prefix, dlg::Responder& responder, int times = 1)
    {
        // The injector belongs to the connection class and stays until a test sets an empty one.
        // The match is case-sensitive and on the start of the text, so the prefix must be spelled
        // as the statement is. The loop queues one Cancel for each expected error message, behind
        // any answers already waiting.
        ado::Connection::setFaultInjector([prefix](const QString& sql) { return sql.startsWith(prefix); });
        for (int i = 0; i < times; ++i)
            responder.answerMessage(dlg::Cancel);
    }

    static ContactRecord annLee(const QString& reference = QStringLiteral("R1"))
    {
        ContactRecord c;
        c.forename = QStringLiteral("Ann");
        c.surname = QStringLiteral("Lee");
        c.addr1 = QStringLiteral("1 High St");
        c.referenceID = reference;
        return c;
    }
};

using tbtest::comboEntries;
using tbtest::listItems;

// A contact editor with just the controls loading touches, in viewing mode after EditBtn_Click.
class FakeContactEditor : public QWidget, public ContactEditorView {
public:
    // The fake starts in editing mode, because a new line edit is not read-only.
    FakeContactEditor()
    {
        // Six pages, so that the tab indexes the loading code enables or disables exist.
        for (int i = 0; i < 6; ++i)
            m_tabs.addTab(new QWidget, QStringLiteral("Tab %1").arg(i + 1));
        // textChanged also fires when code sets the text, so loading a contact raises the warning
        // just as typing does.
        for (QLineEdit* e : {&m_forname, &m_surname})
            QObject::connect(e, &QLineEdit::textChanged, [this] { m_warn = true; });
        // With a parent, a button made visible does not open as a window of its own. The buttons
        // are still members: they are destroyed before the QWidget base and take themselves off
        // its list of children, so they are not deleted twice.
        for (QWidget* w :
             {static_cast<QWidget*>(&m_edit), static_cast<QWidget*>(&m_refresh), static_cast<QWidget*>(&m_ok)})
            w->setParent(this);
        m_sex.addEntry(QStringLiteral("Not Specified"), 0);
        m_sex.addEntry(QStringLiteral("Female"), 1);
        m_sex.addEntry(QStringLiteral("Male"), 2);
    }

    QString Caption() const override { return m_caption; }
    void setCaption(const QString& caption) override { m_caption = caption; }
    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    // Toggles the mode, using the forename's read-only flag as the only record of it. The caption
    // names the mode a click would lead to. The button is shown at level 3 or above but not hidden
    // here, so hiding it is up to the caller.
    void EditBtn_Click() override
    {
        ++editClicks;
        const bool viewing = !m_forname.isReadOnly();
        m_forname.setReadOnly(viewing);
        m_edit.setText(viewing ? QStringLiteral("&Edit") : QStringLiteral("&View"));
        if (GetSecurityRight(ContactEditArea) >= 3)
            m_edit.setVisible(true);
    }

    QTabWidget& SSActiveTabs1() override { return m_tabs; }
    QAbstractButton& EditBtn() override { return m_edit; }
    QAbstractButton& MainRefBtn() override { return m_refresh; }
    QAbstractButton& OkBtn() override { return m_ok; }
    qint32 OkBtnTag() const override { return m_okTag; }
    void setOkBtnTag(qint32 key) override { m_okTag = key; }

    QLineEdit& Forname() override { return m_forname; }
    QLineEdit& Surname() override { return m_surname; }
    // The twelve plain text fields share one array, and each accessor owns one slot from 0 to 11.
    // A new field needs a new slot and a larger array.
    QLineEdit& Addr1() override { return m_text[0]; }
    QLineEdit& Addr2() override { return m_text[1]; }
    QLineEdit& Addr3() override { return m_text[2]; }
    QLineEdit& Addr4() override { return m_text[3]; }
    QLineEdit& Postcode() override { return m_text[4]; }
    QLineEdit& Televe() override { return m_text[5]; }
    QLineEdit& Telday() override { return m_text[6]; }
    QLineEdit& TelExt() override { return m_text[7]; }
    QLineEdit& Fax() override { return m_text[8]; }
    QLineEdit& email() override { return m_text[9]; }
    QLineEdit& URL() override { return m_text[10]; }
    QLineEdit& JobTitle() override { return m_text[11]; }
    QPlainTextEdit& Notes() override { return m_notes; }
    // The index must be 0 to 4, since operator[] on the array checks no range.
    QLineEdit& RefID(int index) override { return m_refs[index]; }
    void setDob(const QString& tag, const QDate& date) override
    {
        // Both forms are kept apart so that a test can compare the text and the date separately.
        dobTag = tag;
        dob = date;
    }

    ctl::ComboBox& SexList() override { return m_sex; }
    // Seven combos in slots 0 to 6, left empty for the test to fill. The sex combo stands alone
    // because the constructor gives it its fixed entries.
    ctl::ComboBox& DesList() override { return m_combos[0]; }
    ctl::ComboBox& CountyList() override { return m_combos[1]; }
    ctl::ComboBox& CityList() override { return m_combos[2]; }
    ctl::ComboBox& CountryList() override { return m_combos[3]; }
    ctl::ComboBox& EthnicList() override { return m_combos[4]; }
    ctl::ComboBox& ContactList() override { return m_combos[5]; }
    ctl::ComboBox& OrganList() override { return m_combos[6]; }

    ctl::ListView& AvailCriteria() override { return m_lists[0]; }
    ctl::ListView& UsedCriteria() override { return m_lists[1]; }
    ctl::ListView& RolesInfo() override { return m_lists[2]; }
    ctl::ListView& GroupList() override { return m_lists[3]; }
    ctl::TreeView& AttribList() override { return m_trees[0]; }
    ctl::TreeView& GroupTree() override { return m_trees[1]; }

    QString dobTag;
    QDate dob;
    int editClicks = 0;

private:
    QString m_caption;
    bool m_warn = false;
    qint32 m_okTag = 0;
    QTabWidget m_tabs;
    QPushButton m_edit{QStringLiteral("&Edit")}, m_refresh{QStringLiteral("&Refresh")},
        m_ok{QStringLiteral("&Add Record")};
    QLineEdit m_forname, m_surname;
    std::array<QLineEdit, 12> m_text;
    QPlainTextEdit m_notes;
    std::array<QLineEdit, 5> m_refs;
    ctl::ComboBox m_sex;
    std::array<ctl::ComboBox, 7> m_combos;
    std::array<ctl::ListView, 4> m_lists;
    std::array<ctl::TreeView, 2> m_trees;
};

} // namespace contacttest
