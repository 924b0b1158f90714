// The contact reports without their wizard: selection, titles, queries and pages.
#include "ReportTestSupport.h"

#include "core/RefTable.h"
#include "core/System.h"
#include "reports/ContactReports.h"

#include <QRegularExpression>

namespace {

// Shorthands for the tests below. A test adds contacts and enrolments, ticks items, writes a
// report and reads it back with page(). The ticks live in ContactReportFields and OrgReportFields,
// which the query builders read without being passed them, so a test that changes its items has to
// clear the old ones first.
class ContactReportsTest : public tbtest::ReportDbTest {
protected:
    // Name format 3 shows Lee, Ann and format 1 shows Ann Lee; the expected texts below depend on
    // which one is asked for.
    ContactReportChoices choices(int nameFormat = 3, bool selectedOnly = false) const
    {
        ContactReportChoices c;
        c.nameFormat = nameFormat;
        c.selectedOnly = selectedOnly;
        c.currencySymbol = QStringLiteral("£");
        return c;
    }
    bool details(const ContactReportChoices& c, bool tabular = false)
    {
        // The WHERE text and the title both come from selectedOnly, so a page cannot say Selected
        // while it lists everyone.
        return Contact_Rep_HTML(tabular, BuildWhereString(c.selectedOnly), BuildTitleString(0, c.selectedOnly), c,
                                ReportRun());
    }
    // Amounts are passed as decimal texts. The tax name is fixed as VAT, which the amounts test
    // looks for on the page.
    void enrol(qint32 course, qint32 student, const char* fee, const char* discount, const char* tax,
               const char* cash = "0")
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, TaxRate, "
                            "TaxName, AmountPaid, ConcessionType) VALUES (?, ?, ?, ?, ?, 'VAT', ?, 'Staff')"),
             {course, student, QLatin1String(fee), QLatin1String(discount), QLatin1String(tax), QLatin1String(cash)});
    }
    qint32 course(const QString& title)
    {
        return named(QStringLiteral("Courses"), QStringLiteral("Title"), title, QStringLiteral("CourseRef"));
    }
};

TEST_P(ContactReportsTest, SelectionAndTitles)
{
    // Without a selection there is no WHERE at all, so the builder's text can be put after a query
    // as it is.
    EXPECT_EQ(BuildWhereString(false), QString());
    EXPECT_EQ(BuildWhereString(true), QStringLiteral("WHERE Contacts.ContactRef IN (SELECT ContactRef FROM Ref)"));
    // Staff are the contacts that have a row in ContactRoles. That condition stays when a
    // selection is added, so a selected contact without a role is still left out.
    EXPECT_EQ(BuildStaffWhereString(false),
              QStringLiteral("WHERE Contacts.ContactRef IN (SELECT ContactRef FROM ContactRoles)"));
    EXPECT_EQ(BuildStaffWhereString(true),
              QStringLiteral("WHERE Contacts.ContactRef IN (SELECT ContactRef FROM ContactRoles) AND "
                             "Contacts.ContactRef IN (SELECT ContactRef FROM Ref)"));
    EXPECT_EQ(BuildTitleString(1, false), QStringLiteral("Staff Details"));
    EXPECT_EQ(BuildTitleString(1, true), QStringLiteral("Selected Staff Details"));
    // Only kind 1 is titled as staff; 0 and 2 share the contact title.
    EXPECT_EQ(BuildTitleString(0, false), QStringLiteral("Contact Details"));
    EXPECT_EQ(BuildTitleString(2, true), QStringLiteral("Selected Contact Details"));
}

