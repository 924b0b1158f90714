// The course editor, the event editor and the attendee picker meeting what another copy of the
// program changed meanwhile: a save stores what it can, names once what another user removed,
// and the tree then shows what is stored.
#include "CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "core/DeleteOrders.h"
#include "core/EventTreeKey.h"
#include "events/ResourcePicker.h"
#include "events/frmEvent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <chrono>
#include <future>
#include <thread>

using namespace coursetest;

namespace {

// The other copy's side of the tests below: a delete of one of its records, or the course
// manager's filing of a course in a folder or its removal from one, as the program runs it,
// with what it showed.
QJsonObject otherCopyDeletes(const QJsonObject& change)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    const QString op = change.value(QLatin1String("op")).toString();
    const qint32 key = change.value(QLatin1String("key")).toInt();
    bool done = false;
    if (op == QLatin1String("contact"))
        done = DeleteByKind(0, key);
    else if (op == QLatin1String("venue"))
        done = Course_DeleteByKind(4, key);
    else if (op == QLatin1String("characteristic"))
        done = Course_DeleteByKind(3, key);
    else if (op == QLatin1String("folder"))
        done = Course_DeleteFolder(key);
    else if (op == QLatin1String("file"))
        done = Course_AddCourseRelations(change.value(QLatin1String("course")).toInt(), key) == CourseLinkResult::Added;
    else if (op == QLatin1String("unfile"))
        done = Course_RemoveCourseRelations(change.value(QLatin1String("course")).toInt(), key);
    return {{QStringLiteral("done"), done},
            {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

TEST(CourseEditorOtherCopyDeletes, RunsTheDeletesItIsGiven)
{
    tbtest::runAsOtherCopy("TB_COURSE_EDITOR_OTHER_COPY", otherCopyDeletes);
}

using Statements = QList<std::pair<QString, QVariantList>>;

// A course of four events, 9 to 12 March 2027; Ames, Brown and Cole enrolled; the hall booked
// on the first event.
class CourseEditorOtherCopyTest : public CourseEditorFixture {
protected:
    void SetUp() override
    {
        CourseEditorFixture::SetUp();
        if (!m_ready)
            return;
        c = course(QStringLiteral("Weaving"));
        for (int i = 0; i < 4; ++i)
            events << eventAt(c, 20270309 + i, 900, 1000, i + 1);
        ames = contact(QStringLiteral("Ames"));
        brown = contact(QStringLiteral("Brown"));
        cole = contact(QStringLiteral("Cole"));
        for (qint32 who : {ames, brown, cole})
            enrol(c, who);
        hall = venue(QStringLiteral("Hall"));
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, events[0], hall, 20270309, 900, 1000);
    }
    // Another copy of the program on a connection of its own: its statements in one
    // transaction, plain SQL (the database moves the course's change stamp on).
    void otherCopy(const Statements& statements)
    {
        ado::Connection other;
        other.open(m_settings);
        {
            ado::Transaction tx(other);
            for (const auto& [sql, values] : statements)
                other.execute(sql, values);
            tx.commit();
        }
        other.close();
    }
    void otherCopyDeletesEvent(qint32 eventRef)
    {
        otherCopy({{QStringLiteral("DELETE FROM AttendanceRecord WHERE EventNo = ?"), {eventRef}},
                   {QStringLiteral("DELETE FROM VenuesEmployed WHERE EventNo = ?"), {eventRef}},
                   {QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {eventRef}}});
    }
    void otherCopyDeletesContact(qint32 contactRef)
    {
        otherCopy({{QStringLiteral("DELETE FROM AttendanceRecord WHERE ContactRef = ?"), {contactRef}},
                   {QStringLiteral("DELETE FROM StudentsEnrolled WHERE ContactRef = ?"), {contactRef}},
                   {QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {contactRef}}});
    }
    void TearDown() override
    {
        if (m_other.running())
            m_other.end(m_round);
        CourseEditorFixture::TearDown();
    }
    // Another copy of the program, started once a test, deletes a record as its screens do.
    void otherCopyRuns(const char* op, qint32 recordKey, qint32 courseRef = 0)
    {
        if (!m_other.running())
            m_other.start("TB_COURSE_EDITOR_OTHER_COPY", m_settings, QStringLiteral("CourseEditorOtherCopyDeletes.*"));
        const int round = m_round++;
        m_other.give(round, {{QStringLiteral("op"), QLatin1String(op)},
                             {QStringLiteral("key"), recordKey},
                             {QStringLiteral("course"), courseRef}});
        const QJsonObject out = m_other.outcome(round);
        EXPECT_TRUE(out.value(QLatin1String("done")).toBool()) << op;
        EXPECT_EQ(out.value(QLatin1String("messages")).toArray(), QJsonArray()) << op;
    }
    static QString key(const restree::NodeKey& k) { return k.text(); }
    QString attendee(qint32 who, int event) const { return key(restree::NodeKey::attendance(who, events[event])); }
    // A click on a node, the closed branches above it opened first by their expanders.
    void clickNode(const QString& nodeKey)
    {
        ctl::TreeView& tree = m_editor->ResourceList();
        ctl::TreeNode* node = tree.node(nodeKey);
        coursetest::clickNodeInSight(tree, node);
    }
    qint64 attendance(qint32 who, qint32 eventRef)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = ? "
                                    "AND EventNo = ?"),
                     {c, who, eventRef});
    }
    // The attendance of the course as the keys of the nodes showing it, stored and ticked.
    QStringList storedAttendance()
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT ContactRef, EventNo FROM AttendanceRecord WHERE CourseRef = ?"), {c});
        for (; !rs->eof(); rs->moveNext())
            out << key(restree::NodeKey::attendance(rs->integer(QStringLiteral("ContactRef")),
                                                    rs->integer(QStringLiteral("EventNo"))));
        out.sort();
        return out;
    }
    static QStringList ticked(const ctl::TreeView& tree)
    {
        QStringList keys = tickedKeys(tree);
        keys.sort();
        return keys;
    }
    // The event editor on the first event, as the course editor opens it.
    frmEvent* openEventEditor()
    {
        auto* editor = dynamic_cast<frmEvent*>(LoadRegisteredScreen(QStringLiteral("frmEvent")));
        EXPECT_NE(editor, nullptr);
        DialogResult = 0;
        child<QLabel>(editor, "EventLbl")->setProperty("Tag", QStringLiteral("4"));
        Course_ShowEvent(c, 1, *editor);
        child<QLabel>(editor, "CourseLbl")->setText(QStringLiteral("Weaving"));
        editor->show();
        return editor;
    }

    qint32 c = 0, ames = 0, brown = 0, cole = 0, hall = 0;
    QList<qint32> events;
    tbtest::OtherCopy m_other;
    int m_round = 0;
};

