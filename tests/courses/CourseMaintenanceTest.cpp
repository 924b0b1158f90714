// Course Maintenance with its lists and the venue and facility editors, driven as a person
// uses them.
#include "CourseScreenSupport.h"

#include "core/GlobalCode.h"
#include "courses/CourseRights.h"
#include "courses/frmCourseMain.h"
#include "courses/frmFacilities.h"
#include "courses/frmVenues.h"
#include "platform/controls/DatePicker.h"

#include <QComboBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace coursetest;

namespace {

// Types into a box of an editor and ends with Enter, which checks the box as leaving it does.
void enter(QDialog* d, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(d, box);
    // Selecting the old text first makes the keys replace it; otherwise "abc" typed over "12.50"
    // would mix with what was there.
    edit->selectAll();
    // keyClicks() with an empty text sends no key and would leave the old value in place, so
    // Backspace on the selection empties the box.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Fixture that holds one Course Maintenance screen. The editors it opens are modal, so a test puts
// what is to happen inside them into m_step first and then clicks the button that opens the
// editor.
class CourseMaintenanceTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // The handlers are registered once for each test but look at m_step when a dialog opens,
        // so a test can replace m_step between two clicks without registering again.
        for (const char* screen :
             {"frmCourseMainAddEdit", "frmVenues", "frmFacilities", "frmAddExcludeDates", "frmAddOrg"})
            m_responder.onModal(QLatin1String(screen), [this](QDialog* d) {
                // With no step set the dialog is rejected at once; otherwise it would wait for
                // input that nobody gives.
                if (m_step)
                    m_step(d);
                else
                    d->reject();
            });
    }
    void TearDown() override
    {
        // The screen is destroyed before the base class takes down what it set up for it.
        m_screen.reset();
        // QLocale::setDefault() works on the whole process, so a test that switches to German
        // would change number formats in the tests after it.
        QLocale::setDefault(m_locale);
        CourseScreenTest::TearDown();
    }
    // Each call builds a new screen and then destroys the previous one, so a reference from an
    // earlier open() must not be used afterwards.
    frmCourseMain& open()
    {
        m_screen = std::make_unique<frmCourseMain>();
        m_screen->show();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_screen.get()));
        return *m_screen;
    }
    // Picks the list by its displayed text, which has to match the entry in the section box
    // exactly.
    void chooseList(const char* text)
    {
        ctl::ComboBox& list = m_screen->SecList();
        list.setListIndex(list.findText(QLatin1String(text)));
    }
    // Returns the rows in list order with " *" after a selected one, so a single comparison checks
    // content, order and selection: "Biology *", "Drama".
    QStringList rowTexts()
    {
        QStringList out;
        for (ctl::ListItem* item : m_screen->MainList().items())
            out << item->text() + (item->isSelected() ? QStringLiteral(" *") : QString());
        return out;
    }
    void selectRows(const QStringList& texts)
    {
        // Every row is set, not just the named ones, so an earlier selection is dropped. A text
        // that matches no row is passed over without an error.
        for (ctl::ListItem* item : m_screen->MainList().items())
            item->setSelected(texts.contains(item->text()));
    }
    // Writes the row straight to the database and returns its new ExamNameRef. The tests call it
    // before open(), so the row is there when the list is filled.
    qint32 examName(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO ExamName (Name, ReferenceID) VALUES (?, '') RETURNING ExamNameRef"),
                      {name});
    }
    QString buttonText(const char* name) { return child<QPushButton>(m_screen.get(), name)->text(); }
    bool enabled(const char* name) { return child<QPushButton>(m_screen.get(), name)->isEnabled(); }

    std::unique_ptr<frmCourseMain> m_screen;
    // Steps capture locals of the test by reference, so a step must not run once those locals are
    // out of scope.
    std::function<void(QDialog*)> m_step;
    // Copies the default locale when the fixture is constructed, before a test body can change it.
    const QLocale m_locale;
};