TEST_P(ContactReportsTest, EveryItemAloneAndAllTogetherRunOnTheEngine)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Her town and organisation are gone: she still shows.
    exec(QStringLiteral("UPDATE Contacts SET Cust_City = 999, OrganRef = 999 WHERE ContactRef = ?"), {ann});
    // Labels for the four alternative references; the second and fourth are blank.
    const std::array<QString, 4> labels{QStringLiteral("Member No"), QString(), QStringLiteral("NI"), QString()};
    // Code -1 ticks everything at once and 0 to 33 tick one item each, so a column or join that an
    // item needs but does not bring itself fails under its own code.
    for (int code = -1; code <= 33; ++code) {
        ContactReportFields.fill(0);
        if (code >= 0)
            ContactReportFields[size_t(code)] = 1;
        else
            ContactReportFields.fill(1);
        SCOPED_TRACE(code);
        auto rs = db().openRecordset(BuildLayoutSqlString(labels) + QStringLiteral(" WHERE Contacts.ContactRef = ?"),
                                     {ann});
        // Exactly one row: a join that demanded the missing town or organisation would lose her,
        // and one that matched several rows would repeat her.
        EXPECT_EQ(rs->recordCount(), 1);
    }
    // The loop leaves item 33 ticked, so the fields are cleared before item 16 is looked at alone.
    ContactReportFields.fill(0);
    tick({16});
    const QString sql = BuildLayoutSqlString(labels);
    // A reference is selected only if it has a label: the first and third are in the query, the
    // blank second is not.
    EXPECT_TRUE(sql.contains(QStringLiteral("Contacts.AltRef1")));
    EXPECT_FALSE(sql.contains(QStringLiteral("Contacts.AltRef2")));
    EXPECT_TRUE(sql.contains(QStringLiteral("Contacts.AltRef3")));
    for (int code = -1; code <= 12; ++code) {
        OrgReportFields.fill(0);
        if (code >= 0)
            OrgReportFields[size_t(code)] = 1;
        else
            OrgReportFields.fill(1);
        // No organisation is needed here: the check is that the engine accepts the query for each
        // item.
        EXPECT_NO_THROW(db().openRecordset(BuildOrgSqlString())) << code;
    }
}