// What another copy removes under the open editor, and the edits made under it before "Update
// Course" with a new fee and Cole ticked on the first event.
struct RemovedCase {
    const char* name;
    bool eventGone, brownGone;
    bool allAttended; // "All attended" on the fourth event's attendance, else Ames ticked there
    bool hallPicked;  // the hall picked for the fourth event
    bool brownTicked; // Brown ticked on the first event
    const char* told;
};

const RemovedCase kRemovedCases[] = {
    {"event 4 gone, a tick under it", true, false, false, false, false,
     "Event 4 (12 Mar 2027) was removed by another user: their attendance was not saved."},
    {"event 4 gone, All attended on it and the hall picked for it", true, false, true, true, false,
     "Event 4 (12 Mar 2027) was removed by another user: their attendance and bookings were not saved."},
    {"Brown gone, ticked", false, true, false, false, true,
     "'Brown, Ann' was removed by another user: their attendance was not saved."},
    {"event 4 and Brown gone, each ticked", true, true, false, false, true,
     "Event 4 (12 Mar 2027) and 'Brown, Ann' were removed by another user: their attendance was not saved."},
};

TEST_P(CourseEditorOtherCopyTest, TheSaveStoresWhatItCanNamesWhatWentAndShowsWhatIsStored)
{
    m_responder.onModal(QStringLiteral("frmSelectVenues"), [&](QDialog* d) {
        auto* picker = static_cast<ResourcePicker*>(d);
        picker->Avail().clearSelection();
        picker->Avail().findItem(QLatin1Char('!') + QString::number(hall))->setSelected(true);
        click(picker, "AddVBtn");
        click(picker, "ExitBtn");
    });
    for (const RemovedCase& rc : kRemovedCases) {
        SCOPED_TRACE(rc.name);
        // Each case on a course as the fixture made it.
        exec(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ?"), {c});
        exec(QStringLiteral("UPDATE Courses SET Fee = 0 WHERE CourseRef = ?"), {c});
        frmAddCourse& e = open(c);
        e.TabStrip1().setCurrentIndex(4);
        if (rc.eventGone)
            otherCopyDeletesEvent(events[3]);
        if (rc.brownGone)
            otherCopyDeletesContact(brown);
        if (rc.allAttended) {
            clickNode(key(restree::NodeKey::group(QLatin1Char('A'), events[3])));
            click(&e, "MiscResourceBtn");
        } else {
            clickNode(attendee(ames, 3));
        }
        if (rc.hallPicked) {
            clickNode(key(restree::NodeKey::group(QLatin1Char('V'), events[3])));
            click(&e, "AddResourceBtn");
            ASSERT_TRUE(e.MasterResourceList().hasKey(key(restree::NodeKey::item(QLatin1Char('V'), hall, events[3]))));
        }
        if (rc.brownTicked)
            clickNode(attendee(brown, 0));
        clickNode(attendee(cole, 0));
        e.TabStrip1().setCurrentIndex(0);
        type(&e, "Fee", QStringLiteral("77"));
        m_responder.clear();
        click(&e, "AddBtn");

        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Update Course|") + QLatin1String(rc.told)});
        EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 77.0);
        EXPECT_EQ(attendance(cole, events[0]), 1);
        EXPECT_FALSE(e.DataChanged());
        // The tree shows what is stored: nothing of what went, the tick that was kept.
        for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
            EXPECT_EQ(tree->hasKey(key(restree::NodeKey::event(events[3]))), !rc.eventGone);
            EXPECT_EQ(tree->hasKey(attendee(brown, 0)), !rc.brownGone);
            EXPECT_EQ(ticked(*tree), storedAttendance());
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ? AND VenueRef = ?"),
                        {c, hall}),
                  1);
        // Nothing is left for a later save to refuse.
        m_responder.clear();
        clickNode(attendee(ames, 0));
        click(&e, "AddBtn");
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(attendance(ames, events[0]), 1);
        m_editor.reset();
        // Put back for the next case.
        if (rc.eventGone)
            events[3] = eventAt(c, 20270312, 900, 1000, 4);
        if (rc.brownGone) {
            brown = contact(QStringLiteral("Brown"));
            enrol(c, brown);
        }
    }
}

