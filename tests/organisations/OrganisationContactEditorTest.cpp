// The contact editor offers the organisation's characteristics when its save leaves one missing.
#include "OrganisationTestSupport.h"

#include "contacts/frmAddContact.h"
#include "shell/UsersModule.h"

#include <QTest>

using namespace contacttest;
using namespace orgtest;

namespace {

// Drives the real contact editor by mouse clicks and checks the question asked after a save that
// leaves the contact without some of its organisation's characteristics. editContact() opens the
// contact in edit mode with the organisation chosen, a dlg::Responder gets its answer in advance,
// and save() clicks OK. The tests then read both the recorded messages and the database. Either
// answer keeps the organisation link; only Yes changes the characteristics.
const QString kQuestion = QStringLiteral("Would you like to apply the Organisation Characteristics to this Contact?");

class OrganisationContactEditorTest : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        // The rights are global state, filled before a test creates its editor and cleared again
        // in TearDown.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        // The editor is destroyed first, while the base fixture it was used with is still set up.
        m_editor.reset();
        CurrentSecurityRights.clear();
        OrganisationDbTest::TearDown();
    }
    // Shows the contact, switches to editing and chooses the organisation.
    frmAddContact& editContact(qint32 contactRef, qint32 organRef)
    {
        m_editor = std::make_unique<frmAddContact>();
        Contact_ShowContact(*m_editor, contactRef);
        m_editor->show();
        QTest::mouseClick(m_editor->findChild<QAbstractButton*>(QStringLiteral("EditBtn")), Qt::LeftButton);
        // The combo is set by position, so the organisation's key is first turned into its index.
        m_editor->OrganList().setListIndex(m_editor->OrganList().findEntryData(organRef));
        return *m_editor;
    }
    // The question comes up during this click, so the answer must already be queued with the
    // responder.
    void save() { QTest::mouseClick(m_editor->findChild<QAbstractButton*>(QStringLiteral("OkBtn")), Qt::LeftButton); }

    std::unique_ptr<frmAddContact> m_editor;
};

TEST_P(OrganisationContactEditorTest, YesGivesEveryCharacteristicAndKeepsTheContactsOwn)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 a = characteristic(QStringLiteral("A"));
    const qint32 b = characteristic(QStringLiteral("B"));
    const qint32 own = characteristic(QStringLiteral("Own"));
    for (qint32 ch : {a, b})
        give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, ch);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Ann shares A with Acme, lacks B and has Own besides: the union is three, with A held once.
    for (qint32 ch : {a, own})
        give(QStringLiteral("ContactConcession"), QStringLiteral("ContactRef"), ann, ch);

    frmAddContact& editor = editContact(ann, acme);
    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    save();

    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, kQuestion);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Organisation Characteristics"));
    // The style is masked because it may carry other bits beside the two buttons.
    EXPECT_EQ(responder.messages()[0].style & dlg::YesNo, dlg::YesNo);
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), ann), acme);
    EXPECT_EQ(contactChars(ann), (QList<qint32>{a, b, own}));
    EXPECT_EQ(editor.UsedCriteria().count(), 3); // shown again with what was applied

    // Holding them all now, the next save asks nothing.
    responder.clear();
    // After a save the editor has to be switched to editing again before OK can save once more.
    QTest::mouseClick(editor.findChild<QAbstractButton*>(QStringLiteral("EditBtn")), Qt::LeftButton);
    save();
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(u'|').toStdString();
}

TEST_P(OrganisationContactEditorTest, NoLeavesTheContactsCharacteristics)
{
    const qint32 acme = organisation(QStringLiteral("Acme"));
    const qint32 a = characteristic(QStringLiteral("A"));
    give(QStringLiteral("OrganChars"), QStringLiteral("OrganRef"), acme, a);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));

    editContact(ann, acme);
    dlg::Responder responder;
    responder.answerMessage(dlg::No);
    save();
    EXPECT_EQ(responder.messageTexts(), QStringList{kQuestion});
    // No declines the characteristics alone; the organisation chosen in the editor is saved all
    // the same.
    EXPECT_EQ(organOf(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), ann), acme);
    EXPECT_TRUE(contactChars(ann).isEmpty());
}

TB_ENGINE_TESTS(OrganisationContactEditorTest);

} // namespace
