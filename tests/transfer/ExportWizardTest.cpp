/*
 * Drives the export wizard with simulated clicks and key presses, then checks its pages, its
 * messages, the CSV file and export.tmp. A dlg::Responder plays the user at the dialogs and
 * records what was asked, so each test creates it before the wizard. The ticks on the field page
 * live on after a wizard is gone, in ExportFieldMasks and in export.tmp, and the fixture empties
 * the former so that tests do not depend on their order. A second fixture opens the export and
 * import wizards through their registered tools.
 */
#include "TransferTestSupport.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"
#include "transfer/frmExportWiz.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using namespace tbtest;

// One flag per row in list order, so comparing with {true, false, true} checks the number of rows
// as well as the ticks.
QList<bool> ticks(const ctl::ListView& list)
{
    QList<bool> out;
    for (ctl::ListItem* item : list.items())
        out << item->isChecked();
    return out;
}

// Works on a copy of the set file, so a test can replace or delete it without touching the source
// tree.
class ExportWizard : public DbTest {
protected:
    void SetUp() override
    {
        // Comes first because the lines below depend on m_ready and m_folder.
        DbTest::SetUp();
        if (!m_ready)
            return;
        QFile::copy(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"),
                    m_folder->file(QStringLiteral("system/csvmap.dat")));
        // Ticks left by an earlier test would otherwise take the place of those the set file
        // gives.
        ExportFieldMasks.clear();
    }
    // Call this before constructing the wizard: its constructor reads the set file, so a later
    // change would go unseen.
    void writeMap(const QByteArray& body)
    {
        QFile::remove(m_folder->file(QStringLiteral("system/csvmap.dat")));
        writeFile(m_folder->file(QStringLiteral("system/csvmap.dat")), body);
    }
};

TEST_P(ExportWizard, ExportsTheTickedFieldsOfTheChosenSet)
{
    // The return in SetUp ends the set-up only; gtest still runs the body, so each test asks
    // m_ready for itself.
    if (!m_ready)
        return;
    // The sex is stored as a number and exported as a word: this 1 is the "Female" in the file
    // read back below.
    db().execute(
        QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Sex) VALUES ('Ann', 'Lee', 1)"));
    dlg::Responder r;
    frmExportWiz wiz;
    wiz.show();
    EXPECT_EQ(wiz.windowTitle(), QStringLiteral("Export Wizard"));
    EXPECT_EQ(wiz.Title->text(), QStringLiteral("Welcome to the Export Wizard"));
    EXPECT_EQ(comboEntries(*wiz.ExportList), (QStringList{"1=Contacts", "2=Organisations"}));
    EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Back)->isEnabled());
    EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish)->isEnabled());
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
    EXPECT_EQ(wiz.Title->text(), QStringLiteral("Select Fields"));
    // No "&" in the set and nothing remembered: every field is ticked, the keys in bold.
    ASSERT_EQ(wiz.ExportSel->count(), 28);
    EXPECT_FALSE(ticks(*wiz.ExportSel).contains(false));
    EXPECT_TRUE(wiz.ExportSel->item(QStringLiteral("CUST_SURNAME"))->isBold());
    EXPECT_FALSE(wiz.ExportSel->item(QStringLiteral("CITY"))->isBold());
    // Leaves 2 of the 28 fields ticked. They become the two columns of the file, headed by their
    // labels and not by their keys.
    for (ctl::ListItem* item : wiz.ExportSel->items()) {
        if (item->key() != QLatin1String("CUST_SURNAME") && item->key() != QLatin1String("CUST_SEX"))
            item->setCheckState(0, Qt::Unchecked);
    }
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
    EXPECT_EQ(wiz.Title->text(), QStringLiteral("CSV Export"));
    EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->isEnabled());
    EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish)->isEnabled());
    EXPECT_FALSE(wiz.SafeCells->isChecked());
    EXPECT_EQ(wiz.SafeCells->text(), QStringLiteral("Protect cells from spreadsheet formulas"));

    // Cancelling the save dialog keeps the typed name; typing enables Finish, emptying disables it.
    QTest::keyClicks(wiz.Filename, QStringLiteral("x"));
    EXPECT_TRUE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish)->isEnabled());
    wiz.Filename->clear();
    EXPECT_FALSE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish)->isEnabled());
    const QString out = m_folder->file(QStringLiteral("people.csv"));
    wiz.Filename->setText(out);
    // An empty name plays Cancel in the save dialog. It has to be queued before the click that
    // opens the dialog.
    r.answerFile(QString());
    QTest::mouseClick(wiz.BrowseBtn, Qt::LeftButton);
    EXPECT_EQ(wiz.Filename->text(), out);
    EXPECT_EQ(r.asked().last().title, QStringLiteral("Save As"));

    QTest::keyClick(wiz.Filename, Qt::Key_Return); // Enter with a name starts the export
    // The whole export runs inside the key press, so the message, the file and the bar can be
    // checked without waiting.
    EXPECT_EQ(wiz.Title->text(), QStringLiteral("Exporting Data..."));
    EXPECT_EQ(r.messageTexts().last(), QStringLiteral("Export complete:\n1 Records where exported."));
    EXPECT_EQ(readFile(out), QByteArray("\"Surname\",\"Sex\"\r\n\"Lee\",\"Female\"\r\n"));
    EXPECT_EQ(wiz.ProgBar->maximum(), 1); // ended, not a busy bar
    EXPECT_EQ(wiz.ProgBar->value(), 1);
    EXPECT_TRUE(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Back)->isEnabled());
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Back);
    EXPECT_EQ(wiz.Title->text(), QStringLiteral("CSV Export"));
}

