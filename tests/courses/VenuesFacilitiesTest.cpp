/*
 * Checks how venues and facilities are added, updated, shown and saved. The two kinds go through
 * parallel functions that return the record's key, or 0 after telling the person that the record
 * already exists. The first three tests call those functions directly, with fake editors where
 * something has to be displayed; the last one drives the actual forms with key presses and a mouse
 * click. Rates are displayed in the regional number format, which is a process-wide setting, so
 * the fixture puts it back after each test.
 */
#include "CourseTestSupport.h"

#include "courses/frmFacilities.h"
#include "courses/frmVenues.h"

#include <QAbstractButton>
#include <QTest>
#include <memory>

using namespace coursetest;

namespace {

class VenuesFacilitiesTest : public CourseDbTest {
protected:
    // Runs after a failed ASSERT too, so a test that stops halfway still does not leave its number
    // format to the tests that follow.
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        CourseDbTest::TearDown();
    }
    // A QLocale built without arguments takes the default in force at that moment. The fixture is
    // constructed before the test body runs, so this holds the earlier setting, and later calls to
    // setDefault do not alter it.
    QLocale m_locale;
};

TEST_P(VenuesFacilitiesTest, DuplicatesAreRefusedUnderTheirOwnTitles)
{
    dlg::Responder responder;
    // Apostrophes and backticks both mark quoted text in some SQL dialects. Putting them in the
    // name and in the reference shows that the text is stored and compared as given.
    const qint32 projector = Course_AddFacility(QStringLiteral("O'Brien's `projector`"), QStringLiteral("HD"),
                                                Currency::fromText(QStringLiteral("12.5")), 1, QStringLiteral("P'1"));
    ASSERT_GT(projector, 0);
    const qint32 hall = Course_AddVenue(QStringLiteral("St Mary's `Hall`"), QStringLiteral("Upstairs"),
                                        Currency::fromText(QStringLiteral("30")), 1, QString());
    // Greater than 1 and not just 0, because the database already holds a venue before this one is
    // added. The count of 2 further down includes it.
    ASSERT_GT(hall, 1);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Name FROM Facilities WHERE FacilityRef = ?"), {projector}).toString(),
              QStringLiteral("O'Brien's `projector`"));
    // A venue keeps its name in the Description column and its descriptive text in Notes, while a
    // facility uses Name and Description. Mixing up the two layouts is easy in code that handles
    // both kinds.
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Venues WHERE VenueRef = ?"), {hall}).toString(),
              QStringLiteral("St Mary's `Hall`"));

    // Case is ignored in the name and in the reference alike: P'1 and p'1 count as the same. The
    // refused call returns 0, shows one message and adds no row.
    EXPECT_EQ(
        Course_AddFacility(QStringLiteral("O'BRIEN'S `PROJECTOR`"), QString(), Currency(), 1, QStringLiteral("p'1")),
        0);
    EXPECT_EQ(Course_AddVenue(QStringLiteral("st mary's `hall`"), QString(), Currency(), 1, QString()), 0);
    EXPECT_EQ(shown(responder), (QStringList{QStringLiteral("Add Facility|Facility already exists in database."),
                                             QStringLiteral("Add Venue|Venue already exists in database.")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Facilities")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Venues")), 2);

    // Another reference is another record; an update keeps its own name.
    responder.clear();
    // The same name with an empty reference is accepted, so for facilities the name and the
    // reference are compared as a pair.
    const qint32 second = Course_AddFacility(QStringLiteral("O'Brien's `projector`"), QString(), Currency(), 1,
                                             QString());
    EXPECT_GT(second, projector);
    // The record being updated must be left out of the search for duplicates. Otherwise changing
    // HD to 4K under an unchanged name would be refused because of the record itself.
    EXPECT_EQ(Course_UpdateFacility(projector,
                                    {QStringLiteral("O'Brien's `projector`"), QStringLiteral("4K"),
                                     Currency::fromText(QStringLiteral("15")), 1, QStringLiteral("P'1")},
                                    {}),
              projector);
    EXPECT_EQ(Course_UpdateVenue(hall, {QStringLiteral("St Mary's `Hall`"), QStringLiteral("Ground floor")}, {}), hall);
    EXPECT_TRUE(responder.messages().isEmpty());
    // Gives the second facility the reference of the first. The names already match, so now the
    // whole pair clashes and the update returns 0.
    EXPECT_EQ(
        Course_UpdateFacility(second, {QStringLiteral("O'Brien's `projector`"), {}, {}, 1, QStringLiteral("P'1")}, {}),
        0);
    const qint32 annex = Course_AddVenue(QStringLiteral("Annex"), QString(), Currency(), 1, QString());
    EXPECT_EQ(Course_UpdateVenue(annex, {QStringLiteral("ST MARY'S `HALL`")}, {}), 0);
    EXPECT_EQ(shown(responder), (QStringList{QStringLiteral("Update Facility|Facility already exists in database."),
                                             QStringLiteral("Update Venue|Venue already exists in database.")}));
    // The text from the accepted update is still there after Annex was refused the hall's name.
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM Venues WHERE VenueRef = ?"), {hall}).toString(),
              QStringLiteral("Ground floor"));
}

