/*
 * Works the contact manager as a user would, through its buttons, search box and pop-up menu, and
 * checks what reaches the database, the selection file and the dialogs it opens. Contacts move
 * from the available list to the chosen list, and each change there is written on to the Ref table
 * and the file. Several tests alter Contacts behind the window's back, by SQL or a second
 * connection, to show which actions notice it and which leave the lists as they were. Modal
 * dialogs are answered by a Responder, whose answers must be in place before the click.
 */
#include "ContactManagerSupport.h"

#include "contacts/frmAddContact.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

using namespace contacttest;

namespace {

using ContactManagerTest = ContactManagerDbTest;

TEST_P(ContactManagerTest, OpensWithEveryNamedContactInNameOrder)
{
    // The surnames mix upper and lower case to show that sorting ignores it. A plain character
    // comparison would put "Lee, bob" before "lee, Ann"; here the surnames count as equal and the
    // forename decides.
    contact(QStringLiteral("bob"), QStringLiteral("Lee"));
    contact(QStringLiteral("Ann"), QStringLiteral("lee"));
    const qint32 zed = contact(QStringLiteral("Zed"), QStringLiteral("Adams"));
    contact(QStringLiteral("Cat"), QStringLiteral("ABBOT"));
    // A contact lacking either the forename or the surname is left out of the list, so four of the
    // six inserted here appear.
    contact(QString(), QStringLiteral("Nameless"));
    contact(QStringLiteral("Solo"), QString());
    exec(QStringLiteral("UPDATE Contacts SET ReferenceID = 'R7' WHERE ContactRef = ?"), {zed});

    frmContact& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Contact Manager"));
    // With no characteristics stored, both boxes hold just the blank entry, whose key is 0.
    EXPECT_EQ(comboEntries(filter()), QStringList{QStringLiteral("0=")});
    EXPECT_EQ(comboEntries(charList()), QStringList{QStringLiteral("0=")});
    EXPECT_EQ(availableTexts(), (QStringList{QStringLiteral("ABBOT, Cat"), QStringLiteral("Adams, Zed"),
                                             QStringLiteral("lee, Ann"), QStringLiteral("Lee, bob")}));
    EXPECT_EQ(chosen().count(), 0);

    // With references shown they lead the text.
    ShowIDs = 1;
    // The open window takes up the new ShowIDs when it is refreshed.
    click("RefBtn");
    EXPECT_EQ(availableTexts().value(1), QStringLiteral("[R7] Adams, Zed"));
}

TEST_P(ContactManagerTest, SelectionIsHandedOverAfterEveryChange)
{
    const qint32 leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                             QStringLiteral("City_ID"));
    // Ann gets an address, a city and a postcode, which fill columns 1 to 3 of the chosen list
    // after the name in column 0.
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"), QStringLiteral("1 High St"), leeds);
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    const qint32 di = contact(QStringLiteral("Di"), QStringLiteral("Dane"));
    exec(QStringLiteral("UPDATE Contacts SET Cust_Postcode = 'LS1 1AA' WHERE ContactRef = ?"), {ann});
    open();

    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Cole, Cy")});
    click("AddCBtn");
    EXPECT_EQ(chosenKeys(), (QStringList{keyOf(ann), keyOf(cy)}));
    // A reference to the live model, not a copy, so it must be read before the next change to the
    // list.
    const ctl::FastListModel& first = chosen().rows();
    EXPECT_EQ(first.textAt(0, 0), QStringLiteral("Able, Ann"));
    EXPECT_EQ((QStringList{first.textAt(0, 1), first.textAt(0, 2), first.textAt(0, 3)}),
              (QStringList{QStringLiteral("1 High St"), QStringLiteral("Leeds"), QStringLiteral("LS1 1AA")}));
    // Adding clears the selection in the available list, so a second click would not add the same
    // rows again.
    EXPECT_TRUE(selectedAvailable().isEmpty());
    EXPECT_EQ(refRows(), (QList<qint32>{ann, cy}));
    EXPECT_EQ(selectionFile(), lines({ann, cy}));

