/*
 * Tests the database connection dialog, frmODBCLogon, together with FillDSNList, which fills its
 * list of data sources. The current connection lives in global variables, so a test sets them
 * through a SettingsScope, which puts the old values back when it ends. ShowODBCLogon then shows
 * the dialog, and a handler on a dlg::Responder ticks rows, picks options and presses buttons
 * while it is open. Afterwards the tests compare DialogResult, the globals and the recorded
 * messages with what they expect. The data sources come from an odbc.ini that the fixture writes
 * into a sandbox before each test.
 */
#include "TestSupport.h"
#include "platform/OdbcSandbox.h"

#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "core/Security.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"
#include "shell/frmODBCLogon.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

// The order matters: the sources get the keys ?0, ?1 and ?2 in this sequence. Courses alone has a
// description, and the Database entry of Server is a catalogue name, not a path.
const QString kSources = QStringLiteral(
    "[ODBC Data Sources]\nCourses=SQLite3\nServer=PostgreSQL Unicode\nArchive=SQLite3\n\n"
    "[Courses]\nDriver=SQLite3\nDatabase=/data/courses.db\nDescription=Main courses\n\n"
    "[Server]\nDriver=PostgreSQL Unicode\nDatabase=training\nServername=db1\n\n"
    "[Archive]\nDriver=SQLite3\nDatabase=/data/archive.db\n");

// The connection settings a test starts from, put back afterwards.
struct Settings {
    // The defaults allow short forms: Settings("Server") sets just the name and leaves type 0, no
    // ODBC and not connected. In the longer lists the last three values are type, odbc and
    // connected, so {..., 1, false, true} is a SQLite file opened directly.
    Settings(QString name_ = {}, QString file_ = {}, QString description_ = {}, QString user_ = {},
             QString password_ = {}, qint16 type_ = 0, bool odbc_ = false, bool connected_ = false)
        : name(std::move(name_)), file(std::move(file_)), description(std::move(description_)), user(std::move(user_)),
          password(std::move(password_)), type(type_), odbc(odbc_), connected(connected_)
    {
    }
    // Two of these have a double use. For a direct PostgreSQL connection, name holds the server,
    // such as "db1:5432", and file holds the catalogue, such as "training".
    QString name, file, description, user, password;
    // 1 stands for SQLite and 2 for PostgreSQL in the cases below; 0 goes with no database.
    qint16 type;
    // True when the connection goes through a data source, false for a file or server named
    // directly.
    bool odbc;
    bool connected;
};

// Swaps in a set of connection globals for the length of a block. The globals outlive a test, so
// without this one case would start from the settings of the one before.
class SettingsScope {
public:
    // m_saved is filled in the initializer list, before the body overwrites the globals.
    explicit SettingsScope(const Settings& s) : m_saved(current())
    {
        apply(s);
        // The tests expect 0 or 1 from the dialog. Starting from 7 shows that a 0 seen later was
        // really written and not just left over.
        DialogResult = 7;
    }
    ~SettingsScope() { apply(m_saved); }
    static Settings current()
    {
        // The order must match the constructor's parameters. Five of them are strings, so a
        // swapped pair would still compile.
        return {DBQName, DBQFileName, DBDescription, DBUserID, DBPassword, DBQType, DBQUseODBC, DBConnected};
    }
    // Has to set the same globals that current reads; one that is missing here would leak from
    // test to test.
    static void apply(const Settings& s)
    {
        DBQName = s.name;
        DBQFileName = s.file;
        DBDescription = s.description;
        DBUserID = s.user;
        DBPassword = s.password;
        DBQType = s.type;
        DBQUseODBC = s.odbc;
        DBConnected = s.connected;
    }

private:
    Settings m_saved;
};

// Leaves out user, password and connected, so a match says nothing about those three.
bool sameSettings(const Settings& a, const Settings& b)
{
    return a.name == b.name && a.file == b.file && a.description == b.description && a.type == b.type
           && a.odbc == b.odbc;
}

