/*
 * Drives the database options dialog through its real widgets and compares what the boxes show
 * with what ends up in the System table. Each test seeds values, passes a callback to open(), and
 * open() runs the registered tool; the responder then hands the modal dialog to that callback,
 * which types, clicks and checks. Checks on the table mostly follow once open() has returned. The
 * security rights and the default locale are global state, so both have to be set before the
 * dialog opens and put back afterwards.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/AdminScreens.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"
#include "shell/frmDBOptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

namespace {

// One digit per right. A '9' leaves the boxes of an area open for typing, while the rights test
// below uses '3' to lock them.
const QString kAllNines(256, QLatin1Char('9'));

// The locale of the user for one scope; the tests' own is British English.
class LocaleScope {
public:
    // The initialiser runs before the body, so m_previous holds the default that was in force
    // before this one replaces it.
    explicit LocaleScope(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

class DBOptionsTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        // Has to be in place before open(). A test that needs fewer rights overwrites it first.
        CurrentSecurityRights = kAllNines;
        RegisterAdminScreens();
        responder = std::make_unique<dlg::Responder>();
        // The handler looks up m_work when the dialog appears, so this one registration serves
        // every open() of a test, each with its own callback.
        responder->onModal(QStringLiteral("frmDBOptions"), [this](QDialog* d) {
            auto* options = static_cast<frmDBOptions*>(d);
            activate(options);
            if (m_work)
                m_work(options);
        });
    }
    void TearDown() override
    {
        // Goes first because its handler holds a pointer to this fixture.
        responder.reset();
        UnloadScreens();
        // Deferred deletes normally wait for an event loop, so they are forced through here,
        // before the base class tears down its part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CurrentSecurityRights.clear();
        tbtest::DbTest::TearDown();
    }

    static void activate(QWidget* window)
    {
        window->activateWindow();
        // A failed ASSERT leaves only this helper; the caller still goes on to its work. Focus
        // checks and key events depend on the window being active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Opens the options from the main window's tool and works in them as a person would.
    void open(std::function<void(frmDBOptions*)> work)
    {
        // Set before the tool runs, because the handler fires while the tool is running. The
        // callbacks capture locals of the test by reference, so the callback is dropped again
        // right afterwards.
        m_work = std::move(work);
        ASSERT_TRUE(RunRegisteredTool(QStringLiteral("ID_DatabaseOptions")));
        m_work = nullptr;
    }
    // Sends real key events instead of calling setText, so the key filter, the length limit and
    // the read-only state all take effect. Backspace on the selection is what empties the box when
    // text is empty, since keyClicks then sends nothing.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Reads the table itself, not the values held in memory, which GetSystemValue returns.
    QString stored(qint32 ref)
    {
        return db().scalar(QStringLiteral("SELECT SystemValue FROM System WHERE Ref = ?"), {ref}).toString();
    }
    void storeAll(const std::map<qint32, QString>& values)
    {
        for (const auto& [ref, text] : values)
            SetSystemValue(ref, text);
        // The dialog shows the loaded values, so they are refreshed once after all the writes.
        LoadSystemValues();
    }

    std::unique_ptr<dlg::Responder> responder;
    std::function<void(frmDBOptions*)> m_work;
};

TEST_P(DBOptionsTest, ShowsTheStoredValuesAndWritesThemBackOnOk)
{
    // Refs 3 to 6 belong to RefID[0] to RefID[3], and refs 10 to 14 to VoucherLabel[0] to
    // VoucherLabel[4]. Ref 14, "Staff", is therefore expected in VoucherLabel[4].
    storeAll({{2, QStringLiteral("£")},
              {16, QStringLiteral("VAT")},
              {17, QStringLiteral("17.50")},
              {3, QStringLiteral("NI Number")},
              {10, QStringLiteral("Gift")},
              {14, QStringLiteral("Staff")}});
    open([&](frmDBOptions* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Database Options"));
        EXPECT_EQ(d->SSActiveTabs1->count(), 3);
        EXPECT_EQ(d->SSActiveTabs1->tabText(2), QStringLiteral("Voucher Labels"));
        EXPECT_EQ(d->CSymbol->text(), QStringLiteral("£"));
        EXPECT_EQ(d->TaxLabel->text(), QStringLiteral("VAT"));
        EXPECT_EQ(d->TaxRate->text(), QStringLiteral("17.50"));
        EXPECT_EQ(d->RefID[0]->text(), QStringLiteral("NI Number"));
        EXPECT_EQ(d->VoucherLabel[0]->text(), QStringLiteral("Gift"));
        EXPECT_EQ(d->VoucherLabel[4]->text(), QStringLiteral("Staff"));
        for (QLineEdit* box : {d->CSymbol, d->TaxLabel, d->TaxRate, d->RefID[3], d->VoucherLabel[2]})
            EXPECT_FALSE(box->isReadOnly()) << box->objectName().toStdString();
        typeInto(d->CSymbol, QStringLiteral("US$"));
        // The apostrophe is also SQL's string delimiter, so this text shows that a quote survives
        // the way into the table.
        typeInto(d->RefID[3], QStringLiteral("Pupil's no."));
        // Two reference labels may be alike.
        typeInto(d->RefID[2], QStringLiteral("NI Number"));
        click(d->OkBtn);
        EXPECT_FALSE(d->isVisible());
    });
    // Both the table and the copy in memory must hold the new value after OK.
    EXPECT_EQ(stored(2), QStringLiteral("US$"));
    EXPECT_EQ(GetSystemValue(2), QStringLiteral("US$"));
    EXPECT_EQ(stored(6), QStringLiteral("Pupil's no."));
    EXPECT_EQ(stored(5), QStringLiteral("NI Number"));
    EXPECT_EQ(stored(17), QStringLiteral("17.50"));
    // Every open value is written, an empty one as ''.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM System WHERE Ref = 11 AND SystemValue = ''")).toInt(),
              1);

    // Cancel writes nothing.
    open([&](frmDBOptions* d) {
        EXPECT_EQ(d->CSymbol->text(), QStringLiteral("US$"));
        typeInto(d->CSymbol, QStringLiteral("$"));
        click(d->CancelBtn);
    });
    EXPECT_EQ(stored(2), QStringLiteral("US$"));
}

TEST_P(DBOptionsTest, TaxRateIsFilteredFormattedAndKeptWithinHundred)
{
    struct Case {
        const char* name;
        QString typed;
        Qt::Key leaveBy;
        QString shown; // after the typing
        // Text of the box straight after the leaveBy key.
        QString result;
        // Leaving the box for OK formats it once more: "100" becomes "100.00".
        QString storedAs;
    };
    // A value above 100 is replaced by a bare "100" without decimals. After Tab the focus is
    // already elsewhere, so OK stores "100". After Enter the focus is still in the box, so the
    // click on OK makes it leave and the second formatting stores "100.00". "1234567" is cut to
    // "12345" and then capped the same way.
    const Case cases[] = {
        {"two decimals on Tab", QStringLiteral("12.5"), Qt::Key_Tab, QStringLiteral("12.5"), QStringLiteral("12.50"),
         QString()},
        {"above 100 on Tab", QStringLiteral("150"), Qt::Key_Tab, QStringLiteral("150"), QStringLiteral("100"),
         QString()},
        {"above 100 on Enter", QStringLiteral("150"), Qt::Key_Return, QStringLiteral("150"), QStringLiteral("100"),
         QStringLiteral("100.00")},
        {"exactly 100", QStringLiteral("100"), Qt::Key_Tab, QStringLiteral("100"), QStringLiteral("100.00"), QString()},
        {"empty box", QString(), Qt::Key_Tab, QString(), QStringLiteral("0.00"), QString()},
        {"second point ignored", QStringLiteral("1.2.3"), Qt::Key_Tab, QStringLiteral("1.23"), QStringLiteral("1.23"),
         QString()},
        {"letters and signs ignored", QStringLiteral("-4a,5"), Qt::Key_Tab, QStringLiteral("45"),
         QStringLiteral("45.00"), QString()},
        {"five characters at most", QStringLiteral("1234567"), Qt::Key_Tab, QStringLiteral("12345"),
         QStringLiteral("100"), QString()},
        {"a lone point", QStringLiteral("."), Qt::Key_Tab, QStringLiteral("."), QStringLiteral("0.00"), QString()},
        {"a lone point on Enter", QStringLiteral("."), Qt::Key_Return, QStringLiteral("."), QStringLiteral("0.00"),
         QString()},
        {"rounded to two places", QStringLiteral("7.126"), Qt::Key_Tab, QStringLiteral("7.126"), QStringLiteral("7.13"),
         QString()},
    };
    // The cases share one database, so each dialog opens with the rate the case before it stored;
    // typeInto clears that first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open([&](frmDBOptions* d) {
            typeInto(d->TaxRate, c.typed);
            EXPECT_EQ(d->TaxRate->text(), c.shown);
            QTest::keyClick(d->TaxRate, c.leaveBy);
            EXPECT_EQ(d->TaxRate->text(), c.result);
            // Enter stays in the dialog and in the box.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->TaxRate->hasFocus(), c.leaveBy == Qt::Key_Return);
            click(d->OkBtn);
        });
        // An empty storedAs means that the stored text equals result.
        const QString expected = c.storedAs.isEmpty() ? c.result : c.storedAs;
        EXPECT_EQ(stored(17), expected);
    }
}

TEST_P(DBOptionsTest, VoucherLabelsMustDiffer)
{
    storeAll({{10, QStringLiteral("Gift")}});
    open([&](frmDBOptions* d) {
        // A box on a hidden tab page cannot take the focus, so the voucher page has to be current
        // before any typing.
        d->SSActiveTabs1->setCurrentIndex(2);
        // Empty boxes never clash.
        d->VoucherLabel[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d->VoucherLabel[1], Qt::Key_Tab);
        EXPECT_TRUE(responder->messages().isEmpty());

        typeInto(d->VoucherLabel[3], QStringLiteral("Gift"));
        QTest::keyClick(d->VoucherLabel[3], Qt::Key_Tab);
        // ASSERT rather than EXPECT, because the next lines index the first message.
        ASSERT_EQ(responder->messages().size(), 1);
        EXPECT_EQ(responder->messages()[0].text, QStringLiteral("Vouchers must have unique names!"));
        EXPECT_EQ(responder->messages()[0].title, QStringLiteral("Voucher Names"));
        EXPECT_EQ(responder->messages()[0].style, dlg::OkOnly | dlg::Exclamation);
        EXPECT_TRUE(d->VoucherLabel[3]->text().isEmpty());
        // Lets queued events run first, so the focus may come back to the box after the Tab key
        // has been handled.
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->VoucherLabel[3]->hasFocus());

        // Letter case counts.
        typeInto(d->VoucherLabel[3], QStringLiteral("gift"));
        QTest::keyClick(d->VoucherLabel[3], Qt::Key_Tab);
        // Messages add up over the test, so a count still at 1 means that "gift" beside "Gift"
        // raised no new one.
        EXPECT_EQ(responder->messages().size(), 1);
        click(d->OkBtn);
    });
    EXPECT_EQ(stored(13), QStringLiteral("gift"));
}

TEST_P(DBOptionsTest, OnlyTheAreasWithFullRightsAreWritten)
{
    const std::map<qint32, QString> before = {
        {2, QStringLiteral("£")},   {3, QStringLiteral("R1")},   {4, QStringLiteral("R2")},
        {5, QStringLiteral("R3")},  {6, QStringLiteral("R4")},   {10, QStringLiteral("V1")},
        {11, QStringLiteral("V2")}, {12, QStringLiteral("V3")},  {13, QStringLiteral("V4")},
        {14, QStringLiteral("V5")}, {16, QStringLiteral("VAT")}, {17, QStringLiteral("20.00")}};
    storeAll(before);
    // Another copy changes the table meanwhile: a value written from this dialog's copy
    // would put the old text back.
    db().execute(QStringLiteral("UPDATE System SET SystemValue = 'elsewhere'"));

    // Position 105, counted from 0, governs the voucher labels; every other area gets '3' and is
    // locked.
    QString rights = QString(256, QLatin1Char('3'));
    rights[105] = QLatin1Char('9');
    CurrentSecurityRights = rights;
    open([&](frmDBOptions* d) {
        for (QLineEdit* box : {d->CSymbol, d->TaxLabel, d->TaxRate, d->RefID[0], d->RefID[3]}) {
            // Locked boxes are read-only but not disabled.
            EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
            EXPECT_TRUE(box->isEnabled());
        }
        for (QLineEdit* box : d->VoucherLabel)
            EXPECT_FALSE(box->isReadOnly());
        // A locked box takes no typing.
        typeInto(d->CSymbol, QStringLiteral("$"));
        // Still "£" and not "elsewhere", since the dialog shows the values loaded before the table
        // was changed.
        EXPECT_EQ(d->CSymbol->text(), QStringLiteral("£"));
        typeInto(d->VoucherLabel[0], QStringLiteral("Gift"));
        click(d->OkBtn);
    });
    // Three outcomes are told apart: ref 10 has the typed text, refs 11 to 14 are written back
    // from the dialog's copy over "elsewhere", and the locked refs keep "elsewhere" because OK
    // left them alone.
    for (const auto& [ref, text] : before) {
        SCOPED_TRACE(ref);
        if (ref == 10)
            EXPECT_EQ(stored(ref), QStringLiteral("Gift"));
        else if (ref > 10 && ref <= 14)
            EXPECT_EQ(stored(ref), text);
        else
            EXPECT_EQ(stored(ref), QStringLiteral("elsewhere"));
    }
}

TEST_P(DBOptionsTest, TaxRateIsStoredPlainAndShownInTheUsersFormat)
{
    storeAll({{17, QStringLiteral("17.50")}});
    {
        // Needs a name: an unnamed temporary would restore the old locale at the end of this
        // statement. The inner block ends before the second open(), which must run in British
        // English again.
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        open([&](frmDBOptions* d) {
            EXPECT_EQ(d->TaxRate->text(), QStringLiteral("17,50"));
            // The decimal point of this locale is the comma; a point is refused.
            typeInto(d->TaxRate, QStringLiteral("12.5"));
            EXPECT_EQ(d->TaxRate->text(), QStringLiteral("125"));
            typeInto(d->TaxRate, QStringLiteral("12,5"));
            QTest::keyClick(d->TaxRate, Qt::Key_Tab);
            EXPECT_EQ(d->TaxRate->text(), QStringLiteral("12,50"));
            click(d->OkBtn);
        });
        // Shown as "12,50" but stored with a point, whatever the user's locale.
        EXPECT_EQ(stored(17), QStringLiteral("12.50"));
    }
    // A copy in another locale reads the same number.
    open([&](frmDBOptions* d) {
        EXPECT_EQ(d->TaxRate->text(), QStringLiteral("12.50"));
        click(d->OkBtn);
    });
    EXPECT_EQ(stored(17), QStringLiteral("12.50"));

    // Back in British English the comma is a group separator and is dropped. "100" gains no
    // decimals, empty text stays empty, and text that is no number is shown unchanged.
    EXPECT_EQ(StoredFromShownNumber(QStringLiteral("1,234.50")), QStringLiteral("1234.50"));
    EXPECT_EQ(StoredFromShownNumber(QStringLiteral("100")), QStringLiteral("100"));
    EXPECT_EQ(StoredFromShownNumber(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(ShownFromStoredNumber(QStringLiteral("not a number")), QStringLiteral("not a number"));
}

TB_ENGINE_TESTS(DBOptionsTest);

} // namespace
