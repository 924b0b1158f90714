/*
 * Edits one award and saves it as a new record or as an update of an existing one. An opener fills
 * the boxes through the AwardEditorView methods, sets the key in the Tag of AddBtn and calls
 * fieldsShown, which keeps the loaded values for a later save to compare with. Edits set
 * m_dataChanged, which the timer passes to PaintSaveButton. A typed award body goes through
 * ExamBoardList_Validate and may become a new organisation before Save reads the list. Nested
 * dialogs hand their answers back through the shared DialogResult.
 */
#include "awards/frmAward.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/RightsAreas.h"
#include "courses/data/CourseModule.h"
#include "organisations/OrganisationODBC.h"
#include "organisations/frmOrganisations.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// The length limit given to TypedLookupKey for a typed award body.
constexpr int kBodyLength = 100;
constexpr qint32 kOrganisationsKind = 9;

} // namespace

frmAward::frmAward(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmAward"));
    setWindowTitle(QStringLiteral("Define Award"));
    auto* frame = Named(new QGroupBox(this), QStringLiteral("TabFrame"));
    m_awardName = MakeTextBox(frame, QStringLiteral("AwardName"), 50);
    m_refName = MakeTextBox(frame, QStringLiteral("RefName"), 20);
    m_notes = MakeTextBox(frame, QStringLiteral("Notes"), 255);
    m_examBoardList = MakeLookupCombo(frame, QStringLiteral("ExamBoardList"));
    m_filename = MakeTextBox(frame, QStringLiteral("Filename"), 50);
    m_filename->setEnabled(false);
    m_fileBtn = MakeButton(frame, QStringLiteral("FileBtn"), QStringLiteral("..."));
    m_fileBtn->setAccessibleName(QStringLiteral("Choose the certificate template"));
    m_label[0] = MakeLabel(frame, QStringLiteral("Label_0"), QStringLiteral("Award:"), m_awardName);
    m_label[1] = MakeLabel(frame, QStringLiteral("Label_1"), QStringLiteral("Notes:"), m_notes);
    m_label[2] = MakeLabel(frame, QStringLiteral("Label_2"), QStringLiteral("Reference ID:"), m_refName);
    m_label[3] = MakeLabel(frame, QStringLiteral("Label_3"), QStringLiteral("Award Body:"), m_examBoardList);
    m_label20 = MakeLabel(frame, QStringLiteral("Label_20"), QStringLiteral("Certificate Template:"), m_filename);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_label[0], 0, 0);
    grid->addWidget(m_awardName, 0, 1, 1, 2);
    grid->addWidget(m_label[2], 1, 0);
    grid->addWidget(m_refName, 1, 1, 1, 2);
    grid->addWidget(m_label[3], 2, 0);
    grid->addWidget(m_examBoardList, 2, 1, 1, 2);
    grid->addWidget(m_label20, 3, 0);
    grid->addWidget(m_filename, 3, 1);
    grid->addWidget(m_fileBtn, 3, 2);
    grid->addWidget(m_label[1], 4, 0);
    grid->addWidget(m_notes, 4, 1, 1, 2);

    MakeAddExitButtons(this, m_addBtn, m_canBtn, false);
    m_fileBtn->setAutoDefault(false);
    // An empty Tag reads as key 0, which Save and maySave take for a new award.
    m_addBtn->setProperty("Tag", QString());
    LayOutEditor(this, frame, m_addBtn, m_canBtn);

    ctl::nameControlsFromLabels(this);
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    const auto changed = [this] { m_dataChanged = true; };
    connect(m_awardName, &QLineEdit::textChanged, this, [this] { AwardName_Change(); });
    for (QLineEdit* box : {m_refName, m_notes})
        connect(box, &QLineEdit::textChanged, this, changed);
    // Qt emits textEdited for the user's typing and not for text set by code, so refilling the
    // list does not mark the award as changed. The plain boxes above use textChanged, so there an
    // opener's filling does count and DataChanged has to be reset afterwards.
    connect(m_examBoardList->lineEdit(), &QLineEdit::textEdited, this, changed);
    connect(m_examBoardList, QOverload<int>::of(&QComboBox::activated), this, changed);
    connect(m_examBoardList->lineEdit(), &QLineEdit::editingFinished, this, [this] { ExamBoardList_Validate(); });
    m_examBoardList->lineEdit()->installEventFilter(this);
    connect(m_fileBtn, &QPushButton::clicked, this, [this] { FileBtn_Click(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load: the award bodies under the placeholder, which stands for none (0).
    refillBodies();
    m_examBoardList->setListIndex(0);
    // Typing a new award body makes an organisation.
    SetLookupClosed(m_examBoardList, GetSecurityRight(RightsArea::Organisations) < 2);
    // The name box is still empty and has sent no signal, so the handler is run by hand to mark
    // its label. It also sets m_dataChanged, which is why the flag is cleared after it.
    AwardName_Change();
    setFilenameTag(1);
    m_dataChanged = false;
    m_timer1->start();
}

qint32 frmAward::FilenameTag() const
{
    return m_filename->property("Tag").toString().toInt();
}

// The template's key travels as text in the box's Tag, beside the name the box displays. The two
// must be changed together, or Save would store another template than the one shown. Key 1 stands
// for no template.
void frmAward::setFilenameTag(qint32 reportRef)
{
    m_filename->setProperty("Tag", QString::number(reportRef));
}

void frmAward::AwardName_Change()
{
    SetLabelWarned(m_label[0], m_awardName->text().isEmpty());
    m_dataChanged = true;
}

void frmAward::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_dataChanged);
}