TEST_P(ContactReportsTest, StoredTextIsEscapedAndAddressesAreLinkedOnce)
{
    // The markup sits in the name, the notes and, as a quote mark, in the e-mail address, so each
    // way a stored text reaches the page is tried.
    const qint32 x = contact(QStringLiteral("<script>x</script>"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Contacts SET Cust_Email = ?, Cust_URL = ?, Cust_Notes = ? WHERE ContactRef = ?"),
         {QStringLiteral("a\"b@x.org"), QStringLiteral("https://x.org"), QStringLiteral("<b>bold</b>"), x});
    tick({18, 19, 11});
    for (bool tabular : {false, true}) {
        SCOPED_TRACE(tabular);
        ASSERT_TRUE(details(choices(1), tabular));
        const QString p = page();
        EXPECT_TRUE(p.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt; Lee")));
        EXPECT_FALSE(p.contains(QStringLiteral("<script")));
        EXPECT_FALSE(p.contains(QStringLiteral("<b>bold")));
        // The quote is written in two ways: as %22 inside the link's target, where a bare one
        // would end the attribute, and as &quot; in the text shown.
        EXPECT_EQ(p.count(QStringLiteral("<a href=\"mailto:a%22b@x.org\">a&quot;b@x.org</a>")), 1);
        EXPECT_EQ(p.count(QStringLiteral("<a href=\"https://x.org\">https://x.org</a>")), 1);
        // An address that brings its own scheme must not be given a second one.
        EXPECT_FALSE(p.contains(QStringLiteral("http://https://")));
        // The e-mail and web addresses make the only two links, so neither is linked twice.
        EXPECT_EQ(p.count(QStringLiteral("<a ")), 2);
        EXPECT_PAGE_VALID(HtmlReportPath());
    }
}

TEST_P(ContactReportsTest, OneItemPerLineNameGenderAddressAndAmounts)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Contacts SET Cust_Sex = 1, Cust_Addr1 = '1 High St', Cust_Addr3 = 'Springfield', "
                        "Cust_DOB = 0 WHERE ContactRef = ?"),
         {ann});
    tick({0});
    ASSERT_TRUE(details(choices(1)));
    QString p = page();
    EXPECT_TRUE(p.contains(QStringLiteral("<HR>\r\n<p class=s4><b>Ann Lee</b></p>\r\n<br>\r\n<table class=t>")));
    EXPECT_TRUE(p.contains(QStringLiteral("<p class=s2><b>Gender:</b></p></td>\r\n<td style='width:200px'><p "
                                          "class=s2>Female</p></td>")));
    EXPECT_PAGE_VALID(HtmlReportPath());

    // Gender is unticked before the next items are chosen, as ticks stay from one report to the
    // next.
    ContactReportFields.fill(0);
    tick({1, 2, 13});
    const qint32 c = course(QStringLiteral("Pottery"));
    // 100 less 10 is 90, and 20 percent tax on that makes the 108.00 expected as due.
    enrol(c, ann, "100", "10", "20");
    const qint32 big = course(QStringLiteral("Yacht"));
    // 1250000 with 0.50 paid leaves 1249999.50 owing. With the 108.00 of the other course the
    // total is 1250107.50.
    enrol(big, ann, "1250000", "0", "0", "0.5");
    ASSERT_TRUE(details(choices(1)));
    p = page();
    // The gap between the address lines leaves no empty line on the page.
    EXPECT_TRUE(p.contains(QStringLiteral(">1 High St<BR>Springfield<")));
    // No date of birth is an empty one, never today's.
    EXPECT_TRUE(p.contains(QStringLiteral("<p class=s2><b>Date of Birth:</b></p></td>\r\n<td style='width:200px'><p "
                                          "class=s2></p></td>")));
    // Amounts are padded on the left to nine characters, so 108.00 has three spaces before it and
    // 0.50 has five. 1250000.00 is ten long already and gets none, and there is no thousands
    // separator.
    for (const char* expected :
         {">Amount Due:<", ">£   108.00<", ">Amount Owing:<", ">Total Amount Owing:<", ">£1250000.00<",
          ">Amount Paid in Cash:<", ">£     0.50<", ">£1249999.50<", ">£1250107.50<", "VAT:"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactReportsTest, SelectedContactsOnlyAndStaff)
{
    const qint32 a = contact(QStringLiteral("Ann"), QStringLiteral("Adams"));
    const qint32 b = contact(QStringLiteral("Bob"), QStringLiteral("Brown"));
    const qint32 c = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    const qint32 role = named(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                              QStringLiteral("RoleTypeRef"));
    exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {b, role});
    // The selection is given as list keys, a question mark before each ContactRef. Ann and Bob go
    // in, Cy does not.
    FillRefTable({QStringLiteral("?%1").arg(a), QStringLiteral("?%1").arg(b)},
                 QStringLiteral("CurrentContactSelection.txt"));

    ASSERT_TRUE(details(choices(3, true)));
    QString p = page();
    EXPECT_TRUE(p.contains(QStringLiteral(">Selected Contact Details<")));
    EXPECT_TRUE(p.contains(QStringLiteral(">Adams, Ann<")));
    EXPECT_TRUE(p.contains(QStringLiteral(">Brown, Bob<")));
    EXPECT_FALSE(p.contains(QStringLiteral("Cole")));

    // The staff report is not narrowed to the selection: Ann is selected but has no role and is
    // missing, while Bob has one and shows.
    ASSERT_TRUE(
        Contact_Rep_HTML(false, BuildStaffWhereString(false), BuildTitleString(1, false), choices(), ReportRun()));
    p = page();
    EXPECT_TRUE(p.contains(QStringLiteral(">Staff Details<")));
    EXPECT_TRUE(p.contains(QStringLiteral("Brown, Bob")));
    EXPECT_FALSE(p.contains(QStringLiteral("Adams")));
    EXPECT_FALSE(p.contains(QStringLiteral("Cole")));
    // Cy's row matters, not its number: he is the contact that neither report may show.
    Q_UNUSED(c);

    // An empty selection: the message, then a page with its heading alone.
    exec(QStringLiteral("DELETE FROM Ref"));
    // Earlier messages are dropped so that the list compared below holds those of the next report
    // alone.
    responder().clear();
    // An empty report still counts as done: it returns true and writes its page.
    ASSERT_TRUE(details(choices(3, true)));
    EXPECT_EQ(responder().messageTexts(), QStringList{QStringLiteral("No available information for this report.")});
    EXPECT_FALSE(page().contains(QStringLiteral("<table")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactReportsTest, AFailureReadingTheSelectionWritesNoPage)
{
    contact(QStringLiteral("Ann"), QStringLiteral("Adams"));
    // The text matched is the subquery that BuildWhereString adds for a selection, so the fault
    // strikes the report's own query and not the insert above.
    ado::Connection::setFaultInjector(
        [](const QString& sql) { return sql.contains(QStringLiteral("SELECT ContactRef FROM Ref")); });
    // The answer has to be waiting before the report runs, for the failure asks the user and the
    // report ends on Cancel.
    responder().answerMessage(dlg::Cancel);
    EXPECT_FALSE(details(choices(3, true)));
    ado::Connection::setFaultInjector({});
    // The failure must leave nothing behind: no file, no page opened and no report still marked as
    // open.
    EXPECT_FALSE(QFile::exists(HtmlReportPath()));
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_FALSE(HtmlReportOpen());
}

TEST_P(ContactReportsTest, CancelInTheProgressWindowOpensNoPage)
{
    // Five contacts give the progress window enough steps to reach the third, where the cancel
    // comes.
    for (int i = 0; i < 5; ++i)
        contact(QStringLiteral("C%1").arg(i), QStringLiteral("Lee"));
    responder().cancelProgressAt(3);
    EXPECT_FALSE(details(choices()));
    EXPECT_FALSE(QFile::exists(HtmlReportPath()));
    EXPECT_TRUE(opened().isEmpty());
}

TEST_P(ContactReportsTest, ByCharacteristicAContactStandsInEachBlock)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        const qint32 ch = named(QStringLiteral("Concessions"), QStringLiteral("Name"), QLatin1String(name),
                                QStringLiteral("ConcessionRef"));
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"), {ann, ch});
    }
    // Bob has no characteristic, so this report leaves him out instead of giving him a block of
    // his own.
    contact(QStringLiteral("Bob"), QStringLiteral("None"));
    ASSERT_TRUE(Contact_Rep_Tabular_HTML(2, QString(), QStringLiteral("Contact Details, ordered by Characteristic"),
                                         choices(), ReportRun()));
    const QString p = page();
    // One contact with three characteristics makes three rows, one for each block.
    EXPECT_EQ(p.count(QStringLiteral(">Lee, Ann<")), 3);
    EXPECT_FALSE(p.contains(QStringLiteral("None, Bob")));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        // A one-cell row of "&nbsp;", then the block's first row with its name.
        const QRegularExpression block(
            QStringLiteral("<TR>\\r\\n<td[^\\n]*>&nbsp;</p></td>\\r\\n</TR>\\r\\n<TR>\\r\\n<td[^>]*><p[^>]*>%1</p>")
                .arg(QLatin1String(name)));
        EXPECT_TRUE(p.contains(block)) << name;
    }
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactReportsTest, GroupsSortByGroupThenGroupType)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Zeta is added before Alpha and B before A, so rows left in the order of their numbers would
    // come out wrong.
    const qint32 typeZ = named(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Zeta type"),
                               QStringLiteral("LinkRef"));
    const qint32 typeA = named(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Alpha type"),
                               QStringLiteral("LinkRef"));
    const qint32 groupB = named(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("B group"),
                                QStringLiteral("GroupRef"));
    const qint32 groupA = named(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("A group"),
                                QStringLiteral("GroupRef"));
    for (auto [link, group] : {std::pair{typeZ, groupA}, std::pair{typeA, groupB}, std::pair{typeA, groupA}})
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"), {ann, link, group});
    ASSERT_TRUE(Contact_Rep_Tabular_HTML(4, QString(), QStringLiteral("t"), choices(), ReportRun()));
    const QString p = page();
    const qsizetype a = p.indexOf(QStringLiteral(">A group<"));
    // The search starts at A group, because Alpha type also stands under B group.
    const qsizetype aAlpha = p.indexOf(QStringLiteral(">Alpha type<"), a);
    const qsizetype aZeta = p.indexOf(QStringLiteral(">Zeta type<"), a);
    const qsizetype b = p.indexOf(QStringLiteral(">B group<"));
    // indexOf gives -1 for a missing text. This stops a missing A group; for the later ones -1
    // breaks the chain of comparisons below.
    ASSERT_GT(a, 0);
    EXPECT_LT(a, aAlpha);
    EXPECT_LT(aAlpha, aZeta);
    EXPECT_LT(aZeta, b);
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactReportsTest, Organisations)
{
    const qint32 org = insert(QStringLiteral("INSERT INTO Organisations (OrganName, Addr1) VALUES ('Acme', "
                                             "'1 Dock Rd') RETURNING OrganRef"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = 'Clerk' WHERE ContactRef = ?"), {org, ann});
    OrgReportFields[9] = 1;
    ASSERT_TRUE(Org_Report_Tabular_HTML(ReportRun()));
    QString p = page();
    const QRegularExpression headings(QStringLiteral("<b>([^<]*)</b>"));
    QStringList found;
    for (auto it = headings.globalMatch(p); it.hasNext();)
        found << it.next().captured(1);
    // The whole list is compared, so an extra column fails too. Name is there without being
    // ticked; Contacts comes from item 9.
    EXPECT_EQ(found,
              (QStringList{QStringLiteral("Organisations"), QStringLiteral("Name"), QStringLiteral("Contacts")}));
    // mid(3) cuts the bracket and two spaces off the front, so the text looked for is Ann Lee,
    // Clerk followed by a tag.
    EXPECT_TRUE(p.contains(QStringLiteral(">  Ann Lee, Clerk<").mid(3)));
    EXPECT_PAGE_VALID(HtmlReportPath());

    OrgReportFields.fill(0);
    OrgReportFields[0] = 1;
    OrgReportFields[5] = 1;
    ASSERT_TRUE(Org_Report_HTML(ReportRun()));
    p = page();
    // An organisation's address keeps its empty lines: one filled line is followed by three
    // breaks, unlike a contact's address.
    EXPECT_TRUE(p.contains(QStringLiteral(">1 Dock Rd<BR><BR><BR><")));
    EXPECT_TRUE(p.contains(QStringLiteral(">Telephone:<")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactReportsTest, CharacteristicsAndDiscounts)
{
    // Run before any row is added, this gives the heading and closing rule without a table.
    ASSERT_TRUE(Concession_Rep_HTML(QStringLiteral("£"), ReportRun()));
    QString p = page();
    // The ampersand of the title is accepted escaped or bare.
    EXPECT_TRUE(p.contains(QStringLiteral(">Characteristics &amp; Discounts<"))
                || p.contains(QStringLiteral(">Characteristics & Discounts<")));
    EXPECT_TRUE(p.contains(QStringLiteral("<HR>\r\n</body>")));
    EXPECT_FALSE(p.contains(QStringLiteral("<table")));

    exec(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) VALUES ('Student', 10, NULL)"));
    exec(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) VALUES ('Half', 0.5, 1234.5)"));
    ASSERT_TRUE(Concession_Rep_HTML(QStringLiteral("£"), ReportRun()));
    p = page();
    // Both columns show two decimals: 10 becomes 10.00% and 1234.5 becomes £1234.50. A NULL
    // discount shows as £0.00, not as an empty cell.
    for (const char* expected : {">10.00%<", ">£0.00<", ">0.50%<", ">£1234.50<", ">Discount<br>%<"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(expected))) << expected;
    // Half was added after Student but comes first, so the rows are not in order of entry.
    EXPECT_LT(p.indexOf(QStringLiteral(">Half<")), p.indexOf(QStringLiteral(">Student<")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TB_ENGINE_TESTS(ContactReportsTest);

} // namespace
