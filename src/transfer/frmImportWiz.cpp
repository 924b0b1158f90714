/*
 * Leads the user from a set and a file, through the mapping of columns to fields, to a confirmed
 * import. m_currentPage is an index into m_pagePath, whose entries are the page numbers that the
 * navigation code tests. ImportKey, a hidden tree, holds the chosen set's fields, and the rows of
 * ImportSel stand for the file's columns; a row's tag ties the two together. Next on page 2 fills
 * both and maps them by name, ticks and the mapping dialog then change the tags, and Finish on
 * page 3 checks them and passes them to Import_CSV_File.
 */
#include "transfer/frmImportWiz.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Progress.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/frmChangeMap.h"
#include "transfer/frmImportPreview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kImportStrings = QStringLiteral("English");

void importWizardMessage(const QString& text)
{
    dlg::messageBox(text, dlg::Information, QStringLiteral("Import Wizard"));
}

// The column number a row stands for: its key is "?" and the number.
QString columnOf(const ctl::ListItem* row)
{
    return row->key().mid(1);
}

} // namespace

frmImportWiz::frmImportWiz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportWiz"));
    setWindowTitle(QStringLiteral("Import Wizard"));
    m_pageTitles = {QStringLiteral("Welcome to the Import Wizard"), QStringLiteral("CSV Import"),
                    QStringLiteral("Field Mapping"), QStringLiteral("Importing Data...")};
    // The frame is built while the list holds just the four titles in use. The three placeholders
    // added afterwards bring the list to seven entries, the length of m_pagePath.
    m_frame = MakeWizardFrame(this, m_pageTitles);
    m_pageTitles << QStringLiteral("Not Set") << QStringLiteral("Not Set") << QStringLiteral("Not Set");
    Title = m_frame.title;
    SSActiveTabs1 = m_frame.pages;
    SSWizardNavBar1 = m_frame.navBar;

    auto* p1 = new QVBoxLayout(m_frame.page[0]);
    ImportTypes = Named(new QListWidget(m_frame.page[0]), QStringLiteral("ImportTypes"));
    p1->addWidget(
        MakeLabel(m_frame.page[0], QStringLiteral("Label1"), QStringLiteral("Import file type:"), ImportTypes));
    p1->addWidget(ImportTypes);
    ImportList = MakeDropList(m_frame.page[0], QStringLiteral("ImportList"));
    p1->addWidget(
        MakeLabel(m_frame.page[0], QStringLiteral("Label2"), QStringLiteral("Importing Data to:"), ImportList));
    p1->addWidget(ImportList);

    auto* p2 = new QGridLayout(m_frame.page[1]);
    Filename = MakeTextBox(m_frame.page[1], QStringLiteral("Filename"), 32767);
    BrowseBtn = MakeButton(m_frame.page[1], QStringLiteral("BrowseBtn"), QStringLiteral("B&rowse ..."));
    p2->addWidget(
        MakeLabel(m_frame.page[1], QStringLiteral("Label3"), QStringLiteral("Specify import file:"), Filename), 0, 0, 1,
        2);
    p2->addWidget(Filename, 1, 0);
    p2->addWidget(BrowseBtn, 1, 1);
    p2->setRowStretch(2, 1);

    auto* p3 = new QVBoxLayout(m_frame.page[2]);
    ImportSel = Named(new ctl::ListView(m_frame.page[2]), QStringLiteral("ImportSel"));
    ImportSel->setColumns({QStringLiteral("Text Field"), QStringLiteral("Tolvenbrook Field")});
    ImportSel->setCheckboxes(true);
    p3->addWidget(MakeLabel(m_frame.page[2], QStringLiteral("Label4"), QStringLiteral("Select fileds to be imported:"),
                            ImportSel));
    p3->addWidget(ImportSel);
    MapBtn = MakeButton(m_frame.page[2], QStringLiteral("MapBtn"), QStringLiteral("Change Field Mapping..."));
    p3->addWidget(MapBtn, 0, Qt::AlignRight);

    auto* p4 = new QVBoxLayout(m_frame.page[3]);
    ProgBar = Named(new QProgressBar(m_frame.page[3]), QStringLiteral("ProgBar"));
    p4->addWidget(ProgBar);
    p4->addWidget(
        MakeLabel(m_frame.page[3], QStringLiteral("Label5"), QStringLiteral("The data is being imported...")));
    // This tree is a store, not something to look at: node keys carry the field names and node
    // texts the titles. It is hidden below, yet the mapping code walks it in the order the nodes
    // were added.
    ImportKey = Named(new ctl::TreeView(m_frame.page[3]), QStringLiteral("ImportKey"));
    ImportKey->setAccessibleName(QStringLiteral("Fields of the set"));
    ImportKey->hide();
    p4->addStretch(1);

    connect(SSWizardNavBar1, &SSWizardNavBar::OnNavButton, this, &frmImportWiz::SSWizardNavBar1_OnNavButton);
    connect(Filename, &QLineEdit::textChanged, this, &frmImportWiz::Filename_Change);
    connect(BrowseBtn, &QPushButton::clicked, this, &frmImportWiz::BrowseBtn_Click);
    connect(MapBtn, &QPushButton::clicked, this, &frmImportWiz::MapBtn_Click);
    connect(ImportSel, &ctl::ListView::itemCheck, this, &frmImportWiz::ImportSel_ItemCheck);
    connect(ImportSel, &QTreeWidget::itemDoubleClicked, this, &frmImportWiz::ImportSel_DblClick);
    Filename->installEventFilter(this);
    // This has to come last, since it fills the lists and sets the navigation buttons created
    // above.
    Form_Load();
}