// The list is filled first and the placeholder then put on top, so index 0 is the entry with key
// 0, meaning no award body. A refill does not restore the earlier choice; BodyAdded selects its
// entry again by key.
void frmAward::refillBodies()
{
    ADO_Organisation_FillListAwardBoard(*m_examBoardList);
    m_examBoardList->insertItem(0, SelectOrTypeNewLabel(), QVariant::fromValue<qint32>(0));
}

// Marks a newly made organisation as an award body before asking anything, so the mark stays even
// when the user declines to fill in the details. After the organisation editor closes, the list is
// read again, since the name may have been changed there, and the entry is found by its key.
bool frmAward::BodyAdded(qint32 organRef, const QString& typed)
{
    ADO_Organisations_MarkAwardBoard(organRef);
    if (dlg::messageBox(QStringLiteral("Would you like to fill in the information for this new Organisation '") + typed
                            + QStringLiteral("'?"),
                        dlg::YesNo | dlg::Question, QStringLiteral("Organisation Information"))
        != dlg::Yes)
        return false;
    // The organisation editor may leave its own outcome in DialogResult, so the value from before
    // is put back for whoever opened this dialog.
    const qint32 result = DialogResult;
    OpenOrganisationEditor(organRef, true, this);
    DialogResult = result;
    refillBodies();
    const int index = m_examBoardList->findEntryData(organRef);
    if (index >= 0) {
        m_examBoardList->setListIndex(index);
        m_examBoardList->setEditText(m_examBoardList->itemText(index));
    }
    return true;
}

void frmAward::ExamBoardList_Validate()
{
    // A message box opened during the check takes the focus from the list, and that makes
    // editingFinished fire again. The flag stops this second check, and the rollback clears it on
    // leaving.
    if (m_checking)
        return;
    const QScopedValueRollback<bool> checking(m_checking, true);
    LookupAddition addition;
    addition.add = [](const QString& name, const QString& reference) {
        const qint32 key = Contact_AddItem(kOrganisationsKind, name, reference);
        // The placeholder organisation is never taken for a new one.
        return key == 1 ? -1 : key;
    };
    addition.refill = [this] { refillBodies(); };
    addition.added = [this](qint32 key, const QString& typed) { return BodyAdded(key, typed); };
    CheckLookupText(*m_examBoardList, addition);
}

