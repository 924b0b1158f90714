// The contact editor's "Notes and Characteristics" lists, its "Roles" tab and its "Courses"
// statement: what is moved, added or ended here stays on screen until the save writes it.
#include "contacts/frmAddContact.h"

#include "contacts/ContactModule.h"
#include "contacts/frmAddEditRoleTypes.h"
#include "contacts/frmContactMainAddEdit.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr qint32 kCharacteristicsKind = 6;
const QString kCoursesCaption = QStringLiteral("Courses");

// The roles list's own date form: day and month without leading zeros, always day first.
QString roleDateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("d/M/yyyy")) : QString();
}

QDate roleDate(const QString& text)
{
    return LongToDate(DateToLong(text));
}

} // namespace

void frmAddContact::connectTabHandlers()
{
    connect(m_addCBtn, &QPushButton::clicked, this, [this] { AddCBtn_Click(); });
    connect(m_remCBtn, &QPushButton::clicked, this, [this] { RemCBtn_Click(); });
    connect(m_clearCBtn, &QPushButton::clicked, this, [this] { ClearCBtn_Click(); });
    connect(m_newCBtn, &QPushButton::clicked, this, [this] { NewCBtn_Click(); });
    connect(m_availCriteria, &QTreeWidget::itemDoubleClicked, this, [this] { AvailCriteria_DblClick(); });
    connect(m_usedCriteria, &QTreeWidget::itemDoubleClicked, this, [this] { UsedCriteria_DblClick(); });

    connect(m_roleList, &QComboBox::currentIndexChanged, this, [this] { RoleList_Click(); });
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { Rate_Validate(); });
    connect(m_addRoleBtn, &QPushButton::clicked, this, [this] { AddRoleBtn_Click(); });
    connect(m_deleteRoleBtn, &QPushButton::clicked, this, [this] { DeleteRoleBtn_Click(); });
    connect(m_rolesInfo, &QTreeWidget::itemClicked, this, [this] { RolesInfo_Click(); });

    // The statement lines up in columns: ask the font matcher for fixed pitch outright, as
    // some desktops' monospace font reports itself otherwise.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    m_coursesText->setFont(fixed);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { SSActiveTabs1_Click(); });
}

// ---------------------------------------------------------------- characteristics

void frmAddContact::AddCBtn_Click()
{
    WaitCursor wait;
    MoveSelectedRows(*m_availCriteria, *m_usedCriteria);
    m_warn = true;
}

void frmAddContact::RemCBtn_Click()
{
    WaitCursor wait;
    MoveSelectedRows(*m_usedCriteria, *m_availCriteria);
    m_warn = true;
}

void frmAddContact::AvailCriteria_DblClick()
{
    AddCBtn_Click();
}

void frmAddContact::UsedCriteria_DblClick()
{
    // Viewing mode hides the available list: the contact's characteristics stay as they are.
    if (!m_availCriteria->isHidden())
        RemCBtn_Click();
}

void frmAddContact::ClearCBtn_Click()
{
    WaitCursor wait;
    if (m_usedCriteria->count() == 0)
        return;
    m_usedCriteria->clearItems();
    FillListViewByKind(kCharacteristicsKind, *m_availCriteria);
    m_warn = true;
}

void frmAddContact::NewCBtn_Click()
{
    EntryEditorOpening opening;
    opening.caption = QStringLiteral("Characteristics");
    opening.nameCaption = QStringLiteral("Characteristics:");
    opening.listKind = kCharacteristicsKind;
    opening.nameLength = 50;
    opening.characteristic = true;
    const int result = OpenEntryEditor(opening, this);
    if (result >= 1)
        m_availCriteria->addItem(QLatin1Char('!') + QString::number(result), DialogResultText);
}

// ---------------------------------------------------------------- roles

void frmAddContact::RoleList_Click()
{
    if (m_roleList->currentIndex() < 0)
        return;
    m_rate->setText(ADO_Contact_GetRoleChargeRate(m_roleList->currentData32()).toLocaleText(2));
    // A year on from 29 February is 28 February.
    const QDate today = QDate::currentDate();
    m_startDate->setValue(today);
    m_endDate->setValue(today.addYears(1));
}

