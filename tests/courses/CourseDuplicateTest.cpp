// A course duplicated by the bits of DuplicateOptions, as one change.
#include "CourseTestSupport.h"

#include "core/System.h"

using namespace coursetest;

namespace {

// A source course with one or two rows in each part that can be copied, so a count on the copy
// tells whether that part came along. The parts are chosen through the global DuplicateOptions,
// which each test sets before it pastes.
class CourseDuplicateTest : public CourseDbTest {
protected:
    void SetUp() override
    {
        CourseDbTest::SetUp();
        // Saved ahead of the early return, so that TearDown puts back the real value even when the
        // rest of the setup is passed over.
        savedOptions = DuplicateOptions;
        if (!m_ready)
            return;
        LoadSystemValues();
        // The apostrophe in the reference would end an SQL literal early if a copy pasted the text
        // into its statement.
        source = course(QStringLiteral("Welding"), QStringLiteral("W'1"), QStringLiteral("Arc and gas"));
        // The fee of 120.5 differs from the 99 stored on Lee's enrolment below, so a test can tell
        // which of the two a copy used. Limit is quoted because it is an SQL keyword.
        exec(QStringLiteral("UPDATE Courses SET Fee = '120.5000', \"Limit\" = 12 WHERE CourseRef = ?"), {source});
        // Sales is the folder the source is filed in; Target is the one the copies are pasted
        // into.
        sales = insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES ('Sales', 0) "
                                      "RETURNING HRef"));
        target = insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES ('Target', 0) "
                                       "RETURNING HRef"));
        exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
             {source, sales});
        const qint32 evening = insert(
            QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {source, evening});
        lee = contact(QStringLiteral("Lee"));
        ray = contact(QStringLiteral("Ray"));
        const qint32 tutor = roleType(QStringLiteral("Tutor"));
        const qint32 lathe = facility(QStringLiteral("Lathe"));
        enrol(source, lee);
        exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = '50.0000', BasicFee = '99.0000' "
                            "WHERE CourseRef = ?"),
             {source});
        // Two events sharing an ordinal, each with its own attendance and bookings.
        first = eventAt(source, 20250101, 900, 1100, 1);
        // With the same ordinal on both events, a copy that paired old and new events by ordinal
        // could hang Lee's and Ray's attendance on the wrong one. Only the date and the EventRef
        // tell them apart.
        second = eventAt(source, 20250102, 900, 1100, 1);
        attended(source, lee, first);
        attended(source, ray, second);
        staffRow(source, first, ray, tutor, 20250101, 900, 1100);
        // A staff booking with contact -1 names no person, and must be copied as it stands.
        staffRow(source, second, -1, tutor, 20250102, 900, 1100);
        // The venue is booked on the first event only and the facility on the second only, so a
        // full copy has one row of each against two staff bookings.
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), source, first, 1, 20250101, 900, 1100);
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), source, second, lathe, 20250102,
                900, 1100);
        exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
             {source, ray, tutor});
        exec(QStringLiteral("INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, 1)"), {source});
        exec(QStringLiteral("INSERT INTO CourseFacilities (CourseRef, FacilityRef) VALUES (?, ?)"), {source, lathe});
    }
    void TearDown() override
    {
        // The options are shared by the whole test program, so a value left here would reach the
        // tests that run next.
        DuplicateOptions = savedOptions;
        CourseDbTest::TearDown();
    }
    qint64 rowsOf(const char* table, qint32 courseRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)
                         + QStringLiteral(" WHERE CourseRef = ?"),
                     {courseRef});
    }
    // Rows of each table that a duplication writes, for a check that nothing was written.
    QList<qint64> everything()
    {
        // Counts whole tables and not one course's rows, because a failed copy returns no course
        // number to look under. The fixed order lets two results be compared place by place.
        QList<qint64> out;
        for (const char* table : {"Courses", "CourseChar", "CourseEvents", "AttendanceRecord", "StaffEmployed",
                                  "VenuesEmployed", "FacilitiesEmployed", "StudentsEnrolled", "CourseStaff",
                                  "CourseVenues", "CourseFacilities", "CoursesRelationships"})
            out << count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        return out;
    }

    quint8 savedOptions = 0;
    qint32 source = 0, sales = 0, target = 0, lee = 0, ray = 0, first = 0, second = 0;
};

