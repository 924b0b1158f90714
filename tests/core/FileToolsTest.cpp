/*
 * Tests how documents, web addresses and file properties are opened, with a recording handler in
 * place of the desktop so that no real program starts. The fixture points the global DocDir at a
 * temporary folder and swaps the process-wide open handler, so both must be put back after each
 * test. A test creates files, calls a function such as OpenDocument, then compares three things:
 * the returned number, the URLs the handler received and the messages the dialog responder caught.
 * In these tests 33 stands for a successful handover, while failures give 31 or less. OpenDocument
 * also rewrites the name it is given, so the tests pass a variable and check it afterwards.
 */
#include "core/File_Tools.h"

#include "TestSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"
#include "reports/HTMLscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A desktop that records what it was handed and accepts or refuses it.
class FileTools : public ::testing::Test {
protected:
    // Saves each global before replacing it, since DocDir and the open handler outlive this
    // fixture object.
    void SetUp() override
    {
        m_previousDocDir = DocDir;
        DocDir = m_docs.path();
        // The lambda captures this and reads m_accept at the moment of the call, so a test can
        // turn refusal on halfway through. The URL is recorded before the answer is given, so a
        // refused handover is in m_opened too.
        m_previousHandler = shell::setOpenHandler([this](const QUrl& url) {
            m_opened.append(url);
            return m_accept;
        });
    }
    // Runs before the members are destroyed, so the handler holding this is gone before m_opened
    // and m_accept are.
    void TearDown() override
    {
        shell::setOpenHandler(m_previousHandler);
        DocDir = m_previousDocDir;
    }

    // Creates an empty file, or empties one that exists, and returns the path so that calls can be
    // nested. The check is an EXPECT because a fatal ASSERT can't be used in a function that
    // returns a value.
    static QString touch(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        return path;
    }
    QString docFile(const QString& name) { return touch(m_docs.path() + QLatin1Char('/') + name); }

    // Its file() turns a name into a path in the program folder; a test that needs the file to
    // exist passes that path to touch.
    tbtest::ProgramFolder m_program;
    QTemporaryDir m_docs;
    dlg::Responder m_dialogs;
    // URLs in the order they were handed over. Tests that loop over cases either clear it each
    // round or leave it to grow and check the total at the end.
    QList<QUrl> m_opened;
    bool m_accept = true;

private:
    QString m_previousDocDir;
    shell::OpenHandler m_previousHandler;
};

TEST_F(FileTools, MovedDocumentIsFoundInTheDocumentFolderAndTheCallerLearnsWhere)
{
    // The three spellings below are a Unix path, a Windows path and a bare name. All must come
    // down to the last segment, "minutes 2024.htm", which means a backslash has to count as a
    // separator on every platform.
    const QString moved = docFile(QStringLiteral("minutes 2024.htm"));
    const char* filedAs[] = {
        "/gone/folder/minutes 2024.htm",
        "C:\\Old Docs\\minutes 2024.htm",
        "minutes 2024.htm",
    };
    for (const char* filed : filedAs) {
        SCOPED_TRACE(filed);
        m_opened.clear();
        QString fileName = QString::fromLatin1(filed);
        EXPECT_GT(OpenDocument(nullptr, fileName), 31);
        EXPECT_EQ(fileName, moved);
        // A fatal check, because reading m_opened[0] from an empty list would crash the test
        // program instead of failing the test.
        ASSERT_EQ(m_opened.size(), 1);
        EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(moved));
    }
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

TEST_F(FileTools, DocumentFolderIsSearchedBeforeTheProgramFolder)
{
    const QString inDocs = docFile(QStringLiteral("letter.odt"));
    // The same name in both folders shows the order of the search; help.pdf, present only in the
    // program folder, shows that the search goes on when the document folder has no match.
    touch(m_program.file(QStringLiteral("letter.odt")));
    const QString inProgram = touch(m_program.file(QStringLiteral("help.pdf")));

    QString fileName = QStringLiteral("/nowhere/letter.odt");
    EXPECT_EQ(OpenDocument(nullptr, fileName), 33);
    EXPECT_EQ(fileName, inDocs);

    fileName = QStringLiteral("/nowhere/help.pdf");
    EXPECT_EQ(OpenDocument(nullptr, fileName), 33);
    EXPECT_EQ(fileName, inProgram);
    EXPECT_EQ(m_opened.last(), QUrl::fromLocalFile(inProgram));
}

