// The organisation list window and editor, driven as a person uses them.
#include "OrganisationTestSupport.h"

#include "core/FormSupport.h"
#include "organisations/frmAddOrg.h"
#include "organisations/frmOrganisations.h"
#include "contacts/ContactListModel.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSelectContacts.h"
#include "platform/shell/Shell.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QLabel>
#include <QTest>

using namespace contacttest;
using namespace orgtest;

namespace {

// Looks a widget up by object name anywhere below the screen and checks that it has the type asked
// for. A miss is recorded as a test failure carrying the name, but it does not stop the test. The
// callers use the pointer straight away, so a widget renamed in a form must be renamed here too.
template <class T = QWidget>
T* child(QWidget* screen, const char* name)
{
    T* w = screen->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The click is delivered synchronously. When the button opens a modal window, this returns only
// after that window has closed, which is why a list can be read straight after clicking "AddBtn".
// Answers to messages the click will raise must therefore be queued before the call.
void click(QWidget* screen, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(screen, button), Qt::LeftButton);
}

// Empties the box by program, then sends real key presses, so the box's own limits and edit
// handling apply to the new text. An empty text only clears the box, which the closing test uses
// to remove the name.
void type(QWidget* screen, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(screen, box);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// A double click on a list's row, as the mouse gives it: a click, then the double click.
void doubleClick(ctl::ListView& list, ctl::ListItem* item)
{
    // The rectangle taken next is in viewport coordinates, so the row has to be scrolled into view
    // first or the click would land outside the visible area. The events go to the viewport
    // because that is the widget which receives the mouse in an item view.
    list.scrollToItem(item);
    const QPoint at = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Kept in one place because three tests depend on it: two expect the message, and one expects it
// to be absent after "New &Org".
const char* const kAlreadyOpen = "This Organisation is already open in the window behind this one.";

// Each test runs windows that block, so its actions are stored as steps and the responder runs
// them once the matching modal window is up. The handlers are registered once and forward to
// listStep and editorStep. A test can therefore replace a step between windows, even while an
// outer step is still running.
class OrganisationScreensTest : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        // NoTextCol is a global, so the value found here is kept and put back in TearDown. Without
        // that, this suite's colour would leak into whatever runs next in the same process.
        m_noTextCol = NoTextCol;
        NoTextCol = 0x0000FF;
        rights('9');
        // Makes the tool "ID_Organisations" known to RunRegisteredTool. TearDown takes it out
        // again, so each test starts from a fresh registration.
        RegisterOrganisations();
        // The lambda reads listStep when the window opens, not now, so assigning the member later
        // is enough. A test must set the step before it opens the window, because calling an empty
        // std::function throws.
        m_responder.onModal(QStringLiteral("frmOrganisations"), [this](QDialog* d) { listStep(d); });
        m_responder.onModal(QStringLiteral("frmAddOrg"), [this](QDialog* d) { editorStep(d); });
    }
    // Undoes SetUp with the base class last: the screens are unloaded while everything SetUp
    // prepared still stands, then the tool, the rights and the colour go back.
    void TearDown() override
    {
        UnloadScreens();
        UnregisterTool(QStringLiteral("ID_Organisations"));
        CurrentSecurityRights.clear();
        NoTextCol = m_noTextCol;
        OrganisationDbTest::TearDown();
    }
    // Level in the organisation area; full rights elsewhere.
    void rights(char level)
    {
        // The string holds one level per area, indexed by the area's number. It is rebuilt whole
        // on each call, so a single area changed directly, as the towns test does at index 27,
        // lasts only until the next call.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        CurrentSecurityRights[OrganisationArea] = QLatin1Char(level);
    }
    // Copies the row texts in list order. The steps store such copies in the test's locals because
    // the lists belong to a window that is gone by the time the expectations run.
    static QStringList texts(const ctl::ListView& list)
    {
        QStringList out;
        for (ctl::ListItem* item : list.items())
            out << item->text();
        return out;
    }
    // Holds the queue of answers and the record of what was asked. Answers are used in the order
    // they were queued: Yes, No, Yes for three deletions answers the first, second and third
    // question. clear() forgets earlier messages, while the window handlers stay in force.
    dlg::Responder m_responder;
    // The steps usually capture the test's locals by reference, so they may run only while the
    // test body that set them is still active.
    std::function<void(QDialog*)> listStep;
    std::function<void(QDialog*)> editorStep;
    qint32 m_noTextCol = 0;
};

// Runs the tool once from opening to closing, with two editors opened from inside the list. The
// locals are filled by the steps and mostly checked after the tool returns.
TEST_P(OrganisationScreensTest, ToolListsAddsAndEditsOrganisations)
{
    // Inserted in reverse name order, so that "Alpha, Zulu" in the list shows sorting and not the
    // order of insertion.
    organisation(QStringLiteral("Zulu"));
    organisation(QStringLiteral("Alpha"));
    QStringList listed, afterAdd, afterEdit;
    QString caption, okText, selected;
    bool labelWarned = false;
    listStep = [&](QDialog* list) {
        // The cast is sound because the responder calls this step for windows registered under the
        // name "frmOrganisations". A step assigned to the wrong member would break that.
        auto& screen = static_cast<frmOrganisations&>(*list);
        listed = texts(screen.MainList());
        editorStep = [&](QDialog* d) {
            caption = d->windowTitle();
            okText = child<QAbstractButton>(d, "OkBtn")->text();
            // Read before a name is typed, while the required box is still empty, since the warned
            // label is what a new record should show at first.
            labelWarned = IsLabelWarned(child<QLabel>(d, "Label_0"));
            type(d, "OrgName", QStringLiteral("Mike"));
            type(d, "Addr1", QStringLiteral("1 Mill Lane"));
            // Saving leaves the editor open, so Exit has to be clicked separately. With nothing
            // left unsaved it closes without a question, which the check for an empty message list
            // at the end confirms.
            click(d, "OkBtn");
            click(d, "ExitBtn");
        };
        click(list, "AddBtn");
        afterAdd = texts(screen.MainList());
        // Positions count from one: after the addition the list reads Alpha, Mike, Zulu, so
        // position 2 is Mike, the record to be edited next.
        screen.MainList().setSelectedItem(screen.MainList().itemAt(2));
        // Replaced before "EditBtn" is clicked, because that click opens the editor and runs
        // whichever step is held at that moment.
        editorStep = [&](QDialog* d) {
            EXPECT_EQ(child<QLineEdit>(d, "Addr1")->text(), QStringLiteral("1 Mill Lane"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Editing Mike"));
            type(d, "OrgName", QStringLiteral("Able"));
            click(d, "OkBtn");
            click(d, "ExitBtn");
            // DialogResult is global and is set as the editor closes, so it is read at once,
            // before another window can overwrite it. It carries the key of the organisation last
            // edited.
            EXPECT_EQ(DialogResult, key(QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = 'Able'")));
        };
        click(list, "EditBtn");
        afterEdit = texts(screen.MainList());
        // The rename moves the record from second place to first, so this shows that the selection
        // follows the record and not its position. The null check keeps a lost selection an
        // ordinary failure instead of a crash.
        selected = screen.MainList().selectedItem() ? screen.MainList().selectedItem()->text() : QString();
        click(list, "ExitBtn");
    };
    // Blocks until the list window is closed. If the tool did not run, the locals below would
    // still hold their starting values, so the test stops here.
    ASSERT_TRUE(RunRegisteredTool(QStringLiteral("ID_Organisations")));

    EXPECT_EQ(listed, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zulu")}));
    // The caption is the word followed by the organisation's name. A new record has no name yet,
    // so only the trailing space is left.
    EXPECT_EQ(caption, QStringLiteral("Editing "));
    EXPECT_EQ(okText, QStringLiteral("&Add Record"));
    EXPECT_TRUE(labelWarned);
    EXPECT_EQ(afterAdd, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Mike"), QStringLiteral("Zulu")}));
    EXPECT_EQ(afterEdit, (QStringList{QStringLiteral("Able"), QStringLiteral("Alpha"), QStringLiteral("Zulu")}));
    EXPECT_EQ(selected, QStringLiteral("Able"));
    EXPECT_TRUE(m_responder.messages().isEmpty()) << m_responder.messageTexts().join(u'|').toStdString();
}

// Covers the two ways a save is refused, a missing name and a duplicate, first for an addition and
// then for an update.
TEST_P(OrganisationScreensTest, EmptyNameAndDuplicatesWriteNothing)
{
    const qint32 acme = organisation(QStringLiteral("Acme"), QStringLiteral("A1"));
    const qint32 beta = organisation(QStringLiteral("Beta"));
    // Counted after the two organisations are in place and compared later, so the check does not
    // depend on which rows the database starts with.
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Organisations"));

    editorStep = [&](QDialog* d) {
        auto* tabs = child<QTabWidget>(d, "SSActiveTabs1");
        // Moves away from the first tab on purpose: only then does index 0 after the refused save
        // show that the editor went back to it by itself.
        tabs->setCurrentIndex(2);
        type(d, "Addr1", QStringLiteral("somewhere"));
        click(d, "OkBtn");
        EXPECT_EQ(tabs->currentIndex(), 0);
        // Both values differ from the stored "Acme" and "A1" only in case, so the refusal also
        // shows that the duplicate check ignores case.
        type(d, "OrgName", QStringLiteral("acme"));
        type(d, "RefName", QStringLiteral("a1"));
        click(d, "OkBtn");
        // The caption still offers an addition, and the editor still counts as changed, so the
        // refused record has not been taken for a saved one and leaving still asks.
        EXPECT_EQ(child<QAbstractButton>(d, "OkBtn")->text(), QStringLiteral("&Add Record"));
        EXPECT_TRUE(static_cast<frmAddOrg*>(d)->Warn());
        m_responder.answerMessage(dlg::No); // leave without saving
        click(d, "ExitBtn");
    };
    EXPECT_EQ(OpenOrganisationEditor(0, true), 0);
    // The order matters as well as the wording: the missing name is reported by the first save,
    // the duplicate by the second, and the question about changes by Exit.
    QStringList expected{QStringLiteral("The followings fields must be completed:\r    Organisation\r"),
                         QStringLiteral("Organisation already exists in database."),
                         QStringLiteral("Some of the data has changed.\nOkay to update before exiting?")};
    EXPECT_EQ(m_responder.messageTexts(), expected);
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Form not complete"));
    EXPECT_EQ(m_responder.messages()[1].title, QStringLiteral("Add Organisation"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations")), before);

    // A refused update writes neither the row nor its lists.
    const qint32 vip = characteristic(QStringLiteral("VIP"));
    // Without this, message 0 below would still be the one about the incomplete form from the
    // first editor.
    m_responder.clear();
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        // Rows in this list are found by a key made of a question mark and the database key, so
        // key 7 is looked up as "?7". Facilities use an exclamation mark instead.
        f->AvailCriteria().setSelectedItem(f->AvailCriteria().findItem(QStringLiteral("?%1").arg(vip)));
        // Gives the update something to write besides the organisation's own row. If the lists
        // were written before the duplicate was noticed, OrganChars would no longer be empty at
        // the end.
        click(d, "AddCBtn");
        type(d, "OrgName", QStringLiteral("Acme"));
        type(d, "RefName", QStringLiteral("A1"));
        click(d, "OkBtn");
        EXPECT_TRUE(f->Warn());
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    // Zero means nothing was saved, even though the editor was opened on an existing organisation.
    EXPECT_EQ(OpenOrganisationEditor(beta, true), 0);
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Update Organisation"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Beta'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars")), 0);
    EXPECT_NE(acme, beta);
}

// The save asks its questions about contacts, characteristics and facilities, then writes. The
// same four answers are given twice, first with one write made to fail and then without, so the
// two results can be compared.
TEST_P(OrganisationScreensTest, SaveAsksFirstThenWritesEverythingInOneGo)
{
    const qint32 other = organisation(QStringLiteral("Other"));
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 vip = characteristic(QStringLiteral("VIP"));
    // Inserts a contact with the forename A and returns its new key. The questions name a stored
    // contact by surname and forename, which gives 'Own, A'.
    const auto member = [&](const char* surname, qint32 organRef) {
        return key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('A', ?, ?) "
                                  "RETURNING ContactRef"),
                   {QLatin1String(surname), organRef});
    };
    const qint32 own = member("Own", acme);
    const qint32 taken1 = member("Taken", other);
    const qint32 taken2 = member("Tooken", other);
    const qint32 room = facility(QStringLiteral("Room"), other);

    // One complete editing session: prepare the changes, queue the answers, save, then leave. The
    // answers and the flag are captured by value because the step is kept in a fixture member that
    // outlives this call's arguments.
    const auto run = [&](QList<int> answers, bool fail) {
        m_responder.clear();
        editorStep = [&, answers, fail](QDialog* d) {
            auto* f = static_cast<frmAddOrg*>(d);
            // Puts the two contacts of the other organisation straight into the list, in place of
            // choosing them in the picker. The texts "contact N" are made up here, and they come
            // back in the question about moving the contact.
            for (qint32 c : {taken1, taken2})
                f->ContactInfo().addItem(QStringLiteral("?%1").arg(c), QStringLiteral("contact %1").arg(c));
            f->AvailCriteria().setSelectedItem(f->AvailCriteria().findItem(QStringLiteral("?%1").arg(vip)));
            click(d, "AddCBtn");
            f->AvailFac().setSelectedItem(f->AvailFac().findItem(QStringLiteral("!%1").arg(room)));
            click(d, "AddFBtn");
            for (int a : answers)
                m_responder.answerMessage(a);
            // The fault is set just before the save, so loading the editor is not affected. It
            // hits the facilities' update, so the check that contacts and characteristics are also
            // unchanged shows the writes stand or fall together.
            if (fail)
                failStatementsStartingWith(QStringLiteral("UPDATE Facilities"), m_responder);
            click(d, "OkBtn");
            // An empty injector lets statements through again. It must be reset before Exit and
            // before the checks, or later statements could still be failed.
            ado::Connection::setFaultInjector({});
            m_responder.answerMessage(dlg::No);
            click(d, "ExitBtn");
            EXPECT_TRUE(texts(f->AvailFac()).contains(QStringLiteral("Room"))); // declined, back in the full list
        };
        OpenOrganisationEditor(acme, true);
    };

    // A failure among the writes leaves everything as it was.
    run({dlg::No, dlg::No, dlg::Yes, dlg::No}, true);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), own), acme);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), taken1), other);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars")), 0);
    EXPECT_TRUE(contactChars(own).isEmpty());

    // No, No to both contacts; Yes to the characteristics for the own one; No to the room.
    run({dlg::No, dlg::No, dlg::Yes, dlg::No}, false);
    // Since run() clears the responder first, these texts belong to the second session alone.
    // Indexes 0 to 3 are read below, hence the requirement of at least four.
    const QStringList asked = m_responder.messageTexts();
    ASSERT_GE(asked.size(), 4);
    EXPECT_EQ(asked[0], QStringLiteral("Contact 'contact %1' is already in Organisation 'Other'\nWould you like to "
                                       "remove from 'Other' and add to this Organisation?")
                            .arg(taken1));
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Change Contact Organisation"));
    EXPECT_EQ(asked[2],
              QStringLiteral("Would you like to apply the Organisation Characteristics to contact 'Own, A'?"));
    EXPECT_EQ(m_responder.messages()[2].title, QStringLiteral("Organisation Characteristics"));
    EXPECT_EQ(m_responder.messages()[3].title, QStringLiteral("Change Facility Organisation"));
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), taken1), other);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), taken2), other);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), own), acme);
    EXPECT_EQ(organOf(QStringLiteral("Facilities"), QStringLiteral("FacilityRef"), room), other);
    // Exactly one characteristic: the failed session left nothing behind and the second one
    // applied it once.
    EXPECT_EQ(contactChars(own), QList<qint32>{vip});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars WHERE OrganRef = ?"), {acme}), 1);
}

