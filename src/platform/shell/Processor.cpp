#include "platform/shell/Processor.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QObject>

namespace shell {

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx"))) void zeroUpper()
{
    __builtin_ia32_vzeroupper();
}

bool hasWideRegisters()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

// Sees every event before it is delivered.
class VectorStateCleaner : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        clearVectorState();
        return false;
    }
};

} // namespace

void prepareProcess()
{
    QHashSeed::setDeterministicGlobalSeed();
}

void keepVectorStateClean(QCoreApplication& app)
{
    app.installEventFilter(new VectorStateCleaner(&app));
}

void clearVectorState()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (hasWideRegisters())
        zeroUpper();
#endif
}

} // namespace shell
