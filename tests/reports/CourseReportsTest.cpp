// The course reports without their wizard: one table of cases per report.
#include "ReportTestSupport.h"

#include "core/RefTable.h"
#include "core/System.h"
#include "reports/CourseReports.h"

#include <QRegularExpression>
#include <functional>

namespace {

// Calls the report functions directly and searches the HTML they write. A test inserts its rows
// through the small helpers, names the courses with subset() where the report works on ticked
// courses, sets CourseReportFields if sections are wanted, runs the report and then reads page().
// The rows and the subset must be in place before the run, and page() must be called again after
// each one. CourseReportFields and the subset live outside the fixture, so a test has to set what
// it depends on.
class CourseReportsTest : public tbtest::ReportDbTest {
protected:
    void SetUp() override
    {
        tbtest::ReportDbTest::SetUp();
        // The array is global and would otherwise carry the sections ticked by one test into the
        // next.
        CourseReportFields.fill(0);
    }
    // The range is always March 2025, but it only takes effect with choices(false); by default
    // noDates is set and events of any date are reported.
    CourseReportChoices choices(bool noDates = true) const
    {
        CourseReportChoices c;
        c.noDates = noDates;
        c.fromDate = QStringLiteral("01/03/2025");
        c.toDate = QStringLiteral("31/03/2025");
        c.currencySymbol = QStringLiteral("£");
        return c;
    }
    qint32 course(const QString& title, const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO Courses (Title, ReferenceID, Fee) VALUES (?, ?, '1250000') "
                                     "RETURNING CourseRef"),
                      {title, reference});
    }
    // Dates are stored as yyyymmdd numbers and times as hhmm numbers, so 20250310 is 10/03/2025
    // and the default 930 to 1200 is 09:30 to 12:00. The result is the event's key, which differs
    // from its number within the course.
    qint32 event(qint32 course, int number, qint32 date, qint32 from = 930, qint32 to = 1200)
    {
        return insert(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) VALUES "
                                     "(?, ?, ?, ?, ?) RETURNING EventRef"),
                      {course, number, date, from, to});
    }
    // Amounts are passed as text, so a value such as 99.99 is handed to the database exactly as
    // written. The discount is a percentage of the fee.
    void enrol(qint32 course, qint32 contact, const char* fee, const char* discount, const char* cash = "0",
               const char* card = "0")
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
                            "CCardPaid) VALUES (?, ?, ?, ?, ?, ?)"),
             {course, contact, QLatin1String(fee), QLatin1String(discount), QLatin1String(cash), QLatin1String(card)});
    }
    qint32 venue(const QString& name, const char* rate)
    {
        return insert(QStringLiteral("INSERT INTO Venues (Description, ChargeRate) VALUES (?, ?) RETURNING VenueRef"),
                      {name, QLatin1String(rate)});
    }
    // The EventNo column of a booking takes the key returned by event(), although the column of
    // the same name in CourseEvents holds the ordinal. Passing the ordinal here would tie the
    // booking to the wrong event.
    void bookVenue(qint32 course, qint32 eventRef, qint32 venueRef, qint32 date, qint32 from = 930, qint32 to = 1200)
    {
        exec(QStringLiteral("INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef, EDate, TimeFrom, TimeTo) VALUES "
                            "(?, ?, ?, ?, ?, ?)"),
             {course, eventRef, venueRef, date, from, to});
    }
    qint32 role(const QString& name)
    {
        return named(QStringLiteral("RoleTypes"), QStringLiteral("Name"), name, QStringLiteral("RoleTypeRef"));
    }
    void subset(const QList<qint32>& courses) { ASSERT_TRUE(FillCourseSubset(courses)); }
    // The expected texts contain the pound sign, which takes two bytes in UTF-8; reading them as
    // Latin-1 would make two characters of it and the search would fail.
    static bool has(const QString& page, const char* text) { return page.contains(QString::fromUtf8(text)); }
};