// The event editor and its attendee picker: Brown ticked after another copy removed him; the
// rest of the save is stored and the list shows what is.
TEST_P(CourseEditorOtherCopyTest, TheEventEditorAndThePickerPassOverAStudentRemoved)
{
    frmEvent* editor = openEventEditor();
    auto* students = child<ctl::ListView>(editor, "Students");
    otherCopyDeletesContact(brown);
    for (qint32 who : {brown, cole})
        students->item(QLatin1Char('?') + QString::number(who))->setChecked(true);
    type(editor, "Description", QStringLiteral("Moved to the loom room"));
    m_responder.clear();
    click(editor, "UpBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Edit Event|'Brown, Ann' was removed by another user: their attendance was "
                                         "not saved.")});
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {events[0]}).toString(),
              QStringLiteral("Moved to the loom room"));
    EXPECT_EQ(attendance(cole, events[0]), 1);
    EXPECT_EQ(students->findItem(QLatin1Char('?') + QString::number(brown)), nullptr);
    EXPECT_TRUE(students->item(QLatin1Char('?') + QString::number(cole))->isChecked());

    // The picker: Ames chosen, then removed by another copy before it is confirmed.
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectContacts*>(d);
        Contact_FillContactInfo(ames, picker->SelectedList->rows());
        otherCopyDeletesContact(ames);
        click(picker, "ExitBtn");
    });
    m_responder.clear();
    click(editor, "AddStudentBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Select Contacts|'Ames, Ann' was removed by another user: their attendance "
                                         "was not saved.")});
    EXPECT_EQ(attendance(cole, events[0]), 1);
    EXPECT_EQ(attendance(ames, events[0]), 0);
    EXPECT_EQ(students->findItem(QLatin1Char('?') + QString::number(ames)), nullptr);
    EXPECT_TRUE(students->item(QLatin1Char('?') + QString::number(cole))->isChecked());
    click(editor, "ExitBtn");
}

// Another copy adds an event, enrols Dunn, takes the hall off the first event and marks Cole
// at the third; a tick and "Update Course" store the tick and show all of it, and "None
// attended" on the third event then removes Cole's row.
TEST_P(CourseEditorOtherCopyTest, UpdateCourseShowsWhatAnotherCopyStored)
{
    const qint32 dunn = contact(QStringLiteral("Dunn"));
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    otherCopy({{QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                               "VALUES (?, 5, 20270316, 900, 1000)"),
                {c}},
               {QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"), {c, dunn}},
               {QStringLiteral("DELETE FROM VenuesEmployed WHERE CourseRef = ? AND EventNo = ?"), {c, events[0]}},
               {QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
                {c, cole, events[2]}}});
    const qint32 e5 = value(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? AND EDate = ?"),
                            {c, 20270316})
                          .toInt();
    clickNode(attendee(brown, 0));
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(attendance(brown, events[0]), 1);
    for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
        ASSERT_EQ(tree->topLevelItemCount(), 5);
        EXPECT_EQ(tree->topLevelItem(4)->key(), key(restree::NodeKey::event(e5)));
        for (qint32 eventRef : {events[0], events[1], events[2], events[3], e5}) {
            const ctl::TreeNode* node = tree->findNode(key(restree::NodeKey::attendance(dunn, eventRef)));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->image(), int(ImgUncheck));
        }
        EXPECT_FALSE(tree->hasKey(key(restree::NodeKey::item(QLatin1Char('V'), hall, events[0]))));
        EXPECT_EQ(tree->node(attendee(cole, 2))->image(), int(ImgCheck));
        EXPECT_EQ(ticked(*tree), storedAttendance());
    }
    EXPECT_GE(e.Students().rows().findKey(dunn), 0);

    clickNode(key(restree::NodeKey::group(QLatin1Char('A'), events[2])));
    ASSERT_EQ(child<QPushButton>(&e, "DeleteResourceBtn")->text(), QStringLiteral("None attended"));
    click(&e, "DeleteResourceBtn");
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(attendance(cole, events[2]), 0);
    EXPECT_EQ(ticked(e.MasterResourceList()), storedAttendance());
}

// Another copy deletes Brown, enrolled and ticked on the first event, and the hall booked on it,
// through its own deletes; "Update Course" with a new fee then shows the tree without them, and
// says so where an edit here touched Brown.
TEST_P(CourseEditorOtherCopyTest, UpdateCourseShowsAStudentAndAVenueAnotherCopyDeleted)
{
    struct Case {
        const char* name;
        bool brownTicked; // Brown ticked on the second event before the save
        const char* told;
    };
    const Case cases[] = {
        {"no edit touches them", false, nullptr},
        {"Brown ticked", true, "'Brown, Ann' was removed by another user: their attendance was not saved."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        attended(c, brown, events[0]);
        attended(c, cole, events[0]);
        frmAddCourse& e = open(c);
        e.TabStrip1().setCurrentIndex(4);
        ASSERT_TRUE(e.MasterResourceList().hasKey(attendee(brown, 0)));
        ASSERT_TRUE(e.MasterResourceList().hasKey(key(restree::NodeKey::item(QLatin1Char('V'), hall, events[0]))));
        if (k.brownTicked)
            clickNode(attendee(brown, 1));
        otherCopyRuns("contact", brown);
        otherCopyRuns("venue", hall);
        e.TabStrip1().setCurrentIndex(0);
        type(&e, "Fee", QStringLiteral("77"));
        m_responder.clear();
        click(&e, "AddBtn");

        EXPECT_EQ(shown(m_responder),
                  k.told ? QStringList{QStringLiteral("Update Course|") + QLatin1String(k.told)} : QStringList());
        EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 77.0);
        EXPECT_FALSE(e.DataChanged());
        for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
            for (int i = 0; i < 4; ++i)
                EXPECT_FALSE(tree->hasKey(attendee(brown, i))) << i;
            EXPECT_FALSE(tree->hasKey(key(restree::NodeKey::item(QLatin1Char('V'), hall, events[0]))));
            EXPECT_TRUE(tree->hasKey(attendee(cole, 1)));
            EXPECT_EQ(ticked(*tree), storedAttendance());
        }
        EXPECT_EQ(e.Students().rows().findKey(brown), -1);
        m_editor.reset();
        exec(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ?"), {c});
        brown = contact(QStringLiteral("Brown"));
        enrol(c, brown);
        hall = venue(QStringLiteral("Hall"));
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, events[0], hall, 20270309, 900, 1000);
    }
}