TEST_F(FileTools, MissingEverywhereReportsFileNotFoundUnderTheProgramFolderPath)
{
    const char* names[] = {
        "/gone/missing.pdf",
        "www.example.com",        // a bare host is a file name
        "httpss://example.com/x", // so is a scheme with an extra letter
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        m_dialogs.clear();
        QString fileName = QString::fromLatin1(name);
        const QString expected = m_program.file(QString::fromLatin1(name).section(QLatin1Char('/'), -1));
        EXPECT_EQ(OpenDocument(nullptr, fileName), 2);
        EXPECT_EQ(fileName, expected);
        const auto shown = m_dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QStringLiteral("File not found."));
        EXPECT_EQ(shown[0].title, QStringLiteral("Error running ") + expected);
        EXPECT_EQ(shown[0].style, dlg::OkOnly);
    }
    // The list isn't cleared in the loop, so this one check covers all three names.
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(FileTools, EmptyOrFolderOnlyNameNeverOpensAFolder)
{
    // Both names have an empty last segment. Joined to the document or program folder it would
    // name the folder itself, which exists, and FileExists answers true for folders too, so this
    // case needs its own refusal.
    for (const char* name : {"", "/gone/folder/"}) {
        SCOPED_TRACE(name);
        QString fileName = QString::fromLatin1(name);
        EXPECT_EQ(OpenDocument(nullptr, fileName), 2);
    }
    EXPECT_TRUE(m_opened.isEmpty());
    // One message for each of the two names, as the responder isn't cleared between them.
    EXPECT_EQ(m_dialogs.messages().size(), 2);
}

TEST_F(FileTools, AddressesAreHandedOverUnchangedAndNeverLookedUpAsFiles)
{
    // A file of the address's last segment in the document folder must not be picked up.
    docFile(QStringLiteral("page"));
    docFile(QStringLiteral("x"));
    const char* addresses[] = {
        "HTTP://Example.com/page", "http://example.com/page",    "hTTp://example.com/page", "https://x",
        "ftp://example.com/page",  "MAILTO:someone@example.com",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        m_opened.clear();
        QString fileName = QString::fromLatin1(address);
        EXPECT_EQ(OpenDocument(nullptr, fileName), 33);
        // Compares the text itself, so a change of case such as "HTTP" to "http" would fail here.
        // The QUrl comparison further down can't show that, because QUrl lower-cases the scheme
        // when it parses.
        EXPECT_EQ(fileName, QString::fromLatin1(address));
        ASSERT_EQ(m_opened.size(), 1);
        EXPECT_FALSE(m_opened[0].isLocalFile());
        EXPECT_EQ(m_opened[0], QUrl(QString::fromLatin1(address)));
    }
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

TEST_F(FileTools, ExistingFileIsHandedOverAsAFileUrlWhateverItsName)
{
    // The blanks, semicolon, ampersand, quotes and command substitution would all mean something
    // to a shell. Getting the same path back from the URL shows the name travels as data and not
    // as part of a command line.
    const QString odd = docFile(QStringLiteral("a b; $(rm -rf x) & 'q'.txt"));
    QString fileName = odd;
    // The extra argument leaves no trace in what is handed over: one URL, holding just the file.
    EXPECT_EQ(OpenDocument(nullptr, fileName, QStringLiteral("--extra")), 33);
    EXPECT_EQ(fileName, odd);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_opened[0].isLocalFile());
    EXPECT_EQ(m_opened[0].toLocalFile(), odd);
}

