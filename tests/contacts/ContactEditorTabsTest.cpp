// The contact editor's characteristics lists and roles tab, driven as a person uses them.
#include "ContactTestSupport.h"

#include "contacts/frmAddContact.h"
#include "core/DecodeDateFunc.h"
#include "platform/controls/DatePicker.h"
#include "shell/UsersModule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace contacttest;

namespace {

// The fixture stores Ann with five characteristics and two role types to choose from, then drives
// one editor at a time through its child widgets. Dialogs that the editor raises are answered by
// m_responder, so an answer or a handler must be registered before the click that needs it.
class ContactEditorTabsTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // A default-constructed QLocale copies the current default, which TearDown() puts back
        // after a test that changes it.
        m_locale = QLocale();
        // The rights string is indexed by area number, one character for each area. Filling it
        // with 9 keeps rights from blocking what these tests do.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        // The base SetUp() can skip or fail the test, and the inserts below need its database.
        if (IsSkipped() || HasFatalFailure())
            return;
        ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
            row(QStringLiteral("Concessions"), QStringLiteral("Name"), QLatin1String(name),
                QStringLiteral("ConcessionRef"));
        tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                    QStringLiteral("RoleTypeRef"), QStringLiteral(", ChargeRate, Status"), {QStringLiteral("12.5"), 1});
        marker = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Marker"),
                     QStringLiteral("RoleTypeRef"), QStringLiteral(", ChargeRate, Status"), {QStringLiteral("7"), 1});
    }
    void TearDown() override
    {
        // The editor goes first, while the rights and the database it was opened with still exist.
        m_editor.reset();
        CurrentSecurityRights.clear();
        QLocale::setDefault(m_locale);
        ContactDbTest::TearDown();
    }
    // Ann's stored record in editing mode on the tab of that index.
    frmAddContact& openAnn(int tab)
    {
        // The record is loaded before the window is shown, and EditBtn_Click() then leaves viewing
        // mode, in which the lists cannot be changed.
        m_editor = std::make_unique<frmAddContact>();
        Contact_ShowContact(*m_editor, ann);
        m_editor->show();
        m_editor->EditBtn_Click();
        m_editor->SSActiveTabs1().setCurrentIndex(tab);
        return *m_editor;
    }
    template <class T = QPushButton>
    T* child(const char* name)
    {
        T* w = m_editor->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child(name), Qt::LeftButton); }
    static QStringList texts(const ctl::ListView& list)
    {
        QStringList out;
        for (ctl::ListItem* item : list.items())
            out << item->text();
        return out;
    }
    // Rows are counted from 1, as itemAt() counts them.
    static void select(ctl::ListView& list, std::initializer_list<int> rows)
    {
        list.clearSelection();
        for (int r : rows)
            list.itemAt(r)->setSelected(true);
    }
    void chooseRole(const QString& name)
    {
        auto* roles = child<ctl::ComboBox>("RoleList");
        roles->setCurrentIndex(roles->findText(name));
    }

    QLocale m_locale;
    qint32 ann = 0, tutor = 0, marker = 0;
    std::unique_ptr<frmAddContact> m_editor;
    dlg::Responder m_responder;
};

TEST_P(ContactEditorTabsTest, SelectedCharacteristicsMoveInOrderAndNewOnesAreOffered)
{
    frmAddContact& editor = openAnn(1);
    auto& avail = *child<ctl::ListView>("AvailCriteria");
    auto& used = *child<ctl::ListView>("UsedCriteria");
    // Alpha is row 1. Once it has moved, the available list reads Bravo, Charlie, Delta, Echo, so
    // rows 1, 3 and 4 in the next selection skip Charlie.
    select(avail, {1});
    click("AddCBtn");
    select(avail, {1, 3, 4}); // Bravo, Delta, Echo
    // The first move has already set the flag, so it is lowered to show that the second move sets
    // it by itself.
    editor.setWarn(false);
    click("AddCBtn");
    EXPECT_EQ(texts(used), (QStringList{"Alpha", "Bravo", "Delta", "Echo"}));
    EXPECT_EQ(texts(avail), QStringList{"Charlie"});
    EXPECT_TRUE(editor.Warn());

    // A new characteristic is offered at the end of the available list; nothing is changed yet.
    editor.setWarn(false);
    // The dialog is modal and holds up the click on NewCBtn, so its handler has to be in place
    // beforehand.
    m_responder.onModal(QStringLiteral("frmContactMainAddEdit"), [](QDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("CatName"));
        name->setText(QStringLiteral("Aardvark"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Characteristics"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("AddBtn")), Qt::LeftButton);
    });
    click("NewCBtn");
    // Aardvark would come first by name. Its place after Charlie shows that the list was appended
    // to and not sorted again.
    EXPECT_EQ(texts(avail), (QStringList{"Charlie", "Aardvark"}));
    const qint32 aardvark = key(QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = 'Aardvark'"));
    // A key in the available list is an exclamation mark followed by the ConcessionRef.
    EXPECT_EQ(avail.itemAt(2)->key(), QLatin1Char('!') + QString::number(aardvark));
    EXPECT_FALSE(editor.Warn());

    // Moved across and saved, the contact has it.
    select(avail, {2});
    click("AddCBtn");
    click("OkBtn");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ContactConcession WHERE ContactRef = ? AND ConcessionRef = ?"),
                    {ann, aardvark}),
              1);
    // Four characteristics moved earlier plus Aardvark make five.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ContactConcession WHERE ContactRef = ?"), {ann}), 5);

    // In viewing mode a double-click on the contact's list removes nothing.
    if (!child<QLineEdit>("Forname")->isReadOnly())
        editor.EditBtn_Click();
    // The hidden available list confirms viewing mode, without which the double-click below would
    // prove nothing.
    ASSERT_TRUE(avail.isHidden());
    select(used, {1});
    QTest::mouseDClick(used.viewport(), Qt::LeftButton, {}, used.visualItemRect(used.itemAt(1)).center());
    EXPECT_EQ(used.count(), 5);
}

