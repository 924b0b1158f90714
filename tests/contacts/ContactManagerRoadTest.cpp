// The road of one request: from the main window's contact manager, New Contact opens the
// editor, the contact typed there is saved, and the manager lists it without reopening.
#include "ContactManagerSupport.h"

#include "contacts/frmAddContact.h"
#include "shell/frmMain.h"
#include "platform/shell/Shell.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace contacttest;

namespace {

class ContactManagerRoadTest : public ContactManagerDbTest {
protected:
    void TearDown() override
    {
        delete MainWindow();
        UnregisterTool(QStringLiteral("ID_ContactManager"));
        UnloadScreens();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::setScreenWidth(0);
        ContactManagerDbTest::TearDown();
    }

    static QList<frmContact*> managers(frmMain* main)
    {
        QList<frmContact*> out;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (auto* m = qobject_cast<frmContact*>(sub->widget()))
                out << m;
        return out;
    }
};

TEST_P(ContactManagerRoadTest, ContactSavedInTheEditorShowsInTheManager)
{
    contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    shell::setScreenWidth(1280);
    RegisterContactManager();
    dlg::Responder responder;
    ShowMainWindow();
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);
    // Shown at start-up; the tool brings the same window forward.
    ASSERT_EQ(managers(main).size(), 1);
    main->Tool(QStringLiteral("ID_ContactManager"))->trigger();
    ASSERT_EQ(managers(main).size(), 1);
    frmContact* manager = managers(main).first();

    responder.onModal(QStringLiteral("frmAddContact"), [](QDialog* dialog) {
        for (const auto& [box, text] : {std::pair{"Forname", "Ann"}, {"Surname", "Lee"}, {"Addr1", "1 High St"}}) {
            auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(box));
            ASSERT_NE(edit, nullptr) << box;
            QTest::keyClicks(edit, QLatin1String(text));
        }
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("ExitBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(manager->findChild<QPushButton*>(QStringLiteral("AddBtn")), Qt::LeftButton);

    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(QLatin1Char('|')).toStdString();
    const ContactListModel& list = manager->availableList().contacts();
    QStringList texts;
    for (int r = 0; r < list.count(); ++r)
        texts << list.textAt(r);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Bell, Bob"), QStringLiteral("Lee, Ann")}));

    // Exit unloads the window with its frame; the tool makes a new one.
    QTest::mouseClick(manager->findChild<QPushButton*>(QStringLiteral("ExitBtn")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The course manager, opened beside it at start, stays.
    EXPECT_TRUE(managers(main).isEmpty());
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
    main->Tool(QStringLiteral("ID_ContactManager"))->trigger();
    EXPECT_EQ(managers(main).size(), 1);
}

TB_ENGINE_TESTS(ContactManagerRoadTest);

} // namespace