// Walks the rights levels on the first list, then checks the order of the sections and the
// read-only view opened by a double click.
TEST_P(CourseMaintenanceTest, OpensOnAssessmentSubjectsWithButtonsByTheUsersLevel)
{
    examName(QStringLiteral("Welding"));
    // The levels sit on both sides of each threshold: 1 and 2 for adding, 2 and 3 for editing, 8
    // and 9 for deleting.
    const struct {
        char level;
        const char* edit;
        bool add, del;
    } cases[] = {
        {'0', "&View", false, false}, {'1', "&View", false, false}, {'2', "&View", true, false},
        {'3', "&Edit", true, false},  {'8', "&Edit", true, false},  {'9', "&Edit", true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        // The rights are set before open(), so the buttons are read from a screen built under that
        // level.
        rights({{ExamNamesArea, k.level}});
        frmCourseMain& s = open();
        EXPECT_EQ(s.SecList().currentText(), QStringLiteral("Assessment Subjects"));
        EXPECT_EQ(s.MainList().headerItem()->text(0), QStringLiteral("Assessment Subjects"));
        EXPECT_EQ(buttonText("EditBtn"), QLatin1String(k.edit));
        EXPECT_EQ(enabled("AddBtn"), k.add);
        EXPECT_EQ(enabled("DelBtn"), k.del);
        // The edit button stays enabled even at level 0; there the caption "&View" tells that the
        // entry can be looked at but not changed.
        EXPECT_TRUE(enabled("EditBtn"));
    }
    // m_screen still holds the screen of the last round, the one opened at level 9.
    QStringList sections;
    for (int i = 0; i < m_screen->SecList().count(); ++i)
        sections << m_screen->SecList().itemText(i);
    EXPECT_EQ(sections, (QStringList{"Assessment Subjects", "Assessment Types", "Assessments", "Awards",
                                     "Characteristics", "Exclude Dates", "Facilities", "Venues"}));

    // Level 1: a double click shows the entry read-only, with nothing to save.
    rights({{ExamNamesArea, '1'}});
    frmCourseMain& s = open();
    // Both flags start with the opposite of what is expected, so a double click that opens no
    // editor fails the test.
    bool locked = false, saveShown = true;
    QString shownName;
    m_step = [&](QDialog* d) {
        locked = child<QLineEdit>(d, "CatName")->isReadOnly();
        shownName = child<QLineEdit>(d, "CatName")->text();
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also
        // depend on the windows around it.
        saveShown = !child<QPushButton>(d, "AddBtn")->isHidden();
        d->reject();
    };
    // An item view receives its mouse events on the viewport, and visualItemRect() gives positions
    // in that same system.
    const QPoint at = s.MainList().visualItemRect(s.MainList().itemAt(1)).center();
    QTest::mouseClick(s.MainList().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(s.MainList().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(shownName, QStringLiteral("Welding"));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(saveShown);
}

// Covers the three outcomes of a delete: confirmed or declined row by row, failing in the
// database, and refused outright.
TEST_P(CourseMaintenanceTest, DeletingAsksForEachSelectedRowAndKeepsWhatWasNotDeleted)
{
    for (const char* name : {"Art", "Biology", "Chemistry", "Drama"})
        examName(QLatin1String(name));
    frmCourseMain& s = open();
    // Drama is left out of the selection, so it has to survive without a question being asked
    // about it.
    selectRows({QStringLiteral("Art"), QStringLiteral("Biology"), QStringLiteral("Chemistry")});
    // The answers are used in the order they are queued: Yes for Art, No for Biology, Yes for
    // Chemistry.
    m_responder.answerMessage(dlg::Yes);
    m_responder.answerMessage(dlg::No);
    m_responder.answerMessage(dlg::Yes);
    s.MainList().setFocus();
    QTest::keyClick(&s.MainList(), Qt::Key_Delete);
    EXPECT_EQ(shown(m_responder), (QStringList{QStringLiteral("Confirm Deletion|Okay to delete item 'Art'"),
                                               QStringLiteral("Confirm Deletion|Okay to delete item 'Biology'"),
                                               QStringLiteral("Confirm Deletion|Okay to delete item 'Chemistry'")}));
    // Biology was declined, so it stays in the list and stays selected.
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("Biology *"), QStringLiteral("Drama")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName WHERE Name IN ('Art', 'Chemistry')")), 0);

    // A delete that fails keeps its row.
    m_responder.clear();
    selectRows({QStringLiteral("Drama")});
    m_responder.answerMessage(dlg::Yes);
    failStatementsStartingWith(QStringLiteral("DELETE FROM ExamName"), m_responder);
    click(&s, "DelBtn");
    // The fault is set on the connection class, not on one object, so it has to be cleared or
    // later DELETE statements would fail as well.
    ado::Connection::setFaultInjector({});
    // Drama alone was selected before the failed delete, yet the mark is expected on Biology, the
    // first row.
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("Biology *"), QStringLiteral("Drama")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExamName WHERE Name = 'Drama'")), 1);

    // Row 1 of the lists others fall back to is refused before any question.
    const struct {
        // Holds the whole rest of the UPDATE statement after the keyword, not just the table's
        // name.
        const char* table;
        const char* list;
    } placeholders[] = {
        {"ExamName SET Name = 'Placeholder' WHERE ExamNameRef = 1", "Assessment Subjects"},
        {"ExamType SET Type = 'Placeholder' WHERE ExamTypeRef = 1", "Assessment Types"},
        {"Venues SET Description = 'Placeholder' WHERE VenueRef = 1", "Venues"},
    };
    for (const auto& k : placeholders) {
        SCOPED_TRACE(k.list);
        // Row 1 exists already, so it is merely given a text by which selectRows() can find it.
        exec(QStringLiteral("UPDATE ") + QLatin1String(k.table));
        chooseList(k.list);
        // The name was changed directly in the database, so the list has to be read again before
        // the row can be picked by it.
        click(&s, "RefBtn");
        m_responder.clear();
        selectRows({QStringLiteral("Placeholder")});
        click(&s, "DelBtn");
        // The comparison is with a list of exactly one message, which also proves that no "Okay to
        // delete" question came before the refusal.
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Confirm Deletion|This item cannot be deleted.")});
        // Looks the row up by its key, "!" and the reference number, to show that it is still
        // listed.
        EXPECT_NE(s.MainList().findItem(QStringLiteral("!1")), nullptr);
    }
}

TEST_P(CourseMaintenanceTest, TheVenueEditorTakesTheRateInTheRegionalFormAndNewOrganisations)
{
    frmCourseMain& s = open();
    chooseList("Venues");
    QStringList rates;
    m_step = [&](QDialog* d) {
        type(d, "VenueName", QStringLiteral("Hall"));
        // The inputs cover rounding out the decimals (12.5 to 12.50), text that is no number and
        // an empty box (both 0.00), and a valid value after those (7 to 7.00).
        for (const char* typed : {"12.5", "abc", "", "7"}) {
            enter(d, "Rate", QLatin1String(typed));
            rates << child<QLineEdit>(d, "Rate")->text();
        }
        // The loop leaves 7.00 in the box, so the rate that is to be saved is typed once more.
        type(d, "Rate", QStringLiteral("12.5"));
        // A typed organisation is added and may be completed at once.
        m_responder.answerMessage(dlg::No);
        // The answer above is queued before the typing because the question comes up while the
        // Enter key is being handled.
        QComboBox* organ = child<QComboBox>(d, "OrganList");
        organ->setFocus();
        organ->lineEdit()->selectAll();
        // The brackets carry the reference and the rest is the name: this text is stored as
        // ReferenceID 'A1' and OrganName 'Acme'.
        QTest::keyClicks(organ->lineEdit(), QStringLiteral("[A1] Acme"));
        QTest::keyClick(organ->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(organ->currentText(), QStringLiteral("[A1] Acme"));
        click(d, "AddBtn");
    };
    // The click returns after the modal editor has closed, so the whole step has run and rates is
    // filled by the next line.
    click(&s, "AddBtn");
    EXPECT_EQ(rates, (QStringList{"12.50", "0.00", "0.00", "7.00"}));
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral(
                  "Organisation Information|Would you like to fill in the information for this new Organisation "
                  "'[A1] Acme'?")});
    const qint32 acme = value(QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = 'Acme' AND "
                                             "ReferenceID = 'A1'"))
                            .toInt();
    // A query without a result converts to 0, so this check keeps the next comparison from passing
    // with 0 on both sides.
    ASSERT_GT(acme, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT OrganRef FROM Venues WHERE Description = 'Hall'")).toInt(), acme);
    // Both sides are turned into Currency, so amounts are compared and not their spelling, such as
    // 12.5 against 12.5000.
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT ChargeRate FROM Venues WHERE Description = 'Hall'"))),
              Currency::fromText(QStringLiteral("12.5")));
    EXPECT_TRUE(rowTexts().contains(QStringLiteral("Hall")));

    // The same name and reference again: refused, the editor stays open, no row is added.
    m_responder.clear();
    const QStringList before = rowTexts();
    bool stayedOpen = false;
    m_step = [&](QDialog* d) {
        type(d, "VenueName", QStringLiteral("Hall"));
        click(d, "AddBtn");
        // Read directly after the refused save and before the Cancel click, which closes the
        // editor in any case.
        stayedOpen = d->isVisible();
        click(d, "CanBtn");
    };
    // Two boxes appear in this order, the refusal and then the question on closing, and each takes
    // one queued answer.
    m_responder.answerMessage(dlg::Ok);
    m_responder.answerMessage(dlg::No); // the close question
    click(&s, "AddBtn");
    EXPECT_TRUE(shown(m_responder).contains(QStringLiteral("Add Venue|Venue already exists in database.")));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rowTexts(), before);
}