TEST_P(ContactEditorTabsTest, ClearEmptiesTheContactsListOnlyWhenItHasRows)
{
    frmAddContact& editor = openAnn(1);
    auto& avail = *child<ctl::ListView>("AvailCriteria");
    auto& used = *child<ctl::ListView>("UsedCriteria");
    editor.setWarn(false);
    click("ClearCBtn");
    // Clearing a list that is already empty is not a change to the record.
    EXPECT_FALSE(editor.Warn());
    // Rows 2 and 4 are Bravo and Delta, taken from the middle so that their return to the right
    // places can be seen.
    select(avail, {2, 4});
    click("AddCBtn");
    editor.setWarn(false);
    click("ClearCBtn");
    EXPECT_EQ(used.count(), 0);
    EXPECT_EQ(texts(avail), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // After the clear the first available row is the selected one.
    EXPECT_EQ(avail.selectedItem(), avail.itemAt(1));
    EXPECT_TRUE(editor.Warn());
}

TEST_P(ContactEditorTabsTest, ARoleIsAddedUpdatedAndItsDatesSurviveASave)
{
    // An American locale would write 5 March as 3/5/2030. The day-first text expected below shows
    // that the list does not follow the locale.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    frmAddContact& editor = openAnn(3);
    chooseRole(QStringLiteral("Tutor"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(child<QLineEdit>("Rate")->text(), QStringLiteral("12.50"));
    EXPECT_EQ(child<ctl::DatePicker>("StartDate")->value(), today);
    // Choosing a role proposes a period of one year from today, along with the role type's own
    // rate.
    EXPECT_EQ(child<ctl::DatePicker>("EndDate")->value(), today.addYears(1));

    // Fixed dates replace the proposed ones so that the listed and stored values do not depend on
    // the day of the run.
    child<ctl::DatePicker>("StartDate")->setValue(QDate(2030, 3, 5));
    child<ctl::DatePicker>("EndDate")->setValue(QDate(2031, 3, 4));
    editor.setWarn(false);
    click("AddRoleBtn");
    auto& roles = *child<ctl::ListView>("RolesInfo");
    ASSERT_EQ(roles.count(), 1);
    EXPECT_EQ(roles.itemAt(1)->subItem(1), QStringLiteral("12.50"));
    EXPECT_EQ(roles.itemAt(1)->subItem(2), QStringLiteral("5/3/2030"));
    EXPECT_TRUE(editor.Warn());

    // The same role again asks before it updates the listed row.
    child<QLineEdit>("Rate")->setText(QStringLiteral("15"));
    m_responder.answerMessage(dlg::No);
    click("AddRoleBtn");
    // After No the listed row keeps its old rate although the box already says 15.
    EXPECT_EQ(roles.itemAt(1)->subItem(1), QStringLiteral("12.50"));
    m_responder.answerMessage(dlg::Yes);
    click("AddRoleBtn");
    EXPECT_EQ(roles.itemAt(1)->subItem(1), QStringLiteral("15.00"));
    ASSERT_GE(m_responder.messages().size(), 2);
    EXPECT_EQ(m_responder.messages()[0].text, QStringLiteral("Contact already on this role, Do you want to update?"));
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Update Role"));

    click("OkBtn");
    // Dates are stored as whole numbers in year, month, day order, so 5 March 2030 is 20300305.
    EXPECT_EQ(key(QStringLiteral("SELECT StartDate FROM ContactRoles WHERE ContactRef = ?"), {ann}), 20300305);
    EXPECT_EQ(key(QStringLiteral("SELECT EndDate FROM ContactRoles WHERE ContactRef = ?"), {ann}), 20310304);
    EXPECT_EQ(Currency::fromVariant(
                  db().scalar(QStringLiteral("SELECT ChargeRate FROM ContactRoles WHERE ContactRef = ?"), {ann})),
              Currency::fromUnits(15));

    // A click on the row shows it in the entry controls.
    if (child<QLineEdit>("Forname")->isReadOnly())
        editor.EditBtn_Click();
    // Another role is put in the entry controls first, so that finding Tutor there afterwards must
    // come from the click on the row.
    chooseRole(QStringLiteral("Marker"));
    select(roles, {1});
    QTest::mouseClick(roles.viewport(), Qt::LeftButton, {}, roles.visualItemRect(roles.itemAt(1)).center());
    EXPECT_EQ(child<ctl::ComboBox>("RoleList")->currentText(), QStringLiteral("Tutor"));
    EXPECT_EQ(child<ctl::DatePicker>("StartDate")->value(), QDate(2030, 3, 5));
    EXPECT_EQ(child<ctl::DatePicker>("EndDate")->value(), QDate(2031, 3, 4));
}

TEST_P(ContactEditorTabsTest, ARoleBookedAsCourseStaffIsEndedNotRemoved)
{
    // Both roles run to the end of 2030, and only Tutor is booked on a course below. That booking
    // is the one difference between them that decides removal or ending.
    exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef, ChargeRate, StartDate, EndDate) VALUES "
                        "(?, ?, 10, 20200101, 20301231), (?, ?, 5, 20200101, 20301231)"),
         {ann, tutor, ann, marker});
    const qint32 pottery = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
         {pottery, ann, tutor});
    frmAddContact& editor = openAnn(3);
    auto& roles = *child<ctl::ListView>("RolesInfo");
    ASSERT_EQ(texts(roles), (QStringList{"Marker", "Tutor"}));
    EXPECT_EQ(roles.itemAt(2)->subItem(3), QStringLiteral("31/12/2030"));
    select(roles, {1, 2});
    // Three answers are queued: the removal of each role, and then the offer to end the booked one
    // today.
    for (int answer : {dlg::Yes, dlg::Yes, dlg::Yes})
        m_responder.answerMessage(answer);
    click("DeleteRoleBtn");
    // Marker is gone, while Tutor stays listed with today as its end date, now in row 1.
    EXPECT_EQ(texts(roles), QStringList{"Tutor"});
    EXPECT_EQ(roles.itemAt(1)->subItem(3), QDate::currentDate().toString(QStringLiteral("d/M/yyyy")));
    const QList<dlg::Asked> asked = m_responder.messages();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].text, QStringLiteral("Remove Role Marker from this Contact?"));
    EXPECT_EQ(asked[2].text,
              QStringLiteral("Contact has been appointed todo this Role!\nWould you like to sent the End "
                             "Role Date to today?"));
    EXPECT_EQ(asked[2].title, QStringLiteral("Remove Role"));
    click("OkBtn");
    EXPECT_EQ(
        key(QStringLiteral("SELECT EndDate FROM ContactRoles WHERE ContactRef = ? AND RoleTypeRef = ?"), {ann, tutor}),
        DateToLong(QDate::currentDate()));
    EXPECT_FALSE(editor.Warn());
}

TEST_P(ContactEditorTabsTest, AnUnsavedContactsRolesGoWithoutTheInUseQuestion)
{
    // No contact is loaded, so the roles exist only in the list and there is no stored key that a
    // course could refer to.
    m_editor = std::make_unique<frmAddContact>();
    m_editor->show();
    m_editor->SSActiveTabs1().setCurrentIndex(3);
    chooseRole(QStringLiteral("Tutor"));
    click("AddRoleBtn");
    auto& roles = *child<ctl::ListView>("RolesInfo");
    select(roles, {1});
    m_responder.answerMessage(dlg::Yes);
    click("DeleteRoleBtn");
    EXPECT_EQ(roles.count(), 0);
    // One question was asked, the removal itself, which is why a single queued answer is enough.
    EXPECT_EQ(m_responder.messages().size(), 1);
}

TB_ENGINE_TESTS(ContactEditorTabsTest);

} // namespace