void frmImportWiz::Form_Load()
{
    m_currentPage = 0;
    m_pagePath[0] = 1;
    showCurrentPage();
    FillImportSets(kImportStrings);
    if (ImportList->count() > 0)
        ImportList->setListIndex(0);
    auto* type = new QListWidgetItem(QStringLiteral("Text File (Comma Separated Values)"), ImportTypes);
    type->setData(Qt::UserRole, 1);
    ImportTypes->setCurrentRow(0);
    setButtons();
    // setButtons leaves Finish alone on pages 1 and 2, so its first state has to be set here.
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
}

void frmImportWiz::FillImportSets(const QString& section)
{
    m_sets = FillSetList(ImportList, section, windowTitle());
}

// Loads the set numbered setNo into ImportKey, dropping the fields of an earlier choice first. It
// also keeps the set's table, key column and select text, which Finish later hands to
// Import_CSV_File.
void frmImportWiz::FillImportFields(const QString& section, qint32 setNo)
{
    Q_UNUSED(section); // the sets were read from it when the wizard opened
    ImportKey->clearNodes();
    for (const CsvSet& s : m_sets) {
        if (s.number != setNo)
            continue;
        // The first character of a node's key says whether the field is required: a key field
        // CUST_SURNAME becomes "*CUST_SURNAME", any other field gets "?" instead. requiredFields,
        // rekey and the check in Finish rely on this mark.
        for (const CsvSetField& f : s.fields)
            ImportKey->addNode(QString(), (f.isKey ? QStringLiteral("*") : QStringLiteral("?")) + f.key, f.title);
        TargetTable = s.table;
        m_keyColumn = s.keyColumn;
        m_selectText = s.selectText;
    }
}

QString frmImportWiz::MappingKey(const ctl::ListItem* row)
{
    return row->tag().toString();
}

// Joins the field's mark, the row's column number and the field's name into the tag. A row with
// the key "?3" and a node with the key "*CUST_SURNAME" give "*3-CUST_SURNAME".
void frmImportWiz::rekey(ctl::ListItem* row, const QString& nodeKey)
{
    row->setTag(nodeKey.left(1) + columnOf(row) + QLatin1Char('-') + nodeKey.mid(1));
}

// Finds the field by the title shown in the row's second column and builds the tag again from it.
// The first node with that title wins; if none has it, the tag stays as it was.
void frmImportWiz::rekeyByLabel(ctl::ListItem* row)
{
    for (ctl::TreeNode* node : ImportKey->nodesInAddOrder()) {
        if (node->text() == row->subItem(1)) {
            rekey(row, node->key());
            return;
        }
    }
}

// Gives each field, in the set's order, to the first column whose heading contains the field's
// title, whatever the case: the title "Phone" fits the heading "Home Phone". A row that already
// has a field is not passed over, so if two titles fit it, the later one replaces the earlier.
void frmImportWiz::mapAutomatically()
{
    for (ctl::TreeNode* node : ImportKey->nodesInAddOrder()) {
        const QString label = node->text().toUpper();
        for (ctl::ListItem* row : ImportSel->items()) {
            if (row->text().toUpper().contains(label)) {
                rekey(row, node->key());
                row->setSubItem(1, node->text());
                row->setChecked(true);
                // Stopping at the first match keeps a field from being given to two columns.
                break;
            }
        }
    }
}

QStringList frmImportWiz::requiredFields() const
{
    QStringList titles;
    for (ctl::TreeNode* node : ImportKey->nodesInAddOrder()) {
        if (node->key().startsWith(u'*'))
            titles << node->text();
    }
    return titles;
}