TEST_P(CourseMaintenanceTest, VenueAndFacilityNotesTakeSeveralLines)
{
    const struct {
        // The same steps run for both editors. The notes box is called "Description" in both, but
        // Venues store it in Notes and Facilities in Description.
        const char* list;
        const char* nameBox;
        const char* stored;
    } cases[] = {{"Venues", "VenueName", "SELECT Notes FROM Venues WHERE Description = 'Hall'"},
                 {"Facilities", "FacName", "SELECT Description FROM Facilities WHERE Name = 'Hall'"}};
    frmCourseMain& s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        chooseList(c.list);
        QString shownAgain;
        m_step = [&](QDialog* d) {
            type(d, c.nameBox, QStringLiteral("Hall"));
            auto* notes = child<QPlainTextEdit>(d, "Description");
            notes->setFocus();
            QTest::keyClicks(notes, QStringLiteral("Upstairs"));
            QTest::keyClick(notes, Qt::Key_Return); // a new line, not the save
            QTest::keyClicks(notes, QStringLiteral("Lift at the back"));
            // Enter in the notes must not reach the dialog, where it could save or close the
            // editor after the first line.
            EXPECT_TRUE(d->isVisible());
            click(d, "AddBtn");
        };
        click(&s, "AddBtn");
        EXPECT_EQ(value(QLatin1String(c.stored)).toString(), QStringLiteral("Upstairs\nLift at the back"));
        // The entry is opened again in a second editor, so loading the line break is tested as
        // well as storing it.
        m_step = [&](QDialog* d) {
            shownAgain = child<QPlainTextEdit>(d, "Description")->toPlainText();
            d->reject();
        };
        selectRows({QStringLiteral("Hall")});
        click(&s, "EditBtn");
        EXPECT_EQ(shownAgain, QStringLiteral("Upstairs\nLift at the back"));
    }
}