    // A contact already chosen is not listed twice.
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob")});
    click("AddCBtn");
    // Ann is skipped and Bob is appended, so the rows keep the order of choosing. The file follows
    // that same order, whereas refRows() sorts by key.
    EXPECT_EQ(chosenKeys(), (QStringList{keyOf(ann), keyOf(cy), keyOf(bob)}));
    EXPECT_EQ(selectionFile(), lines({ann, cy, bob}));

    // Adding may leave rows selected in the chosen list; they are cleared so that Remove takes Cy
    // alone.
    chosen().deselectAll();
    chosen().setRowSelected(chosenRow(cy), true);
    click("RemCBtn");
    EXPECT_EQ(chosenKeys(), (QStringList{keyOf(ann), keyOf(bob)}));
    // After a removal the first remaining row is selected.
    EXPECT_TRUE(chosen().isRowSelected(0));
    EXPECT_EQ(refRows(), (QList<qint32>{ann, bob}));
    EXPECT_EQ(selectionFile(), lines({ann, bob}));

    click("ClearCBtn");
    EXPECT_EQ(chosen().count(), 0);
    EXPECT_TRUE(refRows().isEmpty());
    // An empty array means that the file is there with nothing in it; an absent file would read as
    // "<missing>".
    EXPECT_EQ(selectionFile(), QByteArray());

    // Remove on an empty list still rewrites what an earlier run left.
    exec(QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (99)"));
    click("RemCBtn");
    EXPECT_TRUE(refRows().isEmpty());

    // A contact deleted elsewhere leaves both lists instead of being added.
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {di});
    selectAvailable({QStringLiteral("Dane, Di"), QStringLiteral("Cole, Cy")});
    click("AddCBtn");
    EXPECT_FALSE(availableTexts().contains(QStringLiteral("Dane, Di")));
    EXPECT_EQ(chosenKeys(), QStringList{keyOf(cy)});
    EXPECT_EQ(refRows(), QList<qint32>{cy});
}

