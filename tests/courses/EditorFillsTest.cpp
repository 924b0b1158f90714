#include "CourseTestSupport.h"

#include "courses/data/CourseEditorView.h"
#include "courses/data/EventEditorView.h"

#include <QLabel>

using namespace coursetest;

namespace {

// Three tabs, each page a frame; the first page current.
void addTabs(QTabWidget& tabs)
{
    // addTab gives the tab widget ownership of the page, so the bare new needs no matching delete.
    for (const char* name : {"Details", "Students", "Resources"})
        tabs.addTab(new QWidget, QLatin1String(name));
}

// The widgets are plain members, so a test can set a state before a fill and read it after without
// going through the interface.
class FakeCourseEditor : public QWidget, public CourseEditorView {
public:
    FakeCourseEditor()
    {
        addTabs(tabs);
        // Writing to one of these four raises the changed flag, as typing would. A fill writes to
        // them too, so it must clear the flag after its last write, not before.
        for (QLineEdit* e : {&title, &refName, &fee, &limit})
            QObject::connect(e, &QLineEdit::textChanged, [this] { changed = true; });
    }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool DataChanged() const override { return changed; }
    void setDataChanged(bool c) override { changed = c; }
    QTabWidget& TabStrip1() override { return tabs; }
    QAbstractButton& AddBtn() override { return addBtn; }
    qint32 AddBtnTag() const override { return tag; }
    void setAddBtnTag(qint32 key) override { tag = key; }
    QLineEdit& Title() override { return title; }
    QLineEdit& RefName() override { return refName; }
    QPlainTextEdit& CourseDescript() override { return descript; }
    QLineEdit& Fee() override { return fee; }
    QLineEdit& Limit() override { return limit; }
    ctl::ListView& AvailChar() override { return availChar; }
    ctl::ListView& UsedChar() override { return usedChar; }
    ctl::FastListView& Students() override { return students; }
    QAbstractButton& InfoBtn() override { return infoBtn; }
    QAbstractButton& RemBtn() override { return remBtn; }
    ctl::ComboBox& ExamList() override { return examList; }
    QAbstractButton& AddSExamBtn() override { return addSExamBtn; }
    ctl::TreeView& MasterResourceList() override { return master; }
    ctl::ComboBox& ShowEventList() override { return showEventList; }

    QString caption;
    // Starts true, so that a fill which never touches the flag fails the first check.
    bool changed = true;
    qint32 tag = 0;
    QTabWidget tabs;
    QPushButton addBtn{QStringLiteral("&Add Course")}, infoBtn, remBtn, addSExamBtn;
    QLineEdit title, refName, fee, limit;
    QPlainTextEdit descript;
    ctl::ListView availChar, usedChar;
    ctl::FastListModel studentRows{QStringList{QStringLiteral("Contact"), QStringLiteral("Paid")}};
    // Holds a pointer to studentRows, which is declared above it so that the model is built first
    // and destroyed last.
    ctl::FastListView students{&studentRows};
    ctl::ComboBox examList, showEventList;
    ctl::TreeView master;
};

class EditorFillsTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        // m_locale copies the default locale when the fixture is built. Putting it back here, not
        // at the end of the test, also covers a test that stops early.
        QLocale::setDefault(m_locale);
        CourseDbTest::TearDown();
    }
    QLocale m_locale;
};