TEST_P(ExportWizard, CancelInTheProgressWindowLeavesTheFileAsItWas)
{
    if (!m_ready)
        return;
    // Many rows, so that the export is still under way when the progress window is cancelled.
    for (int i = 0; i < 600; ++i)
        db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES (?, 'Lee')"),
                     {QStringLiteral("F%1").arg(i)});
    const QString out = m_folder->file(QStringLiteral("people.csv"));
    // A file already stands at the chosen path; its four bytes would be lost if the export emptied
    // or replaced it before it was complete.
    writeFile(out, "kept");
    dlg::Responder r;
    r.cancelProgressAt(1);
    frmExportWiz wiz;
    wiz.show();
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
    wiz.Filename->setText(out);
    clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Finish);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("The export was cancelled; no file was written.")});
    EXPECT_EQ(readFile(out), QByteArray("kept"));
    // 0 of 1 is a stopped bar with nothing done, where a finished export shows 1 of 1. A range of
    // 0 to 0 would be Qt's busy bar.
    EXPECT_EQ(wiz.ProgBar->maximum(), 1);
    EXPECT_EQ(wiz.ProgBar->value(), 0);
}

// The ticks travel as a bit mask in which row n weighs 2^(n-1): 5 = 1 + 4 is rows 1 and 3, and 2
// is row 2 alone. Next confirms the mask and Back drops it.
TEST_P(ExportWizard, TicksAreRememberedPastARestartOnlyWhenConfirmed)
{
    if (!m_ready)
        return;
    writeMap(
        "[english]\r\n[!1]=People\r\n[*CUST_SURNAME]=Surname\r\n[?CUST_FORENAME]=Forename\r\n[?CITY]=City\r\n"
        "[$]=SELECT c.Cust_Surname, c.Cust_Forename, ci.City FROM Contacts c JOIN City ci ON ci.City_ID = c.Cust_City\r\n"
        "[#]=Contacts\r\n[%]=ContactRef\r\n[&]=5\r\n[END]\r\n[endenglish]\r\n");
    dlg::Responder r;
    {
        frmExportWiz wiz;
        wiz.show();
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        EXPECT_EQ(ticks(*wiz.ExportSel), (QList<bool>{true, false, true})); // "&" 5: rows 1 and 3
        for (ctl::ListItem* item : wiz.ExportSel->items())
            item->setCheckState(0, Qt::Unchecked);
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("You need at least one field to export.")});
        EXPECT_EQ(r.messages()[0].title, QStringLiteral("Export Wizard"));
        EXPECT_EQ(wiz.Title->text(), QStringLiteral("Select Fields"));
        // itemAt counts from 1, so this is Forename, the row that weighs 2.
        wiz.ExportSel->itemAt(2)->setCheckState(0, Qt::Checked);
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next); // confirmed: mask 2
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Back);
        wiz.ExportSel->itemAt(3)->setCheckState(0, Qt::Checked);
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Back); // abandoned
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        // The page shows the confirmed 2 again, not the 2 + 4 = 6 that was ticked when Back was
        // pressed.
        EXPECT_EQ(ticks(*wiz.ExportSel), (QList<bool>{false, true, false}));
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Cancel);
    }
    EXPECT_EQ(readFile(m_folder->file(QStringLiteral("export.tmp"))), QByteArray("2\r\n"));
    ExportFieldMasks.clear(); // a new run of the program
    // The file holds one line per set. The map has a single set, so 7 and 9 belong to none and are
    // gone once the wizard has closed.
    writeFile(m_folder->file(QStringLiteral("export.tmp")), "5\r\n7\r\n9\r\n");
    {
        frmExportWiz wiz;
        wiz.show();
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        EXPECT_EQ(ticks(*wiz.ExportSel), (QList<bool>{true, false, true}));
        wiz.close(); // the close box
    }
    EXPECT_EQ(readFile(m_folder->file(QStringLiteral("export.tmp"))), QByteArray("5\r\n"));
}

