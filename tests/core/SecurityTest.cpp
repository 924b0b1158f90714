/*
 * Checks the store of secure settings from both ends: through WriteSecureSetting,
 * ReadSecureSetting and SecureSettingKeys, and by looking at the bytes and permissions they leave
 * on disk. The fixture gives each test its own program folder, in which key.dat holds one sealed
 * line per entry, key.dat.key the key that opens them, and temp.dat is the work file that must be
 * gone after a write. Tests that damage, swap or delete a file first let the store write good
 * ones, then alter them behind its back. The last two tests cover the text form of a login, which
 * is what direct connections keep as the value.
 */
#include "TestSupport.h"

#include "core/Security.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class SecurityTest : public ::testing::Test {
protected:
    QString keyDat() const { return m_folder.file(QStringLiteral("key.dat")); }
    QString keyFile() const { return keyDat() + QStringLiteral(".key"); }
    QString tempDat() const { return m_folder.file(QStringLiteral("temp.dat")); }

    // A file that is missing or cannot be opened gives the same empty result as an empty file. A
    // test that has to tell these apart must ask QFile::exists or check for content first.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed ASSERT here only leaves this helper, and the calling test runs on with the failure
    // recorded. The bytes are flushed when f goes out of scope, so the caller can read the file at
    // once.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The permission bits, or 0xFFFF when the file cannot be examined. The mask keeps results at
    // or below 07777 (0x0FFF), so the failure value can never equal a real mode and a missing file
    // fails every comparison.
    static unsigned modeOf(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return 0xFFFF;
        return st.st_mode & 07777;
    }
    // The stored lines without their line ends.
    QList<QByteArray> storedLines() const
    {
        // Splitting "a\r\nb\r\n" gives "a\r", "b\r" and an empty rest; the rest is dropped and
        // each "\r" cut, leaving "a" and "b". An empty file gives no lines. Blank lines in the
        // middle stay in the list and count towards its size.
        QList<QByteArray> lines = bytesOf(keyDat()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray& line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        return lines;
    }

    tbtest::ProgramFolder m_folder;
};

// An entry is found by its key without regard to case, while an unknown or empty key reads as an
// empty string, the same answer as for an entry that was removed.
TEST_F(SecurityTest, KeyIsFoundWhateverItsLetterCase)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("/data/Courses.db"), QStringLiteral("sa@pw")));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("/DATA/courses.DB")), QStringLiteral("sa@pw"));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("/data/other.db")), QString());
    EXPECT_EQ(ReadSecureSetting(keyDat(), QString()), QString());
}

// Reading must have no side effects: a mere look-up may create neither the store nor a key file,
// which only a write brings into being.
TEST_F(SecurityTest, MissingFileReadsEmptyAndIsNotCreatedByReading)
{
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("a")), QString());
    EXPECT_TRUE(SecureSettingKeys(keyDat()).isEmpty());
    EXPECT_FALSE(QFile::exists(keyDat()));
    EXPECT_FALSE(QFile::exists(keyFile()));
}

TEST_F(SecurityTest, EntriesKeepOrderAndAReplacedOneMovesLast)
{
    for (const char* k : {"alpha", "beta", "gamma"})
        ASSERT_TRUE(WriteSecureSetting(keyDat(), QString::fromLatin1(k), QStringLiteral("v-") + QLatin1String(k)));
    EXPECT_EQ(SecureSettingKeys(keyDat()), (QStringList{"alpha", "beta", "gamma"}));

    // The new spelling matches "beta" without regard to case, so the old entry goes and the new
    // one is appended: alpha, beta, gamma becomes alpha, gamma, BETA.
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("BETA"), QStringLiteral("new")));
    // The key is kept as the caller wrote it, and occurs once.
    EXPECT_EQ(SecureSettingKeys(keyDat()), (QStringList{"alpha", "gamma", "BETA"}));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("beta")), QStringLiteral("new"));

    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("delta"), QStringLiteral("d")));
    EXPECT_EQ(SecureSettingKeys(keyDat()), (QStringList{"alpha", "gamma", "BETA", "delta"}));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("alpha")), QStringLiteral("v-alpha"));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("gamma")), QStringLiteral("v-gamma"));
}

