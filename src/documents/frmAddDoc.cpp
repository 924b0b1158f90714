/*
 * Builds the dialog that adds a document or edits an existing one: its name, its target and the
 * folders it is filed in. OpenDocumentDialog drives it in a fixed order: construct, set up the
 * folder tree, fill in the stored values, clear the changed flag, then run modally. Edits and
 * ticks only raise m_dataChanged, which the timer turns into the look of the save button. Save
 * hands name, target and ticked folders to Document_SaveDoc together and passes the key back
 * through the shared DialogResult.
 */
#include "documents/frmAddDoc.h"

#include "core/FileIcons.h"
#include "core/File_Tools.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "documents/DocumentModule.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Limits the Description box, whose text is saved as the document's name.
constexpr int kNameLength = 100;
constexpr int kTargetLength = 255;
} // namespace

// A hidden AddBtn is what marks the dialog read-only from here on: the tick handler,
// hasUnsavedChanges and Save all test it rather than m_opening.
frmAddDoc::frmAddDoc(const DocumentOpening& opening, QWidget* parent) : EditorDialog(parent), m_opening(opening)
{
    setObjectName(QStringLiteral("frmAddDoc"));
    setWindowTitle(opening.reportRef > 0 ? QStringLiteral("Edit Doc") : QStringLiteral("Add Document"));
    TabStrip1 = Named(new ctl::TabWidget(this), QStringLiteral("TabStrip1"));
    auto* panel = Named(new QWidget, QStringLiteral("TabPanel"));
    TabStrip1->addTab(panel, QStringLiteral("Document"));
    Filename = MakeTextBox(panel, QStringLiteral("Filename"), kTargetLength);
    AddFBtn = Named(new QToolButton(panel), QStringLiteral("AddFBtn"));
    AddFBtn->setText(QStringLiteral("..."));
    AddFBtn->setAccessibleName(QStringLiteral("Locate External Document"));
    MiniPic = Named(new QLabel(panel), QStringLiteral("MiniPic"));
    MiniPic->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    MiniPic->setToolTip(QStringLiteral("File not found"));
    MiniPic->setAccessibleName(QStringLiteral("File not found"));
    MiniPic->hide();
    Description = Named(new QPlainTextEdit(panel), QStringLiteral("Description"));
    // Tab moves to the next control instead of putting a tab character into the name.
    Description->setTabChangesFocus(true);
    Description->setMaximumHeight(60);
    Label[0] = MakeLabel(panel, QStringLiteral("Label_0"), QStringLiteral("FileName:"), Filename);
    Label[1] = MakeLabel(panel, QStringLiteral("Label_1"), QStringLiteral("Description:"), Description);
    ShowCat = MakeButton(panel, QStringLiteral("ShowCat"), QStringLiteral("Folders >>"));
    ShowCat->setAutoDefault(false);
    CatList = Named(new ctl::TreeView(panel), QStringLiteral("CatList"));
    CatList->setHeaderHidden(true);
    CatList->setAccessibleName(QStringLiteral("Folders"));
    CatList->setScreenTicks(true);
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add Document"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // With auto-default on, Enter in Filename would also press a button of the dialog; here it
    // only checks the target.
    AddBtn->setAutoDefault(false);
    ExitBtn->setAutoDefault(false);
    if (opening.reportRef > 0)
        AddBtn->setText(QStringLiteral("&Update"));

    auto* grid = new QGridLayout(panel);
    grid->addWidget(Label[0], 0, 0);
    grid->addWidget(Filename, 0, 1);
    grid->addWidget(AddFBtn, 0, 2);
    grid->addWidget(MiniPic, 0, 3);
    grid->addWidget(Label[1], 1, 0, Qt::AlignTop);
    grid->addWidget(Description, 1, 1, 1, 3);
    grid->addWidget(ShowCat, 2, 1, Qt::AlignLeft);
    grid->addWidget(CatList, 3, 0, 1, 4);
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(ExitBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(TabStrip1, 1);
    main->addLayout(buttons);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(Filename, &QLineEdit::textChanged, this, [this] {
        SetLabelWarned(Label[0], Filename->text().isEmpty());
        m_dataChanged = true;
    });
    connect(Filename, &QLineEdit::returnPressed, this, [this] { Filename_KeyPress(13); });
    connect(Description, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the text fires this handler again, but the nested call finds exactly 100
        // characters and goes no deeper. A paste of 130 keeps the first 100. The cursor is moved
        // because setPlainText puts it back at the start.
        if (Description->toPlainText().size() > kNameLength) {
            Description->setPlainText(Description->toPlainText().left(kNameLength));
            Description->moveCursor(QTextCursor::End);
        }
        SetLabelWarned(Label[1], Description->toPlainText().isEmpty());
        m_dataChanged = true;
    });
    connect(AddFBtn, &QToolButton::clicked, this, [this] { AddFBtn_Click(); });
    connect(ShowCat, &QPushButton::clicked, this, [this] { ShowCat_Click(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(TabStrip1, &QTabWidget::tabBarClicked, this, [this](int index) { ArrangeLayout(index); });
    m_ticks = new HandTicks(
        CatList, [this] { return !AddBtn->isHidden(); }, [this] { m_dataChanged = true; });

    // Form_Load
    SetLabelWarned(Label[0], true);
    SetLabelWarned(Label[1], true);
    Document_ShowFolders(*CatList, true, true);
    if (m_opening.readOnly) {
        Filename->setReadOnly(true);
        Description->setReadOnly(true);
        AddFBtn->hide();
        AddBtn->hide();
    }
    m_dataChanged = false;
    Timer1->start();
}

// Must run before the dialog is shown. An existing document takes its ticks from its stored links;
// a new one gets image 7 on the preselected folder and 6 on the others, so without a preselection
// each node has 6.
void frmAddDoc::Form_Setup()
{
    if (m_opening.reportRef > 0) {
        Document_ShowDocRelations(m_opening.reportRef, *CatList);
    } else {
        for (ctl::TreeNode* node : CatList->nodesInAddOrder()) {
            const bool chosen = !m_opening.preselect.isEmpty() && node->key() == m_opening.preselect;
            node->setImage(chosen ? 7 : 6);
            if (chosen)
                CatList->setSelectedNode(node);
            node->setExpanded(true);
        }
        if (ctl::TreeNode* selected = CatList->selectedNode())
            CatList->scrollToItem(selected);
    }
    m_ticks->rearm();
    // The dialog opens with the folder pane shown.
    m_paneShown = false;
    // Flips the false set just above to true, so the pane, the button's caption and the dialog's
    // size are all set in one place.
    ShowCat_Click();
}

QString frmAddDoc::TabCaption() const
{
    return TabStrip1->tabText(0);
}

// Checks the target and shows the outcome on the tab and in MiniPic. Codes other than 13 (Enter)
// do nothing. Save reads MiniPic afterwards, so each path that accepts the target has to hide it.
void frmAddDoc::Filename_KeyPress(int keyAscii)
{
    if (keyAscii != 13)
        return;
    const QString target = Filename->text();
    const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QString() : target.mid(dot);
    // "C:/docs/plan.pdf" is looked up by ".pdf", but a program by its whole path, since each may
    // carry an icon of its own.
    if (extension.toUpper() == QLatin1String(".EXE"))
        extension = target;
    // Tested before the disk is: a web address is no file there, and would otherwise bring up the
    // warning and the question in Save.
    if (IsWebAddress(target)) {
        MiniPic->hide();
        TabStrip1->setTabText(0, GetFileTypeKey(QStringLiteral(".URL")));
        TabStrip1->setTabIcon(0, GetFileTypeIcon(QStringLiteral(".URL"), 16));
        return;
    }
    if (!FileExists(target)) {
        MiniPic->show();
        TabStrip1->setTabIcon(0, QIcon());
        return;
    }
    MiniPic->hide();
    if (FolderExists(target)) {
        TabStrip1->setTabText(0, QStringLiteral("File Folder"));
        TabStrip1->setTabIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    } else {
        TabStrip1->setTabText(0, GetFileTypeKey(extension));
        TabStrip1->setTabIcon(0, GetFileTypeIcon(extension == target ? target : extension, 16));
    }
}

void frmAddDoc::AddFBtn_Click()
{
    // Every file, a name without a dot too.
    const QString chosen = dlg::openFileName(this, QStringLiteral("Locate External Document"), Filename->text(),
                                             QStringLiteral("All Files (*)"));
    if (chosen.isEmpty())
        return;
    Filename->setText(chosen);
    // setText does not emit returnPressed, so the check is run by hand.
    Filename_KeyPress(13);
}

void frmAddDoc::ShowCat_Click()
{
    m_paneShown = !m_paneShown;
    CatList->setVisible(m_paneShown);
    ShowCat->setText(m_paneShown ? QStringLiteral("<< Folders") : QStringLiteral("Folders >>"));
    ArrangeLayout(0);
}

// Only the first tab resizes the dialog; a click on the bar beside the tabs arrives as -1 and is
// ignored.
void frmAddDoc::ArrangeLayout(int index)
{
    if (index == 0)
        adjustSize();
}

void frmAddDoc::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_dataChanged);
}

bool frmAddDoc::hasUnsavedChanges() const
{
    return m_dataChanged && !AddBtn->isHidden();
}

// The order is that of DocumentRecord: name, target, statement. The name comes from the
// Description box.
DocumentRecord frmAddDoc::gatherRecord() const
{
    return {Description->toPlainText(), Filename->text(), QString()};
}

// True only once the document is stored. Each earlier return leaves m_shown, DialogResult and the
// changed flag as they were, so the edits still count as unsaved.
bool frmAddDoc::Save()
{
    if (AddBtn->isHidden())
        return false;
    if (ReportMissingFields({Label[0], Label[1]}, u'\r'))
        return false;
    // The target may have been typed without Enter, or the file may have gone since, so MiniPic is
    // brought up to date before it is asked.
    Filename_KeyPress(13);
    // isVisibleTo answers for the icon's own state even while the dialog itself is not on screen.
    if (MiniPic->isVisibleTo(this)
        && dlg::messageBox(QStringLiteral("File is doesn't exist, sure you want to add?"),
                           dlg::OkCancel | dlg::Question, QStringLiteral("Confirmation"))
               != dlg::Ok)
        return false;
    QList<qint32> folders;
    for (const ctl::TreeNode* n : CatList->nodesInAddOrder())
        if (IsNodeTicked(n))
            folders.append(n->key().mid(1).toInt());
    // The dialog shows no statement: it is left as stored.
    const DocumentRecord r = gatherRecord();
    const qint32 result = Document_SaveDoc(m_opening.reportRef, r, m_shown, folders);
    // Keys start at 1; 0 means another document has the name and -1 a failure.
    if (result < 1)
        return false;
    // The saved values become the new basis for comparison, so a later update writes only what
    // changed after this save.
    m_shown = r;
    DialogResult = result;
    m_saved = true;
    m_dataChanged = false;
    return true;
}

// Returns the key of the saved document, or 0 when the dialog is closed without a save, which is
// why DialogResult is reset first.
qint32 OpenDocumentDialog(const DocumentOpening& opening, QWidget* parent)
{
    DialogResult = 0;
    frmAddDoc dialog(opening, parent);
    dialog.Form_Setup();
    if (opening.reportRef > 0) {
        dialog.Description->setPlainText(opening.name);
        dialog.Filename->setText(Document_GetItem(DocumentFile, opening.reportRef).toString());
        dialog.Filename_KeyPress(13);
        // Comes after both fields are filled, as an update compares against the values first
        // shown.
        dialog.RecordShown();
    }
    // Filling the fields raised the flag through their textChanged handlers; without this an
    // untouched document would count as changed.
    dialog.setDataChanged(false);
    dlg::showModal(&dialog);
    return DialogResult;
}
