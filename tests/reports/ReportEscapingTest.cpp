// Every report of both wizards over records whose every text is one hostile text, each page
// compared with its golden file, so escaping left out anywhere changes a page.
#include "ReportTestSupport.h"

#include "core/RefTable.h"
#include "core/System.h"
#include "reports/ContactReports.h"
#include "reports/CourseReports.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

namespace {

// Holds a tag, both kinds of quote, a bare ampersand, a ready-made entity and a line break, so one
// value tries them all. The entity shows up text that is passed through because it already looks
// escaped.
const QString kHostile = QStringLiteral("<script>alert(\"A & B\")</script> 'q' &amp;\nline 2");
// A web address becomes a link only in the form a browser takes; its "&" is still escaped.
const QString kWebAddress = QStringLiteral("https://example.org/?a=1&b=2");

// The text columns of a table, as the schema script declares them.
QStringList textColumns(const QString& table)
{
    // The group can't cross a semicolon, so the match stays within one statement. The space and
    // bracket after the name keep a table from matching a longer name that begins the same way.
    const QRegularExpression create(QStringLiteral("CREATE TABLE %1 \\(([^;]*)\\);").arg(table));
    const QRegularExpressionMatch m = create.match(tbtest::schemaScript());
    QStringList out;
    // The multiline option lets the anchor match at each line, so a column is found only when its
    // name starts the line and NCTEXT follows it.
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+) NCTEXT\\b"),
                                           QRegularExpression::MultilineOption);
    // A table that is not in the script leaves the captured text empty, and the result is then an
    // empty list.
    for (auto it = column.globalMatch(m.captured(1)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// With TB_WRITE_GOLDEN set the pages are written as the new golden files instead.
QString goldenPath(const QString& name)
{
    return QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/reports/%1/page.htm").arg(name);
}

// Fills the database with one linked set of records before each test. Reading the text columns
// from the schema means that a column added there gets the hostile text without a change here.
class ReportEscapingTest : public tbtest::ReportDbTest {
protected:
    void SetUp() override
    {
        tbtest::ReportDbTest::SetUp();
        // Without a ready database there is nothing to fill, so the inserts are skipped.
        if (!m_ready)
            return;
        fill();
    }

    // A row whose every text column holds the hostile text, the given values beside them.
    qint32 row(const QString& table, const QVariantMap& values, const QString& key = QString())
    {
        // A map gives its keys and its values in the same order, so columns and parameters stay
        // paired. The text columns are then added to both lists together.
        QStringList columns = values.keys();
        QVariantList params = values.values();
        for (const QString& c : textColumns(table)) {
            // A given value wins over the hostile text, which is how the web addresses stay usable
            // as links. It also keeps a column from being named twice in the statement.
            if (!values.contains(c)) {
                columns << c;
                params << kHostile;
            }
        }
        // Writes one placeholder for each column, so three columns give "?, ?, ?". The values are
        // bound and never put into the statement, which lets the quotes in the hostile text
        // through unchanged.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // Without a key column the row is only inserted and 0 is returned. With one, the statement
        // returns the new reference for later rows to use.
        if (key.isEmpty()) {
            exec(sql, params);
            return 0;
        }
        return insert(sql + QStringLiteral(" RETURNING ") + key, params);
    }

    // Rows are made in the order of their references: lookups first, then the organisation, the
    // contact, and what hangs on them, and after these the course with its event and bookings. One
    // record of each kind, all linked to each other, gives every report something to print.
    void fill()
    {
        const qint32 city = row(QStringLiteral("City"), {}, QStringLiteral("City_ID"));
        const qint32 county = row(QStringLiteral("County"), {}, QStringLiteral("County_ID"));
        const qint32 country = row(QStringLiteral("Country"), {}, QStringLiteral("Country_ID"));
        const qint32 org = row(QStringLiteral("Organisations"),
                               {{QStringLiteral("City"), city},
                                {QStringLiteral("County"), county},
                                {QStringLiteral("Country"), country},
                                {QStringLiteral("URL"), kWebAddress}},
                               QStringLiteral("OrganRef"));
        // The nested calls insert the designation and the ethnic group while the map is being
        // built, so both references exist before the contact is written.
        const qint32 ann = row(
            QStringLiteral("Contacts"),
            {{QStringLiteral("Cust_Designation"),
              row(QStringLiteral("Designation"), {}, QStringLiteral("Designation_ID"))},
             {QStringLiteral("Cust_City"), city},
             {QStringLiteral("Cust_URL"), kWebAddress},
             {QStringLiteral("Cust_County"), county},
             {QStringLiteral("Cust_Country"), country},
             {QStringLiteral("Cust_Ethnicgroup"), row(QStringLiteral("EthnicGroup"), {}, QStringLiteral("Ethnic_ID"))},
             {QStringLiteral("Cust_Sex"), 1},
             {QStringLiteral("Cust_DOB"), 19800214},
             {QStringLiteral("OrganRef"), org}},
            QStringLiteral("ContactRef"));
        // One characteristic serves both the contact and the organisation, through the two link
        // tables below.
        const qint32 characteristic = row(QStringLiteral("Concessions"),
                                          {{QStringLiteral("Percentage"), 10}, {QStringLiteral("HardDiscount"), 5}},
                                          QStringLiteral("ConcessionRef"));
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
             {ann, characteristic});
        exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, ?)"), {org, characteristic});
        const qint32 link = row(QStringLiteral("LinkNames"), {}, QStringLiteral("LinkRef"));
        // The group belongs to the link type just made, and the membership row below names both
        // along with the contact.
        const qint32 group = row(QStringLiteral("GroupNames"), {{QStringLiteral("LinkRef"), link}},
                                 QStringLiteral("GroupRef"));
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"), {ann, link, group});
        const qint32 role = row(QStringLiteral("RoleTypes"), {{QStringLiteral("ChargeRate"), 15}},
                                QStringLiteral("RoleTypeRef"));
        exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef, ChargeRate) VALUES (?, ?, 15)"),
             {ann, role});
        // The value points to its attribute, and the applied row joins the two to the contact.
        const qint32 attribute = row(QStringLiteral("CustomAttributes"), {}, QStringLiteral("AttributeRef"));
        const qint32 value = row(QStringLiteral("CustomAttributeValues"), {{QStringLiteral("AttributeRef"), attribute}},
                                 QStringLiteral("AttributeValueRef"));
        exec(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                            "VALUES (?, ?, ?, 1)"),
             {attribute, value, ann});

        const qint32 course = row(QStringLiteral("Courses"), {{QStringLiteral("Fee"), 100}},
                                  QStringLiteral("CourseRef"));
        // The course has its own table of characteristics. Its row is inserted while the parameter
        // list is built, before the link row that uses it.
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"),
             {course, row(QStringLiteral("CourseCharNames"), {}, QStringLiteral("ConcessionRef"))});
        // The venue, facility and staff bookings below repeat this event's date and times, so that
        // they agree with it.
        const qint32 event = row(QStringLiteral("CourseEvents"),
                                 {{QStringLiteral("CourseRef"), course},
                                  {QStringLiteral("EventNo"), 1},
                                  {QStringLiteral("EDate"), 20250310},
                                  {QStringLiteral("TimeFrom"), 930},
                                  {QStringLiteral("TimeTo"), 1200}},
                                 QStringLiteral("EventRef"));
        const qint32 venue = row(QStringLiteral("Venues"),
                                 {{QStringLiteral("ChargeRate"), 20}, {QStringLiteral("OrganRef"), org}},
                                 QStringLiteral("VenueRef"));
        const qint32 facility = row(QStringLiteral("Facilities"),
                                    {{QStringLiteral("ChargeRate"), 3}, {QStringLiteral("OrganRef"), org}},
                                    QStringLiteral("FacilityRef"));
        // The first two parameters shared by the three booking inserts. Their EventNo column takes
        // the key returned for the event and not the event's own EventNo value; the attendance row
        // does the same.
        const QVariantList booking{course, event};
        exec(QStringLiteral("INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef, EDate, TimeFrom, TimeTo) "
                            "VALUES (?, ?, ?, 20250310, 930, 1200)"),
             booking + QVariantList{venue});
        exec(QStringLiteral("INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef, EDate, TimeFrom, TimeTo) "
                            "VALUES (?, ?, ?, 20250310, 930, 1200)"),
             booking + QVariantList{facility});
        exec(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, "
                            "TimeTo) VALUES (?, ?, ?, ?, 20250310, 930, 1200)"),
             booking + QVariantList{ann, role});
        exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
             {course, ann, role});
        exec(QStringLiteral("INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, ?)"), {course, venue});
        exec(QStringLiteral("INSERT INTO CourseFacilities (CourseRef, FacilityRef) VALUES (?, ?)"), {course, facility});
        // The enrolment carries a fee, a discount, a tax rate and a part payment, so the amounts
        // are not all zero.
        row(QStringLiteral("StudentsEnrolled"), {{QStringLiteral("CourseRef"), course},
                                                 {QStringLiteral("ContactRef"), ann},
                                                 {QStringLiteral("BasicFee"), 100},
                                                 {QStringLiteral("Discount"), 10},
                                                 {QStringLiteral("TaxRate"), 20},
                                                 {QStringLiteral("AmountPaid"), 30}});
        exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
             {course, ann, event});
        row(QStringLiteral("Transactions"), {{QStringLiteral("CourseRef"), course},
                                             {QStringLiteral("ContactRef"), ann},
                                             {QStringLiteral("DateTrn"), 20250310},
                                             {QStringLiteral("MoneyPaid"), 10},
                                             {QStringLiteral("VouchersPaid"), 5}});
        // These system values are texts as well, and they come from neither the contact nor the
        // course tables. A failed assertion leaves only this method, so what follows it would not
        // be set.
        for (int k = 10; k <= 14; ++k)
            ASSERT_TRUE(SetSystemValue(k, kHostile));
        // Makes the one course the chosen subset, as ticking it in the wizard would.
        ASSERT_TRUE(FillCourseSubset({course}));
        // Sets every entry of the three lists of field choices to 1. They are globals, so they
        // must be filled before a report runs.
        ContactReportFields.fill(1);
        OrgReportFields.fill(1);
        CourseReportFields.fill(1);
    }
};

