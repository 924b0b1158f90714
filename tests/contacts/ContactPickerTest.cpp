/*
 * Seeds contacts in a test database, opens the picker dialog on them, presses its buttons by
 * object name and compares what comes out. Results are read from the picker's two lists, the
 * opener's list or tree, the tables and the global DialogResult. The fixture holds one picker at a
 * time and its helpers act on that one, so a test must create it before it clicks or reads. Chosen
 * rows arrive either through the Add button or straight from the Contact_Fill functions, which
 * skip the selection step. Rights and the fault injector are shared state that has to be put back
 * before other code relies on it.
 */
#include "ContactTestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSelectContacts.h"
#include "courses/data/CourseODBC.h"
#include "platform/controls/Controls.h"
#include "shell/UsersModule.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace contacttest;

namespace {

class ContactPickerTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Every position starts at '9', so a test for a restricted user overwrites the single
        // index it cares about, as the view-only test does with 23.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        // The picker goes first, while the rights string and whatever the base fixture tears down
        // still exist for its destructor.
        m_picker.reset();
        CurrentSecurityRights.clear();
        ContactDbTest::TearDown();
    }

    // The new picker is constructed before the assignment destroys the old one. A reference
    // returned by an earlier call dangles from then on, so a test that opens twice must go on with
    // the second reference.
    frmSelectContacts& open(int mode, ctl::ListView& target, qint32 ref1 = 0, qint32 ref2 = 0, qint32 ref3 = 0)
    {
        m_picker = std::make_unique<frmSelectContacts>();
        m_picker->Form_Setup(mode, target, ref1, ref2, ref3);
        m_picker->show();
        return *m_picker;
    }
    frmSelectContacts& picker() { return *m_picker; }
    // ASSERT_NE returns from this helper alone: after a wrong name the test is marked failed but
    // carries on with its next line. A disabled button ignores click(), so the call has no effect
    // then and reports nothing.
    void click(const char* name)
    {
        auto* b = m_picker->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    QString countText() { return m_picker->SelectedLabel->text(); }
    // Compares the whole text, "Surname, Forename", and gives the first match, or -1 when no row
    // has it. Of two contacts with the same name the second can't be reached this way.
    int availableRow(const QString& text)
    {
        const ContactListModel& m = m_picker->ContactList->contacts();
        for (int r = 0; r < m.count(); ++r) {
            if (m.textAt(r) == text)
                return r;
        }
        return -1;
    }
    // Goes the way a user would: select rows, then press Add. The texts must be in the list,
    // because a -1 from availableRow would be passed on as a row number.
    void choose(const QStringList& texts)
    {
        // Without this, rows left selected by an earlier step, or by the search box, would be
        // added along with the ones named.
        m_picker->ContactList->deselectAll();
        for (const QString& t : texts)
            m_picker->ContactList->setRowSelected(availableRow(t), true);
        click("AddCBtn");
    }
    QStringList selectedAvailable()
    {
        QStringList out;
        for (int r : m_picker->ContactList->selectedRowNumbers())
            out << m_picker->ContactList->contacts().textAt(r);
        return out;
    }
    // Flattens a list to "key=text|sub1|sub2" so that one comparison covers keys, texts and order.
    // Both bars are written even for empty cells: a row with nothing but a text reads "?999=Old,
    // Row||".
    static QStringList rows(const ctl::ListView& list)
    {
        QStringList out;
        for (ctl::ListItem* item : list.items())
            out << item->key() + QLatin1Char('=') + item->text() + QLatin1Char('|') + item->subItem(1)
                       + QLatin1Char('|') + item->subItem(2);
        return out;
    }
    // Gives the same format for the picker's own lists, with column 0 as the text. A fourth
    // column, such as the postcode, is not part of the result.
    static QStringList rows(const ctl::FastListModel& list)
    {
        QStringList out;
        for (int r = 0; r < list.count(); ++r)
            out << list.rowKeyAt(r) + QLatin1Char('=') + list.textAt(r) + QLatin1Char('|') + list.textAt(r, 1)
                       + QLatin1Char('|') + list.textAt(r, 2);
        return out;
    }

    // Tests that need something other than open(), such as rows filled before the first show, a
    // modal run or a tree as target, assign this directly. The helpers then work on it just the
    // same.
    std::unique_ptr<frmSelectContacts> m_picker;

private:
    // The contact editor, opened for real, closes at once unless a test answers it.
    dlg::Responder m_editorCloser;
};

