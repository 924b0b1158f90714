/*
 * Takes the user from choosing a set, through ticking its fields and naming a file, to the CSV
 * export. SSWizardNavBar1_OnNavButton drives the steps: Next on page 1 fills and ticks the field
 * list, Next on page 2 stores the ticks, and Finish hands the fields and the set's SELECT to
 * Export_CSV_File. The ticks are kept as one bit mask per set in ExportFieldMasks, read from
 * export.tmp on opening and written back when the dialog ends. m_step counts pages from 0, while
 * the page titles and ShowWizardPage count from 1.
 */
#include "transfer/frmExportWiz.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Progress.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"
#include "transfer/CSV_Text_Support.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

const QString kExportStrings = QStringLiteral("English");

void exportWizardMessage(const QString& text)
{
    dlg::messageBox(text, dlg::Information, QStringLiteral("Export Wizard"));
}

} // namespace

frmExportWiz::frmExportWiz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportWiz"));
    setWindowTitle(QStringLiteral("Export Wizard"));
    m_titles = {QStringLiteral("Welcome to the Export Wizard"), QStringLiteral("Select Fields"),
                QStringLiteral("CSV Export"), QStringLiteral("Exporting Data...")};
    // The frame gets one page per title, so m_titles must hold all four before the pages are used
    // below.
    m_frame = MakeWizardFrame(this, m_titles);
    Title = m_frame.title;
    SSActiveTabs1 = m_frame.pages;
    SSWizardNavBar1 = m_frame.navBar;

    auto* p1 = new QVBoxLayout(m_frame.page[0]);
    ExportList = MakeDropList(m_frame.page[0], QStringLiteral("ExportList"));
    p1->addWidget(
        MakeLabel(m_frame.page[0], QStringLiteral("Label1"), QStringLiteral("Select data for export:"), ExportList));
    p1->addWidget(ExportList);
    ExportTypes = Named(new QListWidget(m_frame.page[0]), QStringLiteral("ExportTypes"));
    p1->addWidget(
        MakeLabel(m_frame.page[0], QStringLiteral("Label2"), QStringLiteral("Export file type:"), ExportTypes));
    p1->addWidget(ExportTypes);

    auto* p2 = new QVBoxLayout(m_frame.page[1]);
    ExportSel = Named(new ctl::ListView(m_frame.page[1]), QStringLiteral("ExportSel"));
    ExportSel->setColumns({QStringLiteral("Export")});
    ExportSel->setCheckboxes(true);
    p2->addWidget(MakeLabel(m_frame.page[1], QStringLiteral("Label3"),
                            QStringLiteral("Select the fields you wish to Export:"), ExportSel));
    p2->addWidget(ExportSel);

    auto* p3 = new QGridLayout(m_frame.page[2]);
    Filename = MakeTextBox(m_frame.page[2], QStringLiteral("Filename"), 32767);
    BrowseBtn = MakeButton(m_frame.page[2], QStringLiteral("BrowseBtn"), QStringLiteral("B&rowse ..."));
    SafeCells = Named(new QCheckBox(QStringLiteral("Protect cells from spreadsheet formulas"), m_frame.page[2]),
                      QStringLiteral("SafeCells"));
    p3->addWidget(
        MakeLabel(m_frame.page[2], QStringLiteral("Label4"), QStringLiteral("Save exported file as:"), Filename), 0, 0,
        1, 2);
    p3->addWidget(Filename, 1, 0);
    p3->addWidget(BrowseBtn, 1, 1);
    p3->addWidget(SafeCells, 2, 0, 1, 2);
    p3->setRowStretch(3, 1);

    auto* p4 = new QVBoxLayout(m_frame.page[3]);
    ProgBar = Named(new QProgressBar(m_frame.page[3]), QStringLiteral("ProgBar"));
    p4->addWidget(ProgBar);
    p4->addWidget(
        MakeLabel(m_frame.page[3], QStringLiteral("Label5"),
                  QStringLiteral("The data is being exported, please be paitent as this can take some time.")));
    p4->addStretch(1);

    connect(SSWizardNavBar1, &SSWizardNavBar::OnNavButton, this, &frmExportWiz::SSWizardNavBar1_OnNavButton);
    connect(Filename, &QLineEdit::textChanged, this, &frmExportWiz::Filename_Change);
    connect(BrowseBtn, &QPushButton::clicked, this, &frmExportWiz::BrowseBtn_Click);
    Filename->installEventFilter(this);
    // Comes last because it fills the lists and sets the buttons created above.
    Form_Load();
}