// Writing an empty value is how an entry is deleted, so an empty string can never be stored as a
// value. The key is matched without regard to case here too: writing "A" empty removes "a".
TEST_F(SecurityTest, EmptyValueRemovesTheKey)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("b"), QStringLiteral("2")));
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("A"), QString()));
    EXPECT_EQ(SecureSettingKeys(keyDat()), QStringList{"b"});
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("a")), QString());
    // The line itself must be gone, not just be hidden from the key list.
    EXPECT_EQ(storedLines().size(), 1);

    // Removing a key that is not there changes nothing else.
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("zzz"), QString()));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("b")), QStringLiteral("2"));
}

TEST_F(SecurityTest, ValuesRoundTripExactly)
{
    // Each value could be spoilt by a careless parser: outer blanks and a tab by trimming, "]=" by
    // splitting key from value at the wrong place, "%40" by decoding it too early, the non-Latin
    // text by a narrow encoding, and the 500 characters by a length limit or wrapped lines.
    const QString values[] = {
        QStringLiteral("  padded password  "),
        QStringLiteral("\tx"),
        QStringLiteral("user%40example.com@p%40ss@word"),
        QStringLiteral("a]=b]=c"),
        QStringLiteral("[x]=y"),
        QStringLiteral("Grüße ☃ パスワード"),
        QString(500, QLatin1Char('z')),
    };
    int n = 0;
    // The keys db0 to db6 pile up in one file, so each write also has to carry the earlier entries
    // along; the second loop depends on that.
    for (const QString& v : values) {
        const QString key = QStringLiteral("db%1").arg(n++);
        ASSERT_TRUE(WriteSecureSetting(keyDat(), key, v));
        EXPECT_EQ(ReadSecureSetting(keyDat(), key), v) << key.toStdString();
    }
    // Read again after all writes: no entry disturbed another.
    n = 0;
    for (const QString& v : values) {
        const QString key = QStringLiteral("db%1").arg(n++);
        EXPECT_EQ(ReadSecureSetting(keyDat(), key), v) << key.toStdString();
    }
}

// Both files are searched, for the key text as well as the value, since the names of databases are
// to stay hidden along with the logins.
TEST_F(SecurityTest, StoredFileHoldsNoPlainText)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("PayrollDatabase"), QStringLiteral("admin@Hunter2Secret")));
    for (const QString& path : {keyDat(), keyFile()}) {
        const QByteArray bytes = bytesOf(path);
        // Without this an absent file would read as empty and pass every check below.
        ASSERT_FALSE(bytes.isEmpty());
        // "PAYROLL" is listed because keys match without regard to case, and a key folded to
        // capitals for that purpose must not reach the disk either.
        for (const char* plain : {"Payroll", "PAYROLL", "Hunter2", "admin", "]="}) {
            EXPECT_FALSE(bytes.contains(plain)) << plain;
            EXPECT_FALSE(bytes.contains(QByteArray(plain).toBase64())) << plain;
        }
    }
}

TEST_F(SecurityTest, EachLineIsOneCrLfLineWithItsOwnNonce)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("k1"), QStringLiteral("same")));
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("k2"), QStringLiteral("same")));
    // The raw bytes are counted because storedLines() accepts a bare "\n" as well and would hide a
    // missing "\r". Two entries must give exactly two of each.
    const QByteArray bytes = bytesOf(keyDat());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), 2);
    EXPECT_EQ(bytes.count('\r'), 2);
    const QList<QByteArray> lines = storedLines();
    ASSERT_EQ(lines.size(), 2);
    // Same length of plain text, so equal leading bytes would betray a repeated nonce.
    EXPECT_NE(lines[0].left(32), lines[1].left(32));

    // Writing an entry again seals it anew.
    const QByteArray before = storedLines().last();
    // k2 is already the last line and a replaced entry goes last again, so last() picks the same
    // entry before and after. With key and value unchanged, only fresh sealing can make the lines
    // differ.
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("k2"), QStringLiteral("same")));
    EXPECT_NE(storedLines().last(), before);
}

TEST_F(SecurityTest, FilesAreOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0 nothing is taken away from the mode a file is created with, so 0600 can
    // only come from the store itself.
    const mode_t old = ::umask(0);
    // A stale work file left readable by all must not pass its permissions on.
    writeBytes(tempDat(), "stale");
    // Qt uses one hex digit each for owner, user, group and others, and 7 is read, write and
    // execute: the stale file is open to everyone.
    QFile::setPermissions(tempDat(), QFileDevice::Permissions(0x7777));
    // The result is kept and asserted only after the umask is back. An ASSERT returns from the
    // test at once, and the umask belongs to the whole process, so later tests would otherwise run
    // with 0.
    const bool ok = WriteSecureSetting(keyDat(), QStringLiteral("k"), QStringLiteral("v"));
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(modeOf(keyDat()), 0600u);
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_FALSE(QFile::exists(tempDat()));
}

