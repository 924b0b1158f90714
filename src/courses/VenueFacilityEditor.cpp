/*
 * Edits a named, priced resource whose kind is decided entirely by the Design given to the
 * constructor: its texts and its show, add and update functions. RunResourceEditor calls Open on a
 * built editor, then shows it modal and returns the global DialogResult. Open loads a record
 * through show and keeps a copy in m_shown; Save gathers the fields again and hands both copies to
 * update for comparison. m_tag holds the record's key, with 0 meaning add. Organisation text takes
 * its own path through eventFilter and OrganList_Validate, which can create a new organisation.
 */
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Organisation names are kept to this length.
constexpr int kOrganisationLength = 100;
constexpr int kNotesLength = 255;

} // namespace

VenueFacilityEditor::VenueFacilityEditor(const Design& design, QWidget* parent) : EditorDialog(parent), m_design(design)
{
    setObjectName(QLatin1String(design.objectName));
    setWindowTitle(QLatin1String(design.caption));
    m_tabFrame = Named(new QFrame(this), QStringLiteral("TabFrame"));
    m_name = MakeTextBox(m_tabFrame, QLatin1String(design.nameBox), 50);
    m_refName = MakeTextBox(m_tabFrame, QStringLiteral("RefName"), 20);
    // Notes take several lines, up to the column's 255 characters.
    m_description = Named(new QPlainTextEdit(m_tabFrame), QStringLiteral("Description"));
    m_description->setTabChangesFocus(true);
    m_rate = MakeTextBox(m_tabFrame, QStringLiteral("Rate"), 10);
    m_organList = MakeLookupCombo(m_tabFrame, QStringLiteral("OrganList"));
    m_label[0] = MakeLabel(m_tabFrame, QStringLiteral("Label_0"), QStringLiteral("Name:"), m_name);
    m_label[3] = MakeLabel(m_tabFrame, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), m_refName);
    m_label[1] = MakeLabel(m_tabFrame, QStringLiteral("Label_1"), QStringLiteral("Notes:"), m_description);
    m_label[2] = MakeLabel(m_tabFrame, QStringLiteral("Label_2"), QStringLiteral("Charge Rate"), m_rate);
    m_label20 = MakeLabel(m_tabFrame, QStringLiteral("Label_20"), QStringLiteral("Organisation:"), m_organList);
    // Enter belongs to the box it is typed in (the organisation box takes it as "look up").
    MakeAddExitButtons(this, m_addBtn, m_canBtn, false);
    MakeFieldGrid({{m_label[0], m_name},
                   {m_label[3], m_refName},
                   {m_label[1], m_description},
                   {m_label[2], m_rate},
                   {m_label20, m_organList}},
                  m_tabFrame);
    LayOutEditor(this, m_tabFrame, m_addBtn, m_canBtn);
    ctl::nameControlsFromLabels(this);

    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { Name_Change(); });
    for (QLineEdit* box : {m_refName, m_rate})
        connect(box, &QLineEdit::textChanged, this, [this] { m_dataChanged = true; });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText emits textChanged again; the nested call finds 255 characters and does not
        // cut again. Without the cursor move, typing would carry on from the start of the notes.
        if (m_description->toPlainText().size() > kNotesLength) {
            m_description->setPlainText(m_description->toPlainText().left(kNotesLength));
            m_description->moveCursor(QTextCursor::End);
        }
        m_dataChanged = true;
    });
    // Typing marks a change; a pick from the list alone does not.
    connect(m_organList->lineEdit(), &QLineEdit::textEdited, this, [this] { m_dataChanged = true; });
    connect(m_organList->lineEdit(), &QLineEdit::editingFinished, this, [this] { OrganList_Validate(); });
    // The filter sits on the combo's inner line edit because that is the object receiving the
    // typed keys.
    m_organList->lineEdit()->installEventFilter(this);
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { Rate_Validate(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    // Comes last because it writes to the controls and starts the timer created above.
    Form_Load();
}

void VenueFacilityEditor::Form_Load()
{
    m_label[2]->setText(m_label[2]->text() + QLatin1Char(' ') + GetSystemValue(2));
    // A default Currency is zero, so a new record starts with a valid rate already in the
    // two-decimal form.
    m_rate->setText(Currency().toLocaleText(2));
    // The organisations are listed here, during construction, so they are in place before Open
    // calls the design's show function.
    FillComboByKind(9, *m_organList, true);
    Name_Change();
    ApplyUserRights();
    m_timer1->start();
}

void VenueFacilityEditor::ApplyUserRights()
{
    // Typing a new organisation adds one: that needs the right to add organisations.
    SetLookupClosed(m_organList, GetSecurityRight(OrganisationArea) < 2);
}

void VenueFacilityEditor::Open(const ResourceOpening& opening)
{
    if (opening.key > 0) {
        m_tag = opening.key;
        m_addBtn->setText(QStringLiteral("&Update"));
        m_design.show(*this, opening.key);
        // Must follow show, because gatherRecord reads the controls. Taking the copy through the
        // same conversions as a save makes untouched fields compare equal later.
        m_shown = gatherRecord();
    }
    if (opening.readOnly) {
        m_readOnly = true;
        m_addBtn->hide();
        for (QLineEdit* box : {m_name, m_refName, m_rate})
            box->setReadOnly(true);
        m_description->setReadOnly(true);
        m_organList->setEnabled(false);
    }
    // Independent of readOnly: the other fields stay editable, and Rate_Validate then leaves the
    // rate's text alone.
    if (opening.rateLocked)
        m_rate->setReadOnly(true);
    // Loading the record set the flag through the textChanged handlers, so this has to stay the
    // last step.
    m_dataChanged = false;
}

void VenueFacilityEditor::Name_Change()
{
    SetLabelWarned(m_label[0], m_name->text().isEmpty());
    m_dataChanged = true;
}

void VenueFacilityEditor::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_dataChanged);
}