// The name is used both for the trace of a failure and for the folder of the golden file, so
// renaming a case means moving its file.
struct Case {
    const char* name;
    std::function<bool()> run;
};

// Runs the reports one after another against the same records. Each is checked for raw and escaped
// script tags, compared with its golden file and validated.
TEST_P(ReportEscapingTest, EveryReportOfBothWizardsEscapesEveryText)
{
    // The labels and the currency symbol reach a page through these choices and not from the
    // records, so they are made hostile separately.
    ContactReportChoices contacts;
    contacts.altRefLabels = {kHostile, kHostile, kHostile, kHostile};
    contacts.currencySymbol = kHostile;
    CourseReportChoices courses;
    courses.noDates = true;
    courses.currencySymbol = kHostile;
    const ReportRun run;
    // Built once and shared by the cases below, which capture them by reference; they must
    // therefore live until the loop has ended.
    const QString all = BuildWhereString(false);
    const QString staff = BuildStaffWhereString(false);
    const Case cases[] = {
        {"contact_details_by_line",
         [&] { return Contact_Rep_HTML(false, all, BuildTitleString(0, false), contacts, run); }},
        {"contact_details_tabular",
         [&] { return Contact_Rep_HTML(true, all, BuildTitleString(0, false), contacts, run); }},
        {"staff_details_by_line",
         [&] { return Contact_Rep_HTML(false, staff, BuildTitleString(1, false), contacts, run); }},
        {"staff_details_tabular",
         [&] { return Contact_Rep_HTML(true, staff, BuildTitleString(1, false), contacts, run); }},
        {"characteristics_and_discounts", [&] { return Concession_Rep_HTML(kHostile, run); }},
        {"organisations_by_line", [&] { return Org_Report_HTML(run); }},
        {"organisations_tabular", [&] { return Org_Report_Tabular_HTML(run); }},
        {"by_characteristic", [&] { return Contact_Rep_Tabular_HTML(2, all, QStringLiteral("c"), contacts, run); }},
        {"by_group_type", [&] { return Contact_Rep_Tabular_HTML(3, all, QStringLiteral("t"), contacts, run); }},
        {"by_group", [&] { return Contact_Rep_Tabular_HTML(4, all, QStringLiteral("g"), contacts, run); }},
        {"course_details", [&] { return Course_Report_HTML(QStringLiteral("Course Details"), courses, run); }},
        {"attendance", [&] { return Attend_Report_HTML(courses, run); }},
        {"venue_utilisation", [&] { return Venue_Report_HTML(QStringLiteral("Venue Utilisation"), courses, run); }},
        {"staff_utilisation", [&] { return Staff_Report_HTML(courses, run); }},
        {"facilities_utilisation",
         [&] { return Fac_Report_HTML(QStringLiteral("Facilities Utilisation"), courses, run); }},
        {"venue_list", [&] { return ListVenue_Rep_HTML(courses, run); }},
        {"facility_list", [&] { return ListFac_Rep_HTML(courses, run); }},
        {"transactions", [&] { return Transactions_HTML(courses, run); }},
        {"course_accounts",
         [&] { return Course_Accounts_Report_HTML(QStringLiteral("Course Income & Expenses"), courses, run); }},
    };
    // Read once before the loop, so a run either writes all its golden files or compares them all.
    const bool write = qEnvironmentVariableIsSet("TB_WRITE_GOLDEN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A report that fails to run ends the test, while a page that merely differs is noted and
        // the next report still runs.
        ASSERT_TRUE(c.run());
        // Each report writes to the same path, so a page has to be read before the next case
        // replaces it.
        const QByteArray p = tbtest::pageBytes(HtmlReportPath());
        EXPECT_FALSE(p.contains("<script")) << c.name;
        // Guards the check above: a page that left the hostile text out altogether would hold no
        // raw tag either.
        EXPECT_TRUE(p.contains("&lt;script&gt;")) << c.name;
        const QString golden = goldenPath(QLatin1String(c.name));
        // When golden files are written, the comparison and the validation are skipped, so only a
        // second run without the variable checks the new files. The folder is made first, which
        // lets a new case start without one.
        if (write) {
            QDir().mkpath(QFileInfo(golden).absolutePath());
            QFile f(golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(p);
            continue;
        }
        // Compares the whole page, so a change in layout shows here as well as a change in
        // escaping.
        EXPECT_EQ(p.toStdString(), tbtest::pageBytes(golden).toStdString()) << c.name;
        EXPECT_PAGE_VALID(HtmlReportPath());
    }
}

TB_ENGINE_TESTS(ReportEscapingTest);

} // namespace