template <class T>
T* child(QDialog* d, const QString& name)
{
    T* w = d->findChild<T*>(name);
    // EXPECT because GoogleTest's ASSERT macros need a function returning void. A wrong name is
    // reported here with the name that was looked for.
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// As the cases below use them: 0 keeps the current database, 1 takes the ticked data source, 2 a
// SQLite file and 3 a PostgreSQL server.
QRadioButton* opt(QDialog* d, int i)
{
    return child<QRadioButton>(d, QStringLiteral("Opt_%1").arg(i));
}
ctl::ListView* list(QDialog* d)
{
    return child<ctl::ListView>(d, QStringLiteral("ODBClist"));
}
void click(QDialog* d, const char* name)
{
    QTest::mouseClick(child<QPushButton>(d, QLatin1String(name)), Qt::LeftButton);
}

void retypeIn(QLineEdit* box, const QString& text)
{
    // The box may already hold the current connection's value, so it is emptied first; typing
    // alone would add to that text. Key events also emit textEdited, which QLineEdit::setText does
    // not.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// As the user's click on a row's check box arrives.
void tick(ctl::ListItem* row, bool on = true)
{
    // Sets the state of column 0 directly, with no mouse event, so it doesn't depend on where the
    // row is drawn.
    row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Gives all ticked rows in list order, so comparing with a list of one name also proves that no
// other row is ticked.
QStringList tickedNames(ctl::ListView* l)
{
    QStringList out;
    for (ctl::ListItem* row : l->items())
        if (row->isChecked())
            out << row->text();
    return out;
}

int checkedOption(QDialog* d)
{
    for (int i = 0; i < 4; ++i)
        if (opt(d, i)->isChecked())
            return i;
    // Tells "no option chosen" apart from option 0.
    return -1;
}

class SelectDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox = std::make_unique<tbtest::OdbcSandbox>();
        ASSERT_TRUE(sandbox->ready());
        // Written before any dialog opens, since the list is filled from this file.
        sandbox->writeOdbcIni(kSources);
        // Accepts every address without starting a program. The handler it replaces is kept for
        // TearDown to put back.
        m_previousOpener = shell::setOpenHandler([](const QUrl&) { return true; });
    }
    void TearDown() override
    {
        shell::setOpenHandler(m_previousOpener);
        sandbox.reset();
    }

    tbtest::ProgramFolder folder;
    std::unique_ptr<tbtest::OdbcSandbox> sandbox;
    shell::OpenHandler m_previousOpener;
};

// ---------------------------------------------------------------- the list of data sources

TEST_F(SelectDatabase, ListsEverySystemDataSourceAndTicksTheCurrentOne)
{
    // Only the name is given: the tick depends on DBQName and needs no open connection.
    SettingsScope scope(Settings(QStringLiteral("Server")));
    ctl::ListView l;
    l.setColumns({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    l.setCheckboxes(true);
    FillDSNList(&l);

    ASSERT_EQ(l.count(), 3);
    const struct {
        const char* key;
        const char* name;
        const char* description;
        const char* location;
        bool ticked;
    } rows[] = {
        {"?0", "Courses", "Main courses", "/data/courses.db", false},
        {"?1", "Server", "", "training", true},
        {"?2", "Archive", "", "/data/archive.db", false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        // Positions count from 1 while keys count from 0, so i = 1 reads itemAt(2), whose key is
        // "?1".
        ctl::ListItem* row = l.itemAt(i + 1);
        EXPECT_EQ(row->key(), QLatin1String(rows[i].key));
        EXPECT_EQ(row->text(), QLatin1String(rows[i].name));
        EXPECT_EQ(row->subItem(1), QLatin1String(rows[i].description));
        EXPECT_EQ(row->subItem(2), QLatin1String(rows[i].location));
        EXPECT_EQ(row->isChecked(), rows[i].ticked);
    }
    // The tag holds the key of the ticked row, here Server.
    EXPECT_EQ(l.tag().toString(), QStringLiteral("?1"));
    // The selection is separate from the tick: the first row, Courses, is selected although Server
    // is the ticked one.
    EXPECT_EQ(l.selectedItem(), l.itemAt(1));
    EXPECT_EQ(l.selectedItems().size(), 1);

    // Letter case counts for the tick.
    DBQName = QStringLiteral("server");
    ctl::ListView other;
    other.setCheckboxes(true);
    FillDSNList(&other);
    EXPECT_EQ(tickedNames(&other), QStringList());
    // With no match the tag is never set, so it stays an invalid QVariant.
    EXPECT_FALSE(other.tag().isValid());

    // Without data sources nothing is added and nothing selected.
    sandbox->writeOdbcIni(QString());
    ctl::ListView empty;
    FillDSNList(&empty);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.selectedItem(), nullptr);
}

// ---------------------------------------------------------------- opening

TEST_F(SelectDatabase, OpeningFollowsTheCurrentConnection)
{
    struct Case {
        const char* what;
        Settings settings;
        int option;
        // Whether option 0 can be chosen; there must be a current database to keep.
        bool keepEnabled;
        bool accessShown;
        bool serverShown;
        // Expected texts of the path, server and catalogue boxes. Those that don't belong to the
        // current kind of connection must be empty.
        QString path, server, catalog;
        // Follows the name alone: the fourth case opens a file directly, yet Archive is ticked
        // because its name is still in DBQName.
        QStringList ticked;
    };
    const QList<Case> cases = {
        {"no database", {QStringLiteral(""), QStringLiteral("")}, 1, false, false, false, {}, {}, {}, {}},
        {"a data source",
         {QStringLiteral("Courses"), QStringLiteral("/data/courses.db"), {}, {}, {}, 1, true, true},
         0,
         true,
         false,
         false,
         {},
         {},
         {},
         {QStringLiteral("Courses")}},
        {"a SQLite file",
         {QStringLiteral(""), QStringLiteral("/data/own.db"), {}, {}, {}, 1, false, true},
         2,
         true,
         true,
         false,
         QStringLiteral("/data/own.db"),
         {},
         {},
         {}},
        {"a SQLite file with a data source's name left",
         {QStringLiteral("Archive"), QStringLiteral("/data/own.db"), {}, {}, {}, 1, false, true},
         2,
         true,
         true,
         false,
         QStringLiteral("/data/own.db"),
         {},
         {},
         {QStringLiteral("Archive")}},
        {"a PostgreSQL database",
         {QStringLiteral("db1:5432"), QStringLiteral("training"), {}, {}, {}, 2, false, true},
         3,
         true,
         false,
         true,
         {},
         QStringLiteral("db1:5432"),
         QStringLiteral("training"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so its destructor restores the globals before the next one
        // starts.
        SettingsScope scope(c.settings);
        dlg::Responder r;
        bool shown = false;
        r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
            shown = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Database connection options"));
            EXPECT_EQ(checkedOption(d), c.option);
            EXPECT_EQ(opt(d, 0)->isEnabled(), c.keepEnabled);
            EXPECT_EQ(child<QGroupBox>(d, QStringLiteral("frmAccess"))->isVisible(), c.accessShown);
            EXPECT_EQ(child<QGroupBox>(d, QStringLiteral("frmServer"))->isVisible(), c.serverShown);
            EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("txtDBAccessPath"))->text(), c.path);
            EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("txtServerName"))->text(), c.server);
            EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("txtServerCatalog"))->text(), c.catalog);
            EXPECT_EQ(tickedNames(list(d)), c.ticked);
            // The list is filled whatever the kind of connection, even with no database at all.
            EXPECT_EQ(list(d)->count(), 3);
            // The 7 from SettingsScope is already gone while the dialog is open, so closing it in
            // any way but a successful OK reports 0.
            EXPECT_EQ(DialogResult, 0);
            click(d, "CancelBtn");
        });
        ShowODBCLogon();
        // Without this, a handler that never ran would let the case pass with its checks skipped.
        EXPECT_TRUE(shown);
        EXPECT_EQ(DialogResult, 0);
        EXPECT_TRUE(sameSettings(SettingsScope::current(), c.settings));
        EXPECT_TRUE(r.messages().isEmpty());
    }
}