// Another copy changes one field of the organisation while this editor has it open; the
// person types into another and saves. Each change stands, and the editor shows both.
TEST_P(OrganisationScreensTest, ASaveWritesOnlyWhatWasTypedAndAnotherCopysChangeStands)
{
    // Each row names a database column and the box that shows it, once for the other copy's change
    // and once for the typed one. The names are not always alike, as with OrganName and OrgName or
    // TelOut and Telout. The first and last rows put the name on opposite sides of the conflict.
    const struct {
        const char* otherColumn;
        const char* otherBox;
        const char* typedBox;
        const char* typedColumn;
    } cases[] = {
        {"OrganName", "OrgName", "Addr2", "Addr2"},
        {"Postcode", "Postcode", "Telout", "TelOut"},
        {"URL", "URL", "OrgName", "OrganName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherColumn);
        // Each case gets its own organisation with its own name, so a change made by one case
        // cannot satisfy or disturb the next.
        const qint32 org = organisation(QStringLiteral("Org ") + QLatin1String(c.otherColumn));
        // A column name cannot be a bound parameter, so it is joined into the statement. It comes
        // from the table of cases above, while the key is bound as usual.
        const auto stored = [&](const char* column) {
            return db()
                .scalar(QStringLiteral("SELECT ") + QLatin1String(column)
                            + QStringLiteral(" FROM Organisations WHERE OrganRef = ?"),
                        {org})
                .toString();
        };
        QString otherShown, typedShown;
        editorStep = [&](QDialog* d) {
            // Runs after the editor has loaded the record, so what the editor holds for this
            // column is now out of date. A save that wrote all boxes would put the old value back.
            exec(QStringLiteral("UPDATE Organisations SET ") + QLatin1String(c.otherColumn)
                     + QStringLiteral(" = ? WHERE OrganRef = ?"),
                 {QStringLiteral("Other"), org});
            type(d, c.typedBox, QStringLiteral("Typed"));
            click(d, "OkBtn");
            // Read after the save and before Exit: the box for the other copy's column was never
            // touched here, so "Other" can only have come from reading the stored record again.
            otherShown = child<QLineEdit>(d, c.otherBox)->text();
            typedShown = child<QLineEdit>(d, c.typedBox)->text();
            click(d, "ExitBtn");
        };
        m_responder.clear();
        OpenOrganisationEditor(org, true);

        EXPECT_TRUE(m_responder.messages().isEmpty()) << m_responder.messageTexts().join(u'|').toStdString();
        EXPECT_EQ(stored(c.otherColumn), QStringLiteral("Other"));
        EXPECT_EQ(stored(c.typedColumn), QStringLiteral("Typed"));
        EXPECT_EQ(otherShown, QStringLiteral("Other"));
        EXPECT_EQ(typedShown, QStringLiteral("Typed"));
    }
}

// One tick is the only change in three of the cases, and the remaining one also empties the name.
// All cases use the same organisation, so the saving case has to come last: the earlier ones
// expect Board to be still 0.
TEST_P(OrganisationScreensTest, ClosingAsksAboutChangesIncludingALoneTick)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    // A result of 0 or 1 says whether the editor closes without or with a save. For 1 the opener
    // gets the organisation's key, not the number 1.
    struct Case {
        const char* what;
        int answer;
        bool emptyName;
        int result; // -1: stays open
    };
    for (const Case& c :
         {Case{"cancel stays", dlg::Cancel, false, -1}, Case{"yes without a name stays", dlg::Yes, true, -1},
          Case{"no closes", dlg::No, false, 0}, Case{"yes saves", dlg::Yes, false, 1}}) {
        SCOPED_TRACE(c.what);
        m_responder.clear();
        bool stayed = false;
        editorStep = [&](QDialog* d) {
            if (c.emptyName)
                type(d, "OrgName", QString());
            // The space key toggles the box as a person at the keyboard would, so the change goes
            // through the form's own handling.
            QTest::keyClick(child<QAbstractButton>(d, "AwardBoardChk"), Qt::Key_Space);
            m_responder.answerMessage(c.answer);
            click(d, "ExitBtn");
            stayed = d->isVisible();
            // An editor that stayed open has to be left with No, because the call that opened it
            // returns only when it closes. This second question comes after message 0 and does not
            // disturb the checks on it.
            if (stayed) {
                m_responder.answerMessage(dlg::No);
                click(d, "ExitBtn");
            }
        };
        const int result = OpenOrganisationEditor(acme, true);
        EXPECT_EQ(stayed, c.result < 0);
        EXPECT_EQ(m_responder.messages()[0].text,
                  QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"));
        EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Warning"));
        // When the editor first stayed open, its final result comes from the extra exit in the
        // step, so it says nothing about the answer under test and is not checked.
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result == 1 ? acme : 0);
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Board FROM Organisations WHERE OrganRef = ?"), {acme}).toInt(),
                  c.result == 1 ? 1 : 0);
    }
}