// The key file exists already at the second write, so its mode has to be corrected on a file that
// is being reused, not just set when one is created.
TEST_F(SecurityTest, LooseKeyFileIsTightenedOnWrite)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("k"), QStringLiteral("v")));
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0644), 0);
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("k2"), QStringLiteral("v")));
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(modeOf(keyDat()), 0600u);
}

TEST_F(SecurityTest, WorkFileNeverRemains)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(QFile::exists(tempDat()));
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("a"), QString()));
    EXPECT_FALSE(QFile::exists(tempDat()));

    // Failures: key.dat is a folder; the folder does not exist.
    tbtest::ProgramFolder other;
    const QString asFolder = other.file(QStringLiteral("key.dat"));
    // The subfolder x keeps key.dat from being an empty folder, which could be removed and
    // replaced by a file. The write has to fail and leave the folder standing.
    QDir(other.path()).mkpath(QStringLiteral("key.dat/x"));
    EXPECT_FALSE(WriteSecureSetting(asFolder, QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(QFile::exists(other.file(QStringLiteral("temp.dat"))));
    EXPECT_TRUE(QFileInfo(asFolder).isDir());

    const QString nowhere = other.file(QStringLiteral("missing/key.dat"));
    EXPECT_FALSE(WriteSecureSetting(nowhere, QStringLiteral("a"), QStringLiteral("1")));
    // A failed write must not create the missing folder on its way.
    EXPECT_FALSE(QFile::exists(other.file(QStringLiteral("missing"))));
}

TEST_F(SecurityTest, DamagedLineIsSkippedAndKeptOnRewrite)
{
    for (const char* k : {"a", "b", "c"})
        ASSERT_TRUE(
            WriteSecureSetting(keyDat(), QString::fromLatin1(k), QStringLiteral("value of ") + QLatin1String(k)));
    QList<QByteArray> lines = storedLines();
    ASSERT_EQ(lines.size(), 3);
    QByteArray damaged = lines[1];
    // The character always changes, to "B" if it was "A" and to "A" otherwise. Both are valid
    // Base64, so the line still looks well formed and has to be rejected for its content.
    damaged[40] = damaged[40] == 'A' ? 'B' : 'A';
    // The file now mixes a line ended by "\n" alone, the damaged line, plain text, a blank line
    // and a good last line. The good lines on either side must still be read.
    writeBytes(keyDat(), lines[0] + "\n" + damaged + "\r\n" + "not base64 at all!\r\n\r\n" + lines[2] + "\r\n");

    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("a")), QStringLiteral("value of a"));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("b")), QString());
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("c")), QStringLiteral("value of c"));
    EXPECT_EQ(SecureSettingKeys(keyDat()), (QStringList{"a", "c"}));

    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("d"), QStringLiteral("value of d")));
    const QList<QByteArray> after = storedLines();
    // Five lines are a, the damaged one, the plain text, c and the new d. Unreadable lines are
    // carried over byte for byte in their old places, while the blank line is dropped.
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after[1], damaged);
    EXPECT_EQ(after[2], QByteArray("not base64 at all!"));
    EXPECT_EQ(SecureSettingKeys(keyDat()), (QStringList{"a", "c", "d"}));
}

TEST_F(SecurityTest, LinesOfAnotherInstallationAreUnreadable)
{
    tbtest::ProgramFolder other;
    const QString otherKeyDat = other.file(QStringLiteral("key.dat"));
    ASSERT_TRUE(WriteSecureSetting(otherKeyDat, QStringLiteral("x"), QStringLiteral("theirs")));
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("y"), QStringLiteral("ours")));
    EXPECT_NE(bytesOf(keyFile()), bytesOf(otherKeyDat + QStringLiteral(".key")));

    // Their key.dat beside our key: nothing deciphers.
    ASSERT_TRUE(QFile::remove(keyDat()));
    // QFile::copy does not overwrite an existing file, so our own key.dat had to be removed first.
    ASSERT_TRUE(QFile::copy(otherKeyDat, keyDat()));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("x")), QString());
    EXPECT_TRUE(SecureSettingKeys(keyDat()).isEmpty());
}

// A missing key file is treated differently from a damaged one: the next write makes a new key and
// succeeds. The old line can no longer be read but is kept, hence two lines at the end.
TEST_F(SecurityTest, LostKeyFileLeavesOldLinesAndStartsAnew)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("old"), QStringLiteral("1")));
    ASSERT_TRUE(QFile::remove(keyFile()));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("old")), QString());
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("new"), QStringLiteral("2")));
    EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("new")), QStringLiteral("2"));
    EXPECT_EQ(storedLines().size(), 2);
}