TEST_F(SelectDatabase, OpeningStoresTheCurrentCredentials)
{
    // The file in the program folder in which the stored credentials are looked up below.
    const QString keys = folder.file(QStringLiteral("key.dat"));
    {
        SettingsScope scope({QStringLiteral(""),
                             QStringLiteral("/data/own.db"),
                             {},
                             QStringLiteral("cl@rk"),
                             QStringLiteral("p@ss"),
                             1,
                             false,
                             true});
        dlg::Responder r;
        ShowODBCLogon();
    }
    // A direct connection is stored under its file name. The "@" inside each part becomes %40,
    // which leaves the plain "@" free to separate user from password: cl@rk and p@ss give
    // cl%40rk@p%40ss.
    EXPECT_EQ(ReadSecureSetting(keys, QStringLiteral("/data/own.db")), QStringLiteral("cl%40rk@p%40ss"));
    {
        SettingsScope scope({QStringLiteral("Courses"),
                             QStringLiteral("/data/courses.db"),
                             {},
                             QStringLiteral(""),
                             QStringLiteral("s@fe"),
                             1,
                             true,
                             true});
        dlg::Responder r;
        ShowODBCLogon();
    }
    // Through a data source the key is its name instead of the file. With an empty user name the
    // password stands alone, without a separator, and its "@" stays as it is.
    EXPECT_EQ(ReadSecureSetting(keys, QStringLiteral("Courses")), QStringLiteral("s@fe"));
    {
        // Nothing is connected: nothing to store.
        SettingsScope scope({QStringLiteral("Server"),
                             QStringLiteral("training"),
                             {},
                             QStringLiteral("u"),
                             QStringLiteral("pw"),
                             2,
                             true,
                             false});
        dlg::Responder r;
        ShowODBCLogon();
    }
    // A name and password were set, but connected was false, so reading the key finds an empty
    // text.
    EXPECT_EQ(ReadSecureSetting(keys, QStringLiteral("Server")), QString());
}