TEST_P(CourseDuplicateTest, TheDefaultCopiesEverythingButVenuesAndFacilities)
{
    // 31 is 1 + 2 + 4 + 8 + 16: the five lowest bits are on, while 32 and 64, for facilities and
    // venues, are off.
    DuplicateOptions = 31;
    const CourseDuplicate copy = Course_PasteDuplicate(source, QStringLiteral("Welding"), target);
    // Stops the test here if the copy failed, as every query below needs its number.
    ASSERT_GT(copy.courseRef, 0);
    const qint32 c = copy.courseRef;
    EXPECT_EQ(copy.title, QStringLiteral("Copy of Welding"));
    EXPECT_EQ(value(QStringLiteral("SELECT Title || '|' || ReferenceID || '|' || Description FROM Courses "
                                   "WHERE CourseRef = ?"),
                    {c})
                  .toString(),
              QStringLiteral("Copy of Welding|W'1|Arc and gas"));

    EXPECT_EQ(rowsOf("CourseChar", c), 1);
    EXPECT_EQ(rowsOf("CourseEvents", c), 2);
    // Each copied event keeps its own attendance and staff, the place to be appointed too.
    const qint32 newFirst = value(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? AND "
                                                 "EDate = 20250101"),
                                  {c})
                                .toInt();
    // Found by date, since both copied events share the ordinal 1.
    const qint32 newSecond = value(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? AND "
                                                  "EDate = 20250102"),
                                   {c})
                                 .toInt();
    // EventNo in the attendance and booking tables holds the event's EventRef, not its ordinal.
    EXPECT_EQ(value(QStringLiteral("SELECT ContactRef FROM AttendanceRecord WHERE EventNo = ?"), {newFirst}).toInt(),
              lee);
    EXPECT_EQ(value(QStringLiteral("SELECT ContactRef FROM AttendanceRecord WHERE EventNo = ?"), {newSecond}).toInt(),
              ray);
    EXPECT_EQ(value(QStringLiteral("SELECT ContactRef FROM StaffEmployed WHERE EventNo = ?"), {newFirst}).toInt(), ray);
    EXPECT_EQ(value(QStringLiteral("SELECT ContactRef FROM StaffEmployed WHERE EventNo = ?"), {newSecond}).toInt(), -1);
    EXPECT_EQ(rowsOf("CourseStaff", c), 1);
    for (const char* table : {"VenuesEmployed", "FacilitiesEmployed", "CourseVenues", "CourseFacilities"})
        EXPECT_EQ(rowsOf(table, c), 0) << table;

    // Enrolled afresh by the fee rule: the copy's fee, nothing paid.
    EXPECT_EQ(rowsOf("StudentsEnrolled", c), 1);
    EXPECT_EQ(
        Currency::fromVariant(value(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE CourseRef = ?"), {c})),
        Currency::fromText(QStringLiteral("120.5")));
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE CourseRef = ?"), {c})),
              Currency());

    // This count shows two links to Sales or Target; the next one shows there is no third link
    // elsewhere.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ? AND "
                                   "CourseHierarchyRef IN (?, ?)"),
                    {c, sales, target}),
              2);
    EXPECT_EQ(rowsOf("CoursesRelationships", c), 2);
}

TEST_P(CourseDuplicateTest, OptionsChooseTheParts)
{
    struct Case {
        quint8 options;
        qint64 chars, events, attendance, staffBookings, venueBookings, facilityBookings, students, staff, venues,
            facilities, links;
    };
    // A booking needs both the events bit, 2, and the bit of its own kind. So 8 | 32 | 64 brings
    // the course's staff, venue and facility but no bookings, 2 alone brings two events with their
    // attendance and no bookings, and all four together bring both. Attendance follows the events
    // even where the students are not copied. The link to the target folder is made in every case,
    // even with 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {8 | 32 | 64, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
        {2, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1},
        {2 | 8 | 32 | 64, 0, 2, 2, 2, 1, 1, 0, 1, 1, 1, 1},
    };
    qint32 previous = 0;
    for (const Case& cs : cases) {
        SCOPED_TRACE(int(cs.options));
        DuplicateOptions = cs.options;
        const qint32 c = Course_PasteDuplicate(source, QStringLiteral("Welding"), target).courseRef;
        // The first round compares with 0, which rules out the results 0 and -1; later rounds also
        // show that each paste made a new course.
        ASSERT_GT(c, previous);
        previous = c;
        EXPECT_EQ(rowsOf("CourseChar", c), cs.chars);
        EXPECT_EQ(rowsOf("CourseEvents", c), cs.events);
        EXPECT_EQ(rowsOf("AttendanceRecord", c), cs.attendance);
        EXPECT_EQ(rowsOf("StaffEmployed", c), cs.staffBookings);
        EXPECT_EQ(rowsOf("VenuesEmployed", c), cs.venueBookings);
        EXPECT_EQ(rowsOf("FacilitiesEmployed", c), cs.facilityBookings);
        EXPECT_EQ(rowsOf("StudentsEnrolled", c), cs.students);
        EXPECT_EQ(rowsOf("CourseStaff", c), cs.staff);
        EXPECT_EQ(rowsOf("CourseVenues", c), cs.venues);
        EXPECT_EQ(rowsOf("CourseFacilities", c), cs.facilities);
        EXPECT_EQ(rowsOf("CoursesRelationships", c), cs.links);
        // Each case expects a single link, so this one value shows that it is the target and that
        // Sales was not copied.
        EXPECT_EQ(value(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"), {c})
                      .toInt(),
                  target);
    }
}

