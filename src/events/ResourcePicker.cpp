/*
 * Runs a two-list dialog whose captions, names, record kind and node picture come from a
 * ResourcePickerKind. RunResourcePicker sets the order: Form_Load fills the lists, Form_Setup
 * hands over the opener's tree, then the dialog is shown. Rows move between the two lists, and the
 * right-hand list holds the choice until ExitBtn_Click turns it into nodes in that tree. Leaving
 * by Escape or the title bar writes no nodes.
 */
#include "events/ResourcePicker.h"

#include "contacts/ContactODBC.h"
#include "core/FormSupport.h"
#include "courses/data/CourseModule.h"
#include "core/ResourceTree.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString name(const char* a, const char* b)
{
    return QLatin1String(a) + QLatin1String(b);
}

} // namespace

// The kind is copied, but its texts are plain pointers, so they must outlive the picker:
// ExitBtn_Click still reads shortName when the dialog closes.
ResourcePicker::ResourcePicker(const ResourcePickerKind& kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QLatin1String(kind.screen));
    setWindowTitle(QLatin1String(kind.caption));
    const QString noun = QLatin1String(kind.noun);

    m_avail = Named(new ctl::ListView(this), name(kind.listPrefix, "Avail"));
    m_used = Named(new ctl::ListView(this), name(kind.listPrefix, "Used"));
    m_avail->setColumns({noun + QStringLiteral(" Available")});
    m_used->setColumns({noun + QStringLiteral(" Used")});
    for (ctl::ListView* list : {m_avail, m_used}) {
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto* availLabel = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Available ") + noun + QLatin1Char(':'),
                                 m_avail);
    auto* usedLabel = MakeLabel(this, QStringLiteral("Label2"), noun + QStringLiteral(" Used:"), m_used);
    const MoveButtons moves = MakeMoveButtons(this, name("Add", kind.shortName) + QStringLiteral("Btn"),
                                              name("Rem", kind.shortName) + QStringLiteral("Btn"),
                                              name("Clear", kind.shortName) + QStringLiteral("Btn"));
    m_addBtn = moves.add;
    m_remBtn = moves.remove;
    m_clearBtn = moves.clear;
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // Enter in a list presses no button behind the user's back.
    for (QPushButton* b : {m_addBtn, m_remBtn, m_clearBtn, m_exitBtn})
        b->setAutoDefault(false);

    auto* lists = new QGridLayout;
    lists->addWidget(availLabel, 0, 0);
    lists->addWidget(usedLabel, 0, 2);
    lists->addWidget(m_avail, 1, 0);
    lists->addLayout(moves.column, 1, 1);
    lists->addWidget(m_used, 1, 2);
    lists->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_exitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    SetTabOrder({m_avail, m_addBtn, m_remBtn, m_clearBtn, m_used, m_exitBtn});
    ctl::nameControlsFromLabels(this);

    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_remBtn, &QPushButton::clicked, this, [this] { RemBtn_Click(); });
    connect(m_clearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    PressOnDoubleClick(m_avail, m_addBtn);
    PressOnDoubleClick(m_used, m_remBtn);
    resize(520, 380);
}

void ResourcePicker::Form_Load()
{
    // Form_Setup has to follow, since this drops the tree of the last use; without a tree Exit
    // writes nothing.
    m_target = nullptr;
    m_used->clearItems();
    Course_FillListViewByKind(m_kind.listKind, *m_avail);
}

void ResourcePicker::Form_Setup(ctl::TreeView& target)
{
    m_target = &target;
}

void ResourcePicker::AddBtn_Click()
{
    MoveSelectedRows(*m_avail, *m_used);
}

void ResourcePicker::RemBtn_Click()
{
    MoveSelectedRows(*m_used, *m_avail);
}

void ResourcePicker::ClearBtn_Click()
{
    // With nothing chosen the left list is already full, so the database is not read again.
    if (m_used->count() == 0)
        return;
    WaitCursor wait;
    m_used->clearItems();
    Course_FillListViewByKind(m_kind.listKind, *m_avail);
}

void ResourcePicker::ExitBtn_Click()
{
    // The target is a QPointer, so a tree deleted meanwhile reads as null and the dialog just
    // closes.
    if (m_target && m_used->count() > 0) {
        QList<restree::PickedItem> items;
        // The first character of a row's key is a prefix: a letter followed by 12 gives the
        // reference 12.
        for (const ctl::ListItem* row : m_used->items())
            items.append({LeadingNumber(row->key().mid(1)), row->text()});
        restree::AddUnderSelectedEvents(*m_target, QLatin1Char(m_kind.shortName[0]), items, m_kind.image);
    }
    // Last, because accept ends in done, which lets go of the tree the nodes were just written to.
    accept();
}

void ResourcePicker::done(int result)
{
    m_target = nullptr;
    QDialog::done(result);
}

void RunResourcePicker(ResourcePicker& picker, ctl::TreeView& masterResourceList)
{
    picker.Form_Load();
    picker.Form_Setup(masterResourceList);
    dlg::showModal(&picker);
}