TEST_P(CourseMaintenanceTest, TheChargeRateIsLockedBelowFullRightsWhenAddingAsWhenEditing)
{
    // The venue gets a rate of 4 and the facility keeps its initial one, which is why the editors
    // are expected to show 4.00 and 0.00.
    const qint32 stored = venue(QStringLiteral("Annex"));
    exec(QStringLiteral("UPDATE Venues SET ChargeRate = 4 WHERE VenueRef = ?"), {stored});
    const qint32 hut = facility(QStringLiteral("Hut"));
    for (const char* list : {"Venues", "Facilities"}) {
        SCOPED_TRACE(list);
        const bool venues = QByteArray(list) == "Venues";
        // Only the rate area is limited. Level 3 still lets the entry itself be added and edited,
        // so the lock is seen on the rate box alone.
        rights({{venues ? VenueRateArea : FacilityRateArea, '3'}});
        frmCourseMain& s = open();
        chooseList(list);
        bool locked = false;
        m_step = [&](QDialog* d) {
            locked = child<QLineEdit>(d, "Rate")->isReadOnly();
            type(d, venues ? "VenueName" : "FacName", QStringLiteral("Locked"));
            // The keys are sent to the locked box on purpose: had it taken them, the new row would
            // hold 99 instead of zero.
            QTest::keyClicks(child<QLineEdit>(d, "Rate"), QStringLiteral("99"));
            click(d, "AddBtn");
        };
        click(&s, "AddBtn");
        EXPECT_TRUE(locked);
        // Contains the table together with the start of its condition, since a venue's name is in
        // Description and a facility's in Name.
        const QString table = venues ? QStringLiteral("Venues WHERE Description")
                                     : QStringLiteral("Facilities WHERE Name");
        EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT ChargeRate FROM ") + table + " = 'Locked'")),
                  Currency());

        // Editing shows the stored rate, locked as well.
        QString shownRate;
        m_step = [&](QDialog* d) {
            locked = child<QLineEdit>(d, "Rate")->isReadOnly();
            // Shows that the step ran: locked is still true from the adding above and would not
            // reveal an editor that failed to open.
            shownRate = child<QLineEdit>(d, "Rate")->text();
            click(d, "CanBtn");
        };
        selectRows({venues ? QStringLiteral("Annex") : QStringLiteral("Hut")});
        // Selected and current are separate states of a row; selectRows() sets the first, and this
        // brings the current row into line.
        s.MainList().setCurrentItem(s.MainList().selectedItem());
        click(&s, "EditBtn");
        EXPECT_TRUE(locked);
        EXPECT_EQ(shownRate, venues ? QStringLiteral("4.00") : QStringLiteral("0.00"));
    }
    Q_UNUSED(hut);

    // Full rights: a rate typed in the regional form is stored as meant.
    rights({});
    // Set before open(), so the screen is built and its numbers are formatted under the German
    // locale; TearDown() restores the old one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    frmCourseMain& s = open();
    chooseList("Facilities");
    QString shownRate;
    m_step = [&](QDialog* d) {
        type(d, "FacName", QStringLiteral("Lathe"));
        enter(d, "Rate", QStringLiteral("12,5"));
        shownRate = child<QLineEdit>(d, "Rate")->text();
        click(d, "AddBtn");
    };
    click(&s, "AddBtn");
    // The comma is read as the decimal sign: "12,5" is shown as "12,50" and stored as 12.5, not as
    // 125.
    EXPECT_EQ(shownRate, QStringLiteral("12,50"));
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT ChargeRate FROM Facilities WHERE Name = 'Lathe'"))),
              Currency::fromText(QStringLiteral("12.5")));
}