TEST_P(ContactPickerTest, CountsChosenContactsOnceEachAgainstTheLimit)
{
    for (const char* s : {"Adams", "Brown", "Cole", "Dunn"})
        contact(QStringLiteral("Al"), QLatin1String(s));
    ctl::ListView target;
    // The 20 passed as the second reference is the limit that appears after the slash. The second
    // picker below gets 0 there and shows a bare count.
    frmSelectContacts& p = open(SelectAddToList, target, 0, 20, 0);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Select Contacts"));
    // The label stays empty until a button writes it; opening the picker does not produce "0/20".
    EXPECT_EQ(countText(), QString());
    EXPECT_EQ(p.ContactList->count(), 4);

    choose({QStringLiteral("Adams, Al"), QStringLiteral("Brown, Al"), QStringLiteral("Cole, Al")});
    EXPECT_EQ(countText(), QStringLiteral("3/20"));
    EXPECT_TRUE(selectedAvailable().isEmpty());
    // Chosen again, a contact is still one row; nothing selected only writes the count.
    choose({QStringLiteral("Brown, Al")});
    click("AddCBtn");
    EXPECT_EQ(p.SelectedList->count(), 3);
    // Row 1 is still Brown, so choosing the contact again neither added a row nor moved the old
    // one to the end.
    EXPECT_EQ(p.SelectedList->rows().textAt(1), QStringLiteral("Brown, Al"));

    click("ClearCBtn");
    EXPECT_EQ(countText(), QStringLiteral("0/20"));

    ctl::ListView other;
    // This destroys the first picker, so p must not be used below.
    frmSelectContacts& q = open(SelectAddToList, other);
    choose({QStringLiteral("Adams, Al"), QStringLiteral("Cole, Al"), QStringLiteral("Dunn, Al")});
    EXPECT_EQ(countText(), QStringLiteral("3"));
    // A contact deleted meanwhile leaves both lists when it is removed.
    exec(QStringLiteral("DELETE FROM Contacts WHERE Cust_Surname = 'Cole'"));
    // The rows are Adams 0, Cole 1 and Dunn 2, so row 1 is the contact just deleted from the
    // table. Removing it takes the count from 3 to 2.
    q.SelectedList->setRowSelected(1, true);
    click("RemCBtn");
    EXPECT_EQ(countText(), QStringLiteral("2"));
    EXPECT_EQ(availableRow(QStringLiteral("Cole, Al")), -1);
}