TEST_P(ContactManagerTest, RemovingManyRowsChecksThemTogetherAndDropsThoseDeletedElsewhere)
{
    // More rows than one statement checks, so the check runs in several.
    QList<qint32> k;
    // The number is padded to four digits, S0000 to S1009, so that the name order of the list
    // equals the order of the keys in k.
    for (int i = 0; i < 1010; ++i)
        k << contact(QStringLiteral("F"), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')));
    open();
    available().selectAllRows();
    click("AddCBtn");
    ASSERT_EQ(chosen().count(), 1010);

    // Another user deletes two chosen contacts that are removed here and one that is not.
    ado::Connection other;
    // A second connection makes the deletions, so nothing tells the window about them.
    other.open(m_settings);
    for (int i : {3, 5, 700})
        other.execute(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {k[i]});
    other.close();
    // Of the 1010 rows, 1008 are removed. Contact 5 is deleted in the database but kept in the
    // chosen list, which separates "gone" from "removed here".
    chosen().selectAllRows();
    for (int i : {5, 1009})
        chosen().setRowSelected(chosenRow(k[i]), false);

    int contactReads = 0;
    // The injector is used as a counter: it sees the text of each statement and returns false, so
    // that none is made to fail.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        contactReads += sql.contains(QLatin1String("FROM Contacts"));
        return false;
    });
    click("RemCBtn");
    // Uninstalled right after the click, because the lambda refers to a local variable and must
    // not outlive it.
    ado::Connection::setFaultInjector({});
    // Three reads for 1008 keys show batching. With a fixed batch of n keys, ceil(1008 / n) is 3
    // for n from 336 to 503; checking row by row would give 1008 reads.
    EXPECT_EQ(contactReads, 3);

    EXPECT_EQ(chosenKeys(), (QStringList{keyOf(k[5]), keyOf(k[1009])}));
    // The first remaining row becomes selected, even though its contact no longer exists; the
    // second row stays as it was.
    EXPECT_TRUE(chosen().isRowSelected(0));
    EXPECT_FALSE(chosen().isRowSelected(1));
    // Only the removed contacts that are gone leave the available list.
    const QStringList left = availableTexts();
    // 1010 less contacts 3 and 700. Contact 5 is gone from the database too, but it was not among
    // the rows removed, so it was not checked and its line stays.
    EXPECT_EQ(left.size(), 1008);
    for (int i : {3, 700})
        EXPECT_FALSE(left.contains(QStringLiteral("S%1, F").arg(i, 4, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(left.contains(QStringLiteral("S0005, F")));
    // Ref and the file mirror the chosen list, so they still name contact 5.
    EXPECT_EQ(refRows(), (QList<qint32>{k[5], k[1009]}));
    EXPECT_EQ(selectionFile(), lines({k[5], k[1009]}));
}

TEST_P(ContactManagerTest, TwoConnectionsKeepTheirOwnSelections)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    ASSERT_TRUE(CreateSessionTables());
    // Another copy of the program on the same database, with a selection of its own.
    ado::Connection other;
    other.open(m_settings);
    // A TEMP table belongs to the connection that created it. Both connections therefore have a
    // table called Ref, with separate rows.
    other.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Ref (ContactRef INTEGER NOT NULL)"));
    other.execute(QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (?)"), {bob});

    open();
    selectAvailable({QStringLiteral("Able, Ann")});
    click("AddCBtn");
    EXPECT_EQ(refRows(), QList<qint32>{ann});
    EXPECT_EQ(refRows(other), QList<qint32>{bob});

    // Clearing has to empty the window's own Ref and leave Bob in the other one.
    click("ClearCBtn");
    EXPECT_TRUE(refRows().isEmpty());
    EXPECT_EQ(refRows(other), QList<qint32>{bob});
    other.close();
}

TEST_P(ContactManagerTest, DeleteAsksForEachSelectedContact)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    // Contact 1 is given both names because contacts without them are not listed and so could not
    // be selected for deletion.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Surname = 'Zz', Cust_Forename = 'Placeholder' WHERE ContactRef = 1"));
    // Cy refers to Bob, so deleting Bob must also deal with a reference held in another contact's
    // row.
    exec(QStringLiteral("UPDATE Contacts SET ContactContactRef = ? WHERE ContactRef = ?"), {bob, cy});
    // One row for Bob in each table that refers to contacts. Every statement has a single
    // placeholder, which the loop fills with his key.
    const char* const dependents[] = {
        "INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, 3)",
        "INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, 1, 1)",
        "INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, 2)",
        "INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (5, ?)",
        "INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) VALUES (1, 2, ?, 1)",
    };
    for (const char* sql : dependents)
        exec(QLatin1String(sql), {bob});
    open();
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob"), QStringLiteral("Cole, Cy")});
    // All three are chosen before the deletion, so that its effect on the chosen list, Ref and the
    // file can be seen.
    click("AddCBtn");

    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob"), QStringLiteral("Zz, Placeholder")});
    dlg::Responder responder;
    // Answers are used in the order of the questions, which follows the list: No for Ann, Yes for
    // Bob, Yes for the placeholder.
    responder.answerMessage(dlg::No);
    responder.answerMessage(dlg::Yes);
    responder.answerMessage(dlg::Yes);
    click("DelCBtn");

    const QList<dlg::Asked> asked = responder.messages();
    // Three questions and one notice. The assertion guards the indexing below.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].text, QStringLiteral("Okay to delete record 'Able, Ann'"));
    EXPECT_EQ(asked[0].title, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(asked[0].style, dlg::YesNo | dlg::Question);
    EXPECT_EQ(asked[1].text, QStringLiteral("Okay to delete record 'Bell, Bob'"));
    EXPECT_EQ(asked[2].text, QStringLiteral("Okay to delete record 'Zz, Placeholder'"));
    EXPECT_EQ(asked[3].title, QStringLiteral("Delete Contact")); // why the placeholder stays

    // No keeps Ann, deselected; Bob goes everywhere; the placeholder is refused.
    EXPECT_EQ(availableTexts(), (QStringList{QStringLiteral("Able, Ann"), QStringLiteral("Cole, Cy"),
                                             QStringLiteral("Zz, Placeholder")}));
    // Ann was deselected by the No, while the refused contact stays selected.
    EXPECT_EQ(selectedAvailable(), QStringList{QStringLiteral("Zz, Placeholder")});
    EXPECT_EQ(chosenKeys(), (QStringList{keyOf(ann), keyOf(cy)}));
    // Of the four keys asked for, just Bob's is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ContactRef IN (1, ?, ?, ?)"), {ann, bob, cy}),
              3);
    for (const char* table : {"ContactConcession", "Groups", "ContactRoles", "StudentsEnrolled"})
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ContactRef = ?").arg(QLatin1String(table)), {bob}), 0)
            << table;
    // Checked apart from the loop because this table names the contact in AppliesToRef.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AppliedAttributes WHERE AppliesToRef = ?"), {bob}), 0);
    // Cy's reference to Bob was moved to contact 1 instead of being left pointing at a deleted
    // row.
    EXPECT_EQ(key(QStringLiteral("SELECT ContactContactRef FROM Contacts WHERE ContactRef = ?"), {cy}), 1);
    // The selection handed to reports never names a deleted contact.
    EXPECT_EQ(refRows(), (QList<qint32>{ann, cy}));
    EXPECT_EQ(selectionFile(), lines({ann, cy}));
}

TEST_P(ContactManagerTest, RightsEnableTheButtonsOfEachArea)
{
    // Each case lists pairs of area and level on top of a user with level 0 everywhere, followed
    // by the expected state of the four controlled buttons.
    struct Case {
        const char* name;
        QList<QPair<int, char>> levels; // on a user with no rights
        bool add, del, reports, apply;
    };
    // The rows sit on both sides of the limits: in area 23 level 1 is too low to add and 2 is
    // enough, while delete is off at 3 and on at 9. Reports in area 22 are likewise off at 3 and
    // on at 9.
    const Case cases[] = {
        {"no rights", {}, false, false, false, false},
        {"view only", {{23, '1'}}, false, false, false, false},
        {"add", {{23, '2'}}, true, false, false, false},
        {"add and edit", {{23, '3'}}, true, false, false, false},
        {"full contacts", {{23, '9'}}, true, true, false, false},
        {"reports below full", {{22, '3'}}, false, false, false, false},
        {"reports", {{22, '9'}}, false, false, true, false},
        {"apply characteristics", {{24, '9'}}, false, false, false, true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since otherwise the levels of earlier rows would add up.
        CurrentSecurityRights = QString(256, QLatin1Char('0'));
        for (const auto& [area, level] : c.levels)
            CurrentSecurityRights[area] = QLatin1Char(level);
        // One window serves all the cases, so it has to be told to apply the changed rights.
        window().Form_Refresh();
        EXPECT_EQ(button("AddBtn")->isEnabled(), c.add);
        EXPECT_EQ(button("DelCBtn")->isEnabled(), c.del);
        EXPECT_EQ(button("RepBtn")->isEnabled(), c.reports);
        EXPECT_EQ(button("AddToConBtn")->isEnabled(), c.apply);
        // The apply list follows the same right as its button.
        EXPECT_EQ(charList().isEnabled(), c.apply);
        // These stay enabled in every case, including the one with no rights.
        for (const char* always : {"ViewBtn", "FindBtn", "RefBtn", "AddCBtn", "RemCBtn", "ClearCBtn", "ExitBtn"})
            EXPECT_TRUE(button(always)->isEnabled()) << always;
    }
}

TEST_P(ContactManagerTest, SearchBoxFindsByTheStartOfTheName)
{
    for (const char* surname : {"Able", "Baker", "Barnes", "Bell", "Bellamy"})
        contact(QStringLiteral("Jo"), QLatin1String(surname));
    open();
    QLineEdit* search = control<QLineEdit>("SearchBox");
    const auto only = [this](const char* text) { return QStringList{QLatin1String(text)}; };

    // The rows are Able, Baker, Barnes, Bell and Bellamy, numbered from 0. "b" passes over Able
    // and stops at Baker, row 1.
    QTest::keyClicks(search, QStringLiteral("b"));
    EXPECT_EQ(selectedAvailable(), only("Baker, Jo"));
    // The box now holds "bEL"; letter case is ignored, and the walk goes on from Baker past Barnes
    // to Bell, row 3.
    QTest::keyClicks(search, QStringLiteral("EL"));
    EXPECT_EQ(selectedAvailable(), only("Bell, Jo"));
    QTest::keyClicks(search, QStringLiteral("la"));
    EXPECT_EQ(selectedAvailable(), only("Bellamy, Jo"));
    // From the second character on the walk starts at the row found: Baker lies behind it.
    search->setText(QStringLiteral("ba"));
    EXPECT_TRUE(selectedAvailable().isEmpty());
    // One character starts at the first row every time.
    search->setText(QStringLiteral("b"));
    EXPECT_EQ(selectedAvailable(), only("Baker, Jo"));
    // Escape empties the box and returns the selection to the first row.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(selectedAvailable(), only("Able, Jo"));
}

TEST_P(ContactManagerTest, PopUpMenuActsOnTheListItWasOpenedOver)
{
    for (const char* surname : {"Able", "Bell", "Cole"})
        contact(QStringLiteral("Jo"), QLatin1String(surname));
    // Level 2 in area 23 allows a new contact but no deletion, which the menu checks below rely
    // on. It is set before open() so that the window starts with it.
    CurrentSecurityRights[23] = QLatin1Char('2');
    open();
    auto* menu = control<QMenu>("ID_Menu");
    const auto tool = [menu](const char* id) { return menu->findChild<QAction*>(QLatin1String(id)); };
    QStringList captions;
    // actions() includes hidden entries, so ID_Find is in this list although it is not visible
    // when the menu opens.
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(captions.join(QLatin1Char(' ')),
              QStringLiteral("ID_NewContact - ID_Add ID_Remove - ID_SelectAll - ID_Delete - ID_Find - ID_Refresh"));

    // The menu opens when the right button is released, and the list under the pointer decides
    // what its tools act on.
    QTest::mouseRelease(chosen().viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(tool("ID_Add")->isEnabled());
    EXPECT_TRUE(tool("ID_Remove")->isEnabled());
    EXPECT_TRUE(tool("ID_NewContact")->isEnabled());
    // Disabled because of the rights, not because of the list; ID_NewContact is enabled under the
    // same level.
    EXPECT_FALSE(tool("ID_Delete")->isEnabled());
    EXPECT_FALSE(tool("ID_Find")->isVisible());
    menu->hide();

    QTest::mouseRelease(available().viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(tool("ID_Add")->isEnabled());
    EXPECT_FALSE(tool("ID_Remove")->isEnabled());
    tool("ID_SelectAll")->trigger();
    menu->hide();
    EXPECT_EQ(selectedAvailable().size(), 3);
    selectAvailable({QStringLiteral("Bell, Jo"), QStringLiteral("Cole, Jo")});
    // The menu is already hidden, but the tools still act for the list it was last opened over.
    tool("ID_Add")->trigger();
    EXPECT_EQ(chosen().count(), 2);

    // Select all over the selection list mirrors its rows in the available list.
    QTest::mouseRelease(chosen().viewport(), Qt::RightButton, {}, QPoint(5, 5));
    // Two of the three contacts are chosen, so the available list ends up with those two selected
    // and Able left out.
    tool("ID_SelectAll")->trigger();
    menu->hide();
    EXPECT_EQ(chosen().selectedRowNumbers().size(), 2);
    EXPECT_EQ(selectedAvailable(), (QStringList{QStringLiteral("Bell, Jo"), QStringLiteral("Cole, Jo")}));
}

TEST_P(ContactManagerTest, HandsContactsToTheEditorSearchAndWizard)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    QStringList calls;
    qint32 editorResult = 0;
    dlg::Responder editors;
    editors.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        auto* editor = static_cast<frmAddContact*>(d);
        // A new contact has no key yet, which toInt() turns into 0.
        const qint32 shown = editor->RecordKey().toInt();
        auto* browsed = editor->findChild<QListWidget*>(QStringLiteral("CGroup"));
        // More than one entry in CGroup means that the editor was opened to browse several
        // contacts; otherwise it shows a single record.
        if (browsed && browsed->count() > 1) {
            QStringList keys;
            for (int i = 0; i < browsed->count(); ++i)
                keys << browsed->item(i)->text();
            calls << QStringLiteral("browse %1 at %2").arg(keys.join(QLatin1Char(','))).arg(shown);
        } else {
            calls << QStringLiteral("editor %1 %2").arg(shown > 0 ? 1 : 0).arg(shown);
        }
        // DialogResult is set after reject(), so it is this value that the manager finds when the
        // modal call returns.
        d->reject();
        DialogResult = editorResult; // as the editor leaves it after a save
    });
    open();

    // This click leaves no entry in calls, which the comparison further down confirms by starting
    // with Bob.
    click("ViewBtn"); // nothing chosen: nothing opens
    selectAvailable({QStringLiteral("Bell, Bob")});
    click("AddCBtn");
    click("ViewBtn");
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Cole, Cy")});
    click("AddCBtn");
    // The current row decides which of the chosen contacts the editor shows first.
    chosen().setCurrentIndex(chosen().rows().index(chosenRow(cy), 0));
    click("ViewBtn");
    // The browse order is the order of choosing: Bob, then Ann and Cy. The last arg() fills both
    // places marked %3, the end of the list and the record shown.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor 1 %1").arg(bob),
                                  QStringLiteral("browse %1,%2,%3 at %3").arg(bob).arg(ann).arg(cy)}));

    // A contact saved in the editor shows at once; an editor closed unsaved changes nothing.
    calls.clear();
    // Inserted by SQL in place of a real save. The first click returns 0, so the list is not
    // reread and Dee stays unseen; the second returns her key and she appears.
    const qint32 dee = contact(QStringLiteral("Dee"), QStringLiteral("Dane"));
    click("AddBtn");
    EXPECT_FALSE(availableTexts().contains(QStringLiteral("Dane, Dee")));
    editorResult = dee;
    click("AddBtn");
    EXPECT_TRUE(availableTexts().contains(QStringLiteral("Dane, Dee")));
    EXPECT_EQ(chosen().count(), 3); // the refresh keeps the selection
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor 0 0"), QStringLiteral("editor 0 0")}));

    // The search fills the selection itself; a save made from it refreshes the lists.
    const qint32 eve = contact(QStringLiteral("Eve"), QStringLiteral("Eden"));
    {
        dlg::Responder searching;
        searching.onModal(QStringLiteral("frmSearchContact"), [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Search for Contact(s)"));
            // Eve was inserted after the last refresh, so she can be listed only if the manager
            // refreshes on this result.
            DialogResult = eve; // as an editor opened from the search leaves it
            d->close();
        });
        click("FindBtn");
    }
    EXPECT_TRUE(availableTexts().contains(QStringLiteral("Eden, Eve")));

    // The wizard reports the selection when there is one, otherwise every contact.
    QDialog wizard;
    wizard.setObjectName(QStringLiteral("frmContactWiz"));
    auto* all = new QRadioButton(QStringLiteral("All Contacts"), &wizard);
    all->setObjectName(QStringLiteral("ConOpt_0"));
    auto* selected = new QRadioButton(QStringLiteral("Selected Contacts Only"), &wizard);
    selected->setObjectName(QStringLiteral("ConOpt_1"));
    // The factory returns the address of a local dialog, so nothing may delete it and the
    // registration must not be used after this test; TearDown() unregisters the name.
    RegisterScreen(QStringLiteral("frmContactWiz"), [&] { return &wizard; });
    dlg::Responder responder;
    click("RepBtn");
    // Three contacts are still chosen, so the wizard is preset to the selection.
    EXPECT_TRUE(selected->isChecked());
    click("ClearCBtn");
    click("RepBtn");
    EXPECT_TRUE(all->isChecked());
    // With nothing chosen the second option is also switched off, so it cannot be picked by hand.
    EXPECT_FALSE(selected->isEnabled());
    // One entry for each opening of the wizard.
    EXPECT_EQ(responder.asked().size(), 2);
}