void frmExportWiz::Form_Load()
{
    showStep(0);
    FillExportSets(kExportStrings);
    if (ExportList->count() > 0) {
        ExportList->setListIndex(0);
        // The masks need their size before LoadSelections, which reads no more lines than there
        // are masks. With no sets listed, the masks stay untouched.
        ExportFieldMasks.resize(ExportList->count(), -1);
        LoadSelections();
    }
    auto* type = new QListWidgetItem(QStringLiteral("Text File (Comma Separated Values)"), ExportTypes);
    type->setData(Qt::UserRole, 1);
    ExportTypes->setCurrentRow(0);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
}

void frmExportWiz::FillExportSets(const QString& section)
{
    m_sets = FillSetList(ExportList, section, windowTitle());
}

// Rebuilds the field list for one set and keeps its SELECT for Finish. The order of the rows
// matters: a row's position is its bit in the mask. A number that matches no set leaves the list
// empty.
void frmExportWiz::FillExportFields(const QString& section, qint32 setNo)
{
    Q_UNUSED(section); // the sets were read from it when the wizard opened
    ExportSel->clearItems();
    for (const CsvSet& s : m_sets) {
        if (s.number != setNo)
            continue;
        for (const CsvSetField& f : s.fields)
            ExportSel->addItem(f.key, f.title)->setBold(f.isKey);
        m_selectText = s.selectText;
        // -1 means no choice is remembered yet, so only then does the set's default apply: a
        // remembered 5 stays 5, while -1 with a default of 3 becomes 3. That 3 is then saved like
        // a choice of the user.
        if (setNo >= 1 && setNo <= ExportFieldMasks.size() && ExportFieldMasks[setNo - 1] == -1)
            ExportFieldMasks[setNo - 1] = s.defaultMask;
    }
}

// Row 1 is bit 1, row 2 is bit 2, row 3 is bit 4, so mask 5 ticks the first and third rows. It
// only sets ticks and never clears them, so it relies on FillExportFields having just rebuilt the
// list. A set number without a mask gets every field ticked.
void frmExportWiz::ApplyFieldSelection(qint32 setNo)
{
    const qint32 mask = setNo >= 1 && setNo <= ExportFieldMasks.size() ? ExportFieldMasks[setNo - 1] : -1;
    qint64 bit = 1;
    for (ctl::ListItem* item : ExportSel->items()) {
        if (mask == -1 || (mask & bit))
            item->setChecked(true);
        bit <<= 1;
    }
}

// The reverse of ApplyFieldSelection: ticks on the first and third rows give 1 + 4 = 5. Ticking
// every row gives a positive number, not -1, so a stored choice stays distinct from "none yet".
void frmExportWiz::StoreFieldSelection(qint32 setNo)
{
    if (setNo < 1 || setNo > ExportFieldMasks.size())
        return;
    qint32 mask = 0;
    // With the limit of MaxCsvSetFields, 30 rows use bits up to 2^29, and the last shift reaches
    // 2^30, which still fits a qint32.
    qint32 bit = 1;
    for (ctl::ListItem* item : ExportSel->items()) {
        if (item->isChecked())
            mask |= bit;
        bit <<= 1;
    }
    ExportFieldMasks[setNo - 1] = mask;
}

// Line n of export.tmp belongs to set number n. Everything starts at -1, so a set whose line is
// absent or is not a number falls back to its default.
void frmExportWiz::LoadSelections()
{
    ExportFieldMasks.fill(-1);
    QFile file(AppFile(QStringLiteral("export.tmp")));
    if (!file.open(QIODevice::ReadOnly))
        return; // first use: every set keeps -1
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Surplus lines are ignored, and the empty text after the last line break fails the conversion
    // and changes nothing.
    for (int i = 0; i < lines.size() && i < ExportFieldMasks.size(); ++i) {
        bool ok = false;
        const qint32 mask = lines[i].trimmed().toInt(&ok);
        if (ok)
            ExportFieldMasks[i] = mask;
    }
}

void frmExportWiz::SaveSelections()
{
    if (ExportFieldMasks.isEmpty())
        return; // no set was ever listed: nothing to remember
    // QSaveFile replaces export.tmp only on commit, so a failed write leaves the earlier choices
    // in place.
    QSaveFile file(AppFile(QStringLiteral("export.tmp")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (qint32 mask : ExportFieldMasks)
        file.write(QByteArray::number(mask) + "\r\n");
    file.commit();
}

// The set's number from the item data, not its position in the list; masks and fields are both
// found by it.
qint32 frmExportWiz::chosenSet() const
{
    return ExportList->currentData32();
}

// Leaves the buttons alone, so a caller that moves between pages follows it with setButtons.
void frmExportWiz::showStep(int step)
{
    m_step = step;
    ShowWizardPage(m_frame, m_titles, step + 1);
}

// Finish is touched only from page 3 on, where it needs a file name; leaving page 3 must turn it
// off separately.
void frmExportWiz::setButtons()
{
    const int page = m_step + 1;
    if (page == 1) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
    } else if (page == 2) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
    } else {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, !Filename->text().isEmpty());
    }
}

