#include <QApplication>
#include <QLocale>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "platform/OdbcSandbox.h"
#include "platform/ado/ServerWait.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Unanswered.h"
#include "platform/shell/Processor.h"
#ifdef TB_TEST_PROGRAM
#include "TestSupport.h"
#include "core/GlobalCode.h"
#include "core/Startup.h"
#include "program/ProgramScreens.h"
#endif

int main(int argc, char** argv)
{
    // unixODBC reads its configuration folder once per process: bind it before anything asks.
    tbtest::OdbcSandbox::bind();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The offscreen screen is an ordinary desktop's 1280x1024 (its own default is 800x600),
    // the size every screen must open whole on.
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    // The process as the executable sets it up.
    ctl::installStyle();
    shell::keepVectorStateClean(app);
    shell::keepFreedMemory();
    QApplication::setApplicationName(QStringLiteral("tolvenbrook"));
#ifdef TB_TEST_PROGRAM
    // The program's own naming and wiring, as the executable makes them.
    NameProgram();
    RegisterProgramScreens();
    tbtest::resetGlobalSettingsAfterEachTest();
    // A person reading a question must hold nobody up: no transaction stays open meanwhile.
    dlg::setQuestionCheck([](const dlg::Asked& asked) {
        if (DBConnectionOpen() && DBConnection().inTransaction())
            ADD_FAILURE() << "The " << asked.kind.toStdString() << " \"" << asked.title.toStdString()
                          << "\" is put while a transaction is open: " << asked.text.toStdString();
    });
#endif
    // A question no test answers would wait for a person: it fails the test at once instead.
    dlg::setUnansweredHandler([](const dlg::Asked& asked) {
        ADD_FAILURE() << "No responder answers the " << asked.kind.toStdString() << " \"" << asked.title.toStdString()
                      << "\": " << asked.text.toStdString();
    });
    // A connection a test gave up may still be on its way out, as in the program.
    return ado::ServerWait::endOfProgram(RUN_ALL_TESTS());
}