// ---------------------------------------------------------------- ticking and options

TEST_F(SelectDatabase, OneRowIsTickedAndItChoosesTheOption)
{
    SettingsScope scope({QStringLiteral("Courses"), QStringLiteral("/data/courses.db"), {}, {}, {}, 1, true, true});
    dlg::Responder r;
    r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
        ctl::ListView* l = list(d);
        tick(l->item(QStringLiteral("?2")));
        EXPECT_EQ(tickedNames(l), QStringList{QStringLiteral("Archive")});
        // Archive isn't the current source, so ticking it moves the choice from "keep" to "use the
        // ticked one".
        EXPECT_EQ(checkedOption(d), 1);

        tick(l->item(QStringLiteral("?0")));
        EXPECT_EQ(tickedNames(l), QStringList{QStringLiteral("Courses")});
        // Ticking the current source again amounts to keeping it, so option 0 comes back.
        EXPECT_EQ(checkedOption(d), 0);

        // Clicking the ticked row leaves it ticked.
        tick(l->item(QStringLiteral("?0")), false);
        EXPECT_EQ(tickedNames(l), QStringList{QStringLiteral("Courses")});

        // The frames follow the options as the user clicks them.
        QTest::mouseClick(opt(d, 2), Qt::LeftButton, {}, QPoint(5, opt(d, 2)->height() / 2));
        EXPECT_TRUE(child<QGroupBox>(d, QStringLiteral("frmAccess"))->isVisible());
        EXPECT_FALSE(child<QGroupBox>(d, QStringLiteral("frmServer"))->isVisible());
        // A radio button reacts on its indicator and label only, and the middle of a wide one can
        // lie past its text. A point 5 px from the left edge at half height hits the indicator.
        QTest::mouseClick(opt(d, 3), Qt::LeftButton, {}, QPoint(5, opt(d, 3)->height() / 2));
        EXPECT_FALSE(child<QGroupBox>(d, QStringLiteral("frmAccess"))->isVisible());
        EXPECT_TRUE(child<QGroupBox>(d, QStringLiteral("frmServer"))->isVisible());
        QTest::mouseClick(opt(d, 0), Qt::LeftButton, {}, QPoint(5, opt(d, 0)->height() / 2));
        // Option 0 leaves the frames as they were, so the server frame from option 3 still shows;
        // option 1 is the one that hides both.
        EXPECT_TRUE(child<QGroupBox>(d, QStringLiteral("frmServer"))->isVisible());
        QTest::mouseClick(opt(d, 1), Qt::LeftButton, {}, QPoint(5, opt(d, 1)->height() / 2));
        EXPECT_FALSE(child<QGroupBox>(d, QStringLiteral("frmAccess"))->isVisible());
        EXPECT_FALSE(child<QGroupBox>(d, QStringLiteral("frmServer"))->isVisible());

        // A data source registered meanwhile shows after Refresh, which selects "keep".
        ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Fresh"), QStringLiteral("/data/fresh.db"), QStringLiteral(""),
                                      QStringLiteral(""), QStringLiteral("")));
        // Refills the same list object, so l stays valid. The new source comes last and gets the
        // next key, ?3.
        click(d, "Command1");
        EXPECT_EQ(l->count(), 4);
        EXPECT_EQ(l->item(QStringLiteral("?3"))->text(), QStringLiteral("Fresh"));
        EXPECT_EQ(tickedNames(l), QStringList{QStringLiteral("Courses")});
        // Option 1 was chosen just before, so this shows that Refresh itself moved the choice.
        EXPECT_EQ(checkedOption(d), 0);
        click(d, "CancelBtn");
    });
    ShowODBCLogon();
    EXPECT_TRUE(r.messages().isEmpty());
}

