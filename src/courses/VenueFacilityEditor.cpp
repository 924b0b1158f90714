#include "courses/VenueFacilityEditor.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "organisations/frmOrganisations.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Organisation names are kept to this length.
constexpr int kOrganisationLength = 100;

} // namespace

VenueFacilityEditor::VenueFacilityEditor(const Design& design, QWidget* parent) : QDialog(parent)
{
    setObjectName(QLatin1String(design.objectName));
    setWindowTitle(QLatin1String(design.caption));
    TabFrame = Named(new QFrame(this), QStringLiteral("TabFrame"));
    NameBox = MakeTextBox(TabFrame, QLatin1String(design.nameBox), 50);
    RefName = MakeTextBox(TabFrame, QStringLiteral("RefName"), 20);
    Description = MakeTextBox(TabFrame, QStringLiteral("Description"), 255);
    Rate = MakeTextBox(TabFrame, QStringLiteral("Rate"), 10);
    OrganList = MakeLookupCombo(TabFrame, QStringLiteral("OrganList"));
    Label[0] = MakeLabel(TabFrame, QStringLiteral("Label_0"), QStringLiteral("Name:"), NameBox);
    Label[3] = MakeLabel(TabFrame, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), RefName);
    Label[1] = MakeLabel(TabFrame, QStringLiteral("Label_1"), QStringLiteral("Notes:"), Description);
    Label[2] = MakeLabel(TabFrame, QStringLiteral("Label_2"), QStringLiteral("Charge Rate"), Rate);
    Label20 = MakeLabel(TabFrame, QStringLiteral("Label_20"), QStringLiteral("Organisation:"), OrganList);
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    // Enter belongs to the box it is typed in (the organisation box takes it as "look up").
    AddBtn->setAutoDefault(false);
    CanBtn->setAutoDefault(false);

    auto* grid = new QGridLayout(TabFrame);
    const QList<QPair<QLabel*, QWidget*>> rows = {
        {Label[0], NameBox}, {Label[3], RefName}, {Label[1], Description}, {Label[2], Rate}, {Label20, OrganList}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(TabFrame);
    main->addLayout(buttons);
    ctl::nameControlsFromLabels(this);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(NameBox, &QLineEdit::textChanged, this, [this] { Name_Change(); });
    for (QLineEdit* box : {RefName, Description, Rate})
        connect(box, &QLineEdit::textChanged, this, [this] { m_dataChanged = true; });
    // Typing marks a change; a pick from the list alone does not.
    connect(OrganList->lineEdit(), &QLineEdit::textEdited, this, [this] { m_dataChanged = true; });
    connect(OrganList->lineEdit(), &QLineEdit::editingFinished, this, [this] { OrganList_Validate(); });
    OrganList->lineEdit()->installEventFilter(this);
    connect(Rate, &QLineEdit::editingFinished, this, [this] { Rate_Validate(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    Form_Load();
}

void VenueFacilityEditor::Form_Load()
{
    Label[2]->setText(Label[2]->text() + QLatin1Char(' ') + GetSystemValue(2));
    Rate->setText(Currency().toLocaleText(2));
    FillComboByKind(9, *OrganList, true);
    Name_Change();
    ApplyUserRights();
    Timer1->start();
}

void VenueFacilityEditor::ApplyUserRights()
{
    // Typing a new organisation adds one: that needs the right to add organisations.
    SetLookupClosed(OrganList, GetSecurityRight(OrganisationArea) < 2);
}

void VenueFacilityEditor::Open(const ResourceOpening& opening)
{
    if (opening.key > 0) {
        m_tag = opening.key;
        AddBtn->setText(QStringLiteral("&Update"));
        showRecord(opening.key);
    }
    if (opening.readOnly) {
        m_readOnly = true;
        AddBtn->hide();
        for (QLineEdit* box : {NameBox, RefName, Rate, Description})
            box->setReadOnly(true);
        OrganList->setEnabled(false);
    }
    if (opening.rateLocked)
        Rate->setReadOnly(true);
    m_dataChanged = false;
}

void VenueFacilityEditor::Name_Change()
{
    SetLabelWarned(Label[0], NameBox->text().isEmpty());
    m_dataChanged = true;
}

void VenueFacilityEditor::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_dataChanged);
}

void VenueFacilityEditor::Rate_Validate()
{
    if (Rate->isReadOnly())
        return;
    bool ok = false;
    const Currency rate = Currency::fromLocaleText(Rate->text(), &ok);
    const QString shown = (ok ? rate : Currency()).toLocaleText(2);
    if (Rate->text() != shown)
        Rate->setText(shown);
}

bool VenueFacilityEditor::refillOrganisations(qint32 organRef)
{
    FillComboByKind(9, *OrganList, true);
    const int index = OrganList->findEntryData(organRef);
    if (index >= 0)
        OrganList->setListIndex(index);
    return index >= 0;
}

void VenueFacilityEditor::OrganList_Validate()
{
    if (IsLookupClosed(*OrganList) || !OrganList->isEnabled())
        return;
    const QString text = OrganList->currentText();
    SplitCodedName(text);
    const QString reference = CodedNameParts[0];
    const QString name = CodedNameParts[1];
    if (name.isEmpty() || text.isEmpty()) {
        if (OrganList->count() > 0)
            OrganList->setListIndex(0);
        return;
    }
    for (int i = 0; i < OrganList->count(); ++i) {
        if (OrganList->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            OrganList->setListIndex(i);
            OrganList->setEditText(OrganList->itemText(i));
            return;
        }
    }
    const qint32 chosen = OrganList->currentData32();
    const qint32 added = Contact_AddItem(9, name, reference);
    if (added < 0) {
        // Nothing was added: the choice stays as it was.
        const int index = OrganList->currentIndex();
        OrganList->setEditText(index >= 0 ? OrganList->itemText(index) : QString());
        return;
    }
    if (added == 0) {
        // Stored already (and said so): chosen when listed, else the choice stays.
        const QString upper = text.toUpper();
        refillOrganisations(chosen);
        for (int i = 0; i < OrganList->count(); ++i)
            if (OrganList->itemText(i).toUpper() == upper) {
                OrganList->setListIndex(i);
                return;
            }
        return;
    }
    if (dlg::messageBox(QStringLiteral("Would you like to fill in the information for this new Organisation '") + text
                            + QStringLiteral("'?"),
                        dlg::YesNo | dlg::Question, QStringLiteral("Organisation Information"))
        == dlg::Yes) {
        OpenOrganisationEditor(added, true, this);
        refillOrganisations(added);
        return;
    }
    OrganList->addEntry(text, added);
    OrganList->setListIndex(OrganList->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

bool VenueFacilityEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OrganList->lineEdit() && event->type() == QEvent::KeyPress) {
        switch (TypedLookupKey(*OrganList, *static_cast<QKeyEvent*>(event), kOrganisationLength)) {
        case LookupKey::Discard: return true;
        case LookupKey::Validate: OrganList_Validate(); return true;
        case LookupKey::Pass: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool VenueFacilityEditor::Save()
{
    // A read-only editor has no save button, and no other way to save either.
    if (m_readOnly)
        return false;
    if (ReportMissingFields({Label[0]}, u'\r'))
        return false;
    bool ok = false;
    Currency rate = Currency::fromLocaleText(Rate->text(), &ok);
    if (!ok)
        rate = Currency();
    // No organisation chosen is the placeholder row "no organisation".
    const qint32 organRef = OrganList->currentIndex() >= 0 ? OrganList->currentData32() : 1;
    const QString name = NameBox->text();
    const QString reference = RefName->text();
    DialogResult = m_tag == 0 ? addRecord(name, Description->text(), rate, organRef, reference)
                              : updateRecord(m_tag, name, Description->text(), rate, organRef, reference);
    if (DialogResult < 1)
        return false;
    DialogResultText = FormatCodedName(reference, name);
    m_dataChanged = false;
    m_saved = true;
    return true;
}

void VenueFacilityEditor::AddBtn_Click()
{
    if (Save()) {
        Timer1->stop();
        QDialog::accept();
    }
}

void VenueFacilityEditor::CanBtn_Click()
{
    DialogResult = 0;
    reject();
}

void VenueFacilityEditor::reject()
{
    if (m_dataChanged && !m_readOnly && !MayCloseEditor(true, [this] { return Save(); }))
        return;
    // Only a save of this opening hands anything back: a refused or failed one leaves 0.
    if (!m_saved)
        DialogResult = 0;
    Timer1->stop();
    QDialog::reject();
}

int RunResourceEditor(VenueFacilityEditor& editor, const ResourceOpening& opening)
{
    editor.Open(opening);
    DialogResult = 0;
    dlg::showModal(&editor);
    return DialogResult;
}