// Another copy deletes a folder the course is filed in and a characteristic ticked on it; a new
// fee and "Update Course" store the fee and the rest of the lists, name both once, and the lists
// show what is stored.
TEST_P(CourseEditorOtherCopyTest, AFolderAndACharacteristicAnotherCopyDeletedAreSavedWithout)
{
    const auto folder = [&](const QString& label) {
        return insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, 0) RETURNING HRef"),
                      {label});
    };
    const auto characteristic = [&](const QString& name) {
        return insert(QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES (?) RETURNING ConcessionRef"), {name});
    };
    const qint32 evening = folder(QStringLiteral("Evening")), crafts = folder(QStringLiteral("Crafts"));
    const qint32 over60 = characteristic(QStringLiteral("Over 60s")), local = characteristic(QStringLiteral("Local"));
    for (qint32 href : {evening, crafts})
        exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
             {c, href});
    for (qint32 k : {over60, local})
        exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, k});
    const auto itemKey = [](qint32 k) { return QLatin1Char('!') + QString::number(k); };
    frmAddCourse& e = open(c);
    ASSERT_EQ(e.CatList().node(itemKey(evening))->image(), int(ImgCheck));
    ASSERT_NE(e.UsedChar().findItem(itemKey(over60)), nullptr);
    otherCopyRuns("folder", evening);
    otherCopyRuns("characteristic", over60);
    type(&e, "Fee", QStringLiteral("77"));
    m_responder.clear();
    click(&e, "AddBtn");

    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Update Course|Folder 'Evening' and characteristic 'Over 60s' were removed by "
                                         "another user: the course was saved without them.")});
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 77.0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"), {c}).toInt(),
        crafts);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ?"), {c}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ?"), {c}).toInt(), local);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar WHERE CourseRef = ?"), {c}), 1);
    EXPECT_FALSE(e.DataChanged());
    // The lists show what is stored.
    EXPECT_FALSE(e.CatList().hasKey(itemKey(evening)));
    EXPECT_EQ(tickedKeys(e.CatList()), QStringList{itemKey(crafts)});
    QStringList used;
    for (const ctl::ListItem* item : e.UsedChar().items())
        used << item->key();
    EXPECT_EQ(used, QStringList{itemKey(local)});
    EXPECT_EQ(e.AvailChar().findItem(itemKey(over60)), nullptr);
    // Nothing is left for a later save to name.
    m_responder.clear();
    type(&e, "Fee", QStringLiteral("78"));
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 78.0);
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

// What the course is filed in and given when its editor opens (folders A, B, C, "0" the root;
// characteristics X, Y, Z), what another copy changes meanwhile, the folder ticks and the
// characteristics the person then changes (besides the fee) before "Update Course", and what
// is stored after.
struct FilingCase {
    const char* name;
    const char *links, *chars;
    const char *otherFiles, *otherUnfiles, *otherGives, *otherTakes;
    const char *clicked, *added, *removed;
    const char *linksAfter, *charsAfter;
};

const FilingCase kFilingCases[] = {
    {"B filed meanwhile, the fee changed", "A", "", "B", "", "", "", "", "", "", "AB", ""},
    {"B filed meanwhile, A unticked: in B, not at the root", "A", "", "B", "", "", "", "A", "", "", "B", ""},
    {"taken out of B meanwhile, the fee changed", "AB", "", "", "B", "", "", "", "", "", "A", ""},
    {"taken out of B meanwhile, A unticked: at the root", "AB", "", "", "B", "", "", "A", "", "", "0", ""},
    {"a characteristic given meanwhile, the fee changed", "A", "X", "", "", "Y", "", "", "", "", "A", "XY"},
    {"a characteristic taken meanwhile, the fee changed", "A", "XY", "", "", "", "Y", "", "", "", "A", "X"},
    {"the person's own changes beside another copy's", "A", "X", "B", "", "Y", "", "AC", "Z", "X", "BC", "YZ"},
    {"the root ticked, A unticked, B filed meanwhile", "A", "", "B", "", "", "", "0A", "", "", "0B", ""},
    {"the same filing and characteristic made by both", "A", "", "B", "", "Y", "", "B", "Y", "", "AB", "Y"},
    {"the same removals made by both", "AB", "XY", "", "B", "", "Y", "B", "", "Y", "A", "X"},
};