// ---------------------------------------------------------------- OK and Cancel

struct OkCase {
    const char* what;
    Settings before;
    // Runs inside the open dialog, just before OK is pressed.
    std::function<void(QDialog*)> choose;
    // The DialogResult expected: 1 when OK changed the settings, 0 when the choice came to the
    // same connection.
    int result;
    Settings after;
};

TEST_F(SelectDatabase, OkWritesTheChoiceAndTellsWhetherItChanged)
{
    // The description "d" differs from the "Main courses" in odbc.ini on purpose: where it is
    // still "d" afterwards, the settings were left alone and not read again from the source.
    const Settings courses{
        QStringLiteral("Courses"), QStringLiteral("/data/courses.db"), QStringLiteral("d"), {}, {}, 1, true, true};
    const Settings ownFile{
        QStringLiteral(""), QStringLiteral("/data/own.db"), QStringLiteral("d"), {}, {}, 1, false, true};
    // The key is captured by value, because the returned lambda runs long after the call to pick
    // has ended.
    auto pick = [](const char* key) { return [key](QDialog* d) { tick(list(d)->item(QLatin1String(key))); }; };
    auto chooseOption = [](int i) { return [i](QDialog* d) { opt(d, i)->setChecked(true); }; };

    // Names are compared here without regard to letter case, unlike for the tick on opening. With
    // "courses" as the current name, ticking Courses keeps the name, file and description and
    // changes at most the ODBC flag: from a direct file the result is 1, from a data source it is
    // 0.
    const QList<OkCase> cases = {
        {"keep the current database", courses, chooseOption(0), 0, courses},
        {"the current data source ticked", courses, pick("?0"), 0, courses},
        {"another data source",
         courses,
         pick("?2"),
         1,
         {QStringLiteral("Archive"), QStringLiteral("/data/archive.db"), QStringLiteral(""), {}, {}, 1, true, true}},
        {"a data source of the other kind keeps the kind for the connection to find",
         courses,
         pick("?1"),
         1,
         {QStringLiteral("Server"), QStringLiteral("training"), QStringLiteral(""), {}, {}, 1, true, true}},
        {"the same name in other letters from a direct file changes only the flag",
         {QStringLiteral("courses"), QStringLiteral("/data/own.db"), QStringLiteral("d"), {}, {}, 1, false, true},
         pick("?0"),
         1,
         {QStringLiteral("courses"), QStringLiteral("/data/own.db"), QStringLiteral("d"), {}, {}, 1, true, true}},
        {"the same name in other letters through a data source changes nothing",
         {QStringLiteral("COURSES"), QStringLiteral("/data/own.db"), QStringLiteral("d"), {}, {}, 1, true, true},
         pick("?0"),
         0,
         {QStringLiteral("COURSES"), QStringLiteral("/data/own.db"), QStringLiteral("d"), {}, {}, 1, true, true}},
        {"a SQLite file",
         courses,
         [](QDialog* d) {
             // Choosing a file replaces the path and clears the ODBC flag but keeps the name.
             // "Courses" therefore stays behind, the state that the opening test covers with
             // Archive.
             opt(d, 2)->setChecked(true);
             retypeIn(child<QLineEdit>(d, QStringLiteral("txtDBAccessPath")), QStringLiteral("/data/new.db"));
         },
         1,
         {QStringLiteral("Courses"), QStringLiteral("/data/new.db"), QStringLiteral("d"), {}, {}, 1, false, true}},
        {"the same SQLite file", ownFile, [](QDialog*) {}, 0, ownFile},
        {"a PostgreSQL database",
         ownFile,
         [](QDialog* d) {
             // The server ends up in DBQName and the catalogue in DBQFileName, and the type goes
             // from 1 to 2.
             opt(d, 3)->setChecked(true);
             retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerName")), QStringLiteral("db1:5433"));
             retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerCatalog")), QStringLiteral("training"));
         },
         1,
         {QStringLiteral("db1:5433"), QStringLiteral("training"), QStringLiteral("d"), {}, {}, 2, false, true}},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsScope scope(c.before);
        dlg::Responder r;
        r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
            c.choose(d);
            click(d, "OkBtn");
            // OK closes the dialog in all of these cases, also when nothing changed.
            EXPECT_FALSE(d->isVisible());
        });
        ShowODBCLogon();
        EXPECT_EQ(DialogResult, c.result);
        EXPECT_TRUE(sameSettings(SettingsScope::current(), c.after))
            << DBQName.toStdString() << " | " << DBQFileName.toStdString() << " | " << DBQType << " | " << DBQUseODBC;
        EXPECT_TRUE(r.messages().isEmpty());
    }
}