TEST_P(ExportWizard, AMissingOrRefusedSetFileIsNamed)
{
    if (!m_ready)
        return;
    const QString path = m_folder->file(QStringLiteral("system/csvmap.dat"));
    QFile::remove(path);
    {
        // Must exist before the wizard, whose constructor already reports the unreadable file.
        dlg::Responder r;
        frmExportWiz wiz;
        EXPECT_EQ(r.messageTexts(),
                  QStringList{QStringLiteral("The set file '") + path + QStringLiteral("' cannot be read.")});
        EXPECT_EQ(wiz.ExportList->count(), 0);
        r.clear();
        wiz.show();
        clickNav(wiz.SSWizardNavBar1, SSWizardNavBar::Next);
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("No selected/available items to export.")});
    }
    // With no set loaded there are no ticks to remember, so closing the wizard creates no file.
    EXPECT_FALSE(QFile::exists(m_folder->file(QStringLiteral("export.tmp"))));
    writeMap("[english]\r\n[!1]=People\r\n[*CUST_SURNAME]=Surname\r\n[$]=SELECT Cust_Surname FROM Contacts\r\n"
             "[#]=Users\r\n[%]=ContactRef\r\n[END]\r\n");
    dlg::Responder r;
    frmExportWiz wiz;
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("csvmap.dat, line 5: [#]=Users cannot be used.")});
    EXPECT_EQ(wiz.ExportList->count(), 0);
}

// gtest runs a TEST_P only when its suite is instantiated, so each fixture needs such a line.
TB_ENGINE_TESTS(ExportWizard);

} // namespace

namespace {

// Adds no set file of its own: what counts is which window opens, so the test looks at the last
// thing asked, whatever messages came before it.
class TransferTools : public tbtest::DbTest {};

TEST_P(TransferTools, TheFileMenuToolsOpenTheWizards)
{
    if (!m_ready)
        return;
    for (const char* tool : {"ID_Export", "ID_Import"}) {
        dlg::Responder r;
        // The wizard is modal, yet the call returns, because the responder answers in the user's
        // place.
        EXPECT_TRUE(RunRegisteredTool(QString::fromLatin1(tool))) << tool;
        ASSERT_FALSE(r.asked().isEmpty()) << tool;
        EXPECT_EQ(r.asked().last().kind, QStringLiteral("modal"));
        EXPECT_EQ(r.asked().last().title, QString::fromLatin1(tool) == QLatin1String("ID_Export")
                                              ? QStringLiteral("Export Wizard")
                                              : QStringLiteral("Import Wizard"));
    }
}

TB_ENGINE_TESTS(TransferTools);

} // namespace