// A key file that is present but unusable blocks writing. Putting a new key in its place would end
// any chance of reading the stored lines once the right key file is restored.
TEST_F(SecurityTest, DamagedKeyFileIsNeverReplaced)
{
    ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("a"), QStringLiteral("1")));
    const QByteArray stored = bytesOf(keyDat());
    // The last sample is Base64 of 32 bytes, 44 characters, with one stray "!" behind it: nearly
    // right must be refused as well. Since each refused write leaves key.dat as it was, every
    // round starts from the same stored bytes.
    for (const QByteArray& broken :
         {QByteArray(), QByteArray("short"), QByteArray(64, '\0'), QByteArray(32, 'A').toBase64().append('!')}) {
        writeBytes(keyFile(), broken);
        EXPECT_EQ(ReadSecureSetting(keyDat(), QStringLiteral("a")), QString());
        EXPECT_FALSE(WriteSecureSetting(keyDat(), QStringLiteral("b"), QStringLiteral("2")));
        EXPECT_EQ(bytesOf(keyFile()), broken);
        EXPECT_EQ(bytesOf(keyDat()), stored);
        EXPECT_FALSE(QFile::exists(tempDat()));
    }
}

// The stored login of a direct connection: every text comes back through the file.
TEST_F(SecurityTest, StoredLoginsComeBackWhole)
{
    // "50%40off" must come back with its literal "%40" and not as "50@off", so "%" has to be
    // escaped along with "@". The empty pair must still encode to some text, because an empty
    // value would delete the entry and a text without "@" is not decoded.
    const QList<QPair<QString, QString>> logins = {
        {QStringLiteral("admin"), QStringLiteral("plain")},
        {QStringLiteral("a@b"), QStringLiteral("p@ss@")},
        {QStringLiteral("100%"), QStringLiteral("50%40off")},
        {QStringLiteral("%25"), QStringLiteral("%%40%")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("x"), QStringLiteral(" ;{}= \u00e9@ ")},
    };
    for (const auto& [user, password] : logins) {
        SCOPED_TRACE(user.toStdString() + " / " + password.toStdString());
        ASSERT_TRUE(WriteSecureSetting(keyDat(), QStringLiteral("db"), EncodeStoredLogin(user, password)));
        // The starting text shows up a decoder that reports success without setting its results,
        // which empty strings would hide for the empty pair.
        QString u = QStringLiteral("unchanged");
        QString p = QStringLiteral("unchanged");
        ASSERT_TRUE(DecodeStoredLogin(ReadSecureSetting(keyDat(), QStringLiteral("db")), u, p));
        EXPECT_EQ(u, user);
        EXPECT_EQ(p, password);
    }
}

// Entries written before "%" was escaped read as they were meant wherever that is clear.
TEST_F(SecurityTest, OlderStoredLoginsReadAsBefore)
{
    // The first "@" divides user from password, so "sa@x@y" gives "sa" and "x@y". "%40" becomes
    // "@" in each part after the split: "a%40b@p%40q" gives "a@b" and "p@q". A "%" that begins no
    // full escape, as in "100%" or "%4%2%", stays as it is.
    const struct {
        const char* stored;
        const char* user;
        const char* password;
    } cases[] = {
        {"admin@secret", "admin", "secret"},
        {"a%40b@p%40q", "a@b", "p@q"},
        {"sa@100%", "sa", "100%"},
        {"sa@%4%2%", "sa", "%4%2%"},
        {"sa@", "sa", ""},
        {"sa@x@y", "sa", "x@y"},
    };
    for (const auto& c : cases) {
        QString u;
        QString p;
        ASSERT_TRUE(DecodeStoredLogin(QLatin1String(c.stored), u, p)) << c.stored;
        EXPECT_EQ(u, QLatin1String(c.user)) << c.stored;
        EXPECT_EQ(p, QLatin1String(c.password)) << c.stored;
    }
    // Without "@" nothing is read and nothing changes.
    QString u = QStringLiteral("kept");
    QString p = QStringLiteral("kept");
    EXPECT_FALSE(DecodeStoredLogin(QStringLiteral("no-at-sign"), u, p));
    EXPECT_FALSE(DecodeStoredLogin(QString(), u, p));
    EXPECT_EQ(u + p, QStringLiteral("keptkept"));
}

} // namespace