TEST_F(SelectDatabase, IncompleteChoicesKeepTheDialogOpen)
{
    struct Case {
        const char* what;
        Settings before;
        std::function<void(QDialog*)> choose;
        QString message;
        QString title;
    };
    // Empty name and file with type 0: the dialog opens with option 1 and no row ticked, so
    // pressing OK at once is already incomplete.
    const Settings none{QStringLiteral(""), QStringLiteral("")};
    const QList<Case> cases = {
        {"no data source ticked", none, [](QDialog*) {}, QStringLiteral("No database selected!"),
         QStringLiteral("ODBC Login")},
        {"no SQLite file", none, [](QDialog* d) { opt(d, 2)->setChecked(true); },
         QStringLiteral("No SQLite database selected!"), QStringLiteral("Direct Connection Login")},
        {"no catalogue", none,
         [](QDialog* d) {
             // Server and catalogue are both needed. This case leaves out the catalogue and the
             // next one the server, and both get the same message.
             opt(d, 3)->setChecked(true);
             retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerName")), QStringLiteral("db1"));
         },
         QStringLiteral("No PostgreSQL or Catalogue specified!"), QStringLiteral("Direct Connection Login")},
        {"no server", none,
         [](QDialog* d) {
             opt(d, 3)->setChecked(true);
             retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerCatalog")), QStringLiteral("training"));
         },
         QStringLiteral("No PostgreSQL or Catalogue specified!"), QStringLiteral("Direct Connection Login")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsScope scope(c.before);
        dlg::Responder r;
        bool stayed = false;
        r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
            c.choose(d);
            click(d, "OkBtn");
            // Read before the Cancel click below, which would make it false in any case.
            stayed = d->isVisible();
            // Then the user gives up.
            click(d, "CancelBtn");
        });
        ShowODBCLogon();
        EXPECT_TRUE(stayed);
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_EQ(r.messages()[0].text, c.message);
        EXPECT_EQ(r.messages()[0].title, c.title);
        EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Information);
        // The refused OK must not leave a 1 behind once the dialog is cancelled.
        EXPECT_EQ(DialogResult, 0);
        EXPECT_TRUE(sameSettings(SettingsScope::current(), c.before));
    }
}

TEST_F(SelectDatabase, CancelAndClosingChangeNothing)
{
    const Settings courses{
        QStringLiteral("Courses"), QStringLiteral("/data/courses.db"), QStringLiteral("d"), {}, {}, 1, true, true};
    // Runs the same abandoned changes twice, closed by the Cancel button and by the Escape key,
    // which QDialog treats as a rejection.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "escape" : "cancel");
        SettingsScope scope(courses);
        dlg::Responder r;
        r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
            // Changes the tick, the option and both server boxes, so that a value written too
            // early to the globals would show up in the comparison at the end.
            tick(list(d)->item(QStringLiteral("?2")));
            opt(d, 3)->setChecked(true);
            retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerName")), QStringLiteral("db9"));
            retypeIn(child<QLineEdit>(d, QStringLiteral("txtServerCatalog")), QStringLiteral("other"));
            if (byEscape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                click(d, "CancelBtn");
        });
        ShowODBCLogon();
        EXPECT_EQ(DialogResult, 0);
        EXPECT_TRUE(sameSettings(SettingsScope::current(), courses));
    }
}