// The editor's save writes only the folder ticks and characteristics the person changed:
// another copy's filing, unfiling and characteristics made while it was open stay, the root
// filing follows what is stored, and both tabs then show what is stored.
TEST_P(CourseEditorOtherCopyTest, AnotherCopysFilingAndCharacteristicsSurviveTheEditorsSave)
{
    QHash<char, qint32> key{{'0', 0}};
    for (char f : {'A', 'B', 'C'})
        key[f] = folder(QStringLiteral("Folder ") + QLatin1Char(f));
    for (char x : {'X', 'Y', 'Z'})
        key[x] = characteristic(QStringLiteral("Trait ") + QLatin1Char(x));
    const auto keys = [&](const char* letters) {
        QList<qint32> out;
        for (const char* l = letters; *l; ++l)
            out.append(key.value(*l));
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto nodeKeys = [&](const char* letters) {
        QStringList out;
        for (qint32 k : keys(letters))
            out << QLatin1Char('!') + QString::number(k);
        out.sort();
        return out;
    };
    const auto usedKeys = [](frmAddCourse& e) {
        QStringList out;
        for (const ctl::ListItem* item : e.UsedChar().items())
            out << item->key();
        out.sort();
        return out;
    };
    int fee = 10;
    for (const FilingCase& fc : kFilingCases) {
        SCOPED_TRACE(fc.name);
        exec(QStringLiteral("DELETE FROM CoursesRelationships WHERE CourseRef = ?"), {c});
        exec(QStringLiteral("DELETE FROM CourseChar WHERE CourseRef = ?"), {c});
        for (qint32 href : keys(fc.links))
            link(c, href);
        for (qint32 k : keys(fc.chars))
            exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, k});
        frmAddCourse& e = open(c);
        ASSERT_EQ(ticked(e.CatList()), nodeKeys(fc.links));
        ASSERT_EQ(usedKeys(e), nodeKeys(fc.chars));

        for (qint32 href : keys(fc.otherFiles))
            otherCopyRuns("file", href, c);
        for (qint32 href : keys(fc.otherUnfiles))
            otherCopyRuns("unfile", href, c);
        for (qint32 k : keys(fc.otherGives))
            otherCopy({{QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {c, k}}});
        for (qint32 k : keys(fc.otherTakes))
            otherCopy({{QStringLiteral("DELETE FROM CourseChar WHERE CourseRef = ? AND ConcessionRef = ?"), {c, k}}});

        type(&e, "Fee", QString::number(fee++));
        for (const QString& node : nodeKeys(fc.clicked))
            clickNodeInSight(e.CatList(), e.CatList().node(node));
        e.TabStrip1().setCurrentIndex(1);
        const auto move = [&](const char* letters, ctl::ListView& from, const char* button) {
            for (const QString& item : nodeKeys(letters)) {
                ctl::ListItem* row = from.item(item);
                from.scrollToItem(row);
                QTest::mouseClick(from.viewport(), Qt::LeftButton, {}, from.visualItemRect(row).center());
                click(&e, button);
            }
        };
        move(fc.added, e.AvailChar(), "AddCBtn");
        move(fc.removed, e.UsedChar(), "RemCBtn");
        m_responder.clear();
        click(&e, "AddBtn");

        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), fee - 1);
        EXPECT_EQ(linksOf(c), keys(fc.linksAfter));
        EXPECT_EQ(charsOf(c), keys(fc.charsAfter));
        // The tabs show what is stored, and a later save starts from it.
        EXPECT_EQ(ticked(e.CatList()), nodeKeys(fc.linksAfter));
        EXPECT_EQ(usedKeys(e), nodeKeys(fc.charsAfter));
        e.TabStrip1().setCurrentIndex(0);
        type(&e, "Fee", QString::number(fee++));
        click(&e, "AddBtn");
        EXPECT_EQ(linksOf(c), keys(fc.linksAfter));
        EXPECT_EQ(charsOf(c), keys(fc.charsAfter));
    }
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

// Another copy's event added in a transaction still open when "Update Course" runs: the save
// waits for it, and the tree then shows that event with the tick stored.
TEST_P(CourseEditorOtherCopyTest, UpdateCourseSeesAWriterStillInFlight)
{
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    std::promise<void> written;
    std::thread other([&] {
        ado::Connection o;
        o.open(m_settings);
        ado::Transaction tx(o);
        o.execute(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                 "VALUES (?, 5, 20270316, 900, 1000)"),
                  {c});
        written.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        tx.commit();
    });
    written.get_future().wait();
    clickNode(attendee(brown, 0));
    click(&e, "AddBtn");
    other.join();
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(attendance(brown, events[0]), 1);
    const qint32 e5 = value(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? AND EDate = ?"),
                            {c, 20270316})
                          .toInt();
    for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
        ASSERT_EQ(tree->topLevelItemCount(), 5);
        EXPECT_EQ(tree->topLevelItem(4)->key(), key(restree::NodeKey::event(e5)));
        EXPECT_EQ(ticked(*tree), storedAttendance());
    }
}

// A fee change on a course nobody else touched reads no tree: its statements are the course's
// own; once another copy has touched it, the same change reads the tree again.
TEST_P(CourseEditorOtherCopyTest, AFeeChangeOnAnUntouchedCourseReadsNoTree)
{
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    const ctl::TreeNode* shownBefore = e.ResourceList().node(attendee(cole, 0));
    const auto saveFee = [&](const QString& fee) {
        e.TabStrip1().setCurrentIndex(0);
        type(&e, "Fee", fee);
        return tbtest::statementsOf([&] { click(&e, "AddBtn"); });
    };
    const QRegularExpression treeTables(
        QStringLiteral("CourseEvents|AttendanceRecord|StudentsEnrolled|StaffEmployed|VenuesEmployed|"
                       "FacilitiesEmployed|RoleTypes"));
    const QStringList untouched = saveFee(QStringLiteral("45"));
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 45.0);
    EXPECT_TRUE(untouched.filter(treeTables).isEmpty()) << untouched.filter(treeTables).join(u'\n').toStdString();
    EXPECT_EQ(e.ResourceList().findNode(attendee(cole, 0)), shownBefore);

    // The editor's own tick moves the stamp on with its save, and the tree is kept.
    clickNode(attendee(cole, 0));
    click(&e, "AddBtn");
    EXPECT_EQ(attendance(cole, events[0]), 1);
    EXPECT_TRUE(saveFee(QStringLiteral("46")).filter(treeTables).isEmpty());
    EXPECT_EQ(e.ResourceList().findNode(attendee(cole, 0)), shownBefore);

    otherCopy({{QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
                {c, ames, events[1]}}});
    const QStringList touched = saveFee(QStringLiteral("47"));
    for (const QString& query : EventTreeQueries())
        EXPECT_TRUE(touched.contains(query)) << query.toStdString();
    EXPECT_EQ(e.MasterResourceList().node(attendee(ames, 1))->image(), int(ImgCheck));
}