void frmAddContact::Rate_Validate()
{
    if (!m_rate->isReadOnly())
        m_rate->setText(NormalisedRate(m_rate->text()));
}

void frmAddContact::AddRoleBtn_Click()
{
    if (m_roleList->currentText().isEmpty() || m_roleList->currentIndex() < 0)
        return;
    // The rate goes into the list as the box shows it once checked, whatever the focus did.
    Rate_Validate();
    const qint32 roleTypeRef = m_roleList->currentData32();
    const QString key = QLatin1Char('?') + QString::number(roleTypeRef);
    ctl::ListItem* item = m_rolesInfo->findItem(key);
    if (item) {
        if (dlg::messageBox(QStringLiteral("Contact already on this role, Do you want to update?"),
                            dlg::YesNo | dlg::Question, QStringLiteral("Update Role"))
            != dlg::Yes) {
            m_warn = true;
            return;
        }
    } else {
        item = m_rolesInfo->addItem(key, m_roleList->currentText());
    }
    item->setSubItem(1, m_rate->text());
    item->setSubItem(2, roleDateText(m_startDate->value()));
    item->setSubItem(3, roleDateText(m_endDate->value()));
    m_warn = true;
}

void frmAddContact::DeleteRoleBtn_Click()
{
    const qint32 contactRef = m_okTag.toInt();
    for (int index = 1; index <= m_rolesInfo->count();) {
        ctl::ListItem* item = m_rolesInfo->itemAt(index);
        if (!item->isSelected()) {
            ++index;
            continue;
        }
        if (dlg::messageBox(QStringLiteral("Remove Role ") + item->text() + QStringLiteral(" from this Contact?"),
                            dlg::YesNo | dlg::Question, QStringLiteral("Remove Role"))
            != dlg::Yes) {
            item->setSelected(false);
            ++index;
            continue;
        }
        qint32 roleTypeRef = 0;
        KeyNumber(item->key(), roleTypeRef);
        // A contact not saved yet cannot have been booked as course staff.
        if (!m_okTag.isEmpty() && Contact_GetRoleInUse(roleTypeRef, contactRef)) {
            if (dlg::messageBox(QStringLiteral("Contact has been appointed todo this Role!\nWould you like to sent the "
                                               "End Role Date to today?"),
                                dlg::YesNo | dlg::Question, QStringLiteral("Remove Role"))
                == dlg::Yes) {
                item->setSubItem(3, roleDateText(QDate::currentDate()));
                m_warn = true;
            }
            item->setSelected(false);
            ++index;
            continue;
        }
        m_rolesInfo->removeItem(item->key());
        m_warn = true;
    }
    if (m_rolesInfo->count() > 0)
        RolesInfo_Click();
}

void frmAddContact::RolesInfo_Click()
{
    if (!isEditing() || m_rolesInfo->count() == 0)
        return;
    ctl::ListItem* item = m_rolesInfo->selectedItem();
    if (!item)
        return;
    qint32 roleTypeRef = 0;
    if (!KeyNumber(item->key(), roleTypeRef))
        return;
    const int index = m_roleList->findEntryData(roleTypeRef);
    // A role type made inactive since is not offered: the entry controls stay as they are.
    if (index < 0)
        return;
    if (index == m_roleList->currentIndex())
        RoleList_Click();
    else
        m_roleList->setListIndex(index);
    m_rate->setText(item->subItem(1));
    m_startDate->setValue(roleDate(item->subItem(2)));
    m_endDate->setValue(roleDate(item->subItem(3)));
}

// ---------------------------------------------------------------- the course statement

void frmAddContact::SSActiveTabs1_Click()
{
    if (m_tabs->tabText(m_tabs->currentIndex()) != kCoursesCaption || m_okTag.isEmpty())
        return;
    // The box breaks lines at line feeds alone.
    m_coursesText->setPlainText(
        BuildContactStatement(m_okTag.toInt()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