// A course's whole class is listed as chosen when the picker opens: read by key in parts,
// each contact once with its address, whatever the order asked, one deleted meanwhile left out.
TEST_P(ContactPickerTest, ChosenContactsAreListedOnceEachHoweverMany)
{
    constexpr int kMany = 1201; // more than two parts of keys
    exec(QStringLiteral("INSERT INTO City (City_ID, City) VALUES (13, 'Leeds')"));
    // One statement makes all the rows: i runs from 1 to 1201, since the last step starts from i =
    // 1200, the highest value below the limit. The same i goes into surname and address, which
    // lets the checks below tell whether the columns of a row belong together.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Contacts (Cust_Surname, Cust_Forename, Cust_Addr1, Cust_City, Cust_Postcode) "
                        "SELECT ? || CAST(i AS TEXT), ?, ? || CAST(i AS TEXT), 13, ? FROM n"),
         {kMany, QStringLiteral("Many"), QStringLiteral("Al"), QStringLiteral("Road "), QStringLiteral("LS1")});
    QList<qint32> refs;
    // Descending, so the order asked for differs from ascending key order. A list that came back
    // in key order would fail the checks on the first and last rows.
    db().readColumns(
        QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname LIKE ? ORDER BY ContactRef DESC"),
        {QStringLiteral("Many%")}, [&](const ado::RowView& r) { refs << qint32(r.integer(0)); });
    ASSERT_EQ(refs.size(), kMany);
    const qint32 gone = refs.at(700);
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {gone});
    // The request now has 1203 entries: 1201 different keys, of which one is deleted, plus two
    // repeats. That leaves 1200 rows, which is kMany - 1.
    refs << refs.at(3) << refs.at(900); // asked for twice

    ctl::FastListModel list{
        {QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Postcode")}};
    // Receives the keys that were found, so the deleted one must be missing from it as well as
    // from the list.
    QSet<qint32> existing;
    ASSERT_TRUE(Contact_FillContactInfoList(refs, list, existing));
    EXPECT_EQ(list.count(), kMany - 1);
    EXPECT_EQ(existing.size(), kMany - 1);
    EXPECT_FALSE(existing.contains(gone));
    EXPECT_EQ(list.findKey(gone), -1);
    // In the order asked, each with its own columns.
    EXPECT_EQ(list.keyAt(0), refs.first());
    const QString top = list.textAt(0);
    // Cuts the number out of the name: in "Many57, Al" the comma is at 6, so two characters are
    // taken from position 4, giving "57". Reading it from the row avoids assuming that contact
    // keys and i run in step.
    const QString n = top.mid(4, top.indexOf(QLatin1Char(',')) - 4);
    EXPECT_EQ(top, QStringLiteral("Many") + n + QStringLiteral(", Al"));
    EXPECT_EQ(list.textAt(0, 1), QStringLiteral("Road ") + n);
    EXPECT_EQ(list.textAt(0, 2), QStringLiteral("Leeds"));
    EXPECT_EQ(list.textAt(0, 3), QStringLiteral("LS1"));
    // The last row has index 1199 but holds the key at 1200 in the request: the deleted key at 700
    // moved each later one up by one, and the repeats at the end added nothing.
    EXPECT_EQ(list.keyAt(kMany - 2), refs.at(kMany - 1));

    // Asked again, the rows already listed stay as they are.
    ASSERT_TRUE(Contact_FillContactInfoList(refs, list, existing));
    EXPECT_EQ(list.count(), kMany - 1);
}

// Refresh reads the chosen rows again in their places in one go; a read that fails leaves
// them as they were, with one message, not a message for each row.
TEST_P(ContactPickerTest, RefreshRereadsTheChosenRowsInPlaceOrLeavesThemWhenTheReadFails)
{
    QList<qint32> keys;
    // Cole, Adams, Brown is deliberately not alphabetical, so a refresh that sorted the rows or
    // appended them again would show.
    for (const char* s : {"Cole", "Adams", "Brown"})
        keys << contact(QStringLiteral("Al"), QLatin1String(s), QStringLiteral("1 Road"));
    ctl::ListView target;
    frmSelectContacts& p = open(SelectAddToList, target);
    QSet<qint32> existing;
    // Fills the picker's own list directly, which fixes the order of the rows without going
    // through the available list.
    ASSERT_TRUE(Contact_FillContactInfoList(keys, p.SelectedList->rows(), existing));
    const QStringList before = rows(p.SelectedList->rows());

    // Changed before the failing refresh: if that refresh let any new data through, the second row
    // would already read Ames and differ from the copy taken above.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Surname = 'Ames', Cust_Addr1 = '2 Lane' WHERE ContactRef = ?"),
         {keys[1]});
    dlg::Responder responder;
    // The text has to match the start of the query that the refresh runs. If that query is
    // reworded, the read succeeds and the checks below fail.
    failStatementsStartingWith(QStringLiteral("SELECT Contacts.ContactRef"), responder);
    click("RefBtn");
    // The injector is static and outlives the responder's use here, so it is removed before the
    // second refresh, which has to read successfully.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(rows(p.SelectedList->rows()), before);

    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {keys[2]});
    click("RefBtn");
    const QString key = QStringLiteral("?%1=");
    // Cole keeps the first place, Adams has become Ames in the second, and the deleted Brown is
    // gone. The last cell is empty because these contacts have no city.
    EXPECT_EQ(rows(p.SelectedList->rows()), (QStringList{key.arg(keys[0]) + QStringLiteral("Cole, Al|1 Road|"),
                                                         key.arg(keys[1]) + QStringLiteral("Ames, Al|2 Lane|")}));
    EXPECT_EQ(countText(), QStringLiteral("2"));
}