// Another copy deleted the second event and renumbered the rest: "Event Info" on the node of the
// third opens the 11 March event its key names, and a tick there is stored on it. Then another
// copy deletes the fourth: "Event Info" on its node says so, opens nothing and reads the tree again.
TEST_P(CourseEditorOtherCopyTest, EventInfoOpensTheEventItsNodeNamesOrSaysItIsGone)
{
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    otherCopy(
        {{QStringLiteral("DELETE FROM VenuesEmployed WHERE EventNo = ?"), {events[1]}},
         {QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {events[1]}},
         {QStringLiteral("UPDATE CourseEvents SET EventNo = EventNo - 1 WHERE CourseRef = ? AND EventNo > 2"), {c}}});
    qint32 shownRef = 0;
    QDate shownDate;
    QString shownNo, nextNo;
    bool nextOn = true;
    int opened = 0;
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        ++opened;
        auto* editor = static_cast<frmEvent*>(d);
        shownRef = editor->EventNoTag();
        shownDate = editor->EDate().value();
        shownNo = editor->EventNo().text();
        // Ticked as a click on its box ticks it.
        editor->Students().item(QLatin1Char('?') + QString::number(ames))->setCheckState(0, Qt::Checked);
        click(d, "UpBtn");
        // The last event as stored is the last one Next reaches.
        click(d, "NextBtn");
        nextNo = editor->EventNo().text();
        nextOn = editor->NextBtn().isEnabled();
        click(d, "ExitBtn");
    });
    const QString third = key(restree::NodeKey::event(events[2]));
    ASSERT_TRUE(e.ResourceList().node(third)->text().startsWith(QLatin1String("Event 3 ")));
    clickNode(third);
    m_responder.clear();
    click(&e, "ViewResourceBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownRef, events[2]);
    EXPECT_EQ(shownDate, QDate(2027, 3, 11));
    EXPECT_EQ(shownNo, QStringLiteral("2/3")); // its number and the count as stored
    EXPECT_EQ(nextNo, QStringLiteral("3/3"));
    EXPECT_FALSE(nextOn);
    EXPECT_EQ(attendance(ames, events[2]), 1);
    EXPECT_EQ(attendance(ames, events[3]), 0);
    // The save there read the tree again: the event gone is no longer shown.
    EXPECT_FALSE(e.ResourceList().hasKey(key(restree::NodeKey::event(events[1]))));

    otherCopyDeletesEvent(events[3]);
    const QString fourth = key(restree::NodeKey::event(events[3]));
    const QString fourthText = e.ResourceList().node(fourth)->text();
    clickNode(fourth);
    m_responder.clear();
    click(&e, "ViewResourceBtn");
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Event Info|The event '") + fourthText
                                              + QStringLiteral("' was deleted by another user.")});
    EXPECT_EQ(opened, 1);
    for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
        EXPECT_FALSE(tree->hasKey(fourth));
        EXPECT_EQ(tree->topLevelItemCount(), 2);
    }
}

// The course itself, or the event in the event editor, deleted by another copy: the save names
// it, and nothing is written.
TEST_P(CourseEditorOtherCopyTest, ACourseOrEventDeletedMeanwhileIsNamedAtTheSave)
{
    const struct {
        const char* name;
        bool courseEditor; // else the event editor on the first event
        bool courseGone;   // else the event
        const char* told;
    } cases[] = {
        {"the event, in the event editor", false, false,
         "Edit Event|The event 'Event 1 on 09/03/2027' was deleted by another user: your changes cannot be saved."},
        {"the course, in the event editor", false, true,
         "Edit Event|The course 'Weaving' was deleted by another user: your changes cannot be saved."},
        {"the course, in the course editor", true, true,
         "Update Course|The course 'Weaving' was deleted by another user: your changes cannot be saved."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QWidget* screen = nullptr;
        if (k.courseEditor) {
            screen = &open(c);
            type(screen, "Fee", QStringLiteral("77"));
        } else {
            screen = openEventEditor();
            type(screen, "Description", QStringLiteral("Moved to the loom room"));
        }
        if (k.courseGone) {
            Statements gone;
            for (const char* table : {"AttendanceRecord", "VenuesEmployed", "StudentsEnrolled", "CourseEvents"})
                gone.append({QStringLiteral("DELETE FROM %1 WHERE CourseRef = ?").arg(QLatin1String(table)), {c}});
            gone.append({QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {c}});
            otherCopy(gone);
        } else {
            otherCopyDeletesEvent(events[0]);
        }
        m_responder.clear();
        click(screen, k.courseEditor ? "AddBtn" : "UpBtn");
        EXPECT_EQ(shown(m_responder), QStringList{QLatin1String(k.told)});
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE Description = 'Moved to the loom room'")), 0);
        m_responder.answerMessage(dlg::No);
        if (k.courseEditor)
            m_editor.reset();
        else
            click(screen, "ExitBtn");
        if (k.courseGone)
            c = course(QStringLiteral("Weaving"));
        events[0] = eventAt(c, 20270309, 900, 1000, 1);
    }
}

TB_ENGINE_TESTS(CourseEditorOtherCopyTest);

// ---------------------------------------------------------------- the change stamp

// Every write of a course's events, enrolments, bookings, attendance, exams or payments moves
// the course's change stamp on, whoever writes it, so an editor open on it learns that what it
// shows is behind.
class CourseStampTest : public CourseDbTest {
protected:
    qint64 stampOf(qint32 courseRef)
    {
        return value(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {courseRef}).toLongLong();
    }
    // The tables of the database (as its catalogue lists them) with a column naming a course.
    QStringList tablesNamingACourse()
    {
        const QString sql = isPostgres()
                                ? QStringLiteral("SELECT table_name FROM information_schema.columns WHERE "
                                                 "table_schema = current_schema() AND column_name = 'courseref' "
                                                 "ORDER BY 1")
                                : QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                                 "WHERE m.type = 'table' AND p.name = 'CourseRef' COLLATE NOCASE "
                                                 "ORDER BY 1");
        QStringList out;
        db().readColumns(sql, {}, [&](const ado::RowView& row) { out << row.text(0); });
        out.removeIf([](const QString& t) { return t.compare(QStringLiteral("Courses"), Qt::CaseInsensitive) == 0; });
        return out;
    }
    // The columns of table a row must be given (not null, no default), each with a value of its
    // type.
    QList<std::pair<QString, QVariant>> requiredColumns(const QString& table)
    {
        const QString sql
            = isPostgres()
                  ? QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = "
                                   "current_schema() AND table_name = lower(?) AND is_nullable = 'NO' AND "
                                   "column_default IS NULL AND is_identity = 'NO'")
                  : QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE \"notnull\" = 1 AND dflt_value "
                                   "IS NULL AND pk = 0");
        QList<std::pair<QString, QVariant>> out;
        db().readColumns(sql, {table}, [&](const ado::RowView& row) {
            const QString type = row.text(1).toLower();
            const QVariant v = type.contains(QLatin1String("int")) ? QVariant(7)
                               : type.contains(QLatin1String("num")) || type.contains(QLatin1String("doub"))
                                   ? QVariant(7.0)
                                   : QVariant(QStringLiteral("x"));
            out.append({row.text(0), v});
        });
        return out;
    }
};