// Fills one editor four times: for a key with no course, twice for a course without students under
// two locales, and once more after a student and an exam are added.
TEST_P(EditorFillsTest, CourseFill)
{
    FakeCourseEditor editor;
    Course_ShowCourse(editor, 4242);
    EXPECT_EQ(editor.caption, QStringLiteral("#Course Deleted#"));
    EXPECT_FALSE(editor.tabs.isEnabled());
    // isHidden tells whether the button itself was hidden. isVisible would be false in any case,
    // as the editor is never shown.
    EXPECT_TRUE(editor.addBtn.isHidden());
    EXPECT_EQ(editor.tag, 4242);
    EXPECT_FALSE(editor.changed);

    const qint32 welding = insert(
        QStringLiteral("INSERT INTO Courses (Title, ReferenceID, Description, Fee, \"Limit\") "
                       "VALUES ('Welding', 'W1', 'Hot work', 1234.5, 12) RETURNING CourseRef"));
    const qint32 evening = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
    const qint32 day = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Day') RETURNING ConcessionRef"));
    exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"), {welding, evening});
    // No characteristic has the key 9999, so this link has no name to show. The lists checked
    // below must hold Evening and Day alone, without an empty entry for it.
    exec(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, 9999)"), {welding});
    eventAt(welding, 20250301, 900, 1000);
    editor.showEventList.addEntry(QStringLiteral("All"), 0);
    editor.showEventList.addEntry(QStringLiteral("Venues"), 1);
    // Moved off the first entry so that the check for index 0 further down proves the fill reset
    // it.
    editor.showEventList.setListIndex(1);

    // The stored fee 1234.5 must come out with two decimals and the separators of the locale in
    // force at the time of the fill.
    const struct {
        const char* locale;
        const char* fee;
    } locales[] = {{"en_GB", "1,234.50"}, {"de_DE", "1.234,50"}};
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        QLocale::setDefault(QLocale(QLatin1String(l.locale)));
        editor.changed = true;
        Course_ShowCourse(editor, welding);
        EXPECT_EQ(editor.fee.text(), QLatin1String(l.fee));
        EXPECT_FALSE(editor.changed);
    }
    EXPECT_EQ(editor.caption, QStringLiteral("Welding"));
    EXPECT_EQ(editor.refName.text(), QStringLiteral("W1"));
    EXPECT_EQ(editor.descript.toPlainText(), QStringLiteral("Hot work"));
    EXPECT_EQ(editor.limit.text(), QStringLiteral("12"));
    EXPECT_TRUE(editor.tabs.isEnabled());
    EXPECT_FALSE(editor.addBtn.isHidden());
    EXPECT_EQ(editor.addBtn.text(), QStringLiteral("&Update Course"));
    EXPECT_EQ(listItems(editor.usedChar), (QStringList{QStringLiteral("!%1=Evening").arg(evening)}));
    EXPECT_EQ(listItems(editor.availChar), (QStringList{QStringLiteral("!%1=Day").arg(day)}));
    // With nobody enrolled there is no student for these two buttons to act on.
    EXPECT_FALSE(editor.infoBtn.isEnabled());
    EXPECT_FALSE(editor.remBtn.isEnabled());
    EXPECT_EQ(editor.showEventList.listIndex(), 0);
    EXPECT_EQ(editor.master.nodeCount(), 5);

    // Enrolled students and assessments turn their buttons on.
    const qint32 smith = contact(QStringLiteral("Smith"));
    enrol(welding, smith);
    const qint32 exam = insert(QStringLiteral("INSERT INTO Exam (ExamName) VALUES ('Theory') RETURNING ExamRef"));
    exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {welding, exam});
    // Turned off by hand, so that finding it on again can only be the work of the next fill, which
    // now has an exam to offer.
    editor.addSExamBtn.setEnabled(false);
    Course_ShowCourse(editor, welding);
    EXPECT_EQ(listItems(editor.students.rows()), (QStringList{QStringLiteral("?%1=Smith, Ann").arg(smith)}));
    EXPECT_TRUE(editor.infoBtn.isEnabled());
    EXPECT_EQ(comboEntries(editor.examList), (QStringList{QStringLiteral("%1=Theory").arg(exam)}));
    EXPECT_TRUE(editor.addSExamBtn.isEnabled());
}

struct BrowseCase {
    const char* lblTag;
    qint32 ordinal;
    bool prevEnabled, nextEnabled;
};