TEST_P(CourseReportsTest, CourseDetailsMoneyTimesAndPeriod)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Day"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Fox"));
    // Ann's 100 less 15% is 85.00, with 15.00 shown as the discount; cash 30 and card 20 make
    // 50.00 paid and leave 35.00. Bob's 33.333% of 99.99 is 33.3297, shown as 33.33, which leaves
    // 66.66.
    enrol(c, ann, "100", "15", "30", "20");
    enrol(c, bob, "99.99", "33.333");
    enrol(c, cy, "1250000", "0");
    // The four dates sit on and just outside both ends of the range: 1 and 31 March must be
    // listed, 28 February and 1 April must not, so both bounds are inclusive.
    event(c, 1, 20250228);
    event(c, 2, 20250301);
    event(c, 3, 20250331);
    event(c, 4, 20250401);
    subset({c});
    CourseReportFields = {1, 0, 1, 0, 1, 0, 0};
    ASSERT_TRUE(Course_Report_HTML(QStringLiteral("Course Details"), choices(false), ReportRun()));
    QString p = page();
    // The closing and opening brackets around each text pin it to a whole run between tags;
    // without them £15.00 would also be found inside a longer amount such as £115.00.
    for (const char* text : {">£15.00<", ">£85.00<", ">£50.00<", ">£35.00<", ">£66.66<", ">£33.33<", ">£1,250,000.00<",
                             ">£1250000.00<", ">&nbsp;&nbsp;09:30 - 12:00<", ">Events from 01/03/2025 to 31/03/2025<",
                             ">01/03/2025<", ">31/03/2025<", ">Overall Cash Status<"})
        EXPECT_TRUE(has(p, text)) << text;
    EXPECT_FALSE(has(p, ">28/02/2025<"));
    EXPECT_FALSE(has(p, ">01/04/2025<"));
    EXPECT_PAGE_VALID(HtmlReportPath());

    // The same data without the period: the heading loses its dates and the two events outside
    // March come back.
    ASSERT_TRUE(Course_Report_HTML(QStringLiteral("Course Details"), choices(true), ReportRun()));
    p = page();
    EXPECT_TRUE(has(p, ">Events<"));
    EXPECT_TRUE(has(p, ">28/02/2025<"));
    EXPECT_TRUE(has(p, ">01/04/2025<"));
}