TEST_P(OrganisationScreensTest, AViewedOrganisationOffersNothingToChangeAndClosesWithoutAQuestion)
{
    organisation(QStringLiteral("Acme"));
    rights('2'); // may add, not edit: the list's button reads "&View"
    // boxEnabled and closed start at the opposite of what is expected. If the editor's step never
    // ran, they would fail the test instead of letting it pass unnoticed.
    bool boxEnabled = true, ticked = false, closed = false;
    listStep = [&](QDialog* list) {
        auto& screen = static_cast<frmOrganisations&>(*list);
        screen.MainList().setSelectedItem(screen.MainList().itemAt(1));
        editorStep = [&](QDialog* d) {
            auto* box = child<QAbstractButton>(d, "AwardBoardChk");
            boxEnabled = box->isEnabled();
            // Tries the mouse and then the key, since either could toggle a tick box. With one
            // working route the box would end up ticked and the check after it would catch it.
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Space);
            ticked = box->isChecked();
            click(d, "ExitBtn");
            closed = !d->isVisible();
            if (!closed) { // trapped: let the test go on
                static_cast<frmAddOrg*>(d)->setWarn(false);
                d->done(0);
            }
        };
        click(list, "EditBtn");
        click(list, "ExitBtn");
    };
    m_responder.clear();
    RunRegisteredTool(QStringLiteral("ID_Organisations"));
    EXPECT_FALSE(boxEnabled);
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(m_responder.messages().isEmpty()) << m_responder.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE Board = 1")), 0);
}

// Looks at level 1 in the editor and in the list, then goes back to level 9 for a deletion of
// several organisations at once.
TEST_P(OrganisationScreensTest, RightsDecideViewingEditingAndDeleting)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    organisation(QStringLiteral("Beta"));
    organisation(QStringLiteral("Gamma"));

    // Level 1: view only, even when the opener asks for editing.
    rights('1');
    bool editable = true;
    editorStep = [&](QDialog* d) {
        editable = !child<QLineEdit>(d, "OrgName")->isReadOnly();
        click(d, "ExitBtn");
    };
    // The second argument asks for editing. The box is still read-only, so the user's level
    // overrides what the opener asks for.
    OpenOrganisationEditor(acme, true);
    EXPECT_FALSE(editable);

    QString editText;
    bool addEnabled = false, delEnabled = true;
    listStep = [&](QDialog* list) {
        editText = child<QAbstractButton>(list, "EditBtn")->text();
        addEnabled = child<QAbstractButton>(list, "AddBtn")->isEnabled();
        delEnabled = child<QAbstractButton>(list, "DelBtn")->isEnabled();
        auto& screen = static_cast<frmOrganisations&>(*list);
        screen.MainList().setSelectedItem(screen.MainList().itemAt(1));
        // The Delete key is a second way to delete, separate from the disabled button, and has to
        // be refused as well. The count of three after the tool closes shows that it was.
        QTest::keyClick(&screen.MainList(), Qt::Key_Delete);
        click(list, "ExitBtn");
    };
    RunRegisteredTool(QStringLiteral("ID_Organisations"));
    EXPECT_EQ(editText, QStringLiteral("&View"));
    EXPECT_FALSE(addEnabled);
    EXPECT_FALSE(delEnabled);
    // Row 1 is the placeholder that organisations' contacts fall back to, so it is left out and
    // only the three added here are counted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganRef > 1")), 3);

    // Level 9: Yes, No, Yes deletes the first and third.
    rights('9');
    listStep = [&](QDialog* list) {
        auto& screen = static_cast<frmOrganisations&>(*list);
        for (ctl::ListItem* item : screen.MainList().items())
            item->setSelected(true);
        // The answers are queued in list order: Acme goes, Beta is kept, Gamma goes. That leaves
        // Beta alone in the list and one row in the table.
        for (int a : {dlg::Yes, dlg::No, dlg::Yes})
            m_responder.answerMessage(a);
        click(list, "DelBtn");
        EXPECT_EQ(texts(screen.MainList()), QStringList{QStringLiteral("Beta")});
        click(list, "ExitBtn");
    };
    m_responder.clear();
    RunRegisteredTool(QStringLiteral("ID_Organisations"));
    // Stops the test when the number of questions is wrong, because the messages are read by index
    // next.
    ASSERT_EQ(m_responder.messages().size(), 3);
    EXPECT_EQ(m_responder.messages()[0].text, QStringLiteral("Okay to delete item 'Acme'"));
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganRef > 1")), 1);
}

