// Award boards: the combo of the award editor and the ticked list of the award-board window.
#include "OrganisationTestSupport.h"

using namespace contacttest;
using namespace orgtest;

namespace {

// Checks how the award-board flag reaches the two controls that show it, and how ticks are written
// back. Tests create rows through board(), let the ADO_ functions fill a combo or a checkbox list,
// then read the Board column again with flagOf(). Row 1 is the placeholder: two tests mark it as a
// board and still expect it in neither control. Saving the ticks is one unit, so a failed update
// leaves the old flags.
class OrganisationAwardsTest : public OrganisationDbTest {
protected:
    // An invalid flag stands for NULL and takes a statement of its own, so tests can tell an unset
    // flag from 0.
    qint32 board(const QString& name, const QVariant& flag, const QString& reference = QString())
    {
        const qint32 ref = organisation(name, reference);
        if (flag.isValid())
            exec(QStringLiteral("UPDATE Organisations SET Board = ? WHERE OrganRef = ?"), {flag, ref});
        else
            exec(QStringLiteral("UPDATE Organisations SET Board = NULL WHERE OrganRef = ?"), {ref});
        return ref;
    }
    QVariant flagOf(qint32 organRef)
    {
        return db().scalar(QStringLiteral("SELECT Board FROM Organisations WHERE OrganRef = ?"), {organRef});
    }
};

TEST_P(OrganisationAwardsTest, ComboListsMarkedBoardsByNameAndChoosesTheFirst)
{
    ctl::ComboBox combo;
    ADO_Organisation_FillListAwardBoard(combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.listIndex(), -1);

    // The placeholder is marked and renamed to sort first, so its absence below can only come from
    // its key.
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'Aaa placeholder', Board = 1 WHERE OrganRef = 1"));
    const qint32 beta = board(QStringLiteral("Beta"), 1);
    const qint32 alpha = board(QStringLiteral("Alpha"), 1, QStringLiteral("AL"));
    board(QStringLiteral("Gamma"), 0);
    board(QStringLiteral("Delta"), QVariant());
    // An entry from before the call must be gone after the refill, not merged with the boards.
    combo.addEntry(QStringLiteral("left over"), 77);

    ADO_Organisation_FillListAwardBoard(combo);
    EXPECT_EQ(comboEntries(combo),
              (QStringList{QStringLiteral("%1=Alpha").arg(alpha), QStringLiteral("%1=Beta").arg(beta)}));
    EXPECT_EQ(combo.listIndex(), 0);
    EXPECT_EQ(combo.currentData32(), alpha);

    // With ShowIDs at 1 a reference goes in brackets before the name; Beta has none and gets no
    // empty brackets.
    ShowIDs = 1;
    ADO_Organisation_FillListAwardBoard(combo);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("[AL] Alpha"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Beta"));
}

TEST_P(OrganisationAwardsTest, TickedListReadsAndWritesTheFlag)
{
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'Placeholder', Board = 1 WHERE OrganRef = 1"));
    const qint32 beta = board(QStringLiteral("Beta"), 1);
    const qint32 alpha = board(QStringLiteral("Alpha"), 0);
    const qint32 nulled = board(QStringLiteral("Null"), QVariant());
    ASSERT_TRUE(flagOf(nulled).isNull());

    ctl::ListView list;
    list.setCheckboxes(true);
    ADO_Organisations_GetAll(list);
    ADO_Organisations_GetAll(list); // an organisation already listed is passed over
    EXPECT_EQ(listItems(list),
              (QStringList{QStringLiteral("?%1=Alpha").arg(alpha), QStringLiteral("?%1=Beta").arg(beta),
                           QStringLiteral("?%1=Null").arg(nulled)}));
    // Items count from 1 in name order: 1 is Alpha (0), 2 is Beta (1), 3 is Null, whose NULL shows
    // as unticked.
    EXPECT_FALSE(list.itemAt(1)->isChecked());
    EXPECT_TRUE(list.itemAt(2)->isChecked());
    EXPECT_FALSE(list.itemAt(3)->isChecked());
    EXPECT_EQ(list.selectedItem(), nullptr);

    list.itemAt(1)->setChecked(true);
    list.itemAt(2)->setChecked(false);
    ADO_Organisations_SetAwardFlag(list);
    EXPECT_EQ(flagOf(alpha).toInt(), 1);
    EXPECT_EQ(flagOf(beta).toInt(), 0);
    // Saving turns an unticked NULL into a real 0.
    EXPECT_FALSE(flagOf(nulled).isNull());
    EXPECT_EQ(flagOf(nulled).toInt(), 0);
    EXPECT_EQ(flagOf(1).toInt(), 1); // never listed, never written

    ADO_Organisations_MarkAwardBoard(nulled);
    EXPECT_EQ(flagOf(nulled).toInt(), 1);
}

TEST_P(OrganisationAwardsTest, FlagsAreWrittenAllOrNothing)
{
    const qint32 alpha = board(QStringLiteral("Alpha"), 0);
    const qint32 beta = board(QStringLiteral("Beta"), 0);
    ctl::ListView list;
    list.setCheckboxes(true);
    ADO_Organisations_GetAll(list);
    list.itemAt(1)->setChecked(true);
    list.itemAt(2)->setChecked(true);

    dlg::Responder responder;
    int updates = 0;
    // The count rises only on matching statements, so the first update goes through and the second
    // fails.
    ado::Connection::setFaultInjector([&updates](const QString& sql) {
        return sql.startsWith(QLatin1String("UPDATE Organisations")) && ++updates == 2;
    });
    responder.answerMessage(dlg::Cancel);
    ADO_Organisations_SetAwardFlag(list);
    // The injector is set for the class and holds a reference to the local counter, so it must be
    // cleared before the test ends.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(flagOf(alpha).toInt(), 0);
    EXPECT_EQ(flagOf(beta).toInt(), 0);
}

TB_ENGINE_TESTS(OrganisationAwardsTest);

} // namespace