TEST_P(VenuesFacilitiesTest, AVenueShownFillsTheEditorInTheRegionalForm)
{
    const qint32 org = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName) VALUES ('Acme') RETURNING OrganRef"));
    const qint32 hall = Course_AddVenue(QStringLiteral("Hall"), QStringLiteral("Upstairs"),
                                        Currency::fromText(QStringLiteral("12.5")), org, QStringLiteral("H1"));
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* rate;
    };
    // Two regions with different decimal marks: the same stored 12.5 has to appear as 12.50 and as
    // 12,50. Either case alone would also pass with a fixed format.
    for (const Case& c :
         {Case{QLocale::English, QLocale::UnitedKingdom, "12.50"}, Case{QLocale::German, QLocale::Germany, "12,50"}}) {
        SCOPED_TRACE(c.rate);
        // Has to come before the venue is shown, because the rate is turned into text during that
        // call.
        QLocale::setDefault(QLocale(c.language, c.territory));
        FakeVenueEditor editor;
        editor.organList.addEntry(QStringLiteral("Other"), org + 1);
        editor.organList.addEntry(QStringLiteral("Acme"), org);
        // Selects the wrong organisation first, so that the check on the current entry passes only
        // if showing the venue moved the choice to the one with the matching key.
        editor.organList.setListIndex(0);
        Course_ShowVenue(editor, hall);
        EXPECT_EQ(editor.VenueName().text(), QStringLiteral("Hall"));
        EXPECT_EQ(editor.Description().toPlainText(), QStringLiteral("Upstairs"));
        EXPECT_EQ(editor.RefName().text(), QStringLiteral("H1"));
        EXPECT_EQ(editor.Rate().text(), QLatin1String(c.rate));
        EXPECT_EQ(editor.OrganList().currentData32(), org);
        EXPECT_EQ(editor.AddBtnTag(), hall);
        // Filling the boxes must not leave the editor flagged as if the person had changed
        // something.
        EXPECT_FALSE(editor.Warn());
    }
}