TEST_P(OrganisationScreensTest, ADeleteRunPassesOverThePlaceholderAndEndsAtAFailedDelete)
{
    // Gives row 1 a name, so that it is listed under "None", after Acme, Beta and Gamma in name
    // order.
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'None' WHERE OrganRef = 1"));
    for (const char* name : {"Acme", "Beta", "Gamma"})
        exec(QStringLiteral("INSERT INTO Organisations (OrganName, ReferenceID) VALUES (?, '')"),
             {QLatin1String(name)});
    // Acme's contact moves to the placeholder as Acme goes: that write is made to fail.
    exec(QStringLiteral("INSERT INTO Contacts (Cust_Surname, OrganRef) SELECT 'Lee', OrganRef FROM Organisations "
                        "WHERE OrganName = 'Acme'"));
    rights('9');
    QStringList left, selected;
    listStep = [&](QDialog* list) {
        auto& screen = static_cast<frmOrganisations&>(*list);
        for (ctl::ListItem* item : screen.MainList().items())
            item->setSelected(true);
        // Acme: Yes, but its delete fails (Cancel on the error); nothing after it is asked.
        m_responder.answerMessage(dlg::Yes);
        m_responder.answerMessage(dlg::Cancel);
        int deletes = 0;
        // The counter goes up only for statements that match, because the right side of the
        // condition is not evaluated otherwise. So the first such update fails and a later one
        // would go through.
        ado::Connection::setFaultInjector([&deletes](const QString& sql) {
            return sql.startsWith(QStringLiteral("UPDATE Contacts SET OrganRef = 1")) && deletes++ == 0;
        });
        click(list, "DelBtn");
        // Reset as soon as the click returns, since the lambda refers to a counter that exists
        // only inside this step.
        ado::Connection::setFaultInjector({});
        left = texts(screen.MainList());
        for (ctl::ListItem* item : screen.MainList().items())
            if (item->isSelected())
                selected << item->text();
        click(list, "ExitBtn");
    };
    m_responder.clear();
    RunRegisteredTool(QStringLiteral("ID_Organisations"));
    const QStringList asked = m_responder.messageTexts();
    // Only Acme's question may appear. One for Beta or Gamma would mean that the run went on after
    // the failed delete.
    EXPECT_TRUE(asked.contains(QStringLiteral("Okay to delete item 'Acme'")));
    EXPECT_FALSE(asked.contains(QStringLiteral("Okay to delete item 'Beta'")));
    EXPECT_FALSE(asked.contains(QStringLiteral("Okay to delete item 'Gamma'")));
    EXPECT_EQ(left, (QStringList{QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                 QStringLiteral("None")}));
    // The failed one and those after it keep their selection (the placeholder, last, is never reached).
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                     QStringLiteral("None")}));
    // Checks the table as well as the list: all four rows are still there, so the list is not
    // merely showing deleted organisations.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName IN ('Acme', 'Beta', 'Gamma', "
                                   "'None')")),
              4);
}

// The changed flag is reset before each button under test, so each result reflects that one click
// and not an earlier change.
TEST_P(OrganisationScreensTest, PairsClearFromTheDatabaseAndMovesAlwaysCountAsChanges)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    // Only B and D exist when the editor opens. A and C are added later, so the full list can show
    // all four in order only if Clear reads the database again.
    for (const char* name : {"B", "D"})
        give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, characteristic(QLatin1String(name)));
    facility(QStringLiteral("Room"), acme); // one of the organisation's own
    QStringList allAfterClear, facilitiesAfterClear;
    int usedAfterClear = -1;
    bool warnAfterAdd = false, warnAfterRemove = false, warnAfterClear = false;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        // Add and Remove with nothing chosen: no list changes, but the editor counts as changed.
        f->AvailCriteria().setSelectedItem(nullptr);
        f->setWarn(false);
        click(d, "AddCBtn");
        warnAfterAdd = f->Warn();
        f->UsedCriteria().setSelectedItem(nullptr);
        f->setWarn(false);
        click(d, "RemVBtn");
        warnAfterRemove = f->Warn();
        // A characteristic added elsewhere meanwhile is offered after Clear, all in name order.
        characteristic(QStringLiteral("A"));
        characteristic(QStringLiteral("C"));
        f->setWarn(false);
        click(d, "ClearCBtn");
        warnAfterClear = f->Warn();
        allAfterClear = texts(f->AvailCriteria());
        usedAfterClear = f->UsedCriteria().count();
        // The room is one of the organisation's own, so it starts in the used list. Clearing must
        // return it to the full list.
        click(d, "ClearFBtn");
        facilitiesAfterClear = texts(f->AvailFac());
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    EXPECT_TRUE(warnAfterAdd);
    EXPECT_TRUE(warnAfterRemove);
    EXPECT_TRUE(warnAfterClear);
    EXPECT_EQ(allAfterClear,
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(usedAfterClear, 0);
    EXPECT_TRUE(facilitiesAfterClear.contains(QStringLiteral("Room")));
}

// Typing an unknown town and pressing Enter adds it. The box must end up on the new row, not just
// show the typed text.
TEST_P(OrganisationScreensTest, EnterInAnAddressListGoesOnAfterTheLookUp)
{
    int returns = 0;
    qint32 chosen = 0;
    editorStep = [&](QDialog* d) {
        auto* combo = child<ctl::ComboBox>(d, "CityList");
        // The connection counts that Enter really arrived, so that a key that never reached the
        // box cannot look like a failed look-up. The counter outlives the window that emits the
        // signal.
        QObject::connect(combo->lineEdit(), &QLineEdit::returnPressed, [&returns] { ++returns; });
        // Selecting everything first makes the typed characters replace the current text instead
        // of being added to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("[N1] Newtown"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        chosen = combo->currentData32();
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(0, true);
    EXPECT_GT(returns, 0); // the key reached the list
    // The text in brackets is stored as the reference and the rest as the town: "[N1] Newtown"
    // becomes ReferenceID N1 and City Newtown.
    EXPECT_EQ(chosen, key(QStringLiteral("SELECT City_ID FROM City WHERE City = 'Newtown' AND ReferenceID = 'N1'")));
}

TEST_P(OrganisationScreensTest, TownsAreChosenOrAddedAsTyped)
{
    const qint32 newtown = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Newtown"),
                               QStringLiteral("City_ID"));
    // Types over the town and confirms with Enter, then returns the box so the caller can read
    // what was chosen. The window is passed in because the helper serves more than one town.
    const auto typeTown = [](QDialog* d, const QString& text) {
        auto* combo = child<ctl::ComboBox>(d, "CityList");
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        return combo;
    };
    qint32 chosen = 0, added = 0;
    QString addedText;
    int typedLength = 0;
    editorStep = [&](QDialog* d) {
        const qint64 towns = count(QStringLiteral("SELECT COUNT(*) FROM City"));
        // Lower case still finds the stored "Newtown", so its key is chosen and the number of
        // towns stays the same.
        chosen = typeTown(d, QStringLiteral("newtown"))->currentData32();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City")), towns);
        // The name matches an existing town, but the reference does not, so this counts as a
        // different town and gets a row of its own.
        ctl::ComboBox* combo = typeTown(d, QStringLiteral("[N1] Newtown"));
        added = combo->currentData32();
        addedText = combo->currentText();
        combo->lineEdit()->selectAll();
        // One character more than the box takes: 51 are typed and 50 remain.
        QTest::keyClicks(combo->lineEdit(), QString(51, QLatin1Char('x')));
        typedLength = combo->lineEdit()->text().size();
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(0, true);
    EXPECT_EQ(chosen, newtown);
    EXPECT_EQ(addedText, QStringLiteral("[N1] Newtown"));
    EXPECT_EQ(added, key(QStringLiteral("SELECT City_ID FROM City WHERE City = 'Newtown' AND ReferenceID = 'N1'")));
    EXPECT_NE(added, newtown);
    EXPECT_EQ(typedLength, 50);

    // Level 2 in the towns' area: typing is ignored.
    CurrentSecurityRights[27] = QLatin1Char('2');
    // Starts with text that is neither empty nor a town, so the final comparison with an empty
    // string fails if the step never ran. The step stores an empty string when typing changed
    // nothing.
    QString typed = QStringLiteral("unset");
    editorStep = [&](QDialog* d) {
        auto* combo = child<ctl::ComboBox>(d, "CityList");
        const QString before = combo->currentText();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Leeds"));
        typed = combo->currentText() == before ? QString() : combo->currentText();
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(0, true);
    EXPECT_EQ(typed, QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'Leeds'")), 0);
}

// A town stored longer than typing allows (by an import or another tool) is shown whole and kept:
// Enter in its box and a save add no town cut from it.
TEST_P(OrganisationScreensTest, ATownStoredLongerThanTypingAllowsIsKeptWhole)
{
    // The words with their trailing space are 26 characters and the filling is 34, which makes 60,
    // ten more than the box lets a person type.
    const QString longTown = QStringLiteral("Town of sixty characters, ") + QString(34, QLatin1Char('y'));
    const qint32 town = row(QStringLiteral("City"), QStringLiteral("City"), longTown, QStringLiteral("City_ID"));
    const qint32 acme = organisation(QStringLiteral("Acme"));
    exec(QStringLiteral("UPDATE Organisations SET City = ? WHERE OrganRef = ?"), {town, acme});
    const qint64 towns = count(QStringLiteral("SELECT COUNT(*) FROM City"));
    QString shown;
    editorStep = [&](QDialog* d) {
        auto* combo = child<ctl::ComboBox>(d, "CityList");
        shown = combo->currentText();
        // Enter looks up what the box holds. If the box had cut the name to 50 characters, no town
        // would match and a shortened one would be added, which the unchanged count of towns rules
        // out.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // A change in another box gives the save something to write. The postcode found in the
        // table at the end shows that the save happened and the town survived it.
        type(d, "Postcode", QStringLiteral("AB1 2CD"));
        click(d, "OkBtn");
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    EXPECT_EQ(shown, longTown);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City")), towns);
    EXPECT_EQ(key(QStringLiteral("SELECT City FROM Organisations WHERE OrganRef = ?"), {acme}), town);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE Postcode = 'AB1 2CD'")), 1);
}

// Uses one editor for three actions on the contact list that take effect at different times: new
// job titles are stored at once, removals wait for the organisation to be saved, and browsing
// changes nothing.
TEST_P(OrganisationScreensTest, ContactsAreRemovedRetitledAndBrowsed)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    QList<qint32> people;
    for (const char* surname : {"Abel", "Baker", "Cole", "Dunn"})
        people << key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('A', ?, ?) "
                                     "RETURNING ContactRef"),
                      {QLatin1String(surname), acme});
    QString browsedCaption;
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        browsedCaption = d->windowTitle();
        click(d, "ExitBtn");
    });
    QStringList left;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        ctl::ListView& list = f->ContactInfo();
        // Browsing the four with the third current.
        list.setSelectedItem(list.itemAt(3));
        // The third of four contacts is current, so the contact editor opened by this button
        // should announce record 3 of 4 in its caption.
        click(d, "ViewBtn");
        // Two retitled at once.
        list.setSelectedItem(nullptr);
        list.itemAt(1)->setSelected(true);
        list.itemAt(2)->setSelected(true);
        type(d, "JobTitle", QStringLiteral("Tutor"));
        m_responder.answerMessage(dlg::Yes);
        click(d, "UpdateJTitleBtn");
        // Three chosen for removal, answered Yes, No, Yes.
        for (int i = 1; i <= 3; ++i)
            list.itemAt(i)->setSelected(true);
        // Abel, Baker and Cole are asked about in that order. Yes, No, Yes removes Abel and Cole,
        // which leaves Baker and Dunn, who was never selected.
        for (int a : {dlg::Yes, dlg::No, dlg::Yes})
            m_responder.answerMessage(a);
        click(d, "DeleteContactBtn");
        left = texts(list);
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);

    EXPECT_TRUE(browsedCaption.endsWith(QStringLiteral(" (RECORD 3 OF 4)"))) << browsedCaption.toStdString();
    const QStringList asked = m_responder.messageTexts();
    EXPECT_TRUE(asked.contains(QStringLiteral("Okay to update Contact(s) to Job Title 'Tutor'?")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Remove Contact Abel, A from this Organisation?")));
    // The organisation was left without saving, yet the titles are in the table, so the job title
    // button does not wait for the organisation's save.
    for (int i : {0, 1})
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT JobTitle FROM Contacts WHERE ContactRef = ?"), {people[i]}).toString(),
            QStringLiteral("Tutor"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("Baker, A"), QStringLiteral("Dunn, A")}));
    // Nothing saved: all four still belong to Acme.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE OrganRef = ?"), {acme}), 4);
}