TEST_P(ContactPickerTest, TypingNarrowsFromTheRowFound)
{
    contact(QStringLiteral("Jane"), QStringLiteral("Smith"));
    contact(QStringLiteral("Tom"), QStringLiteral("Smythe"));
    contact(QStringLiteral("Al"), QStringLiteral("Adams"));
    ctl::ListView target;
    frmSelectContacts& p = open(SelectAddToList, target);
    p.SearchBox->setFocus();
    QTest::keyClicks(p.SearchBox, QStringLiteral("smy"));
    EXPECT_EQ(selectedAvailable(), QStringList{QStringLiteral("Smythe, Tom")});
    QTest::keyClick(p.SearchBox, Qt::Key_Backspace);
    // The box now holds "sm", which Smith also matches and which a search from the top would find
    // first. The selection stays on Smythe because the row already found still matches.
    EXPECT_EQ(selectedAvailable(), QStringList{QStringLiteral("Smythe, Tom")});
    // Esc empties the box, which selects the first row, and leaves the picker open.
    QTest::keyClick(p.SearchBox, Qt::Key_Escape);
    EXPECT_EQ(p.SearchBox->text(), QString());
    EXPECT_TRUE(p.isVisible());
    // value(0) yields an empty string when nothing is selected, so a failure here is reported as a
    // mismatch instead of an index out of range.
    EXPECT_EQ(selectedAvailable().value(0), QStringLiteral("Adams, Al"));
}

TEST_P(ContactPickerTest, ViewOnlyUserCannotAddContacts)
{
    // This one character is lowered before the picker is built. AddBtn and ID_New must then be
    // off, while ID_Add, which puts a listed contact among the chosen, stays on.
    CurrentSecurityRights[23] = QLatin1Char('1');
    ctl::ListView target;
    frmSelectContacts& p = open(SelectAddToList, target);
    EXPECT_FALSE(p.AddBtn->isEnabled());
    p.showMenu(true, QPoint());
    EXPECT_FALSE(p.Menu->findChild<QAction*>(QStringLiteral("ID_New"))->isEnabled());
    EXPECT_TRUE(p.Menu->findChild<QAction*>(QStringLiteral("ID_Add"))->isEnabled());
    EXPECT_FALSE(p.Menu->findChild<QAction*>(QStringLiteral("ID_Remove"))->isEnabled());
    // Closes the popup so that it is not still open when the fixture destroys the picker.
    p.Menu->hide();
}

// Under its caption, the name search is as wide as the list it searches: a long name typed
// there shows whole, and finds its row.
TEST_P(ContactPickerTest, TheNameSearchIsAsWideAsTheListItSearches)
{
    contact(QStringLiteral("Maximilian"), QStringLiteral("Featherstonehaugh"));
    contact(QStringLiteral("Al"), QStringLiteral("Adams"));
    ctl::ListView target;
    // Not made with open(), which would show the dialog straight away; here showModal below has to
    // be the call that shows it.
    m_picker = std::make_unique<frmSelectContacts>();
    m_picker->Form_Setup(SelectAddToList, target, 0, 0, 0);
    dlg::Responder responder;
    // The checks sit inside the handler and would be skipped without a trace if it were not
    // called. The flag turns that into a failure.
    bool shown = false;
    responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        shown = true;
        QLineEdit* box = m_picker->SearchBox;
        QTest::keyClicks(box, QStringLiteral("Featherstonehaugh, Max"));
        EXPECT_EQ(box->width(), m_picker->ContactList->width());
        // Compares the drawn width of the typed text with the inside of the box, keeping 8 pixels
        // in reserve, so a text that barely fits does not pass.
        EXPECT_LT(box->fontMetrics().horizontalAdvance(box->text()), box->contentsRect().width() - 8);
        EXPECT_EQ(selectedAvailable(), QStringList{QStringLiteral("Featherstonehaugh, Maximilian")});
        // Ends the modal run; showModal can return once the dialog is closed.
        d->reject();
    });
    dlg::showModal(m_picker.get());
    EXPECT_TRUE(shown);
}