TEST_F(FileTools, ProgramsScriptsAndLaunchersAreNeverStarted)
{
    // An empty file with a harmless suffix, so the execute bit is the one thing that marks it as a
    // program.
    const QString runnable = docFile(QStringLiteral("tool.dat"));
    QFile(runnable).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Reopens the file docFile has just made and fills it. The QFile is closed when the lambda
    // returns, so the text is on disk before the path is used. No execute bit is set, so these
    // files must be recognised by name or content.
    const auto withText = [this](const char* name, const char* text) {
        const QString path = docFile(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    };
    const QString othersMayRun = docFile(QStringLiteral("notes.txt"));
    // Here the owner may not run the file but others may; a check of the owner's bit alone would
    // let it through.
    QFile(othersMayRun).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOther);
    const QString targets[] = {
        runnable,
        othersMayRun,
        withText("setup.sh", "#!/bin/sh\necho hi\n"),
        withText("app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"),
        withText("SETUP.EXE", "MZ"),
        withText("tool.jar", "PK\x03\x04"),
        withText("start.jnlp", "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\"></jnlp>\n"),
        withText("Tool.AppImage", "\x7f"
                                  "ELF\x02\x01\x01\x00"
                                  "AI\x02"),
        withText("tool.deb", "!<arch>\ndebian-binary   "),
        withText("tool.rpm", "\xed\xab\xee\xdb"),
        withText("app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n"),
        withText("app.flatpak", "xdg-app"),
        withText("tool.snap", "hsqs"),
        withText("INSTALL.MSI", "\xd0\xcf\x11\xe0"),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        m_dialogs.clear();
        QString fileName = target;
        EXPECT_LE(OpenDocument(nullptr, fileName), 31);
        const auto shown = m_dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QStringLiteral("This file is a program; Tolvenbrook does not start programs."));
        EXPECT_EQ(shown[0].title, QStringLiteral("Error running ") + target);
    }
    EXPECT_TRUE(m_opened.isEmpty());
}

// A link is what it points at: named like a document, a link to a launcher (no exec bit
// needed: the desktop runs a trusted launcher) is never handed on; a link to a document is,
// as the document, whatever the link is called.
TEST_F(FileTools, LinksAreJudgedAndHandedOnAsTheFileTheyPointAt)
{
    // The targets lie outside the document folder, so they are reached through the links and not
    // by the search for a file's name.
    QTemporaryDir elsewhere;
    const auto withText = [&](const char* name, const char* text) {
        const QString path = elsewhere.path() + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // Leaves no execute bit on any target, so the refusals below can't rest on permissions.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    };
    const QString launcher = withText("start.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    // The name has no suffix and the file isn't executable, so its first line is what gives it
    // away as a script.
    const QString script = withText("job", "#!/bin/sh\necho hi\n");
    const QString letter = withText("letter.txt", "Dear Ann\n");
    // The lambda is called on the spot to make the link and keep its path, which the link to a
    // link needs below.
    const QString link = [this](const QString& to, const char* name) {
        const QString path = m_docs.path() + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QFile::link(to, path)) << path.toStdString();
        return path;
    }(launcher, "notes.txt");
    const QString linkToScript = m_docs.path() + QStringLiteral("/report.pdf");
    ASSERT_TRUE(QFile::link(script, linkToScript));
    // A link to a link to the launcher.
    const QString twice = m_docs.path() + QStringLiteral("/minutes.odt");
    ASSERT_TRUE(QFile::link(link, twice));
    for (const QString& refused : {link, linkToScript, twice}) {
        SCOPED_TRACE(refused.toStdString());
        m_dialogs.clear();
        QString fileName = refused;
        EXPECT_LE(OpenDocument(nullptr, fileName), 31);
        const auto shown = m_dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QStringLiteral("This file is a program; Tolvenbrook does not start programs."));
        // The title names the link the user chose, not the file it leads to.
        EXPECT_EQ(shown[0].title, QStringLiteral("Error running ") + refused);
    }
    EXPECT_TRUE(m_opened.isEmpty());

    // A link to a document with a name of another kind opens the document.
    const QString toLetter = m_docs.path() + QStringLiteral("/setup.sh");
    ASSERT_TRUE(QFile::link(letter, toLetter));
    m_dialogs.clear();
    QString fileName = toLetter;
    EXPECT_EQ(OpenDocument(nullptr, fileName), 33);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    ASSERT_EQ(m_opened.size(), 1);
    // The canonical path is needed on the expected side because the temporary folder may itself be
    // reached through a link.
    EXPECT_EQ(m_opened[0].toLocalFile(), QFileInfo(letter).canonicalFilePath());
}

