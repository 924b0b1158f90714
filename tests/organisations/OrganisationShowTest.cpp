// Filling an organisation into its editor and its address into the contact editor.
#include "OrganisationTestSupport.h"

#include "contacts/ContactOrganisationView.h"
#include "organisations/OrganisationEditorView.h"

#include <QCheckBox>
#include <QLabel>

using namespace contacttest;
using namespace orgtest;

namespace {

// An organisation editor with just the controls the fill touches.
class FakeOrganisationEditor : public QWidget, public OrganisationEditorView {
public:
    // Each line edit raises m_warn when its text changes, as typing would, so a fill that writes
    // texts leaves Warn() true unless it resets it afterwards. That gives the checks on Warn()
    // their meaning.
    FakeOrganisationEditor()
    {
        for (QLineEdit& e : m_text)
            QObject::connect(&e, &QLineEdit::textChanged, [this] { m_warn = true; });
        // A Qt widget without a parent counts as hidden until it is shown, while a child of a form
        // that was never shown does not. The isHidden() checks therefore need these controls to be
        // children, so that only an explicit hide makes them answer true. The members are
        // destroyed before the QWidget base and take themselves off its child list, so none is
        // deleted twice.
        for (QWidget* w : widgets())
            w->setParent(this);
    }

    QString Caption() const override { return m_caption; }
    void setCaption(const QString& caption) override { m_caption = caption; }
    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    QTabWidget& SSActiveTabs1() override { return m_tabs; }
    // The button accessors use the indexes 0 to 7 once each, so no two share a button and hiding
    // one cannot make the check on another pass. The text fields below follow the same rule with 0
    // to 11.
    QAbstractButton& EditBtn() override { return m_buttons[0]; }
    QAbstractButton& OkBtn() override { return m_buttons[1]; }
    qint32 OkBtnTag() const override { return m_tag; }
    void setOkBtnTag(qint32 organRef) override { m_tag = organRef; }
    QAbstractButton& EBtn() override { return m_buttons[2]; }
    QAbstractButton& GoBtn() override { return m_buttons[3]; }
    QAbstractButton& AddCBtn() override { return m_buttons[4]; }
    QAbstractButton& RemCBtn() override { return m_buttons[5]; }
    QAbstractButton& ClearCBtn() override { return m_buttons[6]; }
    QAbstractButton& ClearBtn() override { return m_buttons[7]; }
    QWidget& Label3() override { return m_label3; }
    QLineEdit& OrgName() override { return m_text[0]; }
    QLineEdit& RefName() override { return m_text[1]; }
    QLineEdit& Addr1() override { return m_text[2]; }
    QLineEdit& Addr2() override { return m_text[3]; }
    QLineEdit& Addr3() override { return m_text[4]; }
    QLineEdit& Addr4() override { return m_text[5]; }
    QLineEdit& Postcode() override { return m_text[6]; }
    QLineEdit& Telout() override { return m_text[7]; }
    QLineEdit& Telday() override { return m_text[8]; }
    QLineEdit& Fax() override { return m_text[9]; }
    QLineEdit& email() override { return m_text[10]; }
    QLineEdit& URL() override { return m_text[11]; }
    QPlainTextEdit& Notes() override { return m_notes; }
    QAbstractButton& AwardBoardChk() override { return m_board; }
    ctl::ComboBox& CountyList() override { return m_combos[0]; }
    ctl::ComboBox& CityList() override { return m_combos[1]; }
    ctl::ComboBox& CountryList() override { return m_combos[2]; }
    ctl::ListView& AvailCriteria() override { return m_lists[0]; }
    ctl::ListView& UsedCriteria() override { return m_lists[1]; }
    ctl::ListView& ContactInfo() override { return m_lists[2]; }
    ctl::ListView& AvailFac() override { return m_lists[3]; }
    ctl::ListView& UsedFac() override { return m_lists[4]; }
    ctl::ListView& AvailVenues() override { return m_lists[5]; }
    ctl::ListView& UsedVenues() override { return m_lists[6]; }