// Goes the other way round, from a contact to its organisation, and checks that the contact editor
// takes over what was saved there without counting it as a change of its own.
TEST_P(OrganisationScreensTest, ContactEditorOpensItsOrganisation)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 ann = key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) "
                                          "VALUES ('Ann', 'Lee', ?) RETURNING ContactRef"),
                           {acme});
    frmAddContact contactEditor;
    Contact_ShowContact(contactEditor, ann);
    contactEditor.show();
    click(&contactEditor, "EditBtn");
    // Taken after switching to editing and compared at the end of the first visit, so only an
    // effect of the organisation editor can make a difference.
    const bool warnBefore = contactEditor.Warn();

    bool editable = false;
    QString opened;
    editorStep = [&](QDialog* d) {
        opened = d->windowTitle();
        editable = !child<QLineEdit>(d, "OrgName")->isReadOnly();
        type(d, "Addr1", QStringLiteral("2 New Road"));
        click(d, "OkBtn");
        click(d, "ExitBtn");
    };
    // Returns when the organisation editor has closed, so the next lines see what it left behind:
    // the address stored, the same organisation chosen, and the address box brought up to date.
    click(&contactEditor, "EditOrgBtn");
    EXPECT_EQ(opened, QStringLiteral("Editing Acme"));
    EXPECT_TRUE(editable);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganRef = ?"), {acme}).toString(),
              QStringLiteral("2 New Road"));
    EXPECT_EQ(contactEditor.OrganList().currentData32(), acme);
    EXPECT_EQ(contactEditor.Org_Addr1().text(), QStringLiteral("2 New Road"));
    EXPECT_EQ(contactEditor.Warn(), warnBefore);

    // A new organisation typed into the list opens the editor on its new row.
    editorStep = [&](QDialog* d) {
        opened = d->windowTitle();
        click(d, "ExitBtn");
    };
    QLineEdit* typed = contactEditor.OrganList().lineEdit();
    typed->selectAll();
    // No such organisation exists, so Enter adds it and opens its editor before the key press
    // returns. The caption was therefore already captured when it is checked.
    QTest::keyClicks(typed, QStringLiteral("Newco"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("Editing Newco"));
    EXPECT_EQ(contactEditor.OrganList().currentText(), QStringLiteral("Newco"));
}

// The organisation editor reached again from a screen it opened, by every route there is: the
// open one is never reloaded under the user. On the same organisation the user is told it is
// open behind; another organisation gets an editor of its own.
TEST_P(OrganisationScreensTest, AnOpenEditorReachedAgainKeepsItsUnsavedEdits)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 beta = organisation(QStringLiteral("Beta"));
    key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('Ann', 'Lee', ?) "
                       "RETURNING ContactRef"),
        {acme});
    key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('Cy', 'Cole', ?) "
                       "RETURNING ContactRef"),
        {beta});
    // The routes differ in how a contact is reached and in what is done there.
    // TypedNewOrganisation starts with the same double click as DoubleClick, and the two part only
    // in the contact editor's handler.
    enum Route { DoubleClick, ViewContacts, PickerView, TypedNewOrganisation };
    const struct Case {
        const char* what;
        Route route;
        const char* inner; // the organisation a second editor opens on; none when brought forward
    } cases[] = {
        {"double-clicked contact, Edit Organisation", DoubleClick, nullptr},
        {"View Contact(s), Edit Organisation", ViewContacts, nullptr},
        {"picker's View Contact, Edit Organisation of another", PickerView, "Beta"},
        {"a new organisation typed into a contact", TypedNewOrganisation, "Gamma"},
    };
    QStringList warnings;
    // A Qt message handler is a plain function pointer, so its lambda cannot capture anything.
    // This static pointer is how it reaches the local list, and it must be null again before the
    // list goes out of scope.
    static QStringList* caught = nullptr;
    caught = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (caught)
                *caught << m;
        });
    // The responder keeps the first handler given for a screen, so they are given once and read
    // the case at hand.
    const Case* current = nullptr;
    // Tells the outer editor from one opened on top of it, since both run the same step. It goes
    // up on entry and down on exit, so 2 means that another organisation editor is still open
    // below.
    int depth = 0;
    QString innerTitle, outerAfter;
    bool outerWarn = false;
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        click(d, "EditBtn");
        // A typed name opens the new organisation's editor through Enter, without the button. It
        // also changes the contact, so leaving asks a question, and the queued No discards that
        // change.
        if (current->route == TypedNewOrganisation) {
            QLineEdit* typed = child<ctl::ComboBox>(d, "OrganList")->lineEdit();
            typed->selectAll();
            QTest::keyClicks(typed, QLatin1String(current->inner));
            QTest::keyClick(typed, Qt::Key_Return);
            m_responder.answerMessage(dlg::No); // the contact itself is not saved
        } else {
            click(d, "EditOrgBtn");
        }
        click(d, "ExitBtn");
    });
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* p = static_cast<frmSelectContacts*>(d);
        // The picker is searched by the displayed name, because the row a contact stands in
        // depends on what else the list holds. Cy belongs to Beta, so his contact editor leads to
        // another organisation than the open one.
        const ContactListModel& m = p->ContactList->contacts();
        for (int r = 0; r < m.count(); ++r)
            if (m.textAt(r) == QStringLiteral("Cole, Cy"))
                p->ContactList->setCurrentRowSelected(r);
        click(d, "ViewBtn");
        click(d, "ExitBtn");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_responder.clear();
        warnings.clear();
        current = &c;
        depth = 0;
        innerTitle.clear();
        outerAfter.clear();
        outerWarn = false;
        editorStep = [&](QDialog* d) {
            if (++depth > 1) { // a second editor
                innerTitle = d->windowTitle();
                // Saves something recognisable in the inner editor. The text must later be found
                // on the inner organisation and must not appear on Acme.
                type(d, "Addr1", QStringLiteral("Inner Street"));
                click(d, "OkBtn");
                click(d, "ExitBtn");
                --depth;
                return;
            }
            auto* f = static_cast<frmAddOrg*>(d);
            // This is the edit at stake. Reloading the open editor would replace the text with the
            // stored empty address.
            type(d, "Addr1", QStringLiteral("Unsaved Road"));
            child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(2);
            ctl::ListView& contacts = f->ContactInfo();
            switch (c.route) {
            case DoubleClick:
            case TypedNewOrganisation: {
                contacts.scrollToItem(contacts.itemAt(1));
                const QPoint at = contacts.visualItemRect(contacts.itemAt(1)).center();
                QTest::mouseClick(contacts.viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(contacts.viewport(), Qt::LeftButton, Qt::NoModifier, at);
                break;
            }
            case ViewContacts:
                contacts.setSelectedItem(contacts.itemAt(1));
                click(d, "ViewBtn");
                break;
            case PickerView: click(d, "AddContactBtn"); break;
            }
            // Caption, name and address are joined so that one comparison covers them. It is read
            // after the inner windows have closed and before this editor is left.
            outerAfter = d->windowTitle() + QLatin1Char('|') + f->OrgName().text() + QLatin1Char('|')
                         + f->Addr1().text();
            outerWarn = f->Warn();
            m_responder.answerMessage(dlg::No);
            click(d, "ExitBtn");
            --depth;
        };
        OpenOrganisationEditor(acme, true);
        int editors = 0;
        // The responder also records windows, with the form's name as the text. Counting them
        // shows whether a second editor opened: two when an inner organisation is given, otherwise
        // one.
        for (const dlg::Asked& a : m_responder.asked())
            editors += a.kind == QLatin1String("modal") && a.text == QLatin1String("frmAddOrg") ? 1 : 0;
        EXPECT_EQ(outerAfter, QStringLiteral("Editing Acme|Acme|Unsaved Road"));
        EXPECT_TRUE(outerWarn);
        EXPECT_EQ(editors, c.inner ? 2 : 1);
        EXPECT_EQ(m_responder.messageTexts().contains(QLatin1String(kAlreadyOpen)), !c.inner);
        if (c.inner) {
            EXPECT_EQ(innerTitle, QStringLiteral("Editing ") + QLatin1String(c.inner));
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganName = ?"),
                                  {QLatin1String(c.inner)})
                          .toString(),
                      QStringLiteral("Inner Street"));
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganRef = ?"), {acme}).toString(),
                  QString());
        // Qt logs a warning with this word when a dialog that is already executing is executed
        // again, so its absence shows that the open editor was not run a second time.
        EXPECT_FALSE(warnings.join(u'|').contains(QStringLiteral("Recursive"))) << warnings.join(u'|').toStdString();
    }
    qInstallMessageHandler(previous);
    caught = nullptr;
}

