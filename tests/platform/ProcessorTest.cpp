// The processor's wide vector registers: each event begins with them clear, and the trees'
// hashing of their keys, a read's rows and a field found by name leave them so, whatever ran
// before; Qt's hash keeps its random seed.
#include "EngineSupport.h"
#include "platform/ado/Recordset.h"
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

// Leaves the registers in use, as Qt's seeded hash and its painting may: the upper half of
// one is filled, and the compiler, not knowing, adds nothing that clears it.
void fillWideRegister()
{
    asm volatile("vpcmpeqb %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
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
#endif

TEST(VectorState, AnEventBeginsWithTheWideRegistersClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    fillWideRegister();
    ASSERT_TRUE(wideRegistersInUse());
    Probe probe;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&probe, &e);
    EXPECT_FALSE(probe.inUse);
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

// A tree's fill hashes every key through shell::hashText: each hash leaves the registers
// clear whatever Qt's hash did (with a seed, a key shorter than eight letters leaves them in use
// on some processors), so the work between the hashes (copying the texts, making the nodes)
// never runs slowed; the hash is Qt's, so the tables find their keys as before.
TEST(VectorState, ATreesKeysAreHashedWithTheWideRegistersLeftClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    QString key;
    for (int length = 1; length <= 24; ++length) {
        key += QChar(u'A' + length % 26);
        SCOPED_TRACE(length);
        fillWideRegister();
        ASSERT_TRUE(wideRegistersInUse());
        const size_t hash = shell::hashText(key);
        EXPECT_FALSE(wideRegistersInUse());
        EXPECT_EQ(hash, qHash(QStringView(key), QHashSeed::globalSeed()));
    }
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

// A reader steps the engine and hands each row over with the registers clear, whatever the
// caller or the last row's work left in them (a report hashes names between its reads), held
// one row at a time or all at once.
class ReaderVectorState : public tbtest::EngineTest {};

TEST_P(ReaderVectorState, EachRowComesWithTheWideRegistersClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    if (!m_ready)
        GTEST_SKIP() << "no database";
    db().execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
    db().execute(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    for (const ado::RowsHeld held : {ado::RowsHeld::All, ado::RowsHeld::One}) {
        SCOPED_TRACE(held == ado::RowsHeld::All ? "all rows held" : "one row held");
        int rows = 0, clear = 0;
        fillWideRegister();
        db().readColumns(
            QStringLiteral("SELECT id, name FROM t ORDER BY id"), {},
            [&](const ado::RowView&) {
                ++rows;
                clear += wideRegistersInUse() ? 0 : 1;
                fillWideRegister();
            },
            held);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(clear, 3);
    }
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

TB_ENGINE_TESTS(ReaderVectorState);

// A field found by name hashes its name: the rows read by name after it run clear.
TEST(VectorState, AFieldFoundByNameLeavesTheWideRegistersClear)
{
#ifdef TB_READS_VECTOR_STATE
    if (!tellsRegistersInUse())
        GTEST_SKIP() << "the processor does not tell which registers are in use";
    const ado::Recordset rs({QStringLiteral("ContactRef"), QStringLiteral("Title")}, {7, QStringLiteral("Mr")});
    for (const QString& name : {QStringLiteral("title"), QStringLiteral("CONTACTREF"), QStringLiteral("Nothing")}) {
        SCOPED_TRACE(qPrintable(name));
        fillWideRegister();
        ASSERT_TRUE(wideRegistersInUse());
        const int index = rs.fieldIndex(name);
        EXPECT_FALSE(wideRegistersInUse());
        EXPECT_EQ(index, name == QStringLiteral("Nothing") ? -1 : name == QStringLiteral("title") ? 1 : 0);
    }
#else
    GTEST_SKIP() << "no wide vector registers here";
#endif
}

// The tests run with Qt's random seed, as the program does: code that depends on the order of
// a hash table's walk fails here rather than passing by a fixed seed's luck.
TEST(VectorState, QtsHashKeepsItsRandomSeed)
{
    EXPECT_NE(QHashSeed::globalSeed(), size_t(0));
    EXPECT_NE(qHash(QStringView(u"A12345;50007"), QHashSeed::globalSeed()),
              qHash(QStringView(u"A12345;50007"), size_t(0)));
}

// The memory kept for the next screen is the program's choice only where the user has not
// tuned glibc's allocator: any of its variables or tunables leaves it alone.
TEST(FreedMemory, TheAllocatorIsLeftAloneWhereTheUserSetsIt)
{
    struct Case {
        QByteArrayList environment;
        bool setByUser;
    };
    const Case cases[] = {
        {{}, false},
        {{"HOME=/home/a", "LANG=C.UTF-8"}, false},
        {{"MALLOC_ARENA_MAX=2"}, true},
        {{"MALLOC_MMAP_MAX_=0"}, true},
        {{"MALLOC_ARENA_TEST=4"}, true},
        {{"MALLOC_PERTURB_=165"}, true},
        {{"MALLOC_CHECK_=3"}, true},
        {{"MALLOC_TRIM_THRESHOLD_=131072"}, true},
        {{"MALLOC_MMAP_THRESHOLD_=65536"}, true},
        {{"MALLOC_TOP_PAD_=0"}, true},
        {{"PATH=/usr/bin", "MALLOC_ARENA_MAX=2", "HOME=/home/a"}, true},
        {{"MALLOC_ARENA_MAX="}, false},
        {{"TB_MALLOC_ARENA_MAX=2"}, false},
        {{"GLIBC_TUNABLES=glibc.malloc.x=1"}, true},
        {{"GLIBC_TUNABLES=glibc.malloc.trim_threshold=0"}, true},
        {{"GLIBC_TUNABLES=glibc.pthread.rseq=0:glibc.malloc.mmap_threshold=4096"}, true},
        {{"GLIBC_TUNABLES=glibc.pthread.rseq=0"}, false},
        {{"GLIBC_TUNABLES=glibc.pthread.rseq=0:glibc.cpu.hwcaps=-AVX2"}, false},
        {{"GLIBC_TUNABLES=glibc.cpu.x86_non_temporal_threshold=glibc.malloc."}, false},
        {{"SHOWN=GLIBC_TUNABLES=glibc.malloc.x=1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.join(' ').toStdString());
        EXPECT_EQ(shell::allocatorSetByUser(c.environment), c.setByUser);
    }
}

} // namespace