// Documents stored like a program's archive are still documents.
TEST_F(FileTools, DocumentsOfKindsNearToProgramsStillOpen)
{
    const auto withText = [this](const char* name, const char* text) {
        const QString path = docFile(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    };
    // Three of these begin with the same bytes as tool.jar, which is refused in
    // ProgramsScriptsAndLaunchersAreNeverStarted, so those bytes alone must not decide.
    const QString targets[] = {withText("letter.odt", "PK\x03\x04"), withText("photos.zip", "PK\x03\x04"),
                               withText("sheet.xlsx", "PK\x03\x04"), withText("page.htm", "<html></html>")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        QString fileName = target;
        EXPECT_EQ(OpenDocument(nullptr, fileName), 33);
    }
    EXPECT_EQ(m_opened.size(), 4);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

// One table for the report's links and the editors' web buttons: only http, https and ftp
// reach a browser; text without a scheme is taken as a web address.
TEST_F(FileTools, OnlyWebSchemesBecomeLinksOrOpenFromAWebButton)
{
    const struct {
        const char* typed;
        const char* address; // nullptr: refused
    } cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"example.com/a?b=1&c=2", "http://example.com/a?b=1&c=2"},
        {"http://example.com/page", "http://example.com/page"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"ftp://files.example.com/x", "ftp://files.example.com/x"},
        {"javascript://%0Aalert(1)", nullptr},
        {"JaVaScRiPt://%0Aalert(1)", nullptr},
        {" javascript://%0Aalert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"x://../../usr/bin/xterm", nullptr},
        {"smb://host/share", nullptr},
        {"data://text/html,<script>x</script>", nullptr},
    };
    const QString refusal = QStringLiteral(
        "Only web addresses starting with http://, https:// or ftp:// can be opened.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        const QString address = c.address ? QString::fromLatin1(c.address) : QString();
        EXPECT_EQ(WebAddress(typed), address);

        // A refused address still appears in the report, but as escaped text without a link.
        const QString html = FieldAsHtml(FieldLink::Web, typed);
        if (c.address)
            EXPECT_EQ(html, QStringLiteral("<a href=\"") + HtmlText(address) + QStringLiteral("\">") + HtmlText(typed)
                                + QStringLiteral("</a>"));
        else
            EXPECT_EQ(html, HtmlText(typed));
        QByteArray appended;
        // The appending form writes UTF-8 bytes and must give the same HTML as FieldAsHtml for
        // each row.
        AppendFieldHtml(appended, FieldLink::Web, typed);
        EXPECT_EQ(QString::fromUtf8(appended), html);

        m_opened.clear();
        m_dialogs.clear();
        const qint32 opened = OpenWebAddress(nullptr, typed);
        if (c.address) {
            EXPECT_EQ(opened, 33);
            ASSERT_EQ(m_opened.size(), 1);
            EXPECT_FALSE(m_opened[0].isLocalFile());
            EXPECT_EQ(m_opened[0], QUrl(address.trimmed(), QUrl::TolerantMode));
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        } else {
            EXPECT_LE(opened, 31);
            EXPECT_TRUE(m_opened.isEmpty());
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.messages()[0].text, refusal);
        }
    }
    // An empty field is answered with 0.
    EXPECT_EQ(OpenWebAddress(nullptr, QString()), 0);
}

TEST_F(FileTools, DesktopWithoutAProgramForTheFileIsReported)
{
    m_accept = false;
    const QString file = docFile(QStringLiteral("data.xyz"));
    const char* targets[] = {"", "mailto:a@example.com"};
    for (const char* target : targets) {
        // The empty entry stands for the local file, so both a file and an address go through the
        // same refusal.
        QString fileName = *target ? QString::fromLatin1(target) : file;
        SCOPED_TRACE(fileName.toStdString());
        m_dialogs.clear();
        EXPECT_EQ(OpenDocument(nullptr, fileName), 31);
        const auto shown = m_dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QStringLiteral("Unknown program file type."));
        EXPECT_EQ(shown[0].title, QStringLiteral("Error running ") + fileName);
        EXPECT_EQ(shown[0].style, dlg::OkOnly);
    }
}

