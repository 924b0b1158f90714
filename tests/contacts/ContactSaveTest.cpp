// The contact editor's whole save: the contact with its characteristics, roles and group
// members written by the same statements as the single procedures, all or nothing.
#include "ContactTestSupport.h"

using namespace contacttest;

namespace {

// Stores one contact with a characteristic, a role and a group membership, saves a changed version
// of her through Contact_SaveContact, and compares the database before and after. SetUp builds the
// rows and keeps their keys in the fields, save() turns those keys into the three lists the save
// reads, and stored() flattens what is in the tables into one line of text. The first test checks
// that text after a good save; the second makes the save fail at one statement after another and
// expects the text unchanged.
class ContactSaveTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        student = Contact_AddConcession(QStringLiteral("Student"), Currency(), Currency(), QString());
        vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
        tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                    QStringLiteral("RoleTypeRef"), QStringLiteral(", Status"), {1});
        friends = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Friends"),
                      QStringLiteral("LinkRef"));
        choir = row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Choir"),
                    QStringLiteral("GroupRef"), QStringLiteral(", LinkRef"), {friends});
        ann = Contact_AddContact(annLee());
        bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
        Contact_AddContactConcession(ann, student);
        Contact_AddContactRole(ann, tutor, Currency::fromUnits(10), 20240101, 0);
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
             {ann, friends, choir});
    }

    // Everything the save writes, for before-and-after comparisons.
    QString stored()
    {
        QStringList out{
            db().scalar(QStringLiteral("SELECT Cust_Forename FROM Contacts WHERE ContactRef = ?"), {ann}).toString()};
        const auto rows = [&](const char* sql, qint32 key) {
            auto rs = db().openRecordset(QLatin1String(sql), {key});
            for (; !rs->eof(); rs->moveNext()) {
                QStringList cells;
                for (int i = 0; i < rs->fieldCount(); ++i)
                    cells << rs->value(i).toString();
                out << cells.join(QLatin1Char('/'));
            }
        };
        rows("SELECT ConcessionRef FROM ContactConcession WHERE ContactRef = ? ORDER BY ConcessionRef", ann);
        rows("SELECT RoleTypeRef, StartDate, EndDate FROM ContactRoles WHERE ContactRef = ? ORDER BY RoleTypeRef", ann);
        // Asks by group and not by contact, so that Bob's joining shows too. The sort puts Ann
        // first, as she was added before him.
        rows("SELECT ContactRef, LinkRef FROM Groups WHERE GroupRef = ? ORDER BY ContactRef", choir);
        return out.join(QLatin1Char(' '));
    }

    // A save of Ann renamed, with VIP (listed twice) for Student, no roles but a new one, and
    // Bob joining the choir.
    qint32 save(const QString& memberKeySuffix = QString())
    {
        ContactRecord record = annLee();
        record.forename = QStringLiteral("Anne");
        ctl::ListView used, roles, members;
        used.addItem(QStringLiteral("?%1").arg(vip), QStringLiteral("VIP"));
        // Both key forms, with and without the trailing mark, name the same characteristic, and
        // the first test expects a single row for the two.
        used.addItem(QStringLiteral("?%1!").arg(vip), QStringLiteral("VIP"));
        ctl::ListItem* role = roles.addItem(QStringLiteral("?%1").arg(tutor), QStringLiteral("Tutor"));
        role->setSubItem(1, QStringLiteral("12.50"));
        // Day first: the expected stored start is 20250201. The empty end date below is expected
        // as 0.
        role->setSubItem(2, QStringLiteral("01/02/2025"));
        role->setSubItem(3, QString());
        members.addItem(QStringLiteral("?%1!%2").arg(ann).arg(friends), QStringLiteral("Lee, Ann"));
        // Tests for null, not for empty: without an argument Bob gets the Friends key, while "!"
        // alone leaves the place after the mark blank.
        members.addItem(QStringLiteral("?%1").arg(bob)
                            + (memberKeySuffix.isNull() ? QStringLiteral("!%1").arg(friends) : memberKeySuffix),
                        QStringLiteral("Bell, Bob"));
        ContactSave s;
        s.contactRef = ann;
        s.record = record;
        s.usedCriteria = &used;
        s.rolesInfo = &roles;
        s.groupMembers = &members;
        s.groupRef = choir;
        return Contact_SaveContact(s);
    }

    qint32 student = 0, vip = 0, tutor = 0, friends = 0, choir = 0, ann = 0, bob = 0;
};

TEST_P(ContactSaveTest, WritesTheContactWithItsChildrenAsTheSingleProceduresDo)
{
    ASSERT_EQ(save(), ann);
    EXPECT_EQ(stored(),
              QStringLiteral("Anne %1 %2/20250201/0 %3/%4 %5/%4").arg(vip).arg(tutor).arg(ann).arg(friends).arg(bob));
    // stored() leaves the charge rate out, so it is checked apart.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ChargeRate FROM ContactRoles WHERE ContactRef = ?"), {ann}).toDouble(),
              12.5);
}

TEST_P(ContactSaveTest, AFailureInAnyPartLeavesTheStoredContactWhole)
{
    const QString before = stored();
    // One of these statements fails in each pass; whatever the save had already written by then
    // must be undone for the text to match.
    for (const char* prefix :
         {"UPDATE Contacts", "DELETE FROM Groups", "INSERT INTO Groups", "DELETE FROM ContactConcession",
          "INSERT INTO ContactConcession", "DELETE FROM ContactRoles", "INSERT INTO ContactRoles"}) {
        SCOPED_TRACE(prefix);
        dlg::Responder responder;
        failStatementsStartingWith(QLatin1String(prefix), responder);
        EXPECT_EQ(save(), -1);
        // The injector is set on the class, not on one connection, and would stay in force after
        // this pass.
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(stored(), before);
    }

    // A member without a group type stops the whole save, not only the group's part.
    dlg::Responder responder;
    responder.answerMessage(dlg::Cancel);
    EXPECT_EQ(save(QStringLiteral("!")), -1);
    EXPECT_EQ(stored(), before);
}

TB_ENGINE_TESTS(ContactSaveTest);

} // namespace
