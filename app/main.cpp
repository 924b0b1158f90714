// The executable: prepares the program folder, then hands over to Main.
#include "core/GlobalCode.h"
#include "core/Startup.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Processor.h"
#include "program/ProgramScreens.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ctl::installStyle();
    shell::keepVectorStateClean(app);
    shell::keepFreedMemory();
    NameProgram();
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramScreens();
    return RunProgram(app);
}
