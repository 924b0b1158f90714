// The executable: prepares the program folder, then hands over to Main.
#include "core/GlobalCode.h"
#include "core/Startup.h"
#include "platform/ado/ServerWait.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Processor.h"
#include "program/ProgramScreens.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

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
    // A call given up (a driver still waiting on a server or a lock) does not hold the end, nor
    // meet the libraries being torn down under it: the process ends here with it.
    if (ado::ServerWait::leftRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
