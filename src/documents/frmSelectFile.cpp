/*
 * Lets the user pick one document from the library's tree or simple list. A click on a document
 * keeps its number in the tree's tag and its name in m_chosenName, and enables "&Ok", which copies
 * both to the shared dialog results. The enabled state is part of the choice: a folder click
 * disables the button but leaves the tag. "&None" reports -1, and cancelling leaves the results as
 * the opener set them.
 */
#include "documents/frmSelectFile.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/TreeManager.h"
#include "documents/DocumentModule.h"
#include "documents/frmDoc.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmSelectFile::frmSelectFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectFile"));
    setWindowTitle(QStringLiteral("Select File"));
    m_docList = Named(new ctl::TreeView(this), QStringLiteral("DocList"));
    m_docList->setAccessibleName(QStringLiteral("Documents"));
    m_docList->setHeaderHidden(true);
    m_checkView = Named(new QCheckBox(QStringLiteral("Simple List"), this), QStringLiteral("CheckView"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Ok"));
    m_clearBtn = MakeButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&None"));
    m_canBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("&Cancel"));
    // QDialog would otherwise let Enter press one of these buttons while the focus is in the tree.
    for (QPushButton* b : {m_exitBtn, m_clearBtn, m_canBtn})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkView);
    buttons->addStretch(1);
    buttons->addWidget(m_exitBtn);
    buttons->addWidget(m_clearBtn);
    buttons->addWidget(m_canBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_docList, 1);
    main->addLayout(buttons);
    resize(420, 480);

    connect(m_docList, &ctl::TreeView::itemClicked, this,
            [this](ctl::TreeNode* item) { DocList_NodeClick(ctl::TreeView::asNode(item)); });
    // Activation covers choosing by keyboard. Like a click it only chooses; the dialog stays open.
    connect(m_docList, &ctl::TreeView::itemActivated, this,
            [this](ctl::TreeNode* item) { DocList_NodeClick(ctl::TreeView::asNode(item)); });
    connect(m_checkView, &QCheckBox::clicked, this, [this] { CheckView_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(m_clearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    StartDocumentPictures(m_images, *m_docList);
    // Form_Load
    m_exitBtn->setEnabled(false);
    fill();
}

void frmSelectFile::fill()
{
    WaitCursor wait;
    FillDocumentTree(*m_docList, m_checkView->isChecked(), m_images);
}

void frmSelectFile::Preset(qint32 reportRef)
{
    ctl::TreeNode* node = FirstItemNode(*m_docList, reportRef);
    if (!node)
        return;
    m_docList->scrollToItem(node);
    m_docList->setSelectedNode(node);
    // Selecting a node from code is no click or activation, so the number, the name and the button
    // are set here by hand.
    m_docList->setTag(QString::number(reportRef));
    m_chosenName = node->text();
    m_exitBtn->setEnabled(true);
}

void frmSelectFile::CheckView_Click()
{
    // The choice and the state of "&Ok" stay as they were.
    m_docList->setRootIsDecorated(!m_checkView->isChecked());
    fill();
}

void frmSelectFile::DocList_NodeClick(ctl::TreeNode* node)
{
    if (!node)
        return;
    if (!IsItemNode(node)) {
        // The number chosen before stays in the tag; the disabled button is what stops
        // ExitBtn_Click from returning it.
        m_exitBtn->setEnabled(false);
        return;
    }
    const qint32 number = TreeNodeNumber(node);
    // The tree shows the library as it was when filled, so a document is looked up again before it
    // counts as chosen.
    if (Document_CheckDoc(number)) {
        m_exitBtn->setEnabled(true);
        m_docList->setTag(QString::number(number));
        m_chosenName = node->text();
        return;
    }
    dlg::messageBox(QStringLiteral("Document has been deleted."), dlg::OkOnly | dlg::Information,
                    QStringLiteral("Document"));
    RemoveItemNodes(*m_docList, number);
    if (m_docList->nodeCount() > 0) {
        // The choice moves to the first node added and is checked in the same way. Each further
        // deleted document loses its nodes first, so the calls end at a stored document, a folder
        // or an empty tree.
        ctl::TreeNode* first = m_docList->nodesInAddOrder().value(0);
        m_docList->setSelectedNode(first);
        DocList_NodeClick(first);
    }
}

void frmSelectFile::ExitBtn_Click()
{
    // A tag never set converts to 0 and is turned away below, so an accepted choice is at least 1
    // and cannot be mistaken for -1 or 0.
    const qint32 chosen = m_docList->tag().toString().toInt();
    if (!m_exitBtn->isEnabled() || chosen < 1)
        return;
    DialogResult = chosen;
    DialogResultText = m_chosenName;
    accept();
}

void frmSelectFile::ClearBtn_Click()
{
    DialogResult = -1;
    accept();
}

void frmSelectFile::CanBtn_Click()
{
    // DialogResult is left alone, so the opener finds the 0 it set. Escape ends in reject as well.
    reject();
}

void RegisterDocumentPicker()
{
    RegisterScreen(QStringLiteral("frmSelectFile"), [] { return ReloadedScreen<frmSelectFile>(); });
}