// The writers are found in the schema: every table naming a course, written by plain SQL as
// another tool would, moves the stamps of the courses its rows name (both, for a row moved to
// another course), and no other course's. The course's classification (the folders it is
// filed in, its characteristics: saved by the changes made to them) and a report's
// selection are no rows of what the editor shows.
TEST_P(CourseStampTest, EveryTableNamingACourseMovesItsStampOnPlainWrites)
{
    const QStringList unstamped{QStringLiteral("coursesrelationships"), QStringLiteral("coursechar"),
                                QStringLiteral("coursesubset")};
    const qint32 c = course(QStringLiteral("Glass"));
    const qint32 moved = course(QStringLiteral("Pottery"));
    const qint32 other = course(QStringLiteral("Lathe"));
    const QStringList tables = tablesNamingACourse();
    ASSERT_GE(tables.size(), 12) << tables.join(u' ').toStdString();
    QStringList seen;
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        const bool stamped = !unstamped.contains(table.toLower());
        if (stamped)
            seen << table.toLower();
        QStringList columns{QStringLiteral("CourseRef")};
        QVariantList values{c};
        for (const auto& [column, v] : requiredColumns(table))
            if (column.compare(QLatin1String("CourseRef"), Qt::CaseInsensitive) != 0) {
                columns << column;
                values << v;
            }
        const QString marks = QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(u',');
        struct Step {
            const char* name;
            QString sql;
            QVariantList params;
            QList<qint32> reached;
        };
        const QList<Step> steps{
            {"insert",
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks),
             values,
             {c}},
            {"update in place",
             QStringLiteral("UPDATE %1 SET CourseRef = ? WHERE CourseRef = ?").arg(table),
             {c, c},
             {c}},
            {"update",
             QStringLiteral("UPDATE %1 SET CourseRef = ? WHERE CourseRef = ?").arg(table),
             {moved, c},
             {c, moved}},
            {"delete", QStringLiteral("DELETE FROM %1 WHERE CourseRef = ?").arg(table), {moved}, {moved}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            QHash<qint32, qint64> before;
            for (qint32 courseRef : {c, moved, other})
                before.insert(courseRef, stampOf(courseRef));
            EXPECT_EQ(db().execute(step.sql, step.params), 1);
            for (qint32 courseRef : {c, moved, other}) {
                if (stamped && step.reached.contains(courseRef))
                    EXPECT_GT(stampOf(courseRef), before.value(courseRef)) << courseRef;
                else
                    EXPECT_EQ(stampOf(courseRef), before.value(courseRef)) << courseRef;
            }
        }
    }
    // Every table whose rows hang on a record of a course's rows (an event's bookings and
    // attendance) names the course itself, so its writes reach the course's stamp.
    for (const ChildRows& rows : ChildRowTables())
        if (seen.contains(QString::fromLatin1(rows.record.table).toLower())) {
            SCOPED_TRACE(rows.table);
            EXPECT_TRUE(seen.contains(QString::fromLatin1(rows.table).toLower()));
        }
}

