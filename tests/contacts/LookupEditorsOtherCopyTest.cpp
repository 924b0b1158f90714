// The small editors of the contact side's records (role types, characteristics, attributes,
// groups) against another copy of the program: a save writes only what the person typed.
#include "ContactTestSupport.h"

#include "contacts/CustomAttribModule.h"
#include "contacts/frmAddAttribute.h"
#include "contacts/frmAddEditRoleTypes.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmGroupName.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"

#include <QAbstractButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace contacttest;

namespace {

// Adds nothing to the fixture; a type of its own gives these tests their own suite name and their
// own set of parameters.
class LookupEditorsOtherCopyTest : public ContactDbTest {};

// The editors as their lists open them on a stored record.
std::unique_ptr<QDialog> openRoleType(qint32 key)
{
    auto editor = std::make_unique<frmAddEditRoleTypes>();
    // This opener and the attribute one in the table below set the Update caption themselves, then
    // fill the editor through a free function. The characteristic and group editors are handed the
    // key through a method of their own instead.
    editor->AddBtn().setText(QStringLiteral("&Update"));
    Contact_ShowRoleType(*editor, key);
    editor->setWarn(false);
    // Ownership passes to the caller as a plain QDialog, which is enough for both tests: they
    // reach the boxes and the button by object name, not by the editor's type.
    return editor;
}

std::unique_ptr<QDialog> openCharacteristic(qint32 key)
{
    auto editor = std::make_unique<frmContactMainAddEdit>();
    EntryEditorOpening opening;
    opening.caption = QStringLiteral("Characteristic");
    opening.key = key;
    opening.listKind = 6;
    opening.characteristic = true;
    editor->Open(opening);
    return editor;
}

// Another copy changes one column of the record while its editor is open; the person types
// into another field and saves: the other copy's column keeps its value, the typed one is
// stored.
TEST_P(LookupEditorsOtherCopyTest, ASaveWritesOnlyWhatWasTypedAndAnotherCopysChangeStands)
{
    // One editor's run: make stores a record and returns its key, and open shows it. otherColumn
    // is then changed behind the editor's back, while typedBox is the object name of the line edit
    // whose text ends up in typedColumn. The two columns have to differ, or the two checks at the
    // end would contradict each other.
    struct Case {
        const char* editor;
        std::function<qint32()> make;
        std::function<std::unique_ptr<QDialog>(qint32)> open;
        const char* table;
        const char* keyColumn;
        const char* otherColumn;
        QVariant otherValue;
        const char* typedBox;
        const char* typedColumn;
    };
    // Each otherValue differs from what make stores, so a save that wrote back every field would
    // be caught: the role type editor opens on "Teaches", and writing that again would wipe out
    // "Other".
    const Case cases[] = {
        {"role type",
         [] {
             return Contact_AddRoleType(QStringLiteral("Tutor"), QStringLiteral("Teaches"), Currency::fromUnits(10),
                                        RoleActive, QStringLiteral("T1"));
         },
         openRoleType, "RoleTypes", "RoleTypeRef", "Description", QStringLiteral("Other"), "RoleName", "Name"},
        {"characteristic",
         [] {
             return Contact_AddConcession(QStringLiteral("Student"), Currency::fromUnits(10), Currency(),
                                          QStringLiteral("S1"));
         },
         openCharacteristic, "Concessions", "ConcessionRef", "ReferenceID", QStringLiteral("Other"), "CatName", "Name"},
        {"attribute",
         [] { return CustomAttrib_AddAttrib(QStringLiteral("Diet"), AttributeSingleSelect, AttributeSectionContacts); },
         [](qint32 key) {
             auto editor = std::make_unique<frmAddAttribute>();
             CustomAttrib_ShowAttrib(*editor, key);
             editor->AddBtn->setText(QStringLiteral("&Update"));
             editor->setWarn(false);
             return std::unique_ptr<QDialog>(std::move(editor));
         },
         "CustomAttributes", "AttributeRef", "AttributeType", AttributeMultiSelect, "AttribName", "AttributeName"},
        {"group",
         [] {
             // The group is made under a family, so that is stored first and its key passed on.
             const qint32 family = Contact_AddItem(7, QStringLiteral("Family"), QString());
             return Contact_AddGroupName(QStringLiteral("Choir"), QStringLiteral("C1"), family);
         },
         [](qint32 key) {
             auto editor = std::make_unique<frmGroupName>();
             editor->ShowGroup(key);
             return std::unique_ptr<QDialog>(std::move(editor));
         },
         "GroupNames", "GroupRef", "ReferenceID", QStringLiteral("Other"), "GroupName", "Name"},
    };
    for (const Case& c : cases) {
        // The cases share the same assertion lines, so the trace tells which editor failed. A
        // failed ASSERT leaves the whole test, and the cases after it are not run.
        SCOPED_TRACE(c.editor);
        const qint32 key = c.make();
        ASSERT_GT(key, 0);
        const std::unique_ptr<QDialog> editor = c.open(key);
        editor->show();
        // Table and column names cannot be bound as parameters, so they are put into the text from
        // the literals above; the key is bound.
        const auto stored = [&](const char* column) {
            return db()
                .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(QLatin1String(column), QLatin1String(c.table), QLatin1String(c.keyColumn)),
                        {key})
                .toString();
        };
        // This has to come after the editor was opened, so that the editor still holds the old
        // value when it saves.
        exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                 .arg(QLatin1String(c.table), QLatin1String(c.otherColumn), QLatin1String(c.keyColumn)),
             {c.otherValue, key});