void frmAward::FileBtn_Click()
{
    // Cleared first, so that a picker closed without a choice leaves 0 and the template stays as
    // it was. Above 0 is the key of the chosen template, below 0 takes the template away.
    DialogResult = 0;
    QDialog* picker = LoadRegisteredScreen(QStringLiteral("frmSelectFile"));
    if (!picker)
        return;
    // Opened on the current template, when there is one.
    const qint32 current = FilenameTag();
    // Keys 0 and 1 both mean no template, so there is nothing to preselect. Preset is invoked by
    // name because the picker is known here only as a QDialog.
    if (current > 1)
        QMetaObject::invokeMethod(picker, "Preset", Q_ARG(qint32, current));
    dlg::showModal(picker);
    if (DialogResult > 0) {
        setFilenameTag(DialogResult);
        m_filename->setText(DialogResultText);
    } else if (DialogResult < 0) {
        setFilenameTag(1);
        m_filename->setText(QString());
    }
    m_dataChanged = true;
}

bool frmAward::Save()
{
    // The description label stands for its box here; nothing is written while a required field is
    // missing.
    if (ReportMissingFields({m_label[0]}, u'\r'))
        return false;
    const qint32 stored = m_addBtn->property("Tag").toString().toInt();
    // No certificate is 1; a stored 0 is saved as 1.
    if (FilenameTag() < 1)
        setFilenameTag(1);
    // Taken after the template key is corrected, so that the comparison, the write and the new
    // m_shown all use the same values.
    const AwardFields fields = fieldsNow();
    // Built before the write and asked after it, so that a record deleted in between can be told
    // from one that was already gone.
    const RecordNames names(
        {{records::Award, stored, QStringLiteral("award"), fields.name, true},
         {records::Organisation, fields.board, QStringLiteral("award body"), m_examBoardList->currentText()},
         {records::Document, fields.reportRef, QStringLiteral("certificate template"), m_filename->text()}});
    DialogResult = stored > 0 ? Course_UpdateExamAward(stored, fields, m_shown)
                              : Course_AddExamAward(fields.name, fields.reference, fields.notes, fields.reportRef,
                                                    fields.board);
    // An award body another copy deleted: the list is read again for a new choice.
    if (names.wentMeanwhile(records::Organisation))
        ChooseLookupAgain(*m_examBoardList, [this] { refillBodies(); });
    // Both the key and the name go, so the next save stores no template instead of the deleted
    // one.
    if (names.wentMeanwhile(records::Document)) {
        setFilenameTag(1);
        m_filename->clear();
    }
    // A failed save leaves m_dataChanged set and m_shown untouched, so the edits still count as
    // unsaved and the next try compares with the same stored values.
    if (DialogResult < 1)
        return false;
    DialogResultText = FormatCodedName(fields.reference, fields.name);
    // Saved again while open, only what changes from here on is written.
    m_shown = fields;
    m_dataChanged = false;
    m_saved = true;
    return true;
}

AwardFields frmAward::fieldsNow() const
{
    return {m_awardName->text(), m_refName->text(), m_notes->text(), FilenameTag(),
            ChosenLookupData(*m_examBoardList, 0)};
}

void frmAward::fieldsShown()
{
    m_shown = fieldsNow();
}

bool frmAward::maySave() const
{
    // An empty Tag gives 0 and asks for level 2; a Tag of "17" is a stored award and asks for
    // level 3.
    return GetSecurityRight(RightsArea::Awards) >= (m_addBtn->property("Tag").toString().toInt() > 0 ? 3 : 2);
}

bool frmAward::hasUnsavedChanges() const
{
    // With the save button hidden the user could not save, so changes do not count. isHidden is
    // true only after an explicit hide, so a dialog not yet on screen is not mistaken for a
    // read-only one.
    return m_dataChanged && !m_addBtn->isHidden();
}

bool frmAward::eventFilter(QObject* watched, QEvent* event)
{
    // Keys for the award body are judged before the edit box sees them. Returning true swallows
    // the key, so an Enter that validates the text goes no further than this dialog's check.
    if (watched == m_examBoardList->lineEdit() && event->type() == QEvent::KeyPress) {
        switch (TypedLookupKey(*m_examBoardList, *static_cast<QKeyEvent*>(event), kBodyLength)) {
        case LookupKey::Discard: return true;
        case LookupKey::Validate: ExamBoardList_Validate(); return true;
        case LookupKey::Pass: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