TEST_P(CourseMaintenanceTest, ATypedOrganisationWhoseInsertFailsChangesNothing)
{
    frmCourseMain& s = open();
    chooseList("Facilities");
    QString choice;
    QStringList entriesBefore, entriesAfter;
    m_step = [&](QDialog* d) {
        // The cast is unchecked and holds because OrganList is created as a ctl::ComboBox, which
        // comboEntries() needs.
        auto* organ = static_cast<ctl::ComboBox*>(child<QComboBox>(d, "OrganList"));
        entriesBefore = comboEntries(*organ);
        failStatementsStartingWith(QStringLiteral("INSERT INTO Organisations"), m_responder);
        organ->setFocus();
        organ->lineEdit()->selectAll();
        QTest::keyClicks(organ->lineEdit(), QStringLiteral("Nowhere Ltd"));
        QTest::keyClick(organ->lineEdit(), Qt::Key_Return);
        // Cleared inside the step, so just the insert set off by the Enter key is made to fail.
        ado::Connection::setFaultInjector({});
        m_responder.answerMessage(dlg::No); // the close question
        entriesAfter = comboEntries(*organ);
        choice = organ->currentText();
        d->reject();
    };
    click(&s, "AddBtn");
    // The failure may show a message of its own; what must not appear is the offer to complete an
    // organisation that was not stored.
    for (const QString& m : shown(m_responder))
        EXPECT_FALSE(m.startsWith(QStringLiteral("Organisation Information"))) << m.toStdString();
    EXPECT_EQ(entriesAfter, entriesBefore);
    // The box falls back to its prompt entry, whose leading and trailing blanks belong to the
    // text.
    EXPECT_EQ(choice, QStringLiteral(" Select or Type New "));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Nowhere Ltd'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Facilities")), 0);
}