TEST_P(ContactPickerTest, SavedContactMakesTheResultOneAndCloseBoxHandsNothingBack)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    ctl::ListView target;
    // A row that is not among the contacts, so it shows whether the opener's list was written to.
    target.addItem(QStringLiteral("?999"), QStringLiteral("Old, Row"));
    frmSelectContacts& p = open(SelectOrganisationContacts, target);
    int opened = 0;
    dlg::Responder editors;
    // Stands in for the user in the contact editor that ViewBtn opens: it checks that the editor
    // has Ann's key, changes her name in the table and closes.
    editors.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        ++opened;
        EXPECT_EQ(static_cast<frmAddContact*>(d)->RecordKey(), QString::number(ann));
        exec(QStringLiteral("UPDATE Contacts SET Cust_Forename = 'Anna' WHERE ContactRef = ?"), {ann});
        d->reject();
        // Set after reject(), so that nothing done while closing can overwrite the value the
        // picker reads as the saved contact.
        DialogResult = ann; // as the editor leaves it after a save
    });
    p.ContactList->setCurrentRowSelected(0);
    choose({QStringLiteral("Lee, Ann")});
    // Selected a second time because adding the contact clears the selection in the available
    // list, and ViewBtn needs a row to open.
    p.ContactList->setCurrentRowSelected(0);
    click("ViewBtn");
    EXPECT_EQ(opened, 1);
    // The saved name shows in both lists.
    EXPECT_EQ(p.SelectedList->rows().textAt(0), QStringLiteral("Lee, Anna"));
    EXPECT_EQ(availableRow(QStringLiteral("Lee, Anna")), 0);
    p.reject();
    // The close box hands back no rows, but the result is still 1 because a contact was saved in
    // the meantime, which tells the opener that names may have changed.
    EXPECT_EQ(DialogResult, 1);
    EXPECT_EQ(rows(target), QStringList{QStringLiteral("?999=Old, Row||")});

    // Exit without editing hands back and returns 0.
    frmSelectContacts& q = open(SelectOrganisationContacts, target);
    Contact_FillContactInfo(ann, q.SelectedList->rows());
    click("ExitBtn");
    EXPECT_FALSE(q.isVisible());
    EXPECT_EQ(DialogResult, 0);
    // In this mode the chosen contacts replace the opener's rows, so Ann takes the place of the
    // old row and the count is 1, not 2.
    EXPECT_EQ(target.count(), 1);
}

TEST_P(ContactPickerTest, EnrolmentOverTheLimitIsRefusedAndThePickerStaysOpen)
{
    QList<qint32> keys;
    // One contact more than the limit of 20. The surname number is padded to two digits, S00 to
    // S20, so text order and number order agree.
    for (int i = 0; i < 21; ++i)
        keys << contact(QStringLiteral("F%1").arg(i), QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')));
    const qint32 pottery = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    ctl::ListView students;
    frmSelectContacts& p = open(SelectEnrolStudents, students, pottery, 20, 0);
    for (qint32 k : keys)
        Contact_FillContactInfo(k, p.SelectedList->rows());
    dlg::Responder responder;
    click("ExitBtn");
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text,
              QStringLiteral("This Course has a max limit of 20 enrollments.\nPlease remove some and try again.\n"
                             "Nothing was enrolled or removed."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Course Enrollment"));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);

    // Row 20 is the twenty-first and last. Exactly 20 chosen must then be accepted, as the limit
    // itself is allowed.
    p.SelectedList->setRowSelected(20, true);
    click("RemCBtn");
    EXPECT_EQ(countText(), QStringLiteral("20/20"));
    // Drops the refusal recorded above; otherwise the check for no messages would find it again.
    responder.clear();
    click("ExitBtn");
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {pottery}), 20);
    // The caller's list is not the picker's to write.
    EXPECT_EQ(students.count(), 0);
}

