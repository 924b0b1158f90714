#include "platform/shell/Processor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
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

bool allocatorSetByUser(const QByteArrayList& environment)
{
    for (const QByteArray& entry : environment) {
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0 || equals + 1 == entry.size())
            continue;
        const QByteArrayView name = QByteArrayView(entry).first(equals);
        // glibc reads every MALLOC_* setting it knows; one it does not know is the user's too.
        if (name.startsWith("MALLOC_"))
            return true;
        if (name == "GLIBC_TUNABLES")
            for (const QByteArray& tunable : entry.sliced(equals + 1).split(':'))
                if (tunable.startsWith("glibc.malloc."))
                    return true;
    }
    return false;
}

void keepFreedMemory()
{
#if defined(__GLIBC__)
    QByteArrayList environment;
    for (char** entry = environ; entry && *entry; ++entry)
        environment << QByteArray(*entry);
    if (allocatorSetByUser(environment))
        return;
    // Blocks up to 32 MB (a tree of hundreds of thousands of nodes) come from the heap and
    // go back to it; up to 256 MB freed at its top stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace shell
