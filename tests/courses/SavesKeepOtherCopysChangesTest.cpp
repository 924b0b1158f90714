// Editors open in one copy of the program while another copy changes the same record: a save
// writes only what the person changed there, so the other copy's change to any other column
// stands, and the editor then shows what is stored.
#include "CourseScreenSupport.h"

#include "core/DecodeDateFunc.h"
#include "events/frmEvent.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>

using namespace coursetest;

namespace {

// What the person does in the editor before saving.
using PersonEdits = std::function<void(QWidget* editor)>;

// The two changes of a case name different columns, so after the save both must be in the
// database. A column name goes into the SQL as written, which is why Limit, a keyword in SQL,
// carries its own quotes.
struct SavedBesideCase {
    const char* name;
    ColumnChange other;  // written by the other copy
    PersonEdits edits;   // made by the person
    ColumnChange person; // what the person's edits store
};

// Selecting everything first makes the typed keys replace the old description instead of adding to
// it. The text arrives as key presses, as it would from a person.
void typeDescription(QWidget* editor, const QString& text)
{
    auto* box = child<QPlainTextEdit>(editor, "CourseDescript");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// The tests follow one order: put the row in a known state, open an editor on it, change the row
// behind the editor's back with plain SQL or a second editor, make the person's edit, and save.
// They then compare the row with both changes, and the editor's boxes with the row. SetUp() makes
// the one course, folder, event and hall booking they work on.
class SavesKeepOtherCopysChangesTest : public CourseEditorFixture {
protected:
    void SetUp() override
    {
        CourseEditorFixture::SetUp();
        // When the base fixture is not ready there is nothing to fill, and the keys stay 0.
        if (!m_ready)
            return;
        m_course = course(QStringLiteral("Weaving"), QStringLiteral("W1"), QStringLiteral("Looms"));
        exec(QStringLiteral("UPDATE Courses SET Fee = ?, \"Limit\" = 12 WHERE CourseRef = ?"),
             {Currency::fromText(QStringLiteral("40")).toVariant(), m_course});
        m_folder = folder(QStringLiteral("Evening"));
        m_event = eventAt(m_course, 20270309, 900, 1000);
        m_hall = venue(QStringLiteral("Hall"));
        // Booked at exactly the event's date and times, so the event test can tell whether the
        // booking still follows the event after a save.
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), m_course, m_event, m_hall, 20270309, 900,
                1000);
    }
    // The event editor on the course's event, as the course editor opens it.
    frmEvent* openEventEditor()
    {
        auto* editor = dynamic_cast<frmEvent*>(LoadRegisteredScreen(QStringLiteral("frmEvent")));
        EXPECT_NE(editor, nullptr);
        // Cleared so that a result left by an earlier screen is not taken for this one's.
        DialogResult = 0;
        child<QLabel>(editor, "EventLbl")->setProperty("Tag", QStringLiteral("1"));
        Course_ShowEvent(m_course, 1, *editor);
        child<QLabel>(editor, "CourseLbl")->setText(QStringLiteral("Weaving"));
        editor->show();
        return editor;
    }

    qint32 m_course = 0, m_folder = 0, m_event = 0, m_hall = 0;
};

// Money as stored, compared as money whatever form the engine gives it in.
QVariant money(const char* text)
{
    return Currency::fromText(QLatin1String(text)).toVariant();
}

// Brings a value read from the database to the type of the expected one, as engines may return the
// same column in different types. Fee goes through Currency by its column name; otherwise the
// expected value decides. For example, TimeFrom is expected as the int 830, so what was read is
// turned into an int; a Title is compared as text.
QVariant asStored(const ColumnChange& change, const QVariant& value)
{
    if (QLatin1String(change.column) == QLatin1String("Fee"))
        return Currency::fromVariant(value).toVariant();
    if (change.value.typeId() == QMetaType::Int)
        return value.toInt();
    return value.toString();
}

