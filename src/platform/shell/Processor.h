#pragma once
// The state of the processor the program's work runs in, set up once for every screen.
class QCoreApplication;

namespace shell {

// Before the application object is made. Qt's string hash, given a random seed, works in the
// processor's wide vector registers and leaves them marked in use; every instruction of the
// older vector set after that (this program's, the database engines', most of Qt's) then
// waits on them, three to five times slower, until they are cleared. The hash is given the
// fixed seed, with which it does not use them.
void prepareProcess();
// After it: Qt's painting leaves them so too, and they are cleared as each event begins.
void keepVectorStateClean(QCoreApplication& app);
// Clears them now: for work a benchmark times, which starts outside any event.
void clearVectorState();

} // namespace shell