void frmImportWiz::showCurrentPage()
{
    ShowWizardPage(m_frame, m_pageTitles, currentPageNumber());
}

// Sets the buttons for the current page. From page 3 on, Next is off because Finish does the
// moving, and Finish is on for page 3 alone, so after an import on page 4 only Back leads on. On
// page 2, Next waits for a file name.
void frmImportWiz::setButtons()
{
    const int page = currentPageNumber();
    if (page == 1) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
    } else if (page >= 3) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, page == 3);
    } else {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, !Filename->text().isEmpty());
    }
}

// Handles the navigation bar, and eventFilter calls it too when Return is pressed in the file
// name. That is why it checks the page and the inputs itself instead of relying on which buttons
// are enabled.
void frmImportWiz::SSWizardNavBar1_OnNavButton(int index)
{
    switch (index) {
    case SSWizardNavBar::Help: importWizardMessage(QStringLiteral("Help not available.")); return;
    case SSWizardNavBar::Cancel: reject(); return;
    case SSWizardNavBar::Next:
        if (m_currentPage == 0) {
            if (ImportList->count() == 0) {
                importWizardMessage(QStringLiteral("No selected/available items to import."));
                return;
            }
            // Only the first three steps are laid out here; the entry for page 4 is written by
            // Finish when the import really starts.
            m_pagePath[1] = 2;
            m_pagePath[2] = 3;
        }
        if (currentPageNumber() == 2) {
            if (Filename->text().isEmpty())
                return;
            // The order matters: requiredFields reads the nodes that FillImportFields has just
            // added, and mapAutomatically needs both those nodes and the rows of ImportSel. If the
            // header can't be loaded, the wizard stays on this page.
            FillImportFields(kImportStrings, ImportList->currentData32());
            if (!LoadCsvHeader(Filename->text(), *ImportSel, requiredFields()))
                return;
            mapAutomatically();
        } else if (currentPageNumber() >= 3) {
            return;
        }
        ++m_currentPage;
        showCurrentPage();
        setButtons();
        return;
    case SSWizardNavBar::Back:
        if (m_currentPage == 0)
            return;
        --m_currentPage;
        showCurrentPage();
        // Finish is switched off before setButtons, which switches it on again only for page 3. So
        // going back from page 4 to 3 allows another import, while going back to page 2 leaves it
        // off.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
        setButtons();
        return;
    case SSWizardNavBar::Finish: {
        if (currentPageNumber() != 3)
            return;
        int ticked = 0, starredTicked = 0;
        for (ctl::ListItem* row : ImportSel->items()) {
            if (row->isChecked()) {
                ++ticked;
                // Only ticked rows count, so a required field that is mapped but not ticked is
                // still reported as missing.
                starredTicked += MappingKey(row).startsWith(u'*') ? 1 : 0;
            }
        }
        const QStringList requiredTitles = requiredFields();
        const qsizetype starred = requiredTitles.size();
        QString required;
        for (const QString& title : requiredTitles)
            required += QStringLiteral("    ") + title + QLatin1Char('\n');
        if (ticked == 0) {
            importWizardMessage(QStringLiteral("No fields to import."));
            return;
        }
        // Comparing the two counts is enough as long as a field belongs to one row at most, which
        // MapBtn_Click keeps up by emptying the other row. With two required fields and one of
        // them ticked, 2 differs from 1 and the import is refused; the message then names all the
        // required fields, not just the missing one.
        if (starred != starredTicked) {
            importWizardMessage(QStringLiteral("The following fields are required:\n") + required);
            return;
        }
        WaitCursor wait;
        // Switched off so that a second click can't start the import again while it runs.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
        // From page 3, m_currentPage is 2, so entry 3 of the path becomes 4 and the step below
        // makes it current.
        m_pagePath[m_currentPage + 1] = 4;
        ++m_currentPage;
        showCurrentPage();
        QList<CsvImportItem> items;
        // Every row goes into the list, ticked or not. A row without a mapping passes its plain
        // key, such as "?5", in place of a tag.
        for (ctl::ListItem* row : ImportSel->items())
            items << CsvImportItem{MappingKey(row).isEmpty() ? row->key() : MappingKey(row), row->isChecked()};
        ProgBar->setValue(0);
        // The bar counts thousandths of the file; the preview takes its place at the end.
        auto progress = std::make_unique<dlg::Progress>(windowTitle(), m_pageTitles[3], 1000, this, ProgBar);
        Import_CSV_File(
            Filename->text(), items, m_selectText, m_keyColumn, TargetTable,
            [&progress](qint64 done, qint64 total) {
                // The product is formed before the division so that small shares are not lost: 512
                // of 2048 gives 250. A total of 0 shows 0 instead of dividing by it, and while
                // there is no bar the answer is true, which does not stop the import.
                return !progress || progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
            },
            [&progress, this](const CsvImportPreview& preview) {
                // The bar has to go before the preview dialog opens. Both callbacks capture the
                // pointer itself by reference, so the progress callback sees it empty now and
                // picks up the new bar made below.
                progress.reset();
                if (!ConfirmImport(preview))
                    return false;
                // The import itself is worked through once more, with a bar of its own.
                ProgBar->setValue(0);
                progress = std::make_unique<dlg::Progress>(windowTitle(), m_pageTitles[3], 1000, this, ProgBar);
                return true;
            },
            requiredTitles);
        progress.reset();
        setButtons();
        return;
    }
    default: return;
    }
}