// The students were changed (one dropped, two chosen), then another copy deleted the course or
// one of them: Exit writes nothing, the drop included, says so, and the picker stays open with
// its choice to be changed; closed with its close box instead, it says again that nothing was
// written.
TEST_P(ContactPickerTest, EnrolmentOnACourseOrOfAContactDeletedMeanwhileWritesNothing)
{
    // Each case names what is deleted behind the picker's back and the messages Exit must then
    // give, in full and in order.
    const struct {
        const char* name;
        bool courseGone;
        QStringList messages; // "title|text"
    } cases[] = {
        {"the course",
         true,
         {QStringLiteral("Course Enrollment|This record no longer exists: another user may have deleted it.")}},
        {"a student",
         false,
         {QStringLiteral("Warning|The details of 'Gone, Gil' have been deleted\nEnrollment skipped\n"
                         "Nothing was enrolled or removed.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 pottery = key(
            QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
        const qint32 dropped = contact(QStringLiteral("Dee"), QStringLiteral("Dropped"));
        const qint32 stays = contact(QStringLiteral("Sue"), QStringLiteral("Stays"));
        const qint32 gone = contact(QStringLiteral("Gil"), QStringLiteral("Gone"));
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"), {pottery, dropped});
        // Packs two counts into one number: rows of the dropped student times 100, plus rows of
        // anyone else. 100 means nothing changed; had the drop and both new enrolments been
        // written, it would be 2. The course is not part of the condition, so rows of a deleted
        // course count too.
        const auto enrolled = [&] {
            return count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {dropped}) * 100
                   + count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef <> ?"), {dropped});
        };
        ctl::ListView students;
        // As the course editor opens it: with the course's students.
        m_picker = std::make_unique<frmSelectContacts>();
        frmSelectContacts& p = *m_picker;
        p.Form_Setup(SelectEnrolStudents, students, pottery, 0, 0);
        Contact_FillContactInfo(dropped, p.SelectedList->rows());
        p.show();
        // The student enrolled in the table is taken out of the chosen list, so Exit has a removal
        // to make as well as two additions. Either one written alone would change enrolled().
        p.SelectedList->setRowSelected(0, true);
        click("RemCBtn");
        for (qint32 k : {stays, gone})
            Contact_FillContactInfo(k, p.SelectedList->rows());
        // Deleted after the rows are in the chosen list, so the picker still holds a course or
        // contact that the tables no longer have when Exit is pressed.
        if (c.courseGone)
            exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {pottery});
        else
            exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {gone});
        dlg::Responder responder;
        const auto shown = [&responder] {
            QStringList out;
            for (const dlg::Asked& m : responder.messages())
                out << m.title + QLatin1Char('|') + m.text;
            return out;
        };
        click("ExitBtn");
        EXPECT_EQ(shown(), c.messages);
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(rows(p.SelectedList->rows()).size(), 2);
        EXPECT_EQ(enrolled(), 100); // the dropped student still enrolled, nobody else
        responder.clear();
        p.close();
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(shown(), QStringList{QStringLiteral("Course Enrollment|Nothing was enrolled or removed.")});
        EXPECT_EQ(enrolled(), 100);
        // enrolled() counts the whole table, so rows left here would be added to the next case's
        // figures.
        exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
        exec(QStringLiteral("DELETE FROM Contacts"));
    }
}