TEST_P(VenuesFacilitiesTest, AFacilityShownFillsItsEditorAndAMissingKeyChangesNothing)
{
    const qint32 acme = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName) VALUES ('Acme') RETURNING OrganRef"));
    // The organisation of this facility is deliberately not added to the editor's list below,
    // which offers only one with another key.
    const qint32 projector = Course_AddFacility(QStringLiteral("Projector"), QStringLiteral("HD"),
                                                Currency::fromText(QStringLiteral("7")), acme, QStringLiteral("P1"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    FakeFacilityEditor editor;
    editor.organList.addEntry(QStringLiteral("Other"), 77);
    editor.organList.setListIndex(1);
    Course_ShowFacility(editor, projector);
    EXPECT_EQ(editor.FacName().text(), QStringLiteral("Projector"));
    EXPECT_EQ(editor.Description().toPlainText(), QStringLiteral("HD"));
    EXPECT_EQ(editor.Rate().text(), QStringLiteral("7.00"));
    // The organisation is not listed: the choice stays.
    EXPECT_EQ(editor.OrganList().listIndex(), 1);
    EXPECT_EQ(editor.AddBtnTag(), projector);

    FakeFacilityEditor untouched;
    untouched.FacName().setText(QStringLiteral("typed"));
    // Only one facility was added, so this key has no row. The typed name and the tag of 0 must
    // stay as they were.
    Course_ShowFacility(untouched, projector + 10);
    EXPECT_EQ(untouched.FacName().text(), QStringLiteral("typed"));
    EXPECT_EQ(untouched.AddBtnTag(), 0);
    // A completed fill leaves this flag false, as the venue test expects. Still being true, it
    // shows that the call for a missing key did not reset it.
    EXPECT_TRUE(untouched.Warn());

    FakeVenueEditor venueEditor;
    Course_ShowVenue(venueEditor, 999);
    EXPECT_EQ(venueEditor.VenueName().text(), QString());
    EXPECT_EQ(venueEditor.AddBtnTag(), 0);
}

// Another copy changes one column of the venue or facility while its editor is open; the
// person types the name and saves: the other copy's column keeps its value.
TEST_P(VenuesFacilitiesTest, ASaveWritesOnlyWhatWasTypedAndAnotherCopysChangeStands)
{
    // One set of steps serves both forms. The lambdas capture nothing, so they convert to plain
    // function pointers. In the table below, watch the Description column: it holds the typed name
    // for a venue, but for a facility it is the column the other copy changes.
    struct Case {
        const char* editor;
        qint32 (*make)();
        std::unique_ptr<VenueFacilityEditor> (*open)();
        const char* table;
        const char* keyColumn;
        const char* otherColumn;
        const char* nameBox;
        const char* nameColumn;
    };
    const Case cases[] = {
        {"venue", [] { return Course_AddVenue(QStringLiteral("Hall"), QStringLiteral("Upstairs"), Currency(), 1, {}); },
         []() -> std::unique_ptr<VenueFacilityEditor> { return std::make_unique<frmVenues>(); }, "Venues", "VenueRef",
         "Notes", "VenueName", "Description"},
        {"facility",
         [] { return Course_AddFacility(QStringLiteral("Projector"), QStringLiteral("HD"), Currency(), 1, {}); },
         []() -> std::unique_ptr<VenueFacilityEditor> { return std::make_unique<frmFacilities>(); }, "Facilities",
         "FacilityRef", "Description", "FacName", "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        const qint32 key = c.make();
        ASSERT_GT(key, 0);
        const std::unique_ptr<VenueFacilityEditor> editor = c.open();
        ResourceOpening opening;
        opening.key = key;
        // The editor has to read the row before the UPDATE below. Opened afterwards, it would
        // already hold the new value and the test would prove nothing.
        editor->Open(opening);
        editor->show();
        // Reads straight from the table, so the checks see what was saved and not what the editor
        // displays.
        const auto stored = [&](const char* column) {
            return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(QLatin1String(column), QLatin1String(c.table), QLatin1String(c.keyColumn)),
                         {key})
                .toString();
        };
        // Plays the other copy by going round the editor, which still shows Upstairs or HD. A save
        // that wrote back all its boxes would replace Other with that old text.
        exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                 .arg(QLatin1String(c.table), QLatin1String(c.otherColumn), QLatin1String(c.keyColumn)),
             {QStringLiteral("Other"), key});

        auto* box = editor->findChild<QLineEdit*>(QLatin1String(c.nameBox));
        ASSERT_NE(box, nullptr);
        // Key clicks insert at the cursor, so without this the typed text would be joined to the
        // old name.
        box->clear();
        QTest::keyClicks(box, QStringLiteral("Typed"));
        dlg::Responder responder;
        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn")), Qt::LeftButton);

        // The two changes touch different columns, so there is no conflict to ask about and the
        // save must go through silently.
        EXPECT_TRUE(responder.asked().isEmpty()) << responder.messageTexts().join(u'|').toStdString();
        // The form hands its result to the caller through this shared variable: after a save it
        // holds the key of the record.
        EXPECT_EQ(DialogResult, key);
        EXPECT_EQ(stored(c.otherColumn), QStringLiteral("Other"));
        EXPECT_EQ(stored(c.nameColumn), QStringLiteral("Typed"));
    }
}

TB_ENGINE_TESTS(VenuesFacilitiesTest);

} // namespace