TEST_P(ContactManagerTest, RefreshRereadsTheSelectionAndListsEveryContactAgain)
{
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    const qint32 vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
    // Bob alone holds the characteristic, so the filter below reduces the available list to one
    // row while all three stay chosen.
    Contact_AddContactConcession(bob, vip);
    open();
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob"), QStringLiteral("Cole, Cy")});
    click("AddCBtn");
    filter().setListIndex(filter().findEntryData(vip));
    ASSERT_EQ(availableTexts(), QStringList{QStringLiteral("Bell, Bob")});

    // Both changes go straight to the database; the window shows the old name and the deleted
    // contact until Refresh is clicked.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Surname = 'Bellamy' WHERE ContactRef = ?"), {bob});
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {cy});
    click("RefBtn");

    // Refresh puts the filter back to the blank entry, which is why Ann is listed again.
    EXPECT_EQ(filter().currentIndex(), 0);
    EXPECT_EQ(availableTexts(), (QStringList{QStringLiteral("Able, Ann"), QStringLiteral("Bellamy, Bob")}));
    QStringList rows;
    // Key and name are joined, such as "?12=Able, Ann" for key 12, so one comparison covers both.
    // The rows are sorted first, which leaves their order after a refresh out of the test.
    for (int r = 0; r < chosen().count(); ++r)
        rows << chosen().rows().rowKeyAt(r) + QLatin1Char('=') + chosen().rows().textAt(r, 0);
    rows.sort();
    EXPECT_EQ(rows,
              (QStringList{keyOf(ann) + QStringLiteral("=Able, Ann"), keyOf(bob) + QStringLiteral("=Bellamy, Bob")}));
    EXPECT_EQ(refRows(), (QList<qint32>{ann, bob, cy})); // not rewritten by a refresh
}