TEST_P(CourseStampTest, EveryWriterOfTheCoursesRowsMovesItsStampOn)
{
    const qint32 c = course(QStringLiteral("Glass"));
    const qint32 other = course(QStringLiteral("Lathe"));
    const qint32 ev = eventAt(c, 20270310, 900, 1000);
    const qint32 who = contact(QStringLiteral("Hale"));
    const qint32 kiln = venue(QStringLiteral("Kiln"));
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    dlg::Responder responder;
    struct Writer {
        const char* name;
        std::function<void()> write;
    };
    const QList<Writer> writers{
        {"an event added", [&] { Course_AddEvent(c, 2, 20270311, 900, 1000); }},
        {"an event changed", [&] { Course_UpdateEvent(ev, c, QStringLiteral("Moved"), 1, 20270312, 900, 1000); }},
        {"a student enrolled", [&] { ADO_Course_EnrollStudent(c, who); }},
        {"a student attended", [&] { Course_StudentAttended(c, ev, who); }},
        {"the attendee picker", [&] { Course_Attended(c, ev, ctl::FastListModel()); }},
        {"a venue booked",
         [&] {
             qint32 d = 0, f = 0, t = 0;
             Course_EventBooking(4, c, ev, kiln, d, f, t);
         }},
        {"a tutor booked",
         [&] {
             qint32 d = 0, f = 0, t = 0;
             Course_StaffBooking(c, ev, who, tutor, d, f, t);
         }},
        {"the venues wiped", [&] { Course_EventWipe(4, c, ev); }},
        {"the role's staff wiped", [&] { Course_WipeStaff(ev, c, tutor); }},
        {"the event saved",
         [&] {
             EventSave s;
             s.courseRef = c;
             s.eventRef = ev;
             s.date = 20270312;
             s.timeFrom = 900;
             s.timeTo = 1000;
             Course_SaveEvent(s);
         }},
        {"a student removed", [&] { ADO_Course_RemoveStudent(c, who); }},
        {"a payment stored",
         [&] {
             ADO_Course_EnrollStudent(c, who);
             StudentAccount a;
             a.courseRef = c;
             a.contactRef = who;
             a.paid.cash = Currency::fromText(QStringLiteral("20"));
             ADO_Course_UpdateStudent(a);
         }},
        {"the events renumbered",
         [&] {
             eventAt(c, 20270301, 900, 1000, 5);
             Course_RenumberEvents(c);
         }},
        {"every event deleted", [&] { ADO_Course_DeleteEvent_ALL(c); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const qint64 before = stampOf(c), otherBefore = stampOf(other);
        w.write();
        EXPECT_GT(stampOf(c), before);
        EXPECT_EQ(stampOf(other), otherBefore);
    }
    // Numbers that stay as they are move nothing.
    eventAt(c, 20270301, 900, 1000, 1);
    const qint64 numbered = stampOf(c);
    Course_RenumberEvents(c);
    EXPECT_EQ(stampOf(c), numbered);
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(QLatin1Char('\n')).toStdString();
}

// A delete of another record that takes rows of courses (a contact's enrolments, attendance and
// staff bookings, a venue's or facility's bookings, a role type's dead bookings) moves the stamp
// of each course it reached, and no other course's, having locked them in one statement.
TEST_P(CourseStampTest, EveryDeleteTakingACoursesRowsMovesItsStamp)
{
    const qint32 c = course(QStringLiteral("Glass"));
    const qint32 staffed = course(QStringLiteral("Pottery"));
    const qint32 other = course(QStringLiteral("Lathe"));
    const qint32 ev = eventAt(c, 20270310, 900, 1000);
    const qint32 staffedEv = eventAt(staffed, 20270311, 900, 1000);
    const qint32 otherEv = eventAt(other, 20270312, 900, 1000);
    const qint32 classmate = contact(QStringLiteral("Bell"));
    enrol(other, classmate);
    attended(other, classmate, otherEv);
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    struct Delete {
        const char* name;
        std::function<void()> run;
        QList<qint32> reached;
    };
    const QList<Delete> deletes{
        {"a student who is staff elsewhere",
         [&] {
             const qint32 who = contact(QStringLiteral("Hale"));
             enrol(c, who);
             attended(c, who, ev);
             staffRow(staffed, staffedEv, who, roleType(QStringLiteral("Tutor")), 20270311, 900, 1000);
             EXPECT_TRUE(DeleteByKind(0, who));
         },
         {c, staffed}},
        {"a contact on no course", [&] { EXPECT_TRUE(DeleteByKind(0, contact(QStringLiteral("Idle")))); }, {}},
        {"a venue booked on two courses",
         [&] {
             const qint32 kiln = venue(QStringLiteral("Kiln"));
             bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, ev, kiln, 20270310, 900, 1000);
             bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), staffed, staffedEv, kiln, 20270311,
                     900, 1000);
             EXPECT_TRUE(Course_DeleteByKind(4, kiln));
         },
         {c, staffed}},
        {"a facility booked",
         [&] {
             const qint32 wheel = facility(QStringLiteral("Wheel"));
             bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), staffed, staffedEv, wheel,
                     20270311, 900, 1000);
             EXPECT_TRUE(Course_DeleteByKind(5, wheel));
         },
         {staffed}},
        {"a role type whose only booking names a contact gone",
         [&] {
             const qint32 role = roleType(QStringLiteral("Marker"));
             staffRow(c, ev, 999999, role, 20270310, 900, 1000);
             EXPECT_EQ(Contact_DeleteRole(role), RoleDeletion::Deleted);
         },
         {c}},
    };
    const QRegularExpression courseLock(QStringLiteral("^UPDATE Courses SET ChangeStamp"));
    for (const Delete& d : deletes) {
        SCOPED_TRACE(d.name);
        QHash<qint32, qint64> before;
        for (qint32 courseRef : {c, staffed, other})
            before.insert(courseRef, stampOf(courseRef));
        const QStringList statements = tbtest::statementsOf(d.run);
        for (qint32 courseRef : {c, staffed, other}) {
            if (d.reached.contains(courseRef))
                EXPECT_GT(stampOf(courseRef), before.value(courseRef)) << courseRef;
            else
                EXPECT_EQ(stampOf(courseRef), before.value(courseRef)) << courseRef;
        }
        EXPECT_EQ(statements.filter(courseLock).size(), 1) << statements.join(u'\n').toStdString();
    }
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

TB_ENGINE_TESTS(CourseStampTest);

} // namespace
