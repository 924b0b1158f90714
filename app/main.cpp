// The executable: prepares the program folder, then hands over to Main.
#include "core/GlobalCode.h"
#include "core/Startup.h"
#include "platform/ado/ServerWait.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Processor.h"
#include "program/ProgramScreens.h"

#include <QApplication>

int main(int argc, char** argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        ctl::installStyle();
        shell::keepVectorStateClean(app);
        shell::keepFreedMemory();
        NameProgram();
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterProgramScreens();
        code = RunProgram(app);
    }
    // A call given up (a driver still waiting on a server or a lock) does not hold the end.
    return ado::ServerWait::endOfProgram(code);
}
