#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/INIfile.h"
#include "core/Startup.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/frmMain.h"
#include "platform/shell/Shell.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// The run command's road: a first start makes the default database, names it in prog.ini,
// and the main window opens on it with the contact manager and no message at all.
TEST(FirstStart, OpensTheMainWindowOnTheDefaultDatabaseWithoutAMessage)
{
    tbtest::ProgramFolder folder;
    QFile::remove(folder.file(QStringLiteral("prog.ini")));
    dlg::Responder responder;
    PrepareProgramFolder(QStringLiteral(TB_BINARY_DIR));
    const QString db = folder.file(QStringLiteral("database/tolvenbrook.db"));
    ASSERT_TRUE(QFile::exists(db));
    ASSERT_TRUE(QFile::exists(folder.file(QStringLiteral("system/secmap.dat"))));
    ReadIniFile(folder.file(QStringLiteral("prog.ini")));
    EXPECT_EQ(DBQFileName, db);
    EXPECT_EQ(DBQType, 1);
    EXPECT_FALSE(DBQUseODBC);

    // The run command's virtual display is 1280 wide; the offscreen screen is narrower.
    shell::setScreenWidth(1280);
    Main();
    ASSERT_TRUE(DBConnected);
    // The splash closes on its timer and opens the main window.
    QTRY_VERIFY_WITH_TIMEOUT(MainWindow() != nullptr && MainWindow()->isVisible(), 10000);
    frmMain* main = MainWindow();
    const auto children = main->findChild<QMdiArea*>()->subWindowList();
    bool contactManager = false;
    for (QMdiSubWindow* w : children)
        contactManager = contactManager || (w->widget() && w->widget()->objectName() == QLatin1String("frmContact"));
    EXPECT_TRUE(contactManager);
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(QLatin1Char('|')).toStdString();

    main->Unload(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(DBConnectionOpen());
    DBConnected = false;
    shell::setScreenWidth(0);
}

} // namespace
