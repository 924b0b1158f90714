#include "platform/shell/Processor.h"

#include <QCoreApplication>
#include <QObject>

namespace shell {

namespace detail {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
const bool hasWideRegisters = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#else
const bool hasWideRegisters = false;
#endif
} // namespace detail

namespace {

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

void keepVectorStateClean(QCoreApplication& app)
{
    app.installEventFilter(new VectorStateCleaner(&app));
}

} // namespace shell
