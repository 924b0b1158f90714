// The executable: prepares the program folder, then hands over to Main.
#include "core/GlobalCode.h"
#include "core/Startup.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvenbrook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvenbrook"));
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterShellSeams();
    RegisterMainWindow();
    return RunProgram(app);
}
