/*
 * Adds a folder or rewrites one, using the addCat and updateFolder procedures carried by the
 * FolderOpening that is copied at construction. The constructor builds the controls, wires their
 * signals and fills in the opener's texts; Form_Setup then loads the tree, so it has to run before
 * the dialog is shown. A folderKey of 0 means adding, and a positive one means editing. The
 * handlers share m_dataChanged, while a hidden AddBtn marks the dialog as read-only. The outcome
 * travels through the global DialogResult.
 */
#include "core/frmCategory.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeHelpers.h"
#include "core/TreeManager.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// QPlainTextEdit has no maximum length of its own, so the textChanged handler below enforces this
// one.
constexpr int kCategoryDescriptionLength = 255;
}

frmCategory::frmCategory(const FolderOpening& opening, QWidget* parent) : EditorDialog(parent), m_opening(opening)
{
    setObjectName(QStringLiteral("frmCategory"));
    setWindowTitle(QStringLiteral("Folder"));
    CatName = MakeTextBox(this, QStringLiteral("CatName"), 100);
    Description = Named(new QPlainTextEdit(this), QStringLiteral("Description"));
    Description->setTabChangesFocus(true);
    Label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Name for this Folder:"), CatName);
    Label[1] = MakeLabel(this, QStringLiteral("Label_1"), QStringLiteral("A brief descripton for this  Folder:"),
                         Description);
    CatList = Named(new ctl::TreeView(this), QStringLiteral("CatList"));
    CatList->setScreenTicks(true);
    auto* location = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Folder location:"), CatList);
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add Folder"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // An auto-default button in a QDialog is pressed by Enter typed in another field; switching
    // this off keeps Enter in the name box from saving or closing.
    AddBtn->setAutoDefault(false);
    ExitBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(ExitBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Label[0]);
    main->addWidget(CatName);
    main->addWidget(Label[1]);
    main->addWidget(Description);
    main->addWidget(location);
    main->addWidget(CatList, 1);
    main->addLayout(buttons);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(Description, &QPlainTextEdit::textChanged, this, [this] {
        // A paste of 300 characters is cut to its first 255. setPlainText emits textChanged again,
        // but that nested call finds 255 and does not cut, so the recursion ends there. The cursor
        // is moved because setPlainText puts it back at the start.
        if (Description->toPlainText().size() > kCategoryDescriptionLength) {
            Description->setPlainText(Description->toPlainText().left(kCategoryDescriptionLength));
            Description->moveCursor(QTextCursor::End);
        }
        m_dataChanged = true;
    });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    // An edited folder keeps its parent: only a new folder's places can be ticked.
    m_ticks = new HandTicks(
        CatList, [this] { return m_opening.folderKey == 0 && !AddBtn->isHidden(); }, [this] { m_dataChanged = true; });

    // Form_Load
    CatName_Change();
    // DialogResult is shared between dialogs, so a value left by an earlier one must not survive
    // into this opening.
    DialogResult = 0;
    DialogResultText.clear();

    // The opener's set-up values.
    if (m_opening.folderKey > 0) {
        AddBtn->setText(QStringLiteral("&Update"));
        CatName->setText(m_opening.name);
        Description->setPlainText(m_opening.description);
    }
    if (m_opening.readOnly) {
        CatName->setReadOnly(true);
        Description->setReadOnly(true);
        // Save and hasUnsavedChanges test this hidden state, so showing the button again would
        // also make the dialog writable.
        AddBtn->hide();
    }
    // Filling the boxes above ran the change handlers, so the flag is cleared only after the last
    // setText.
    m_dataChanged = false;
    Timer1->start();
}

void frmCategory::Form_Setup()
{
    if (m_opening.procedures.showFolders)
        m_opening.procedures.showFolders(*CatList, true, true);
    // With preselect "!5", the node keyed "!5" gets image 7 and the selection, the others get
    // image 6, and all are expanded. An empty preselect leaves the nodes as showFolders made them.
    if (!m_opening.preselect.isEmpty()) {
        for (ctl::TreeNode* node : CatList->nodesInAddOrder()) {
            const bool chosen = node->key() == m_opening.preselect;
            node->setImage(chosen ? 7 : 6);
            if (chosen)
                CatList->setSelectedNode(node);
            node->setExpanded(true);
        }
    }
    m_ticks->rearm();
}

void frmCategory::CatName_Change()
{
    SetLabelWarned(Label[0], CatName->text().isEmpty());
    m_dataChanged = true;
}

void frmCategory::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_dataChanged);
}

bool frmCategory::hasUnsavedChanges() const
{
    return m_dataChanged && !AddBtn->isHidden();
}

bool frmCategory::Save()
{
    // Opened without a library's procedures, the dialog writes nothing.
    if (AddBtn->isHidden() || !m_opening.procedures.addCat || !m_opening.procedures.updateFolder)
        return false;
    if (ReportMissingFields({Label[0]}, u'\r'))
        return false;
    if (m_opening.folderKey == 0) {
        // Without an opener's tree the new nodes go to a tree of the dialog's own.
        ctl::TreeView scratch;
        ctl::TreeView& target = m_opening.openerTree ? *m_opening.openerTree : scratch;
        m_opening.procedures.addCat(CatName->text(), Description->toPlainText(), *CatList, target);
        // addCat returns nothing, so adding has no key to report and leaves 0.
        DialogResult = 0;
    } else {
        DialogResult = m_opening.procedures.updateFolder(CatName->text(), Description->toPlainText(),
                                                         m_opening.folderKey, m_opening.parentKey);
        // Both 0 (a sibling has the name) and -1 (failure) leave m_dataChanged as it was, so the
        // typed texts still count as unsaved.
        if (DialogResult < 1)
            return false;
        DialogResultText = CatName->text();
        m_saved = true;
    }
    m_dataChanged = false;
    return true;
}

int OpenFolderDialog(const FolderOpening& opening, QWidget* parent)
{
    frmCategory dialog(opening, parent);
    dialog.Form_Setup();
    // Loading and preselecting the tree is set-up, not an edit, so the flag is cleared once more
    // before the user sees the dialog.
    dialog.setDataChanged(false);
    dlg::showModal(&dialog);
    return DialogResult;
}

int OpenFolderDialog(const TreeFolderOpening& o, const FolderProcedures& procedures, QWidget* parent)
{
    // The braces fill FolderOpening by position. folderKey and parentKey have the same type, so
    // swapping them in the struct would still compile but mix up the keys.
    return OpenFolderDialog(
        {o.folderKey, o.parentKey, o.preselect, o.name, o.description, o.readOnly, procedures, o.openerTree}, parent);
}
