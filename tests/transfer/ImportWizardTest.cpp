/*
 * Takes the import wizard from the file page through the field mapping to the preview, and checks
 * the messages, the tables and the file of refused lines. Dialogs open inside a simulated click
 * and are answered by callbacks, so a test registers these with the responder before it clicks.
 * Cancelling, in the preview or in the progress window, must leave the tables as tablesPicture
 * recorded them beforehand; only Commit keeps the rows. Files that cannot be used are refused on
 * the file page, before there is any mapping.
 */
#include "TransferTestSupport.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/SSWizardNavBar.h"
#include "transfer/frmChangeMap.h"
#include "transfer/frmImportPreview.h"
#include "transfer/frmImportWiz.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace tbtest;

// Each row as "text=label=mapping key" plus "+" when ticked.
QStringList rows(const ctl::ListView& list)
{
    // A mapping key is the field's mark, the row's number, a hyphen and the field's key:
    // "*1-CUST_SURNAME" is a required field read from column 1, "?3-CITY" an optional one from
    // column 3. A row without a target has neither label nor key, which leaves "First name==".
    QStringList out;
    for (ctl::ListItem* row : list.items())
        out << row->text() + QLatin1Char('=') + row->subItem(1) + QLatin1Char('=') + frmImportWiz::MappingKey(row)
                   + (row->isChecked() ? QStringLiteral("+") : QString());
    return out;
}

// The user picks entry in "Change Mapping", with "&Import this field" as given, and presses Ok.
std::function<void(QDialog*)> pick(const QString& entry, bool import = true)
{
    // Captured by value, because the function runs later, when the dialog opens, and entry may be
    // a temporary that is gone by then. The cast below is unchecked, so use the function for
    // frmChangeMap only.
    return [entry, import](QDialog* d) {
        auto* map = static_cast<frmChangeMap*>(d);
        EXPECT_EQ(map->windowTitle(), QStringLiteral("Change Mapping"));
        // entry has to match a text in the list exactly; for another text findText gives -1, which
        // selects nothing.
        map->FieldList->setCurrentIndex(map->FieldList->findText(entry));
        // Set after the entry, so that a change of entry cannot overrule the value asked for.
        map->ImportField->setChecked(import);
        QTest::mouseClick(map->ExitBtn, Qt::LeftButton);
    };
}

// Gives each test its own copy of the set file, and one helper for the steps that lead to the
// mapping page.
class ImportWizard : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (m_ready)
            QFile::copy(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"),
                        m_folder->file(QStringLiteral("system/csvmap.dat")));
    }
    // Opens the wizard on the mapping page of a file holding bytes.
    void toMapping(frmImportWiz& wiz, const QByteArray& bytes)
    {
        const QString file = m_folder->file(QStringLiteral("in.csv"));
        writeFile(file, bytes);
        wiz.show();
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        EXPECT_EQ(wiz.Title->text(), QStringLiteral("CSV Import"));
        EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->isEnabled());
        // Next is disabled until a name is typed, so this has to come before the second click.
        QTest::keyClicks(wiz.Filename, file);
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        // A page that did not turn is reported here but does not stop the test, so look at this
        // failure before those that follow it.
        EXPECT_EQ(wiz.Title->text(), QStringLiteral("Field Mapping"));
    }
};

