#pragma once
// The state of the processor the program's work runs in, set up once for every screen.
#include <QByteArray>
#include <QByteArrayList>
#include <QHashFunctions>
#include <QStringView>
#include <cstddef>

class QCoreApplication;

namespace shell {

// Qt's string hash keeps its random seed (its guard against keys made to collide, and the
// program hashes texts other users and files put in). With a seed it may work in the
// processor's wide vector registers and leave them marked in use, as Qt's painting does; on
// some processors every instruction of the older vector set after that (this program's, the
// database engines', most of Qt's) then waits on them, three to five times slower, until they
// are cleared.

// After the application object is made: they are cleared as each event begins.
void keepVectorStateClean(QCoreApplication& app);

// The memory a screen frees is kept for the next one rather than handed back to the system:
// otherwise the allocator's own thresholds, which move with what was freed before, may have
// every opening of a large screen take its pages afresh (a third slower on the largest course).
// Nothing is set where the user tuned glibc's allocator through its environment variables.
void keepFreedMemory();

// Whether the environment (its "NAME=value" entries) sets glibc's allocator: any MALLOC_*
// variable with a value, or a glibc.malloc tunable in GLIBC_TUNABLES.
bool allocatorSetByUser(const QByteArrayList& environment);

namespace detail {
extern const bool hasWideRegisters;
}

// Clears them now: after a hash in a loop of the program's own, and for work a benchmark
// times, which starts outside any event.
inline void clearVectorState()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The instruction leaves the lower halves, all that code of the older set uses, as they are.
    if (detail::hasWideRegisters)
        asm volatile("vzeroupper");
#endif
}

// A text's hash under Qt's seed with the registers left clear: for keys hashed by the
// thousand in one go (the trees' keys), where the work between the hashes would otherwise run
// slowed.
inline size_t hashText(QStringView text)
{
    const size_t hash = qHash(text, QHashSeed::globalSeed());
    clearVectorState();
    return hash;
}

} // namespace shell
