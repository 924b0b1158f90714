// The processor's wide vector registers: the program's hashing leaves them clear, and each
// event begins with them clear whatever ran before it.
#include "platform/shell/Processor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <gtest/gtest.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define TB_READS_VECTOR_STATE 1
#endif

namespace {

#ifdef TB_READS_VECTOR_STATE
// Whether the processor tells which of its register sets are in use (XGETBV with ECX 1).
bool tellsRegistersInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __builtin_cpu_supports("avx") && __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & (1u << 2)) != 0;
}

bool wideRegistersInUse()
{
    unsigned eax = 0, edx = 0;
    asm volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(1));
    return (eax & (1u << 2)) != 0;
}

// Notes at its event whether the registers were in use.
class Probe : public QObject {
public:
    bool inUse = true;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        inUse = wideRegistersInUse();
        return true;
    }
};

// A string hashed with a seed of its own, as Qt hashed every string before the seed was fixed.
void hashWithASeed()
{
    volatile std::size_t h = qHash(QStringView(u"A12345;50007"), std::size_t(0x5eed5eed));
    (void)h;
}
#endif

TEST(VectorState, TheProgramsHashesLeaveTheWideRegistersClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    shell::clearVectorState();
    hashWithASeed();
    if (!wideRegistersInUse())
        GTEST_SKIP() << "this Qt's string hash leaves the registers clear with any seed";
    shell::clearVectorState();
    EXPECT_FALSE(wideRegistersInUse());
    // The seed every hash table of the program takes.
    volatile std::size_t h = qHash(QStringView(u"A12345;50007"), QHashSeed::globalSeed());
    (void)h;
    EXPECT_FALSE(wideRegistersInUse());
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

TEST(VectorState, AnEventBeginsWithTheWideRegistersClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    hashWithASeed();
    if (!wideRegistersInUse())
        GTEST_SKIP() << "this Qt's string hash leaves the registers clear with any seed";
    Probe probe;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&probe, &e);
    EXPECT_FALSE(probe.inUse);
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

} // namespace