// Covers the buttons that act on whole lists or on the whole form, in one editor, ending with a
// second organisation made from the first one's leftover fields.
TEST_P(OrganisationScreensTest, ListButtonsClearAllAndNewOrganisation)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    exec(QStringLiteral("UPDATE Organisations SET Addr1 = '1 Mill Lane', Board = 1 WHERE OrganRef = ?"), {acme});
    QList<qint32> chars;
    for (const char* name : {"A", "B", "C", "D"})
        chars << characteristic(QLatin1String(name));
    const qint32 hall = venue(QStringLiteral("Hall"), acme);
    key(QStringLiteral("INSERT INTO Contacts (Cust_Surname, OrganRef) VALUES ('Lee', ?) RETURNING ContactRef"), {acme});

    QStringList used;
    bool warnAfterEmptyClear = true;
    QStringList afterClearAll;
    qint32 copy = 0;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        // B, C and D chosen, two of them side by side: all go, in list order.
        f->AvailCriteria().setSelectedItem(nullptr);
        // Positions 2 to 4 are B, C and D, so A stays behind. Neighbouring rows matter because
        // moving one shifts those after it, and a move that lost its place would skip one.
        for (int i = 2; i <= 4; ++i)
            f->AvailCriteria().itemAt(i)->setSelected(true);
        click(d, "AddCBtn");
        used = texts(f->UsedCriteria());
        f->setWarn(false);
        click(d, "ClearFBtn"); // no facility is used: nothing changes
        warnAfterEmptyClear = f->Warn();

        click(d, "ClearBtn");
        // Name, address, characteristics and contacts are emptied, while the venue and the award
        // board tick stay. The values are kept as strings so that one comparison can cover texts,
        // counts and the tick.
        afterClearAll = {f->OrgName().text(),
                         f->Addr1().text(),
                         QString::number(f->UsedCriteria().count()),
                         QString::number(f->ContactInfo().count()),
                         QString::number(f->UsedVenues().count()),
                         f->AwardBoardChk().isChecked() ? QStringLiteral("board") : QString()};

        // New Org answered No keeps the fields for the next organisation.
        type(d, "OrgName", QStringLiteral("Acme"));
        type(d, "Addr1", QStringLiteral("9 Copy St"));
        m_responder.answerMessage(dlg::No);
        click(d, "NewBtn");
        EXPECT_EQ(d->windowTitle(), QStringLiteral("New Record"));
        EXPECT_EQ(f->OrgName().text(), QString());
        EXPECT_EQ(f->Addr1().text(), QStringLiteral("9 Copy St"));
        // A different name from Acme is needed here, since a duplicate would be refused and no
        // copy would be added.
        type(d, "OrgName", QStringLiteral("Acme Two"));
        click(d, "OkBtn");
        // After an addition this holds the key of the new row. It is greater than Acme's key,
        // which shows that a row was added and Acme was not overwritten.
        copy = f->OkBtnTag();
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);

    EXPECT_EQ(used, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_FALSE(warnAfterEmptyClear);
    EXPECT_EQ(afterClearAll, (QStringList{QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                                          QStringLiteral("1"), QStringLiteral("board")}));
    EXPECT_GT(copy, acme);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganRef = ?"), {copy}).toString(),
              QStringLiteral("9 Copy St"));
    // Acme's form was cleared on the way, but that state was never saved, so the stored address
    // must be the original one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganRef = ?"), {acme}).toString(),
              QStringLiteral("1 Mill Lane"));
    EXPECT_NE(hall, 0);
}

// On the characteristics tab a double click moves the characteristic as "Add" and "Remove" do;
// while viewing, the applied list gives nothing back.
TEST_P(OrganisationScreensTest, ADoubleClickOnACharacteristicMovesIt)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, characteristic(QStringLiteral("Board")));
    const qint32 charity = characteristic(QStringLiteral("Charity"));
    characteristic(QStringLiteral("Local"));
    QStringList all, used, allBack, usedBack;
    bool warned = false;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(1);
        f->setWarn(false);
        // Board is already applied and so is missing here, which leaves Charity first and Local
        // second.
        doubleClick(f->AvailCriteria(), f->AvailCriteria().itemAt(1)); // Charity
        warned = f->Warn();
        all = texts(f->AvailCriteria());
        used = texts(f->UsedCriteria());
        doubleClick(f->UsedCriteria(), f->UsedCriteria().itemAt(1)); // Board
        allBack = texts(f->AvailCriteria());
        usedBack = texts(f->UsedCriteria());
        click(d, "OkBtn");
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    EXPECT_TRUE(warned);
    EXPECT_EQ(all, QStringList{QStringLiteral("Local")});
    EXPECT_EQ(used, (QStringList{QStringLiteral("Board"), QStringLiteral("Charity")}));
    // A characteristic moved back goes to the end of the list and is not sorted in, so Board
    // follows Local here.
    EXPECT_EQ(allBack, (QStringList{QStringLiteral("Local"), QStringLiteral("Board")}));
    EXPECT_EQ(usedBack, QStringList{QStringLiteral("Charity")});
    // Of the two moves only the final state counts: Board is gone, Charity is stored, and so one
    // row remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars WHERE OrganRef = ?"), {acme}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrganChars WHERE OrganRef = ? AND ConcessionRef = ?"),
                    {acme, charity}),
              1);

    // Viewing: the applied characteristic stays where it is.
    QStringList viewed;
    bool changed = true;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(1);
        doubleClick(f->UsedCriteria(), f->UsedCriteria().itemAt(1));
        viewed = texts(f->UsedCriteria());
        changed = f->Warn();
        click(d, "ExitBtn");
    };
    m_responder.clear();
    OpenOrganisationEditor(acme, false);
    EXPECT_EQ(viewed, QStringList{QStringLiteral("Charity")});
    EXPECT_FALSE(changed);
    EXPECT_TRUE(m_responder.messages().isEmpty()) << m_responder.messageTexts().join(u'|').toStdString();
}