TEST_P(ImportWizard, ColumnsAreMappedByTheirTitlesAndByHand)
{
    if (!m_ready)
        return;
    dlg::Responder r;
    frmImportWiz wiz;
    toMapping(wiz,
              "\"Contact surname\",\"First name\",\"Town City\",\"Shoe size\"\r\n\"Lee\",\"Ann\",\"Leeds\",\"5\"\r\n");
    // A title need not equal a label: "Contact surname" finds Surname and "Town City" finds City.
    // "First name" does not find Forename, which leaves that required field open for the next
    // check.
    EXPECT_EQ(rows(*wiz.ImportSel), (QStringList{"Contact surname=Surname=*1-CUST_SURNAME+",
                                                 "First name==", "Town City=City=?3-CITY+", "Shoe size=="}));

    // Finish with a starred field unmapped names every starred field.
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Finish);
    EXPECT_EQ(r.messageTexts(),
              QStringList{QStringLiteral("The following fields are required:\n    Forename\n    Surname\n")});
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Import Wizard"));

    // Ticking an unmapped row opens "Change Mapping"; its Cancel (or close box) unticks it.
    r.clear();
    std::function<void(QDialog*)> user = [](QDialog* d) { d->close(); };
    // Registered once for the whole test. It looks at user when a dialog opens, so assigning
    // another function to user changes the answer to the next dialog.
    r.onModal(QStringLiteral("frmChangeMap"), [&](QDialog* d) { user(d); });
    wiz.ImportSel->itemAt(2)->setCheckState(0, Qt::Checked);
    // rows() gives a list that counts from 0 while itemAt counts from 1, so [1] is the row just
    // ticked.
    EXPECT_EQ(rows(*wiz.ImportSel)[1], QStringLiteral("First name=="));
    EXPECT_EQ(DialogResult, -1);

    // Picking a target used by another row moves it there.
    user = pick(QStringLiteral("City"));
    wiz.ImportSel->itemAt(4)->setCheckState(0, Qt::Checked);
    // The number in the key is that of the row: City was "?3-CITY" on the third row and becomes
    // "?4-CITY" on the fourth.
    EXPECT_EQ(rows(*wiz.ImportSel), (QStringList{"Contact surname=Surname=*1-CUST_SURNAME+",
                                                 "First name==", "Town City==", "Shoe size=City=?4-CITY+"}));
    // A target chosen without "&Import this field" shows but is not ticked; ticking keys it.
    user = pick(QStringLiteral("Forename"), false);
    wiz.ImportSel->setSelectedItem(wiz.ImportSel->itemAt(2));
    QTest::mouseClick(wiz.MapBtn, Qt::LeftButton);
    EXPECT_EQ(rows(*wiz.ImportSel)[1], QStringLiteral("First name=Forename=*2-CUST_FORENAME"));
    // The row has a target by now, so ticking it opens no dialog. Had one opened, user would have
    // answered with the import box off and the "+" expected below would be missing.
    wiz.ImportSel->itemAt(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(rows(*wiz.ImportSel)[1], QStringLiteral("First name=Forename=*2-CUST_FORENAME+"));

    // With no row selected the button does nothing.
    wiz.ImportSel->setSelectedItem(nullptr);
    // A Qt view can keep a current row while none is selected, so both are cleared to leave the
    // button nothing to work on.
    wiz.ImportSel->setCurrentItem(nullptr);
    const qsizetype asked = r.asked().size();
    QTest::mouseClick(wiz.MapBtn, Qt::LeftButton);
    EXPECT_EQ(r.asked().size(), asked);

    // Back to the file page and on again maps afresh.
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Back);
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
    EXPECT_EQ(rows(*wiz.ImportSel)[3], QStringLiteral("Shoe size=="));

    // Nothing ticked.
    for (ctl::ListItem* row : wiz.ImportSel->items())
        row->setCheckState(0, Qt::Unchecked);
    r.clear();
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Finish);
    // Forename is unmapped again as well, but with nothing ticked this message comes alone: the
    // check for an empty choice goes before the one for required fields.
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("No fields to import.")});
}

TEST_P(ImportWizard, ThePreviewCommitsOrRollsBack)
{
    if (!m_ready)
        return;
    const QByteArray file
        = "\"Forename\",\"Surname\",\"City\"\r\n\"Ann\",\"Lee\",\"Leeds\"\r\n\"Bob\",\"\",\"York\"\r\n";
    const QStringList before = tablesPicture(db());
    // Cancel goes first. It must leave no trace, so that Commit starts from the same tables and
    // one set of expected totals serves both rounds.
    for (bool commit : {false, true}) {
        dlg::Responder r;
        CsvImportPreview shown;
        r.onModal(QStringLiteral("frmImportPreview"), [&](QDialog* d) {
            auto* p = static_cast<frmImportPreview*>(d);
            EXPECT_EQ(p->windowTitle(), QStringLiteral("Import Preview"));
            EXPECT_EQ(p->Totals->text(), QStringLiteral("1 Records will be imported.\n0 Records will be updated.\n"
                                                        "0 Records will be skipped.\n1 Records are refused."));
            // listItems writes each row as key=text; these rows have no key, so nothing stands
            // before the "=".
            EXPECT_EQ(listItems(*p->Rows), QStringList{QStringLiteral("=Ann")});
            EXPECT_EQ(p->Rows->itemAt(1)->subItem(1), QStringLiteral("Lee"));
            EXPECT_EQ(p->Encoding->text(), QStringLiteral("The file was read as UTF-8."));
            // The refused line with its reason, before anything is kept.
            ASSERT_NE(p->Refused, nullptr);
            // A failed ASSERT in this callback returns from the callback only, and the test goes
            // on after the click on Finish.
            EXPECT_EQ(listItems(*p->Refused), QStringList{QStringLiteral("=3")});
            EXPECT_EQ(p->Refused->itemAt(1)->subItem(1), QStringLiteral("Surname is empty."));
            QTest::mouseClick(commit ? p->CommitBtn : p->CanBtn, Qt::LeftButton);
        });
        frmImportWiz wiz;
        toMapping(wiz, file);
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Finish);
        EXPECT_EQ(wiz.Title->text(), QStringLiteral("Importing Data..."));
        ASSERT_FALSE(r.messageTexts().isEmpty());
        if (!commit) {
            EXPECT_EQ(r.messageTexts().last(), QStringLiteral("The import was cancelled; nothing was changed."));
            EXPECT_EQ(tablesPicture(db()), before);
            // The preview has already shown the refused line, but the file for such lines is
            // written only when the import is kept.
            EXPECT_FALSE(QFile::exists(m_folder->file(QStringLiteral("in.csv.errors.csv"))));
        } else {
            EXPECT_TRUE(
                r.messageTexts().last().startsWith(QStringLiteral("Import complete:\n1 Records where imported.")));
            EXPECT_TRUE(r.messageTexts().last().contains(m_folder->file(QStringLiteral("in.csv.errors.csv"))));
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Lee'")).toInt(),
                      1);
        }
        // Worked through again after Commit, with a progress window of its own.
        qsizetype progressWindows = 0;
        for (const dlg::Asked& a : r.asked())
            progressWindows += a.kind == QLatin1String("progress") ? 1 : 0;
        EXPECT_EQ(progressWindows, commit ? 2 : 1);
        EXPECT_TRUE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Back)->isEnabled());
    }
}