// Reads one event in full, then an undated one, then steps through the course's numbers, and ends
// with a number that has no event. The numbers 3, 12 and 1 are stored out of order and with gaps,
// so neither the row order nor the row count can stand in for them.
TEST_P(EditorFillsTest, EventFill)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    const qint32 leap = eventAt(welding, 20240229, 930, 1215, 3);
    const qint32 undated = eventAt(welding, 0, 900, 1000, 12);
    eventAt(welding, 20240101, 900, 1000, 1);
    const qint32 hall = venue(QStringLiteral("Main Hall"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, leap, hall, 20240229, 930, 1215);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 assessor = roleType(QStringLiteral("Assessor"));
    // Made with 0 as its second argument, this role must be missing from the role list checked
    // below.
    roleType(QStringLiteral("Retired"), 0);
    // The course's earliest staff booking is in the assessor role.
    staffRow(welding, undated, 5, tutor, 20250101, 900, 1000);
    staffRow(welding, leap, 5, assessor, 20240229, 930, 1215);
    const qint32 smith = contact(QStringLiteral("Smith"));
    attended(welding, smith, leap);

    FakeEventEditor editor;
    editor.lblTag = QStringLiteral("12");
    // A date that clashes with the one to come: changing only the month gives 31 February, and 29
    // February does not exist in 2023. The fill has to set the whole date at once.
    editor.eDate.setValue(QDate(2023, 1, 31));
    Course_ShowEvent(welding, 3, editor);
    EXPECT_EQ(editor.caption, QStringLiteral("Event 3"));
    EXPECT_EQ(editor.eventNo.text(), QStringLiteral("3/12"));
    EXPECT_EQ(editor.eventTag, leap);
    EXPECT_EQ(editor.exitTag, welding);
    EXPECT_EQ(editor.eDate.value(), QDate(2024, 2, 29));
    EXPECT_EQ(editor.timeFrom.time(), QTime(9, 30));
    EXPECT_EQ(editor.timeTo.time(), QTime(12, 15));
    EXPECT_EQ(listItems(editor.venueUsed), (QStringList{QStringLiteral("!%1=Main Hall").arg(hall)}));
    EXPECT_EQ(listItems(editor.students), (QStringList{QStringLiteral("!%1=Smith, Ann").arg(smith)}));
    // Smith attended the event without an enrolment on the course, and is listed all the same,
    // with this remark.
    EXPECT_EQ(editor.students.itemAt(1)->subItem(1), QStringLiteral("Not Enrolled"));
    EXPECT_EQ(comboEntries(editor.roleList),
              (QStringList{QStringLiteral("%1=Assessor").arg(assessor), QStringLiteral("%1=Tutor").arg(tutor)}));
    EXPECT_EQ(editor.roleList.currentData32(), assessor);
    // Its staff read with the other lists, once, and shown as the role's.
    EXPECT_EQ(editor.rolesShown, 1);
    EXPECT_EQ(editor.staffUsed.count(), 1);
    EXPECT_NE(editor.staffUsed.findItem(QStringLiteral("!5")), nullptr);
    EXPECT_TRUE(editor.tabs.isEnabled());
    EXPECT_FALSE(editor.warn);

    // No date shows today; no tag shows the ordinal alone.
    editor.lblTag.clear();
    Course_ShowEvent(welding, 12, editor);
    EXPECT_EQ(editor.eDate.value(), QDate::currentDate());
    EXPECT_EQ(editor.eventNo.text(), QStringLiteral("12"));

    // Prev and Next reach the course's numbers as stored (1, 3 and 12 here), whatever count the
    // caller passed.
    const BrowseCase cases[] = {
        {"1", 1, false, true},
        {"12", 12, true, false},
        {"3", 3, true, true},
    };
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE((QByteArray(c.lblTag) + " at " + QByteArray::number(c.ordinal)).toStdString());
        editor.lblTag = QLatin1String(c.lblTag);
        // Both start enabled, so a disabled button is the fill's doing.
        editor.prevBtn.setEnabled(true);
        editor.nextBtn.setEnabled(true);
        Course_ShowEvent(welding, c.ordinal, editor);
        EXPECT_EQ(editor.prevBtn.isEnabled(), c.prevEnabled);
        EXPECT_EQ(editor.nextBtn.isEnabled(), c.nextEnabled);
        // The second number is 12 even when the caller's tag says 1 or 3: it is the course's
        // highest event number, not its count of events, which is three.
        EXPECT_EQ(editor.eventNo.text(), QString::number(c.ordinal) + QStringLiteral("/12"));
    }

    Course_ShowEvent(welding, 77, editor);
    EXPECT_EQ(editor.caption, QStringLiteral("#Event Deleted#"));
    EXPECT_FALSE(editor.tabs.isEnabled());
    EXPECT_FALSE(editor.warn);
}

TB_ENGINE_TESTS(EditorFillsTest);

} // namespace