    QList<QWidget*> widgets()
    {
        QList<QWidget*> out{&m_tabs, &m_label3, &m_notes, &m_board};
        for (auto& b : m_buttons)
            out << &b;
        for (auto& c : m_combos)
            out << &c;
        for (auto& l : m_lists)
            out << &l;
        return out;
    }

private:
    QString m_caption;
    bool m_warn = false;
    qint32 m_tag = 0;
    QTabWidget m_tabs;
    std::array<QPushButton, 8> m_buttons;
    QLabel m_label3;
    std::array<QLineEdit, 12> m_text;
    QPlainTextEdit m_notes;
    QCheckBox m_board;
    std::array<ctl::ComboBox, 3> m_combos;
    std::array<ctl::ListView, 7> m_lists;
};

// The index in f fixes the place of a field in texts(), so the expected lists in the tests must
// keep the same order: address lines, postcode, telephones, fax, email, URL, then town, county and
// country.
class FakeContactOrganisation : public ContactOrganisationView {
public:
    QLineEdit& Org_Addr1() override { return f[0]; }
    QLineEdit& Org_Addr2() override { return f[1]; }
    QLineEdit& Org_Addr3() override { return f[2]; }
    QLineEdit& Org_Addr4() override { return f[3]; }
    QLineEdit& Org_PostCode() override { return f[4]; }
    QLineEdit& Org_Telout() override { return f[5]; }
    QLineEdit& Org_Tel() override { return f[6]; }
    QLineEdit& Org_Fax() override { return f[7]; }
    QLineEdit& Org_Email() override { return f[8]; }
    QLineEdit& Org_URL() override { return f[9]; }
    QLineEdit& Org_City() override { return f[10]; }
    QLineEdit& Org_County() override { return f[11]; }
    QLineEdit& Org_Country() override { return f[12]; }
    QStringList texts() const
    {
        QStringList out;
        for (const QLineEdit& e : f)
            out << e.text();
        return out;
    }
    std::array<QLineEdit, 13> f;
};

// Stores one fully linked organisation, Acme, before each test. Its town, county and country rows
// go in first because the record carries their keys.
class OrganisationShowTest : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        // Without a ready base fixture nothing is stored and the four keys stay 0.
        if (!m_ready)
            return;
        leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"), QStringLiteral("City_ID"));
        yorks = row(QStringLiteral("County"), QStringLiteral("County"), QStringLiteral("Yorks"),
                    QStringLiteral("County_ID"));
        uk = row(QStringLiteral("Country"), QStringLiteral("Country"), QStringLiteral("UK"),
                 QStringLiteral("Country_ID"));
        OrganisationRecord o;
        o.organName = QStringLiteral("Acme");
        o.referenceID = QStringLiteral("A1");
        o.addr1 = QStringLiteral("1 Mill Lane");
        // addr2 and addr3 are not set, so the contact test expects two empty texts between "1 Mill
        // Lane" and "North".
        o.addr4 = QStringLiteral("North");
        o.postcode = QStringLiteral("LS1");
        o.telOut = QStringLiteral("night");
        o.telDay = QStringLiteral("day");
        o.fax = QStringLiteral("fax");
        o.email = QStringLiteral("a@acme");
        o.url = QStringLiteral("acme.test");
        o.notes = QStringLiteral("notes");
        o.city = leeds;
        o.county = yorks;
        o.country = uk;
        o.board = true;
        acme = ADO_Organisation_AddOrganisation(o);
    }
    void loadEditor(FakeOrganisationEditor& form)
    {
        // The kind depends on which list the pointer names: the town list gets 2, the county list
        // 3 and the country list 4. Tests call this before the fill, so that the keys it selects
        // have entries to be found.
        for (ctl::ComboBox* c : {&form.CountyList(), &form.CityList(), &form.CountryList()})
            FillComboByKind(c == &form.CityList() ? 2 : c == &form.CountyList() ? 3 : 4, *c, false);
    }
    qint32 leeds = 0, yorks = 0, uk = 0, acme = 0;
};