TEST_P(ImportWizard, CancelInTheProgressWindowRollsEverythingBack)
{
    if (!m_ready)
        return;
    // Each row names a town of its own, so that the cancelled import has more than contacts to
    // take back.
    QByteArray file = "\"Forename\",\"Surname\",\"City\"\r\n";
    for (int i = 0; i < 600; ++i)
        file += QStringLiteral("\"F%1\",\"S%1\",\"Town%1\"\r\n").arg(i).toUtf8();
    const QStringList before = tablesPicture(db());
    dlg::Responder r;
    // Set before Finish is clicked, because the import runs inside that click.
    r.cancelProgressAt(1);
    frmImportWiz wiz;
    toMapping(wiz, file);
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Finish);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("The import was cancelled; nothing was changed.")});
    EXPECT_EQ(tablesPicture(db()), before);
}

TEST_P(ImportWizard, AFileOfNoUseKeepsTheFilePage)
{
    if (!m_ready)
        return;
    const QString missing = m_folder->file(QStringLiteral("none.csv"));
    const QString semicolons = QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/semicolons.csv");
    const QString nulHeader = QStringLiteral(
        "The file cannot be imported: its header line holds NUL characters; a UTF-16 file must begin with its "
        "byte-order mark.\nNothing was imported.");
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("Unable to open '") + missing + QStringLiteral("'.")},
        // Said on the file page, rather than "The following fields are required:" after mapping.
        {semicolons,
         QStringLiteral("The file cannot be imported: it is not comma-separated. Its header line holds no "
                        "comma, and its fields seem to be separated by semicolons.\nNothing was imported.")},
        {QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/semicolons_with_a_comma_in_a_title.csv"),
         QStringLiteral("The file cannot be imported: it is not comma-separated. Its header line gives Forename and "
                        "Surname only when its fields are read as separated by semicolons.\nNothing was imported.")},
        // Titles with a NUL beside every letter would map to nothing, and a NUL in one title
        // would leave its column out without a word.
        {QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/utf16_without_mark.csv"), nulHeader},
        {QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/nul_in_a_title.csv"), nulHeader},
        {QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/control_character_in_a_title.csv"),
         QStringLiteral("The file cannot be imported: the title of column 3 holds the control character U+001B.\n"
                        "Nothing was imported.")},
    };
    // A new responder and a new wizard for each case, so that no message or file name carries over
    // from the one before.
    for (const auto& c : cases) {
        dlg::Responder r;
        frmImportWiz wiz;
        wiz.show();
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        wiz.Filename->setText(c.file);
        // Enter in the name field does the work of Next, so the refusal is checked here on the way
        // that passes the button by.
        QTest::keyClick(wiz.Filename, Qt::Key_Return);
        // Compares the whole list, so a second message after the refusal would fail too.
        EXPECT_EQ(r.messageTexts(), QStringList{c.message});
        EXPECT_EQ(wiz.Title->text(), QStringLiteral("CSV Import"));
    }
}

// Names the fixture and not its tests, so a TEST_P added above needs no change here.
TB_ENGINE_TESTS(ImportWizard);

} // namespace