// Each section's rows stay with their own course when the titles sort against the keys, and a
// course with nothing in a section writes no heading for it.
TEST_P(CourseReportsTest, CourseDetailsSectionsStayWithTheirCourse)
{
    struct Side {
        const char* title;
        std::initializer_list<const char*> venues, facilities;
        const char* characteristic;
    };
    // Zither is inserted first and so gets the lower key, while Art comes first by title. Kiln is
    // likewise inserted before Easel but expected after it, and "A&B" has to reach the page
    // escaped.
    const Side sides[] = {{"Zither", {"Barn", "Loft"}, {"Harp"}, "Folk"}, {"Art", {"Hall"}, {"Kiln", "Easel"}, "A&B"}};
    const qint32 tutor = role(QStringLiteral("Tutor"));
    for (const Side& side : sides) {
        // The course title doubles as the surname of its student and tutor, so a row that strays
        // into another course's section can be recognised by its text.
        const QString title = QLatin1String(side.title);
        const qint32 c = course(title);
        enrol(c, contact(QStringLiteral("Sal"), title), "10", "0");
        exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
             {c, contact(QStringLiteral("Tom"), title), tutor});
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"),
             {c, named(QStringLiteral("CourseCharNames"), QStringLiteral("Name"), QLatin1String(side.characteristic),
                       QStringLiteral("ConcessionRef"))});
        const qint32 e = event(c, 1, 20250310);
        for (const char* name : side.venues)
            bookVenue(c, e, venue(QLatin1String(name), "20"), 20250310);
        for (const char* name : side.facilities)
            exec(QStringLiteral("INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef, EDate, TimeFrom, "
                                "TimeTo) VALUES (?, ?, ?, 20250310, 930, 1200)"),
                 {c, e,
                  named(QStringLiteral("Facilities"), QStringLiteral("Name"), QLatin1String(name),
                        QStringLiteral("FacilityRef"))});
    }
    // Mime has no students, staff, events or characteristics, and its title falls between the
    // other two, so its empty sections are tested with a full course on each side.
    course(QStringLiteral("Mime"));
    QList<qint32> all;
    // The query gives no order, and none is needed: the report itself has to put the courses in
    // title order.
    db().readRows(QStringLiteral("SELECT CourseRef FROM Courses"), {},
                  [&](const ado::RowView& q) { all.append(q.value(0).toInt()); });
    subset(all);
    CourseReportFields = {1, 1, 1, 1, 1, 0, 0};
    ASSERT_TRUE(Course_Report_HTML(QStringLiteral("Course Details"), choices(), ReportRun()));
    // A rule precedes each course, so three courses give four pieces: piece 0 is what comes before
    // the first course, and 1 to 3 are Art, Mime and Zither.
    const QStringList blocks = page().split(QStringLiteral("<HR>"));
    ASSERT_EQ(blocks.size(), 4);
    struct Expected {
        int block;
        std::initializer_list<const char*> shown, notShown;
    };
    const Expected expected[] = {
        {1,
         {">Art<", ">Sal&nbsp;Art<", ">Tom&nbsp;Art<", ">A&amp;B<BR><", ">Hall<BR><", ">Easel<BR>Kiln<BR><"},
         {"Zither", "Mime"}},
        {2, {">Mime<", ">Limit:<"}, {"Students Enrolled", "Staff Employed", ">Events<", "Characteristics", "Art"}},
        {3,
         {">Zither<", ">Sal&nbsp;Zither<", ">Tom&nbsp;Zither<", ">Folk<BR><", ">Barn<BR>Loft<BR><", ">Harp<BR><"},
         {"Art", "Mime"}},
    };
    for (const Expected& e : expected) {
        for (const char* text : e.shown)
            EXPECT_TRUE(has(blocks[e.block], text)) << e.block << ' ' << text;
        for (const char* text : e.notShown)
            EXPECT_FALSE(has(blocks[e.block], text)) << e.block << ' ' << text;
    }
    // Loft is the second venue of Zither, and its name does not contain that title, so the table
    // above would not notice it under Art.
    EXPECT_FALSE(has(blocks[1], "Loft"));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(CourseReportsTest, AccountsCostsAndSummary)
{
    // The hhmm numbers must be split into hours and minutes before subtracting: 930 to 1200 is 2.5
    // hours, where plain subtraction would give 270.
    EXPECT_DOUBLE_EQ(HoursBetween(930, 1200), 2.5);
    EXPECT_DOUBLE_EQ(HoursBetween(1300, 1345), 0.75);
    // Times in reverse give a negative length; they are neither cut to zero nor carried over
    // midnight.
    EXPECT_DOUBLE_EQ(HoursBetween(1200, 930), -2.5);

    const qint32 c = course(QStringLiteral("Pottery"), QStringLiteral("ABC"));
    const qint32 e = event(c, 1, 20250310);
    // The default 09:30 to 12:00 is 2.5 hours, which at a rate of 20 costs 50.00.
    bookVenue(c, e, venue(QStringLiteral("Hall"), "20"), 20250310);
    const qint32 tutor = role(QStringLiteral("Tutor"));
    const qint32 lead = role(QStringLiteral("Lead"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Ann has a rate for each role, and the booking below is as Lead: 2 hours at 25 make 50.00.
    // Taking the Tutor rate by mistake would give 30.00.
    exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef, ChargeRate) VALUES (?, ?, 15), (?, ?, 25)"),
         {ann, tutor, ann, lead});
    exec(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, "
                        "TimeTo) VALUES (?, ?, ?, ?, 20250310, 1000, 1200)"),
         {c, e, ann, lead});
    subset({c});
    ASSERT_TRUE(Course_Accounts_Report_HTML(QStringLiteral("Course Income & Expenses"), choices(), ReportRun()));
    QString p = page();
    EXPECT_TRUE(has(p, ">Pottery&nbsp;&nbsp;[ABC]<"));
    // Both costs come to 50.00, so finding the amount somewhere on the page would prove little.
    // The patterns tie it to the cell right after each label, and the £100.00 below is the two
    // together.
    EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral(">Venue Costs</p></td>\\r\\n<td[^>]*><p[^>]*>50.00<"))));
    EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral(">Staff Costs</p></td>\\r\\n<td[^>]*><p[^>]*>50.00<"))));
    EXPECT_TRUE(has(p, ">£100.00<"));
    EXPECT_FALSE(has(p, ">Summary<"));
    EXPECT_PAGE_VALID(HtmlReportPath());

    // A second course is what brings in the summary, even one with no income or costs of its own;
    // with Pottery alone it was absent.
    subset({c, course(QStringLiteral("Weaving"))});
    ASSERT_TRUE(Course_Accounts_Report_HTML(QStringLiteral("Course Income & Expenses"), choices(), ReportRun()));
    p = page();
    EXPECT_TRUE(has(p, ">Summary<"));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(CourseReportsTest, AttendanceShareYearsAndOneRowAContact)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    // The keys run against the ordinals: event 1 has the highest key.
    const qint32 e3 = event(c, 3, 20050110);
    const qint32 e2 = event(c, 2, 20041210);
    const qint32 e1 = event(c, 1, 20041201);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    enrol(c, ann, "10", "0");
    // Ann is marked at two of the three events, hence 2/3 and 66.7%. The EventNo column of the
    // attendance table takes the event key, as the booking tables do.
    for (qint32 e : {e1, e3})
        exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
             {c, ann, e});
    Q_UNUSED(e2);
    subset({c});
    ASSERT_TRUE(Attend_Report_HTML(choices(), ReportRun()));
    const QString p = page();
    EXPECT_TRUE(has(p, ">66.7%<"));
    EXPECT_TRUE(has(p, ">2/3<"));
    // December 2004 and January 2005 come under one heading, so the years on the page run across
    // the turn of the calendar year.
    EXPECT_TRUE(has(p, ">2004/2005:<"));
    EXPECT_EQ(p.count(QStringLiteral(">Ann Lee<")), 2); // by student, and one register row
    // The last occurrence of the name is the register row, and cutting at the next row end keeps
    // other rows' marks out of the count.
    const qsizetype row = p.lastIndexOf(QStringLiteral(">Ann Lee<"));
    const QString marks = p.mid(row, p.indexOf(QStringLiteral("</TR>"), row) - row);
    EXPECT_EQ(marks.count(QStringLiteral(">X<")), 2);
    // With events 1 and 3 attended the row reads mark, blank, mark, so the first mark has to come
    // before the first blank.
    EXPECT_LT(marks.indexOf(QStringLiteral(">X<")), marks.indexOf(QStringLiteral(">&nbsp;<")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(CourseReportsTest, Utilisation)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 e = event(c, 1, 20250310);
    // Key 1 is not a venue made by this test. Two venues are booked, yet only one section is
    // expected, the one for Hall.
    bookVenue(c, e, 1, 20250310);
    bookVenue(c, e, venue(QStringLiteral("Hall"), "20"), 20250310, 900, 1330);
    ASSERT_TRUE(Venue_Report_HTML(QStringLiteral("Venue Utilisation"), choices(), ReportRun()));
    QString p = page();
    EXPECT_EQ(p.count(QStringLiteral("<HR>")), 1);
    EXPECT_TRUE(has(p, ">Hall<"));
    EXPECT_TRUE(has(p, ">09:00 - 13:30<"));
    EXPECT_PAGE_VALID(HtmlReportPath());

    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The same person is booked for the same hours in two roles, inserted as Tutor then Assessor.
    // The page must list them by role name, Assessor first.
    for (const char* name : {"Tutor", "Assessor"})
        exec(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, "
                            "TimeTo) VALUES (?, ?, ?, ?, 20250310, 1000, 1200)"),
             {c, e, ann, role(QLatin1String(name))});
    ASSERT_TRUE(Staff_Report_HTML(choices(false), ReportRun()));
    p = page();
    EXPECT_TRUE(has(p, ">Staff Utilisation<"));
    // The name is printed once for each role the person holds, not once for each booking; in the
    // next test three bookings in one role show it a single time.
    EXPECT_EQ(p.count(QStringLiteral(">Ann Lee<")), 2);
    EXPECT_LT(p.indexOf(QStringLiteral(">Assessor<")), p.indexOf(QStringLiteral(">Tutor<")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

// The venue and facility bookings stand with their events, so those of a deleted event are not
// listed; a person's staff bookings follow the stored event key, not the date.
TEST_P(CourseReportsTest, UtilisationFollowsTheEvents)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 tutor = role(QStringLiteral("Tutor"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 hall = venue(QStringLiteral("Hall"), "20");
    const qint32 kiln = named(QStringLiteral("Facilities"), QStringLiteral("Name"), QStringLiteral("Kiln"),
                              QStringLiteral("FacilityRef"));
    // The first event made is the latest; the last one made is deleted below.
    for (const qint32 date : {20250320, 20250310, 20250305}) {
        const qint32 ref = event(c, 1, date);
        bookVenue(c, ref, hall, date);
        exec(QStringLiteral("INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef, EDate, TimeFrom, "
                            "TimeTo) VALUES (?, ?, ?, ?, 930, 1200)"),
             {c, ref, kiln, date});
        exec(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, TimeFrom, "
                            "TimeTo) VALUES (?, ?, ?, ?, ?, 930, 1200)"),
             {c, ref, ann, tutor, date});
    }
    // Only the event row is removed. The staff booking made for it remains, and the staff report
    // at the end still lists 5 March.
    exec(QStringLiteral("DELETE FROM CourseEvents WHERE EDate = 20250305"));

    // Both resource reports must behave alike, so each is wrapped in a callable and put through
    // the same checks; nothing runs until the loop calls it.
    const struct {
        const char* name;
        std::function<bool()> run;
    } resources[] = {
        {"venues", [&] { return Venue_Report_HTML(QStringLiteral("Venue Utilisation"), choices(), ReportRun()); }},
        {"facilities",
         [&] { return Fac_Report_HTML(QStringLiteral("Facilities Utilisation"), choices(), ReportRun()); }},
    };
    for (const auto& r : resources) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.run());
        const QString p = page();
        EXPECT_TRUE(has(p, ">10/03/2025<"));
        EXPECT_TRUE(has(p, ">20/03/2025<"));
        EXPECT_FALSE(has(p, ">05/03/2025<"));
        // 10 March comes first although its event has the higher key, so these two reports go by
        // date.
        EXPECT_LT(p.indexOf(QStringLiteral(">10/03/2025<")), p.indexOf(QStringLiteral(">20/03/2025<")));
        EXPECT_PAGE_VALID(HtmlReportPath());
    }

    ASSERT_TRUE(Staff_Report_HTML(choices(), ReportRun()));
    const QString p = page();
    EXPECT_EQ(p.count(QStringLiteral(">Ann Lee<")), 1);
    // The staff report shows the reverse: 20, 10 and 5 March, the order in which the events were
    // made.
    EXPECT_LT(p.indexOf(QStringLiteral(">20/03/2025<")), p.indexOf(QStringLiteral(">10/03/2025<")));
    EXPECT_LT(p.indexOf(QStringLiteral(">10/03/2025<")), p.indexOf(QStringLiteral(">05/03/2025<")));
}

TEST_P(CourseReportsTest, ListsOfVenuesAndFacilities)
{
    venue(QStringLiteral("Annex"), "12.5");
    venue(QStringLiteral("Barn"), "0.75");
    venue(QStringLiteral("Cellar"), "0");
    venue(QStringLiteral("<br>Den"), "1");
    ASSERT_TRUE(ListVenue_Rep_HTML(choices(), ReportRun()));
    const QString p = page();
    // Rates have two decimals, but one below a pound has no leading zero, so 0.75 is printed as
    // £.75. A rate of zero leaves the cell blank, as the Cellar check shows.
    EXPECT_TRUE(has(p, ">£12.50<"));
    EXPECT_TRUE(has(p, ">£.75<"));
    // Starting from the venue's name, the pattern passes over one whole cell and requires the next
    // to hold nothing but a non-breaking space.
    EXPECT_TRUE(p.contains(
        QRegularExpression(QStringLiteral(">Cellar</p></td>\\r\\n<td[^\\n]*\\r\\n<td[^>]*><p[^>]*>&nbsp;<"))));
    EXPECT_TRUE(has(p, ">&lt;br&gt;Den<"));
    // The placeholder venue has no name: it is left out.
    EXPECT_EQ(p.count(QStringLiteral("<TR>")), 5);
    EXPECT_PAGE_VALID(HtmlReportPath());

    exec(QStringLiteral("INSERT INTO Facilities (Name, ChargeRate) VALUES ('Kiln', 3)"));
    ASSERT_TRUE(ListFac_Rep_HTML(choices(), ReportRun()));
    EXPECT_TRUE(has(page(), ">Kiln<"));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(CourseReportsTest, Transactions)
{
    // Settings 10 and 11 name the first two voucher columns. The first is headed "Gift", while the
    // blank second falls back to "Vouchers 2".
    ASSERT_TRUE(SetSystemValue(10, QStringLiteral("Gift")));
    ASSERT_TRUE(SetSystemValue(11, QString()));
    for (int k = 12; k <= 14; ++k)
        ASSERT_TRUE(SetSystemValue(k, QString()));
    const qint32 c = course(QStringLiteral("Pottery"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef, DateTrn, MoneyPaid, VouchersPaid) VALUES "
                        "(?, ?, 20250310, 10, 5.5)"),
         {c, ann});
    // This payment covers the gaps: no contact has the key 99999, and the NULL amount must count
    // as 0.00 instead of spoiling the row's total.
    exec(QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef, DateTrn, MoneyPaid, Vouchers2Paid, "
                        "ChequePaid) VALUES (?, 99999, 20250311, NULL, 2, 1)"),
         {c});
    ASSERT_TRUE(Transactions_HTML(choices(), ReportRun()));
    QString p = page();
    EXPECT_TRUE(has(p, ">Transactions<"));
    QStringList cells;
    // Flattens the page into a list of paragraph texts, with or without bold, so that table cells
    // can be addressed by their distance from a known one.
    const QRegularExpression span(QStringLiteral("<p[^>]*>(?:<b>)?([^<]*)(?:</b>)?</p>"));
    for (auto it = span.globalMatch(p); it.hasNext();)
        cells << it.next().captured(1);
    const qsizetype first = cells.indexOf(QStringLiteral("10/03/2025"));
    ASSERT_GE(first, 0);
    // Adding 3 skips the date and the two cells after it. The six that follow start with the money
    // paid, have the cheque second and the two voucher kinds fourth and fifth, and end with the
    // row's total: 10.00 and 5.50 make 15.50.
    EXPECT_EQ(cells.mid(first + 3, 6),
              (QStringList{QStringLiteral("10.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                           QStringLiteral("5.50"), QStringLiteral("0.00"), QStringLiteral("15.50")}));
    EXPECT_TRUE(cells.contains(QStringLiteral("Gift")));
    EXPECT_TRUE(cells.contains(QStringLiteral("Vouchers 2")));
    const qsizetype second = cells.indexOf(QStringLiteral("11/03/2025"));
    ASSERT_GE(second, 0); // the deleted contact's payment is listed
    EXPECT_EQ(cells.mid(second + 3, 6),
              (QStringList{QStringLiteral("0.00"), QStringLiteral("1.00"), QStringLiteral("0.00"),
                           QStringLiteral("0.00"), QStringLiteral("2.00"), QStringLiteral("3.00")}));
    // The final cell adds up both rows, 15.50 and 3.00, so the payment without a contact counts in
    // the overall total too.
    EXPECT_EQ(cells.last(), QStringLiteral("18.50"));
    EXPECT_PAGE_VALID(HtmlReportPath());

    ASSERT_TRUE(Transactions_HTML(choices(false), ReportRun()));
    EXPECT_TRUE(has(page(), ">Transactions,  01/03/2025 to 31/03/2025<"));
}

TEST_P(CourseReportsTest, ManyTickedCoursesRunOnTheEngine)
{
    QList<qint32> courses;
    // These 1500 keys belong to no course. The report has to cope with a subset of that length,
    // pass over the unknown keys and still find the one real course, added last.
    for (int i = 0; i < 1500; ++i)
        courses << 100000 + i;
    courses << course(QStringLiteral("Pottery"));
    subset(courses);
    CourseReportFields = {1, 1, 1, 1, 1, 0, 0};
    ASSERT_TRUE(Course_Report_HTML(QStringLiteral("Course Details"), choices(), ReportRun()));
    EXPECT_TRUE(has(page(), ">Pottery<"));
}

TB_ENGINE_TESTS(CourseReportsTest);

} // namespace