        auto* box = editor->findChild<QLineEdit*>(QLatin1String(c.typedBox));
        ASSERT_NE(box, nullptr);
        // Without this the typed letters would join the loaded name, as in "TutorTyped".
        box->clear();
        QTest::keyClicks(box, QStringLiteral("Typed"));
        auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn"));
        ASSERT_NE(save, nullptr);
        dlg::Responder responder;
        // The result is a global that outlives each case. Records of different tables can have
        // equal keys, so one left from the case before could pass for this save's.
        DialogResult = 0;
        QTest::mouseClick(save, Qt::LeftButton);

        // The save goes through without a question or message, although the record changed since
        // it was opened.
        EXPECT_TRUE(responder.asked().isEmpty()) << responder.messageTexts().join(u'|').toStdString();
        EXPECT_EQ(DialogResult, key);
        EXPECT_EQ(stored(c.otherColumn), c.otherValue.toString());
        EXPECT_EQ(stored(c.typedColumn), QStringLiteral("Typed"));
    }
}

// A name stored longer than its box takes typed (an import's, another program's) shows whole,
// and the person's edit of it saves the name as edited, not cut to the box's limit.
TEST_P(LookupEditorsOtherCopyTest, ANameLongerThanItsBoxTakesTypedShowsAndSavesWhole)
{
    // 47 characters and 80 more make 127.
    const QString name = QStringLiteral("Regional Apprenticeship Levy Supported Learner ")
                         + QString(80, QLatin1Char('W'));
    struct Case {
        const char* editor;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* box;
        const char* select;
    };
    // Set by the open functions below, which store the record and show it in one go, so it is
    // worth reading only after open has run.
    qint32 key = 0;
    const Case cases[] = {
        {"characteristic",
         [&] {
             key = Contact_AddConcession(name, Currency::fromUnits(10), Currency(), QStringLiteral("S1"));
             return openCharacteristic(key);
         },
         "CatName", "SELECT Name FROM Concessions WHERE ConcessionRef = ?"},
        {"role type",
         [&] {
             key = Contact_AddRoleType(name, QStringLiteral("Teaches"), Currency::fromUnits(10), RoleActive,
                                       QStringLiteral("T1"));
             return openRoleType(key);
         },
         "RoleName", "SELECT Name FROM RoleTypes WHERE RoleTypeRef = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        const std::unique_ptr<QDialog> editor = c.open();
        ASSERT_GT(key, 0);
        editor->show();
        auto* box = editor->findChild<QLineEdit*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        // Guards the premise: with a limit of 127 or more the name would fit, and the test would
        // prove nothing about longer ones.
        ASSERT_LT(TypedLimit(box), name.size());
        EXPECT_EQ(box->text(), name);
        box->setFocus();
        // Puts the cursor after the last character with nothing selected, so that Backspace takes
        // one character and not a selection.
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("XY")); // the first takes the place freed, the second is refused
        dlg::Responder responder;
        DialogResult = 0;
        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn")), Qt::LeftButton);
        EXPECT_TRUE(responder.asked().isEmpty()) << responder.messageTexts().join(u'|').toStdString();
        EXPECT_EQ(DialogResult, key);
        // Backspace leaves 126 characters and X makes 127 again, so the stored name is as long as
        // before with only its last W replaced. A name cut to the limit, or one with the Y in it,
        // would differ.
        EXPECT_EQ(db().scalar(QLatin1String(c.select), {key}).toString(), name.chopped(1) + QLatin1Char('X'));
    }
}

// GoogleTest runs a TEST_P body only for a suite instantiated with parameters, which is left to
// this line.
TB_ENGINE_TESTS(LookupEditorsOtherCopyTest);

} // namespace
