#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/OdbcSandbox.h"
#include "program/ProgramScreens.h"

int main(int argc, char** argv)
{
    // unixODBC reads its configuration folder once per process: bind it before anything asks.
    tbtest::OdbcSandbox::bind();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvenbrook"));
    // The program's own wiring, as the executable makes it; tests replace single hooks.
    RegisterProgramScreens();
    return RUN_ALL_TESTS();
}