void frmExportWiz::SSWizardNavBar1_OnNavButton(int index)
{
    switch (index) {
    case SSWizardNavBar::Help: exportWizardMessage(QStringLiteral("Help not available.")); return;
    case SSWizardNavBar::Back:
        if (m_step == 0)
            return;
        showStep(m_step - 1);
        // setButtons does not touch Finish on pages 1 and 2, so it is turned off here; on page 3
        // setButtons turns it on again if a name is present.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
        setButtons();
        return;
    case SSWizardNavBar::Next:
        if (m_step == 0) {
            if (ExportList->count() == 0) {
                exportWizardMessage(QStringLiteral("No selected/available items to export."));
                return;
            }
            // The fields are rebuilt on each pass, as another set may have been chosen after Back.
            // The fill must come first: it clears the old rows and puts the default mask in place
            // for the ticks.
            FillExportFields(kExportStrings, chosenSet());
            ApplyFieldSelection(chosenSet());
        } else if (m_step == 1) {
            // A set without fields stops here too, since nothing can be ticked.
            bool any = false;
            for (ctl::ListItem* item : ExportSel->items())
                any = any || item->isChecked();
            if (!any) {
                exportWizardMessage(QStringLiteral("You need at least one field to export."));
                return;
            }
            // The only place where ticks enter the masks: changes on page 2 followed by Back or
            // Cancel are dropped.
            StoreFieldSelection(chosenSet());
        } else {
            return; // never enabled past page 2
        }
        showStep(m_step + 1);
        setButtons();
        return;
    case SSWizardNavBar::Finish: {
        // Enter in the file name box calls this case directly, so the conditions are tested here
        // as well as on the button. On page 4 Finish does nothing; another export starts from page
        // 3.
        if (m_step >= 3 || Filename->text().isEmpty())
            return;
        WaitCursor wait;
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
        showStep(3);
        QList<CsvExportField> fields;
        // Unticked fields go along too, each with its flag, in the order of the list.
        for (ctl::ListItem* item : ExportSel->items())
            fields << CsvExportField{item->key(), item->text(), item->isChecked()};
        ProgBar->setValue(0);
        dlg::Progress progress(windowTitle(), m_titles[3], 0, this, ProgBar);
        const qint64 written = Export_CSV_File(
            Filename->text(), fields, m_selectText, SafeCells->isChecked(), [&progress](qint64 done, qint64) {
                // A busy bar: the rows are counted as they are written.
                progress.setLabel(QString::number(done) + QStringLiteral(" Records exported"));
                // A count above INT_MAX is held there, so the cast cannot wrap. The result goes
                // back to Export_CSV_File as the callback's answer.
                return progress.setValue(int(qMin<qint64>(done, INT_MAX)));
            });
        // The page's bar stops moving once the export has ended: full when a file was written.
        ProgBar->setRange(0, 1);
        // A negative count means no file was written; 0 is an export without rows and still fills
        // the bar.
        ProgBar->setValue(written >= 0 ? 1 : 0);
        setButtons();
        return;
    }
    case SSWizardNavBar::Cancel: reject(); return;
    default: return;
    }
}

// Runs for typed text and for the name BrowseBtn_Click sets. The page test keeps Finish off before
// page 3, even if the text changes earlier.
void frmExportWiz::Filename_Change()
{
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, !Filename->text().isEmpty() && m_step >= 2);
}

void frmExportWiz::BrowseBtn_Click()
{
    // The dialog starts at the name already entered, or in the program's folder when there is
    // none.
    const QString dir = Filename->text().isEmpty() ? AppPath() : Filename->text();
    const QString chosen = dlg::saveFileName(this, QStringLiteral("Save As"), dir, CsvFileFilter());
    if (!chosen.isEmpty())
        Filename->setText(chosen);
}

// Enter in the file name box acts as Finish when a name is present and is swallowed when it is
// empty. Other keys and other widgets get the normal handling.
bool frmExportWiz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Filename && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (!Filename->text().isEmpty())
                SSWizardNavBar1_OnNavButton(SSWizardNavBar::Finish);
            return true; // Enter never reaches the dialog's default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's accept and reject both end here, so one save covers each way out. m_saved keeps a
// second call from writing the file again.
void frmExportWiz::done(int result)
{
    if (!m_saved) { // Cancel and the close box alike: the remembered ticks are kept
        m_saved = true;
        SaveSelections();
    }
    QDialog::done(result);
}

void RegisterExportWizard()
{
    RegisterTool(QStringLiteral("ID_Export"), [] {
        // A new wizard for each opening, so m_step and m_saved start afresh and the sets are read
        // again; it is destroyed once showModal returns.
        frmExportWiz wizard;
        dlg::showModal(&wizard);
    });
}