TEST_P(ContactManagerTest, ViewingSeveralContactsBrowsesThemInTheEditor)
{
    QList<qint32> keys;
    for (const char* surname : {"Able", "Bell", "Cole"})
        keys << contact(QStringLiteral("Ann"), QLatin1String(surname));
    open();
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Ann"), QStringLiteral("Cole, Ann")});
    click("AddCBtn");
    // Row 1 is the second contact, so the editor must open on record 2 of 3, not on the first.
    chosen().setCurrentIndex(chosen().rows().index(1, 0));

    QStringList seen;
    dlg::Responder responder;
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* dialog) {
        auto& editor = static_cast<frmAddContact&>(*dialog);
        const auto state = [&] {
            auto* prev = editor.findChild<QWidget*>(QStringLiteral("PrevBtn"));
            auto* next = editor.findChild<QWidget*>(QStringLiteral("NextBtn"));
            // The flags print as 1 or 0, so each entry records the caption together with which of
            // the two buttons can still move.
            seen << editor.Caption() + QStringLiteral(" prev=%1 next=%2").arg(prev->isEnabled()).arg(next->isEnabled());
        };
        state();
        // Next goes from record 2 to 3, where it is disabled. The two Prev calls then go back over
        // 2 to 1, where Prev is disabled.
        editor.NextBtn_Click();
        state();
        editor.PrevBtn_Click();
        editor.PrevBtn_Click();
        state();
        // The editor is modal, so the click on ViewBtn returns only once it has been closed here.
        editor.ExitBtn_Click();
    });
    click("ViewBtn");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Bell, Ann (RECORD 2 OF 3) prev=1 next=1"),
                                 QStringLiteral("Cole, Ann (RECORD 3 OF 3) prev=1 next=0"),
                                 QStringLiteral("Able, Ann (RECORD 1 OF 3) prev=0 next=1")}));
    // Moving between unchanged records and leaving must not raise a question.
    EXPECT_TRUE(responder.messages().isEmpty());
}

TB_ENGINE_TESTS(ContactManagerTest);

} // namespace