// A user who may add organisations but not edit them: once the new organisation is added the
// editor shows it as for viewing and says why, so nothing typed afterwards is lost unsaid. With
// the right to edit it stays open for editing.
TEST_P(OrganisationScreensTest, AnAddByAUserWhoMayNotEditLeavesTheEditorReadOnly)
{
    // At level 2 a user may add but not edit, at level 3 both. The two cases go through the same
    // steps, and every later difference follows from the flag.
    const struct {
        char level;
        bool readOnly;
    } cases[] = {{'2', true}, {'3', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        rights(c.level);
        m_responder.clear();
        // The level is part of the name, so the second case does not run into the duplicate check
        // with the first one's organisation.
        const QString name = QStringLiteral("Added at ") + QLatin1Char(c.level);
        bool nameLocked = false, saveShown = true, allShown = true, closed = false;
        QString caption, afterTyping;
        listStep = [&](QDialog* list) {
            editorStep = [&](QDialog* d) {
                auto* f = static_cast<frmAddOrg*>(d);
                type(d, "OrgName", name);
                type(d, "Addr1", QStringLiteral("1 Mill Lane"));
                click(d, "OkBtn");
                caption = d->windowTitle();
                nameLocked = f->OrgName().isReadOnly();
                saveShown = !child<QWidget>(d, "OkBtn")->isHidden();
                allShown = !f->AvailCriteria().isHidden();
                // Sends the keys directly and does not use type(), because that helper clears the
                // box by program first, which works even on a read-only box and would spoil the
                // check.
                QTest::keyClicks(&f->Addr1(), QStringLiteral(" and more"));
                afterTyping = f->Addr1().text();
                // Only the editable case has a change left to ask about. In the other one an
                // answer would stay in the queue unused.
                if (!c.readOnly)
                    m_responder.answerMessage(dlg::No); // the edit is not kept
                click(d, "ExitBtn");
                closed = !d->isVisible();
                if (!closed) { // trapped: let the test go on
                    f->setWarn(false);
                    d->done(0);
                }
            };
            click(list, "AddBtn");
            click(list, "ExitBtn");
        };
        RunRegisteredTool(QStringLiteral("ID_Organisations"));
        // Both cases expect the address without the addition: at level 2 it could not be typed, at
        // level 3 it was typed and then discarded on leaving.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = ? AND Addr1 = ?"),
                        {name, QStringLiteral("1 Mill Lane")}),
                  1);
        EXPECT_TRUE(closed);
        EXPECT_EQ(nameLocked, c.readOnly);
        EXPECT_EQ(saveShown, !c.readOnly);
        EXPECT_EQ(allShown, !c.readOnly);
        if (c.readOnly) {
            EXPECT_EQ(caption, name);
            EXPECT_EQ(afterTyping, QStringLiteral("1 Mill Lane"));
            EXPECT_EQ(m_responder.messageTexts(),
                      QStringList{QStringLiteral("The Organisation has been added. Only users with the correct access "
                                                 "rights can edit Organisations.")});
            ASSERT_FALSE(m_responder.messages().isEmpty());
            EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Add Organisation"));
        } else {
            EXPECT_EQ(caption, name);
            EXPECT_EQ(afterTyping, QStringLiteral("1 Mill Lane and more"));
            EXPECT_EQ(m_responder.messageTexts(),
                      QStringList{QStringLiteral("Some of the data has changed.\nOkay to update before exiting?")});
        }
    }
}

// "Edit Organisation" in a contact editor opened from that same organisation's editor: the
// open editor waits behind the modal contact editor, so the user is told so and goes on where
// they were.
TEST_P(OrganisationScreensTest, EditOrganisationOfTheOneOpenBehindSaysSoAndKeepsTheFocus)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('Ann', 'Lee', ?) "
                       "RETURNING ContactRef"),
        {acme});
    bool asked = false, focusKept = false, stayedActive = false;
    int editors = 0;
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        asked = true;
        click(d, "EditBtn");
        auto* button = child<QAbstractButton>(d, "EditOrgBtn");
        // A widget has the application's focus only while its window is active, so the window is
        // activated and waited for before the button is focused.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), button);
        // Uses the keyboard so that the focus sits on the button when the message appears, which
        // is where it has to return.
        QTest::keyClick(button, Qt::Key_Space);
        // Lets events that are still waiting run first, so that a delayed change of focus or
        // window would show in the two readings that follow.
        QCoreApplication::processEvents();
        focusKept = QApplication::focusWidget() == button;
        stayedActive = QApplication::activeWindow() == d;
        click(d, "ExitBtn");
    });
    editorStep = [&](QDialog* d) {
        ++editors;
        auto* f = static_cast<frmAddOrg*>(d);
        type(d, "Addr1", QStringLiteral("Unsaved Road"));
        child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(2);
        doubleClick(f->ContactInfo(), f->ContactInfo().itemAt(1));
        EXPECT_EQ(f->Addr1().text(), QStringLiteral("Unsaved Road"));
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(asked);
    ASSERT_FALSE(m_responder.messages().isEmpty());
    // Checks the style as well as the texts: it is plain information with a single button, because
    // the user has nothing to decide.
    const dlg::Asked told = m_responder.messages().first();
    EXPECT_EQ(told.text, QLatin1String(kAlreadyOpen));
    EXPECT_EQ(told.title, QStringLiteral("Edit Organisation"));
    EXPECT_EQ(told.style, dlg::OkOnly | dlg::Information);
    EXPECT_TRUE(focusKept);
    EXPECT_TRUE(stayedActive);
}