TEST_P(ContactPickerTest, AttendeesAndCandidatesAreStoredForTheCourseAndEventOrAssessmentGiven)
{
    QList<qint32> people;
    for (int i = 0; i < 4; ++i)
        people << contact(QStringLiteral("F%1").arg(i), QStringLiteral("S%1").arg(i));
    const auto course = [&](const QString& title) {
        return key(QStringLiteral("INSERT INTO Courses (Title) VALUES (?) RETURNING CourseRef"), {title});
    };
    const qint32 maths = course(QStringLiteral("Maths")), art = course(QStringLiteral("Art"));
    // The event's number within the course is 1, but its key is what the test uses from here on:
    // the attendance rows below store this key in their EventNo column.
    const qint32 event = key(
        QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo) VALUES (?, 1) RETURNING EventRef"), {maths});
    const qint32 exam = key(QStringLiteral("INSERT INTO Exam (ExamName, ResultFormat) VALUES ('Final', '%') "
                                           "RETURNING ExamRef"));
    // Each: one row the new list drops, one that stays (a candidate with a result), and one
    // of another course.
    const QString attended = QStringLiteral(
        "INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)");
    exec(attended, {maths, people[3], event});
    exec(attended, {maths, people[0], event});
    exec(attended, {art, people[3], event});
    const QString candidate = QStringLiteral(
        "INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult) VALUES (?, ?, ?, ?)");
    exec(candidate, {maths, exam, people[3], 0});
    exec(candidate, {maths, exam, people[0], 71});
    exec(candidate, {art, exam, people[3], 0});

    const auto person = [&](int i, const char* more = "") { return QString::number(people[i]) + QLatin1String(more); };
    // The second placeholder in each query takes ref3, the event or the exam. The candidate query
    // also shows result and format: the existing candidate stays ":71", still without a format,
    // which proves the row was kept and not written anew, while new candidates start at 0 with the
    // exam's own format and read ":0%".
    const struct {
        int mode;
        qint32 ref3;
        const char* rows; // ContactRef and what else shows the row, for one course
        QStringList maths, art;
    } cases[] = {
        {SelectEventAttendees,
         event,
         "SELECT ContactRef || '' FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ? ORDER BY ContactRef",
         {person(0), person(1), person(2)},
         {person(3)}},
        {SelectExamCandidates,
         exam,
         "SELECT ContactRef || ':' || CAST(ExamResult AS INTEGER) || ResultFormat FROM StudentExams "
         "WHERE CourseRef = ? AND ExamRef = ? ORDER BY ContactRef",
         {person(0, ":71"), person(1, ":0%"), person(2, ":0%")},
         {person(3, ":0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ctl::ListView students;
        frmSelectContacts& p = open(c.mode, students, maths, 0, c.ref3);
        // Person 3 is left out, so the row in Maths has to go. The same person's row in Art, with
        // the same event or exam, must survive because the course differs.
        for (int i = 0; i < 3; ++i)
            Contact_FillContactInfo(people[i], p.SelectedList->rows());
        click("ExitBtn");
        EXPECT_FALSE(p.isVisible());
        // Reads the table back for one course, so the same query checks both the course that was
        // edited and the one that must be untouched.
        const auto stored = [&](qint32 courseRef) {
            QStringList out;
            for (auto rs = db().openRecordset(QLatin1String(c.rows), {courseRef, c.ref3}); !rs->eof(); rs->moveNext())
                out << rs->value(0).toString();
            return out;
        };
        EXPECT_EQ(stored(maths), c.maths);
        EXPECT_EQ(stored(art), c.art);
        EXPECT_EQ(students.count(), 0); // the opener reloads its own list
    }
}

struct ModeCase {
    int mode;
    QStringList expected; // the opener's rows after Exit, "key=text|sub1|sub2"
};

// Derives from the picker fixture for its helpers. Tests written for the base suite are not run
// again under this one.
class ContactPickerModeTest : public ContactPickerTest {};

TEST_P(ContactPickerModeTest, EachListModeHandsBackItsRows)
{
    const qint32 town = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                            QStringLiteral("City_ID"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1 High St"), town);
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2 Low Rd"), town);
    // Bob alone gets a job title, so Ann's empty cell and Bob's "Clerk" show that the title is
    // read for each contact.
    exec(QStringLiteral("UPDATE Contacts SET JobTitle = 'Clerk', Cust_Postcode = 'LS1' WHERE ContactRef = ?"), {bob});
    const QString a = QStringLiteral("?%1").arg(ann), b = QStringLiteral("?%1").arg(bob);

    // The opener starts with Ann under a text that is not her name, and with an unrelated row ?77.
    // The first tells whether a mode rewrites rows already present, the second whether it removes
    // rows that were not chosen.
    const ModeCase cases[] = {
        // Only missing keys are added; nothing leaves the opener's list.
        {SelectAddToList,
         {a + QStringLiteral("=Kept, Text||"), QStringLiteral("?77=Other, Row||"), b + QStringLiteral("=Ray, Bob||")}},
        // The list becomes the chosen contacts with their job titles.
        {SelectOrganisationContacts, {a + QStringLiteral("=Lee, Ann||"), b + QStringLiteral("=Ray, Bob|Clerk|")}},
        // Address and city, not the postcode.
        {SelectAwardRecipients,
         {a + QStringLiteral("=Lee, Ann|1 High St|Leeds"), b + QStringLiteral("=Ray, Bob|2 Low Rd|Leeds")}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ctl::ListView target;
        // Three columns are set up because rows() reads the text and two further cells of each
        // row.
        target.setColumns({QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City")});
        target.addItem(a, QStringLiteral("Kept, Text"));
        target.addItem(QStringLiteral("?77"), QStringLiteral("Other, Row"));
        frmSelectContacts& p = open(c.mode, target);
        Contact_FillContactInfo(ann, p.SelectedList->rows());
        Contact_FillContactInfo(bob, p.SelectedList->rows());
        click("ExitBtn");
        EXPECT_EQ(rows(target), c.expected);
    }
}

TEST_P(ContactPickerModeTest, AttendeesGoUnderEachSelectedEvent)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Ray"));
    ctl::TreeView tree;
    // Each event node "?11" gets two groups beneath it, attendance "A11" and venues "V11". The
    // number after the letter ties a group to its event.
    for (const char* e : {"11", "12", "13"}) {
        const QString ev = QLatin1String(e);
        tree.addNode(QString(), QLatin1Char('?') + ev, QStringLiteral("Event ") + ev);
        tree.addNode(QLatin1Char('?') + ev, QLatin1Char('A') + ev, QStringLiteral("Attendance"));
        tree.addNode(QLatin1Char('?') + ev, QLatin1Char('V') + ev, QStringLiteral("Venues"));
    }
    // An attendee's key joins contact and event, so the same person can stand under several events
    // without the keys clashing.
    const QString annUnder11 = QStringLiteral("A%1;11").arg(ann);
    // Image 6 marks this node as the one that was there before; nodes added by the picker carry 7,
    // so a replaced node would be noticed.
    tree.addNode(QStringLiteral("A11"), annUnder11, QStringLiteral("Lee, Ann"), 6);
    // Event 11 chosen twice (itself and its venue group), event 12 by its attendance group.
    tree.node(QStringLiteral("?11"))->setSelected(true);
    tree.node(QStringLiteral("V11"))->setSelected(true);
    tree.node(QStringLiteral("A12"))->setSelected(true);

    m_picker = std::make_unique<frmSelectContacts>();
    // Form_Setup takes the tree here, while open() accepts a list view, so the picker is built by
    // hand.
    m_picker->Form_Setup(SelectResourceAttendees, tree, 0, 0, 0);
    Contact_FillContactInfo(ann, m_picker->SelectedList->rows());
    Contact_FillContactInfo(bob, m_picker->SelectedList->rows());
    m_picker->show();
    click("ExitBtn");

    // Describes the children of a group as "key=text/image", with a "u" added when the second
    // image is ImgUser.
    const auto under = [&](const QString& group) {
        QStringList out;
        for (ctl::TreeNode* n : tree.node(group)->children())
            out << n->key() + QLatin1Char('=') + n->text() + QLatin1Char('/') + QString::number(n->image())
                       + (n->secondImage() == ImgUser ? QStringLiteral("u") : QString());
        return out;
    };
    // Ann's node is left as it was, and Bob appears once although two selected nodes lead to event
    // 11. Nobody has been enrolled, so each added name carries the "[not enrolled]" note.
    EXPECT_EQ(under(QStringLiteral("A11")),
              (QStringList{annUnder11 + QStringLiteral("=Lee, Ann/6"),
                           QStringLiteral("A%1;11=Ray, Bob [not enrolled]/7u").arg(bob)}));
    EXPECT_EQ(under(QStringLiteral("A12")),
              (QStringList{QStringLiteral("A%1;12=Lee, Ann [not enrolled]/7u").arg(ann),
                           QStringLiteral("A%1;12=Ray, Bob [not enrolled]/7u").arg(bob)}));
    // Event 13 was not selected through any of its nodes, so it gets no attendees.
    EXPECT_TRUE(under(QStringLiteral("A13")).isEmpty());
}

// Tests written with TEST_P run only once their suite is instantiated, and the derived suite needs
// a line of its own.
TB_ENGINE_TESTS(ContactPickerTest);
TB_ENGINE_TESTS(ContactPickerModeTest);

} // namespace