void VenueFacilityEditor::Rate_Validate()
{
    if (m_rate->isReadOnly())
        return;
    bool ok = false;
    const Currency rate = Currency::fromLocaleText(m_rate->text(), &ok);
    const QString shown = (ok ? rate : Currency()).toLocaleText(2);
    // Where the regional form uses a point, "12.5" becomes "12.50" and "abc" becomes "0.00". Text
    // already in that form is not written back, so merely leaving the box does not mark a change.
    if (m_rate->text() != shown)
        m_rate->setText(shown);
}

bool VenueFacilityEditor::refillOrganisations(qint32 organRef)
{
    FillComboByKind(9, *m_organList, true);
    // Refilling can move entries to other rows, so the choice is found again by its key and not by
    // its old index. An unlisted key leaves the selection as the refill made it.
    const int index = m_organList->findEntryData(organRef);
    if (index >= 0)
        m_organList->setListIndex(index);
    return index >= 0;
}

void VenueFacilityEditor::OrganList_Validate()
{
    if (!m_organList->isEnabled())
        return;
    // Read before the lookup starts and captured by value, since a refill rebuilds the list this
    // key comes from.
    const qint32 chosen = m_organList->currentData32();
    LookupAddition addition;
    addition.add = [](const QString& name, const QString& reference) { return Contact_AddItem(9, name, reference); };
    // Stored already (and said so): the choice stays unless the stored one is listed.
    addition.refill = [this, chosen] { refillOrganisations(chosen); };
    addition.added = [this](qint32 key, const QString& typed) {
        // Answering no returns false without refilling here. Answering yes opens the organisation
        // editor on the new key, then refills the list and selects that key.
        if (dlg::messageBox(QStringLiteral("Would you like to fill in the information for this new Organisation '")
                                + typed + QStringLiteral("'?"),
                            dlg::YesNo | dlg::Question, QStringLiteral("Organisation Information"))
            != dlg::Yes)
            return false;
        OpenOrganisationEditor(key, true, this);
        refillOrganisations(key);
        return true;
    };
    // Nothing was added: the choice stays as it was.
    addition.failed = [this] {
        // Puts back the text of the current row, or an empty text when the index is -1 and no row
        // is chosen.
        const int index = m_organList->currentIndex();
        m_organList->setEditText(index >= 0 ? m_organList->itemText(index) : QString());
    };
    CheckLookupText(*m_organList, addition);
}

bool VenueFacilityEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_organList->lineEdit() && event->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test above. Returning true consumes the key, so after
        // Discard or Validate neither the line edit nor the dialog acts on it; Pass falls through
        // to the base class.
        switch (TypedLookupKey(*m_organList, *static_cast<QKeyEvent*>(event), kOrganisationLength)) {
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
    if (ReportMissingFields({m_label[0]}, u'\r'))
        return false;
    const ResourceRecord r = gatherRecord();
    DialogResult = m_tag == 0 ? m_design.add(r.name, r.notes, r.rate, r.organRef, r.reference)
                              : m_design.update(m_tag, r, m_shown);
    // Leaving here keeps m_shown and m_dataChanged untouched, so another attempt still compares
    // with the last loaded or saved values.
    if (DialogResult < 1)
        return false;
    // The saved values become the new basis for finding differences.
    m_shown = r;
    DialogResultText = FormatCodedName(r.reference, r.name);
    m_dataChanged = false;
    m_saved = true;
    return true;
}

ResourceRecord VenueFacilityEditor::gatherRecord() const
{
    ResourceRecord r;
    bool ok = false;
    // Unreadable text counts as zero, as in Rate_Validate, so the record does not depend on that
    // handler having run first.
    r.rate = Currency::fromLocaleText(m_rate->text(), &ok);
    if (!ok)
        r.rate = Currency();
    // No organisation chosen is the placeholder row "no organisation".
    r.organRef = m_organList->currentIndex() >= 0 ? m_organList->currentData32() : 1;
    r.name = m_name->text();
    r.notes = m_description->toPlainText();
    r.reference = m_refName->text();
    return r;
}

QAbstractButton& VenueFacilityEditor::AddBtn()
{
    return *m_addBtn;
}

int RunResourceEditor(VenueFacilityEditor& editor, const ResourceOpening& opening)
{
    editor.Open(opening);
    // Cleared after Open and just before showing, so a result left over from earlier work is not
    // returned as this editor's.
    DialogResult = 0;
    dlg::showModal(&editor);
    return DialogResult;
}