// "New &Org" answered No turns the editor into a new record that keeps Acme's contacts: one of
// them leads to Acme again, which is no longer open behind, so its own editor opens.
TEST_P(OrganisationScreensTest, EditOrganisationAfterNewOrgInTheEditorBehindOpensTheOrganisation)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) VALUES ('Ann', 'Lee', ?) "
                       "RETURNING ContactRef"),
        {acme});
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        click(d, "EditBtn");
        click(d, "EditOrgBtn");
        click(d, "ExitBtn");
    });
    QStringList titles;
    editorStep = [&](QDialog* d) {
        titles << d->windowTitle();
        auto* f = static_cast<frmAddOrg*>(d);
        // The list of captions also serves as the state. The first editor sees size 1 and later
        // adds "New Record", so the second editor arrives at size 3 and takes the other branch.
        if (titles.size() == 1) {
            m_responder.answerMessage(dlg::No); // "Clear forms?"
            click(d, "NewBtn");
            titles << d->windowTitle();
            child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(2);
            doubleClick(f->ContactInfo(), f->ContactInfo().itemAt(1));
        } else {
            type(d, "Addr1", QStringLiteral("2 Acme Road"));
            click(d, "OkBtn");
        }
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    EXPECT_EQ(titles.join(u'|').toStdString(), "Editing Acme|New Record|Editing Acme");
    EXPECT_FALSE(m_responder.messageTexts().contains(QLatin1String(kAlreadyOpen)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Addr1 FROM Organisations WHERE OrganRef = ?"), {acme}).toString(),
              QStringLiteral("2 Acme Road"));
    // The address was saved through the second editor on the existing row. A save that had gone to
    // the new record would have left a second Acme.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Acme'")), 1);
}

// Follows one contact editor through viewing, refreshing, choosing another organisation and
// choosing none. The organisation's boxes and its two open buttons have to keep in step with the
// choice.
TEST_P(OrganisationScreensTest, ContactEditorShowsTheChosenOrganisationAndOpensItsAddresses)
{
    const qint32 leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                             QStringLiteral("City_ID"));
    const qint32 yorks = row(QStringLiteral("County"), QStringLiteral("County"), QStringLiteral("Yorks"),
                             QStringLiteral("County_ID"));
    const qint32 uk = row(QStringLiteral("Country"), QStringLiteral("Country"), QStringLiteral("UK"),
                          QStringLiteral("Country_ID"));
    const qint32 acme = organisation(QStringLiteral("Acme"));
    // The address contains a question mark and a cc part, which would turn into an extra mail
    // header if it were put into the link unescaped.
    exec(QStringLiteral("UPDATE Organisations SET Addr1 = '1 Mill Lane', Addr4 = 'North', Postcode = 'LS1', "
                        "TelDay = 'day', TelOut = 'night', Fax = 'fax', Email = 'info@acme.test?cc=x@y.z', "
                        "URL = 'example.org', City = ?, County = ?, Country = ? WHERE OrganRef = ?"),
         {leeds, yorks, uk, acme});
    const qint32 beta = organisation(QStringLiteral("Beta"));
    // The upper-case scheme is there to test that an existing one is recognised whatever its case.
    exec(QStringLiteral("UPDATE Organisations SET URL = 'HTTPS://x.org' WHERE OrganRef = ?"), {beta});
    const qint32 ann = key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, OrganRef) "
                                          "VALUES ('Ann', 'Lee', ?) RETURNING ContactRef"),
                           {acme});
    QList<QUrl> opened;
    // Takes the place of the desktop's opener, so nothing is really started and the links can be
    // inspected. Returning true reports them as opened. The former handler is put back before the
    // test ends, because this one refers to a local list.
    const shell::OpenHandler previous = shell::setOpenHandler([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    frmAddContact editor;
    Contact_ShowContact(editor, ann);
    editor.show();
    // Reads all thirteen boxes anew on each call, in a fixed order that the expected lists must
    // follow.
    const auto boxes = [&] {
        return QStringList{editor.Org_Addr1().text(),    editor.Org_Addr2().text(),   editor.Org_Addr3().text(),
                           editor.Org_Addr4().text(),    editor.Org_City().text(),    editor.Org_County().text(),
                           editor.Org_PostCode().text(), editor.Org_Country().text(), editor.Org_Tel().text(),
                           editor.Org_Telout().text(),   editor.Org_Fax().text(),     editor.Org_Email().text(),
                           editor.Org_URL().text()};
    };
    // Shown with the contact, read-only, out of the tab order, each named for a screen reader.
    EXPECT_EQ(boxes(), (QStringList{"1 Mill Lane", "", "", "North", "Leeds", "Yorks", "LS1", "UK", "day", "night",
                                    "fax", "info@acme.test?cc=x@y.z", "example.org"}));
    EXPECT_FALSE(editor.Warn());
    for (QLineEdit* box : {&editor.Org_Addr1(), &editor.Org_Addr3(), &editor.Org_URL()}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus);
        EXPECT_TRUE(ctl::accessibleNameOf(box).startsWith(QStringLiteral("Organisation ")))
            << box->objectName().toStdString();
    }

    // Refresh shows the organisation as stored now, though the contact keeps it.
    exec(QStringLiteral("UPDATE Organisations SET Addr2 = 'Unit 4' WHERE OrganRef = ?"), {acme});
    click(&editor, "MainRefBtn");
    EXPECT_EQ(editor.Org_Addr2().text(), QStringLiteral("Unit 4"));
    EXPECT_FALSE(editor.Warn());

    // The buttons work in viewing mode as in editing.
    click(&editor, "Org_GoBtn");
    click(&editor, "Org_EBtn");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://example.org"));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    // An empty query together with the full text in the path shows that the question mark was
    // encoded as part of the address.
    EXPECT_FALSE(opened[1].hasQuery()); // the address can add no header
    EXPECT_EQ(opened[1].path(), QStringLiteral("info@acme.test?cc=x@y.z"));

    // Another organisation chosen by typing its name.
    click(&editor, "EditBtn");
    QLineEdit* typed = editor.OrganList().lineEdit();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("beta"));
    QTest::keyClick(typed, Qt::Key_Return);
    // The lower-case name selects the stored Beta, so no organisation editor opens for a new one.
    EXPECT_EQ(editor.OrganList().currentData32(), beta);
    EXPECT_TRUE(editor.Warn());
    EXPECT_EQ(editor.Org_Addr1().text(), QString());
    EXPECT_EQ(editor.Org_URL().text(), QStringLiteral("HTTPS://x.org"));
    opened.clear();
    click(&editor, "Org_GoBtn");
    ASSERT_EQ(opened.size(), 1);
    // QUrl turns the scheme into lower case, which is why the stored text and the opened link
    // differ.
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://x.org")); // its own scheme, no "http://" added

    // The first entry stands for none: every box empties and the buttons open nothing.
    typed->selectAll();
    QTest::keyClick(typed, Qt::Key_Delete);
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(editor.OrganList().listIndex(), 0);
    EXPECT_EQ(boxes(), QStringList(13, QString()));
    opened.clear();
    click(&editor, "Org_GoBtn");
    click(&editor, "Org_EBtn");
    EXPECT_TRUE(opened.isEmpty());
    shell::setOpenHandler(previous);

    m_responder.answerMessage(dlg::No);
    click(&editor, "ExitBtn");
    // The changes made to the contact were refused on leaving, so it still belongs to Acme after
    // both other choices.
    EXPECT_EQ(key(QStringLiteral("SELECT OrganRef FROM Contacts WHERE ContactRef = ?"), {ann}), acme);
}

// The picker's handler is used by two editors in turn. The first leaves it with Exit and takes its
// choice over, the second closes it without Exit.
TEST_P(OrganisationScreensTest, ContactsAreAddedThroughThePicker)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    QList<qint32> people;
    for (const char* surname : {"Abel", "Baker", "Cole"})
        people << key(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, JobTitle, OrganRef) "
                                     "VALUES ('A', ?, 'Clerk', ?) RETURNING ContactRef"),
                      {QLatin1String(surname), surname[0] == 'C' ? 1 : acme});
    QStringList prefilled, after;
    // This local hides the fixture's count() inside the test, so row counts in the database cannot
    // be taken here by that name.
    QString count;
    bool warned = false, exited = false;
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* p = static_cast<frmSelectContacts*>(d);
        // Captured before anything is changed in the picker, so it shows what the organisation
        // editor handed over.
        prefilled = tbtest::listItems(p->SelectedList->rows());
        count = p->SelectedLabel->text();
        if (!exited)
            return; // closed without Exit
        const ContactListModel& m = p->ContactList->contacts();
        p->ContactList->deselectAll();
        // Sets each row to chosen or not chosen by comparing its name, so Cole ends up as the only
        // one whatever else is listed.
        for (int r = 0; r < m.count(); ++r)
            p->ContactList->setRowSelected(r, m.textAt(r) == QStringLiteral("Cole, A"));
        click(d, "AddCBtn");
        click(d, "ExitBtn");
    });
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        // Baker taken off the list, not saved: the stored organisation gets him back.
        f->ContactInfo().setSelectedItem(f->ContactInfo().itemAt(2));
        m_responder.answerMessage(dlg::Yes);
        click(d, "DeleteContactBtn");
        // Removing Baker has already marked the editor as changed. The flag is reset so that the
        // later reading is due to the picker alone.
        f->setWarn(false);
        exited = true;
        click(d, "AddContactBtn");
        after = texts(f->ContactInfo());
        warned = f->Warn();
        for (ctl::ListItem* item : f->ContactInfo().items())
            EXPECT_FALSE(item->isSelected()) << item->text().toStdString();
        // Looks the new row up by its key and checks a further column, so the contact arrives with
        // the job title and not just the name.
        EXPECT_EQ(f->ContactInfo().item(QStringLiteral("?%1").arg(people[2]))->subItem(1), QStringLiteral("Clerk"));
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, true);
    // Baker had been taken off the list before the picker opened, so only Abel is handed over, and
    // the label reads one.
    EXPECT_EQ(prefilled, QStringList{QStringLiteral("?%1=Abel, A").arg(people[0])});
    EXPECT_EQ(count, QStringLiteral("1"));
    // Abel was there already and keeps his place. Cole follows as the new choice, and Baker, who
    // is still stored under Acme, comes back at the end.
    EXPECT_EQ(after, (QStringList{QStringLiteral("Abel, A"), QStringLiteral("Cole, A"), QStringLiteral("Baker, A")}));
    EXPECT_TRUE(warned);
    // Nothing written until the organisation is saved.
    EXPECT_EQ(key(QStringLiteral("SELECT OrganRef FROM Contacts WHERE ContactRef = ?"), {people[2]}), 1);

    // A new organisation's picker closed without Exit leaves its list as it was, and the
    // editor counts as changed.
    exited = false;
    editorStep = [&](QDialog* d) {
        auto* f = static_cast<frmAddOrg*>(d);
        EXPECT_FALSE(child<QWidget>(d, "AddContactBtn")->isHidden());
        click(d, "AddContactBtn");
        after = texts(f->ContactInfo());
        warned = f->Warn();
        m_responder.answerMessage(dlg::No);
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(0, true);
    EXPECT_TRUE(after.isEmpty());
    EXPECT_TRUE(warned);
    // The label was read again by the second opening: a new organisation has no contacts, so the
    // picker starts with none.
    EXPECT_EQ(count, QStringLiteral("0"));

    // Viewing hides the button.
    editorStep = [&](QDialog* d) {
        EXPECT_TRUE(child<QWidget>(d, "AddContactBtn")->isHidden());
        click(d, "ExitBtn");
    };
    OpenOrganisationEditor(acme, false);
}

// Tests written with TEST_P run only once their suite is instantiated, so the fixture has to be
// named here for the tests above to take part.
TB_ENGINE_TESTS(OrganisationScreensTest);

} // namespace