// ---------------------------------------------------------------- file chooser and data-source file

TEST_F(SelectDatabase, FileChooserStartsFromTheTypedPath)
{
    SettingsScope scope({QStringLiteral(""), QStringLiteral("/data/own.db"), {}, {}, {}, 1, false, true});
    dlg::Responder r;
    // Answers are used in the order queued, one for each press of the button; the empty one stands
    // for a cancelled chooser.
    r.answerFile(QStringLiteral("/data/chosen.db"));
    r.answerFile(QString()); // cancelled
    r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
        auto* path = child<QLineEdit>(d, QStringLiteral("txtDBAccessPath"));
        click(d, "FindDBBtn");
        EXPECT_EQ(path->text(), QStringLiteral("/data/chosen.db"));
        click(d, "FindDBBtn");
        // Cancelling must keep the path chosen before and not empty the box.
        EXPECT_EQ(path->text(), QStringLiteral("/data/chosen.db"));
        click(d, "OkBtn");
    });
    ShowODBCLogon();
    // asked() can hold other kinds of request as well, so the file choosers are picked out by
    // kind.
    QList<dlg::Asked> files;
    for (const dlg::Asked& a : r.asked())
        if (a.kind == QLatin1String("open"))
            files << a;
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].title, QStringLiteral("Tolvenbrook Database Location"));
    // The text of a request is the path the chooser started from: first the current file, then the
    // one chosen a moment ago, so it follows the box and not DBQFileName.
    EXPECT_EQ(files[0].text, QStringLiteral("/data/own.db"));
    EXPECT_EQ(files[1].text, QStringLiteral("/data/chosen.db"));
    EXPECT_EQ(DialogResult, 1);
    EXPECT_EQ(DBQFileName, QStringLiteral("/data/chosen.db"));
}

TEST_F(SelectDatabase, DataSourcesButtonOpensTheSystemFileOrIsHidden)
{
    SettingsScope scope({QStringLiteral("Courses"), QStringLiteral("/data/courses.db"), {}, {}, {}, 1, true, true});
    // Makes sure that the path points into the sandbox before the button is used to open it.
    EXPECT_EQ(SystemDataSourceFile(), sandbox->folder() + QStringLiteral("/odbc.ini"));
    QList<QUrl> opened;
    // Records the addresses instead of opening them. It refers to the local list opened, so it has
    // to be replaced before the test ends; previous keeps the fixture's handler for that.
    const shell::OpenHandler previous = shell::setOpenHandler([&](const QUrl& u) {
        opened << u;
        return true;
    });

    dlg::Responder r;
    r.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
        auto* button = child<QPushButton>(d, QStringLiteral("ODBCAdminBtn"));
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), QStringLiteral("ODBC data sources"));
        click(d, "ODBCAdminBtn");
        click(d, "CancelBtn");
    });
    ShowODBCLogon();
    // Comparing whole lists also shows that a single click opened the file just once.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(sandbox->folder() + QStringLiteral("/odbc.ini"))});
    EXPECT_TRUE(r.messages().isEmpty());

    // Nothing on the desktop can open it: no button.
    const shell::OpenHandler opener = shell::setOpenHandler(nullptr);
    dlg::Responder second;
    // Starts as true, so the check below fails if the handler never runs.
    bool visible = true;
    second.onModal(QStringLiteral("frmODBCLogon"), [&](QDialog* d) {
        visible = child<QPushButton>(d, QStringLiteral("ODBCAdminBtn"))->isVisible();
        click(d, "CancelBtn");
    });
    ShowODBCLogon();
    EXPECT_FALSE(visible);
    // Puts the fixture's handler back, and TearDown then restores the one from before the test.
    shell::setOpenHandler(previous);
}

} // namespace