TEST_P(CourseDuplicateTest, ATakenTitleGivesTheNextNumberAndAFailureLeavesNoTrace)
{
    DuplicateOptions = 0;
    EXPECT_EQ(Course_PasteDuplicate(source, QStringLiteral("Welding"), 0).title, QStringLiteral("Copy of Welding"));
    // The copy made on the line above has taken the plain title.
    EXPECT_EQ(Course_PasteDuplicate(source, QStringLiteral("Welding"), 0).title, QStringLiteral("Copy of (2) Welding"));
    const QString longText(60, QLatin1Char('x'));
    // "Copy of " has 8 characters and the text 60, so the 68 are cut to 50: the prefix and 42 of
    // the x's.
    EXPECT_EQ(Course_PasteDuplicate(source, longText, 0).title, (QStringLiteral("Copy of ") + longText).left(50));
    // A taken title gives 0 and a source that does not exist gives -1, so a caller can tell the
    // two apart; only the paste goes on to find a free title.
    EXPECT_EQ(Course_DupeCourse(source, QStringLiteral("Copy of Welding")), 0);
    EXPECT_EQ(Course_DupeCourse(source + 1000, QStringLiteral("Anything")), -1);
    EXPECT_EQ(Course_PasteDuplicate(source + 1000, QStringLiteral("Gone"), 0).courseRef, -1);

    DuplicateOptions = 31;
    // Taken after the copies made above, so their rows are in both counts and only the failing
    // paste can make a difference.
    const QList<qint64> before = everything();
    dlg::Responder responder;
    // Bit 8 is part of 31, so the paste does reach this insert.
    failStatementsStartingWith(QStringLiteral("INSERT INTO CourseStaff"), responder);
    EXPECT_EQ(Course_PasteDuplicate(source, QStringLiteral("Welding"), target).courseRef, -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(everything(), before);
}

TEST_P(CourseDuplicateTest, EachStepAloneCopiesItsPart)
{
    const qint32 c = Course_DupeCourse(source, QStringLiteral("Bare copy"));
    ASSERT_GT(c, 0);
    // Only events and venues are on, yet the steps called directly below still copy the course's
    // staff (bit 8) and facilities (bit 32): those steps do not depend on their bits.
    DuplicateOptions = 2 | 64;
    EXPECT_TRUE(Course_DupeEvents(source, c));
    EXPECT_TRUE(Course_DupeChar(source, c));
    EXPECT_TRUE(Course_DupeStudentsEnrolled(source, c));
    EXPECT_TRUE(Course_DupeStaff(source, c));
    EXPECT_TRUE(Course_DupeHierarchy(source, c));
    EXPECT_TRUE(Course_DupeFacilities(source, c));
    EXPECT_TRUE(Course_DupeVenues(source, c));
    // One link, to Sales: no target folder is given when the steps are called alone.
    for (const char* table : {"CourseChar", "StudentsEnrolled", "CourseStaff", "CoursesRelationships",
                              "CourseFacilities", "CourseVenues", "VenuesEmployed"})
        EXPECT_EQ(rowsOf(table, c), 1) << table;
    EXPECT_EQ(rowsOf("CourseEvents", c), 2);
    // The bookings do follow the options: without bit 8 the events arrive without staff, although
    // CourseStaff was copied.
    EXPECT_EQ(rowsOf("StaffEmployed", c), 0);
}

TB_ENGINE_TESTS(CourseDuplicateTest);

} // namespace