TEST_P(CourseMaintenanceTest, TypedOrganisationsAreFoundOrCompletedAtOnce)
{
    const qint32 acme = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName, ReferenceID) VALUES ('Acme', '') RETURNING OrganRef"));
    frmCourseMain& s = open();
    chooseList("Facilities");
    QString orgShown;
    bool orgEditable = false;
    const auto typeOrganisation = [](QDialog* d, const QString& text) {
        auto* organ = static_cast<ctl::ComboBox*>(child<QComboBox>(d, "OrganList"));
        organ->lineEdit()->selectAll();
        QTest::keyClicks(organ->lineEdit(), text);
        QTest::keyClick(organ->lineEdit(), Qt::Key_Return);
        return organ;
    };
    m_step = [&](QDialog* d) {
        // Completing Newco opens frmAddOrg while the step for the facility editor is still
        // running, so this function is entered a second time and has to tell the two dialogs
        // apart.
        if (d->objectName() == QLatin1String("frmAddOrg")) {
            orgShown = child<QLineEdit>(d, "OrgName")->text();
            orgEditable = !child<QLineEdit>(d, "OrgName")->isReadOnly();
            d->reject();
            // The rest of the step works on boxes of the facility editor and must not run for the
            // organisation editor.
            return;
        }
        type(d, "FacName", QStringLiteral("Kiln"));
        // Another letter case finds the listed entry; nothing is added.
        ctl::ComboBox* organ = typeOrganisation(d, QStringLiteral("ACME"));
        // The typed capitals give way to the stored entry: its reference is chosen and its own
        // spelling is shown.
        EXPECT_EQ(organ->currentData32(), acme);
        EXPECT_EQ(organ->currentText(), QStringLiteral("Acme"));
        // A new one, completed at once in the organisation editor.
        m_responder.answerMessage(dlg::Yes);
        organ = typeOrganisation(d, QStringLiteral("Newco"));
        // Newco was stored before its editor opened, so rejecting that editor leaves it chosen in
        // the box.
        EXPECT_EQ(organ->currentText(), QStringLiteral("Newco"));
        click(d, "AddBtn");
    };
    click(&s, "AddBtn");
    EXPECT_EQ(orgShown, QStringLiteral("Newco"));
    EXPECT_TRUE(orgEditable);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Acme'")), 1);
    const qint32 newco = value(QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = 'Newco'")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT OrganRef FROM Facilities WHERE Name = 'Kiln'")).toInt(), newco);
}

TEST_P(CourseMaintenanceTest, AnExclusionRangeOpensWithItsStoredValuesWhateverTheRowShows)
{
    // With ShowIDs off the row shows just the dates, so the editor has to take the reference 'X'
    // from the stored record.
    ShowIDs = 0;
    insert(QStringLiteral("INSERT INTO ExclusionDates (ReferenceID, DateFrom, DateTo) VALUES ('X', 20040201, 20040203) "
                          "RETURNING ExcludeRef"));
    frmCourseMain& s = open();
    chooseList("Exclude Dates");
    // Dates are stored as year, month, day in one number and shown day first: 20040201 becomes
    // 01/02/2004. The row is already selected when the list opens.
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("01/02/2004 - 03/02/2004 *")});
    QString reference;
    QDate from, to;
    m_step = [&](QDialog* d) {
        reference = child<QLineEdit>(d, "RefName")->text();
        from = child<ctl::DatePicker>(d, "FromDate")->value();
        to = child<ctl::DatePicker>(d, "ToDate")->value();
        d->reject();
    };
    s.MainList().setFocus();
    QTest::keyClick(&s.MainList(), Qt::Key_Return);
    EXPECT_EQ(reference, QStringLiteral("X"));
    EXPECT_EQ(from, QDate(2004, 2, 1));
    EXPECT_EQ(to, QDate(2004, 2, 3));
    // Closing without a save changes no row.
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("01/02/2004 - 03/02/2004 *")});
}

TEST_P(CourseMaintenanceTest, EveryInputControlOfTheMaintenanceScreensHasAName)
{
    frmCourseMain& s = open();
    // The two editors are built directly and not shown, which is enough to look through their
    // child widgets.
    frmVenues venues;
    frmFacilities facilities;
    for (QWidget* screen : std::initializer_list<QWidget*>{&s, &venues, &facilities}) {
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                               || qobject_cast<QTreeView*>(w);
            // The line edit inside an editable combo box is skipped, because the combo box around
            // it is checked for the name.
            if (input && !qobject_cast<QComboBox*>(w->parentWidget())) {
                EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty())
                    << screen->objectName().toStdString() << "." << w->objectName().toStdString();
            }
        }
    }
    EXPECT_TRUE(IsToolRegistered(QStringLiteral("ID_CourseMaintenance")));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Course Maintenance"));
    EXPECT_EQ(venues.windowTitle(), QStringLiteral("Define a Venue (e.g. Computer Room)"));
    EXPECT_EQ(facilities.windowTitle(), QStringLiteral("Define a Facility (e.g. OHP, Welding Torch, Trampoline)"));
}

// GoogleTest runs TEST_P bodies once they are instantiated for a set of parameters, which is done
// here for the whole fixture.
TB_ENGINE_TESTS(CourseMaintenanceTest);

} // namespace