// Limited to page 2 because on the other pages the state of Next does not depend on the file name.
void frmImportWiz::Filename_Change()
{
    if (currentPageNumber() == 2)
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, !Filename->text().isEmpty());
}

// Starts from the present file name, or from the program's folder when there is none. Cancelling
// leaves the text alone; a chosen name goes through setText, whose change signal enables Next.
void frmImportWiz::BrowseBtn_Click()
{
    const QString dir = Filename->text().isEmpty() ? AppPath() : Filename->text();
    const QString chosen = dlg::openFileName(this, QStringLiteral("Open"), dir, CsvFileFilter());
    if (!chosen.isEmpty())
        Filename->setText(chosen);
}

// The row is selected first because MapBtn_Click works on the selected row. Ticking a row without
// a field opens the mapping dialog; unticking leaves the mapping in place, so a later tick can use
// it again.
void frmImportWiz::ImportSel_ItemCheck(ctl::ListItem* row)
{
    ImportSel->setSelectedItem(row);
    if (!row->isChecked())
        return;
    if (row->subItem(1).isEmpty())
        MapBtn_Click();
    else
        rekeyByLabel(row);
}

void frmImportWiz::ImportSel_DblClick()
{
    MapBtn_Click();
}

void frmImportWiz::MapBtn_Click()
{
    ctl::ListItem* row = ImportSel->selectedItem();
    if (!row)
        return;
    frmChangeMap map(this);
    // The blank entry at index 0 stands for "no field", so the fields follow from 1 in the set's
    // order.
    map.FieldList->addEntry(QString(), 0);
    int position = 0;
    for (ctl::TreeNode* node : ImportKey->nodesInAddOrder())
        map.FieldList->addEntry(node->text(), ++position);
    const int current = map.FieldList->findText(row->subItem(1));
    map.FieldList->setListIndex(current < 0 ? 0 : current);
    map.Label1->setText(map.Label1->text() + QLatin1Char('\n') + row->text() + QLatin1Char(':'));
    map.ImportField->setChecked(row->isChecked());
    // Set to -1 beforehand, so finding -1 afterwards means that the dialog ended without an
    // answer.
    DialogResult = -1;
    dlg::showModal(&map);
    if (DialogResult == -1) {
        // A row may have been ticked just to open this dialog. Without a field it can't stay
        // ticked, whereas a row that had one keeps its tick and mapping.
        if (row->subItem(1).isEmpty())
            row->setChecked(false);
        return;
    }
    const QString chosen = DialogResultText;
    if (!chosen.isEmpty()) {
        // A field takes its value from one column only, so the row that had it before loses its
        // title, tag and tick together.
        for (ctl::ListItem* other : ImportSel->items()) {
            if (other != row && other->subItem(1) == chosen) {
                other->setSubItem(1, QString());
                other->setTag(QVariant());
                other->setChecked(false);
                break;
            }
        }
    }
    row->setSubItem(1, chosen);
    // With a result of 0 and a field chosen, the row is unticked but still gets its title and tag.
    // A blank choice clears the tag as well, so MappingKey returns an empty string for it.
    if (chosen.isEmpty() || DialogResult == 0) {
        row->setChecked(false);
        if (chosen.isEmpty())
            row->setTag(QVariant());
        else
            rekeyByLabel(row);
    } else {
        row->setChecked(true);
        rekeyByLabel(row);
    }
}

// Return and Enter in the file name act as Next. The key is swallowed even when the name is empty,
// since QDialog would otherwise press its default button.
bool frmImportWiz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Filename && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!Filename->text().isEmpty())
                SSWizardNavBar1_OnNavButton(SSWizardNavBar::Next);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RegisterImportWizard()
{
    RegisterTool(QStringLiteral("ID_Import"), [] {
        // Each use of the tool builds a new wizard, so nothing from an earlier run carries over.
        frmImportWiz wizard;
        dlg::showModal(&wizard);
    });
}
