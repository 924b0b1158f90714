#include "platform/shell/Processor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

bool allocatorSetByUser(const std::function<QByteArray(const char*)>& variable)
{
    for (const char* name : {"MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TOP_PAD_"}) {
        if (!variable(name).isEmpty())
            return true;
    }
    return variable("GLIBC_TUNABLES").contains("glibc.malloc.");
}

void keepFreedMemory()
{
#if defined(__GLIBC__)
    if (allocatorSetByUser([](const char* name) { return qgetenv(name); }))
        return;
    // Blocks up to 32 MB (a tree of hundreds of thousands of nodes) come from the heap and
    // go back to it; up to 256 MB freed at its top stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace shell