TEST_P(OrganisationShowTest, EditorShowsTheOrganisationInViewingState)
{
    const qint32 vip = characteristic(QStringLiteral("VIP"));
    const qint32 adult = characteristic(QStringLiteral("Adult"));
    // Zeta exists but is not given to Acme, so it must not turn up in UsedCriteria.
    characteristic(QStringLiteral("Zeta"));
    // VIP is stored and given before Adult, yet Adult is expected first, so neither key order nor
    // insertion order would pass the check below.
    give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, vip);
    give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, adult);
    const qint32 ann = key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, JobTitle, OrganRef) "
                                          "VALUES ('Ann', 'Lee', 'Clerk', ?) RETURNING ContactRef"),
                           {acme});
    const qint32 room = facility(QStringLiteral("Room"), acme);
    const qint32 hall = venue(QStringLiteral("Hall"), acme);

    FakeOrganisationEditor form;
    loadEditor(form);
    // loadEditor() fills only the combo boxes, so the available lists are seeded by hand with the
    // same "!key" entries that the used lists are expected to show after the fill.
    form.AvailFac().addItem(QStringLiteral("!%1").arg(room), QStringLiteral("Room"));
    form.AvailVenues().addItem(QStringLiteral("!%1").arg(hall), QStringLiteral("Hall"));
    Organisation_ShowOrganisation(form, acme);

    EXPECT_EQ(form.Caption(), QStringLiteral("Acme"));
    // The fill has just changed the texts, and each change raised m_warn, so false here shows that
    // it was lowered after the last of them.
    EXPECT_FALSE(form.Warn());
    EXPECT_TRUE(form.SSActiveTabs1().isEnabled());
    EXPECT_EQ(form.OkBtnTag(), acme);
    EXPECT_EQ(form.OkBtn().text(), QStringLiteral("&Update Record"));
    // The button already carries its caption and the organisation's key although it is hidden in
    // this state, while EBtn is not hidden.
    EXPECT_TRUE(form.OkBtn().isHidden());
    EXPECT_TRUE(form.AvailCriteria().isHidden());
    EXPECT_TRUE(form.AddCBtn().isHidden());
    EXPECT_FALSE(form.EBtn().isHidden());
    EXPECT_TRUE(form.OrgName().isReadOnly());
    EXPECT_FALSE(form.RefName().isReadOnly());
    EXPECT_FALSE(form.CityList().isEnabled());
    const QStringList shown = {form.OrgName().text(), form.RefName().text(),     form.Addr1().text(),
                               form.Addr4().text(),   form.Postcode().text(),    form.Telout().text(),
                               form.Telday().text(),  form.Fax().text(),         form.email().text(),
                               form.URL().text(),     form.Notes().toPlainText()};
    EXPECT_EQ(shown, (QStringList{"Acme", "A1", "1 Mill Lane", "North", "LS1", "night", "day", "fax", "a@acme",
                                  "acme.test", "notes"}));
    EXPECT_TRUE(form.AwardBoardChk().isChecked());
    EXPECT_EQ(form.CityList().currentData32(), leeds);
    EXPECT_EQ(form.CountyList().currentData32(), yorks);
    EXPECT_EQ(form.CountryList().currentData32(), uk);
    // Entries are compared as key=text, with "?" before the key here and "!" for facilities and
    // venues, so a wrong prefix fails just as a wrong name does.
    EXPECT_EQ(listItems(form.UsedCriteria()),
              (QStringList{QStringLiteral("?%1=Adult").arg(adult), QStringLiteral("?%1=VIP").arg(vip)}));
    EXPECT_EQ(listItems(form.ContactInfo()), QStringList{QStringLiteral("?%1=Lee, Ann").arg(ann)});
    EXPECT_EQ(listItems(form.UsedFac()), QStringList{QStringLiteral("!%1=Room").arg(room)});
    EXPECT_EQ(listItems(form.UsedVenues()), QStringList{QStringLiteral("!%1=Hall").arg(hall)});

    // Another organisation without a town or an award flag shows none, not Acme's.
    const qint32 bare = organisation(QStringLiteral("Bare"));
    exec(QStringLiteral("UPDATE Organisations SET City = NULL, Board = NULL WHERE OrganRef = ?"), {bare});
    Organisation_ShowOrganisation(form, bare);
    // The form still had leeds and yorks selected from Acme, so key 1 shows that both lists were
    // set anew and not left alone.
    EXPECT_EQ(form.CityList().currentData32(), 1);
    EXPECT_EQ(form.CountyList().currentData32(), 1);
    EXPECT_FALSE(form.AwardBoardChk().isChecked());
    EXPECT_TRUE(form.UsedCriteria().items().isEmpty());
}

TEST_P(OrganisationShowTest, MissingOrganisationLeavesTheFieldsAndLocksTheTabs)
{
    FakeOrganisationEditor form;
    loadEditor(form);
    // This raises m_warn through the textChanged connection, so the last check covers the reset on
    // this path too. The text itself marks the field: if it is still there afterwards, the fill
    // did not write to it.
    form.OrgName().setText(QStringLiteral("typed"));
    Organisation_ShowOrganisation(form, 99999);
    EXPECT_EQ(form.Caption(), QStringLiteral("#Organisation Deleted#"));
    EXPECT_EQ(form.OrgName().text(), QStringLiteral("typed"));
    EXPECT_FALSE(form.SSActiveTabs1().isEnabled());
    EXPECT_TRUE(form.EditBtn().isHidden());
    EXPECT_FALSE(form.Warn());
}

TEST_P(OrganisationShowTest, ContactEditorShowsTheAddressOrNothing)
{
    FakeContactOrganisation form;
    Organisation_ShowContactOrganisation(form, acme);
    // Town, county and country come out as names here, not as keys in combo boxes, so no list has
    // to be loaded into the form first.
    EXPECT_EQ(form.texts(), (QStringList{"1 Mill Lane", "", "", "North", "LS1", "night", "day", "fax", "a@acme",
                                         "acme.test", "Leeds", "Yorks", "UK"}));

    // A town that is not in its list empties all thirteen.
    exec(QStringLiteral("UPDATE Organisations SET City = 9999 WHERE OrganRef = ?"), {acme});
    Organisation_ShowContactOrganisation(form, acme);
    // QString treats a null and an empty text as equal, so cleared fields match whichever they
    // return. Fields with good values, such as the postcode, are expected to be emptied along with
    // the town.
    EXPECT_EQ(form.texts(), QStringList(13, QString()));
}

TB_ENGINE_TESTS(OrganisationShowTest);

} // namespace