TEST_F(FileTools, ShellOpenHandsOverAsItIsAndNeverAsks)
{
    const QString file = docFile(QStringLiteral("report.htm"));
    EXPECT_EQ(ShellOpen(nullptr, QStringLiteral("mailto:someone@example.com")), 33);
    EXPECT_EQ(ShellOpen(nullptr, file), 33);
    ASSERT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened[0], QUrl(QStringLiteral("mailto:someone@example.com")));
    EXPECT_EQ(m_opened[1], QUrl::fromLocalFile(file));

    m_accept = false;
    // ShellOpen reports a refusal as 2 and shows nothing, where OpenDocument gives 31 with a
    // message; telling the user is left to the caller.
    EXPECT_EQ(ShellOpen(nullptr, QStringLiteral("https://example.com")), 2);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

// Properties find the file as Run does: documents carried over were filed by bare name or by
// a Windows path, and their files lie in the document folder.
TEST_F(FileTools, PropertiesFindTheFileAsRunDoesAndSayWhenThereIsNone)
{
    const QString minutes = docFile(QStringLiteral("minutes.txt"));
    // Only a path: the file is never created. It is the program folder path that the message title
    // is expected to name.
    const QString missing = m_program.file(QStringLiteral("gone.txt"));
    const struct {
        const char* filed;
        QString folder;  // shown; empty: none
        QString message; // the text, then the title
        QString title;
    } cases[] = {
        {"minutes.txt", m_docs.path(), {}, {}},
        {"C:\\Docs\\minutes.txt", m_docs.path(), {}, {}},
        {"/gone/folder/minutes.txt", m_docs.path(), {}, {}},
        {"https://example.org/minutes.txt",
         {},
         QStringLiteral("This document is a web address, not a file: it has no file properties."),
         QStringLiteral("Properties of https://example.org/minutes.txt")},
        {"C:\\Docs\\gone.txt", {}, QStringLiteral("File not found."), QStringLiteral("Properties of ") + missing},
        {"", {}, QStringLiteral("File not found."), QStringLiteral("Properties of ") + m_program.file(QString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filed);
        m_opened.clear();
        m_dialogs.clear();
        const qint32 shown = ShowFileProperties(QString::fromLatin1(c.filed), nullptr);
        // An empty folder marks the rows where nothing may be opened and one message is due.
        if (c.folder.isEmpty()) {
            EXPECT_EQ(shown, 0);
            EXPECT_TRUE(m_opened.isEmpty());
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.messages()[0].text, c.message);
            EXPECT_EQ(m_dialogs.messages()[0].title, c.title);
            EXPECT_EQ(m_dialogs.messages()[0].style, dlg::OkOnly);
        } else {
            EXPECT_EQ(shown, 33);
            // What is opened is the folder that holds the file, not the file.
            EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(c.folder)});
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        }
    }
    // A desktop that cannot show the folder is said too.
    m_accept = false;
    m_dialogs.clear();
    EXPECT_EQ(ShowFileProperties(minutes, nullptr), 0);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages()[0].text,
              QStringLiteral("No program is available to show the folder '") + m_docs.path() + QStringLiteral("'."));
}

TEST_F(FileTools, ExistenceOfFilesAndFolders)
{
    // The rows show that FileExists is true for folders as well, with or without a closing slash,
    // while FolderExists is false for a file. A path that continues below a regular file is
    // neither.
    const QString file = docFile(QStringLiteral("exists.txt"));
    const struct {
        QString path;
        bool file;
        bool folder;
    } cases[] = {
        {QString(), false, false},
        {QStringLiteral(""), false, false},
        {file, true, false},
        {m_docs.path(), true, true},
        {m_docs.path() + QLatin1Char('/'), true, true},
        {m_docs.path() + QStringLiteral("/missing.txt"), false, false},
        {file + QStringLiteral("/below"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(FolderExists(c.path), c.folder);
    }
}

} // namespace