// Every case begins from the same course: title Weaving, description Looms, fee 40, limit 12,
// reference W1. In the first, the other copy stores a new title while the open editor still shows
// Weaving, and the person types 55 as the fee. The save must store 55 and leave the new title
// alone; writing back every box would restore Weaving.
TEST_P(SavesKeepOtherCopysChangesTest, TheCourseEditorWritesOnlyWhatThePersonChanged)
{
    const SavedBesideCase cases[] = {
        {"another copy renames the course, the person changes the fee",
         {"Title", QStringLiteral("Weaving for Beginners")},
         [](QWidget* e) { type(e, "Fee", QStringLiteral("55")); },
         {"Fee", money("55")}},
        {"another copy changes the description, the person the limit",
         {"Description", QStringLiteral("Floor looms")},
         [](QWidget* e) { type(e, "Limit", QStringLiteral("20")); },
         {"\"Limit\"", 20}},
        {"another copy changes the fee, the person the title",
         {"Fee", money("45")},
         [](QWidget* e) { type(e, "Title", QStringLiteral("Weaving II")); },
         {"Title", QStringLiteral("Weaving II")}},
        {"another copy changes the limit, the person the reference",
         {"\"Limit\"", 30},
         [](QWidget* e) { type(e, "RefName", QStringLiteral("W2")); },
         {"ReferenceID", QStringLiteral("W2")}},
        {"another copy changes the reference, the person the description",
         {"ReferenceID", QStringLiteral("W9")},
         [](QWidget* e) { typeDescription(e, QStringLiteral("Table looms")); },
         {"Description", QStringLiteral("Table looms")}},
    };
    for (const SavedBesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets all five columns again, since the case before left two of them changed.
        exec(QStringLiteral("UPDATE Courses SET Title = 'Weaving', Description = 'Looms', Fee = ?, \"Limit\" = 12, "
                            "ReferenceID = 'W1' WHERE CourseRef = ?"),
             {money("40"), m_course});
        // Opened before the other copy writes, so its boxes hold the old values when it saves. The
        // other way round, the editor would load the change and the case would prove nothing.
        frmAddCourse& e = open(m_course);
        otherCopySets("Courses", "CourseRef", m_course, c.other);
        c.edits(&e);
        click(&e, "AddBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        // The other copy's column first, then the person's: the save must neither undo the one nor
        // miss the other.
        EXPECT_EQ(asStored(c.other, stored("Courses", "CourseRef", m_course, c.other.column)), c.other.value);
        EXPECT_EQ(asStored(c.person, stored("Courses", "CourseRef", m_course, c.person.column)), c.person.value);
        // The editor shows the other copy's change, and its next save does not undo it.
        EXPECT_EQ(e.Title().text(), stored("Courses", "CourseRef", m_course, "Title").toString());
        EXPECT_EQ(e.CourseDescript().toPlainText(), stored("Courses", "CourseRef", m_course, "Description").toString());
        // The box holds text in the locale's form, so both sides are compared as money and not as
        // strings.
        EXPECT_EQ(Currency::fromLocaleText(e.Fee().text()),
                  Currency::fromVariant(stored("Courses", "CourseRef", m_course, "Fee")));
        EXPECT_EQ(e.Limit().text().toInt(), stored("Courses", "CourseRef", m_course, "\"Limit\"").toInt());
        EXPECT_EQ(e.RefName().text(), stored("Courses", "CourseRef", m_course, "ReferenceID").toString());
        // Messages gathered in this case must not count against the next one's check for none.
        m_responder.clear();
    }
}

// Found in use: copy A renames the course and saves; copy B, open from before, ticks a folder
// and saves. A's name stands.
TEST_P(SavesKeepOtherCopysChangesTest, AFolderTickedInOneCopyKeepsTheNameAnotherGave)
{
    // Opened before copy A exists, so B still holds the title Weaving when it comes to save.
    frmAddCourse& b = open(m_course);
    {
        // Copy A is a second editor in the same process, with a scope of its own so that it has
        // saved and gone before B is touched.
        frmAddCourse a;
        Course_ShowCourse(a, m_course);
        a.Form_Setup();
        a.show();
        type(&a, "Title", QStringLiteral("Weaving for Beginners"));
        click(&a, "AddBtn");
        a.reject();
    }
    ctl::TreeView& tree = b.CatList();
    // A folder's node is found under an exclamation mark followed by the folder's key.
    ctl::TreeNode* node = tree.node(QLatin1Char('!') + QString::number(m_folder));
    // The click below goes to a point in the viewport, so the node has to be scrolled into sight
    // first.
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    click(&b, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
    EXPECT_EQ(stored("Courses", "CourseRef", m_course, "Title").toString(), QStringLiteral("Weaving for Beginners"));
    // B's own change must be stored too: the ticked folder is the course's one link.
    EXPECT_EQ(linksOf(m_course), QList<qint32>{m_folder});
    EXPECT_EQ(b.Title().text(), QStringLiteral("Weaving for Beginners"));
}

// The same check for an event, whose hall booking keeps its own copy of the date and times. Each
// case changes a date, a time or both, or has the other copy do so, and the booking must match the
// event after the save whichever side moved it.
TEST_P(SavesKeepOtherCopysChangesTest, TheEventEditorWritesOnlyWhatThePersonChanged)
{
    // Times are stored as hours times 100 plus minutes, so 8:30 is expected back as 830, and dates
    // as year, month and day digits, as in 20270323.
    const SavedBesideCase cases[] = {
        {"another copy changes the description, the person the start",
         {"Description", QStringLiteral("Bring wool")},
         [](QWidget* e) { static_cast<frmEvent*>(e)->TimeFrom().setTime(QTime(8, 30)); },
         {"TimeFrom", 830}},
        {"another copy moves the event, the person changes the description",
         {"EDate", 20270316},
         [](QWidget* e) { type(e, "Description", QStringLiteral("Bring shuttles")); },
         {"Description", QStringLiteral("Bring shuttles")}},
        {"another copy changes the end, the person the date",
         {"TimeTo", 1130},
         [](QWidget* e) { static_cast<frmEvent*>(e)->EDate().setValue(LongToDate(20270323)); },
         {"EDate", 20270323}},
    };
    for (const SavedBesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE CourseEvents SET Description = 'Warp', EDate = 20270309, TimeFrom = 900, "
                            "TimeTo = 1000 WHERE EventRef = ?"),
             {m_event});
        // Has no WHERE because SetUp() made the only booking. It goes back along with the event,
        // since the save in the case before may have moved it.
        exec(QStringLiteral("UPDATE VenuesEmployed SET EDate = 20270309, TimeFrom = 900, TimeTo = 1000"));
        frmEvent* editor = openEventEditor();
        // Only the event's row is written. In the second case the event is then on 20270316 while
        // the booking still says 20270309, until the person's save brings it along.
        otherCopySets("CourseEvents", "EventRef", m_event, c.other);
        c.edits(editor);
        click(editor, "UpBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        EXPECT_EQ(asStored(c.other, stored("CourseEvents", "EventRef", m_event, c.other.column)), c.other.value);
        EXPECT_EQ(asStored(c.person, stored("CourseEvents", "EventRef", m_event, c.person.column)), c.person.value);
        // The hall stays booked at the event's date and times as stored.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed v JOIN CourseEvents e ON e.EventRef = "
                                       "v.EventNo WHERE v.VenueRef = ? AND v.EDate = e.EDate AND v.TimeFrom = "
                                       "e.TimeFrom AND v.TimeTo = e.TimeTo"),
                        {m_hall}),
                  1);
        // The editor shows what is stored.
        EXPECT_EQ(editor->Description().text(), stored("CourseEvents", "EventRef", m_event, "Description").toString());
        // The editor's date and time are turned back into their stored number form for comparing.
        EXPECT_EQ(DateToLong(editor->EDate().value()), stored("CourseEvents", "EventRef", m_event, "EDate").toInt());
        EXPECT_EQ(TimeToLong(editor->TimeTo().time()), stored("CourseEvents", "EventRef", m_event, "TimeTo").toInt());
        // The editor is put away before the next case resets the rows and opens one again; the
        // pointer is not used after this.
        editor->close();
        UnloadScreens();
        m_responder.clear();
    }
}

} // namespace

TB_ENGINE_TESTS(SavesKeepOtherCopysChangesTest);
