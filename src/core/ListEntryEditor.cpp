/*
 * Gives the editors of simple lists their shared form and their shared way of opening and saving,
 * while a subclass supplies readStored, store and any extra fields. The subclass makes its own
 * fields, then calls finishForm, which creates the buttons; beginOpening and endOpening follow,
 * and showOpened runs the dialog. The results go to the caller through the globals DialogResult
 * and DialogResultText.
 */
#include "core/ListEntryEditor.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

ListEntryEditor::ListEntryEditor(const QString& name, QWidget* parent) : EditorDialog(parent)
{
    setObjectName(name);
    RefName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    CatName = MakeTextBox(this, QStringLiteral("CatName"), 50);
    // Names such as "English Second Language" show whole.
    ShowCharacters(CatName, 36);
    Label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Description:"), CatName);
    Label[3] = MakeLabel(this, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), RefName);
}

void ListEntryEditor::finishForm(std::initializer_list<std::pair<QWidget*, QWidget*>> ownRows)
{
    MakeAddExitButtons(this, AddBtn, CanBtn);
    QGridLayout* grid = MakeFieldGrid({{Label[3], RefName}, {Label[0], CatName}});
    for (const auto& [label, field] : ownRows) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    }
    LayOutEditor(this, grid, AddBtn, CanBtn);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(RefName, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    CatName_Change();
    m_changed = false;
    Timer1->start();
}

void ListEntryEditor::beginOpening(const ListEntryOpening& opening, int nameLength)
{
    setWindowTitle(opening.caption);
    if (!opening.nameCaption.isEmpty())
        Label[0]->setText(opening.nameCaption);
    // An empty key stands for a new entry: Save turns it into 0, which tells store to add one.
    m_storedKey = opening.key > 0 ? QString::number(opening.key) : QString();
    if (opening.key > 0)
        AddBtn->setText(QStringLiteral("&Update"));
    LimitTyping(CatName, nameLength);
}

void ListEntryEditor::endOpening(const ListEntryOpening& opening)
{
    if (opening.key > 0) {
        // Filling the boxes fires their change signals, so m_changed is cleared only at the end.
        readStored(opening.key);
        if (opening.readOnly) {
            m_readOnly = true;
            // Finds the subclass's text boxes too, not only the two made here.
            for (QLineEdit* box : findChildren<QLineEdit*>())
                box->setReadOnly(true);
            AddBtn->hide();
        }
    }
    m_changed = false;
}

void ListEntryEditor::CatName_Change()
{
    SetLabelWarned(Label[0], CatName->text().isEmpty());
    m_changed = true;
}

void ListEntryEditor::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_changed);
}

bool ListEntryEditor::Save()
{
    // A read-only editor has no save button, and no other way to save either.
    if (m_readOnly)
        return false;
    // Only the name is required; without a reference, FormatCodedName returns the name alone.
    if (ReportMissingFields({Label[0]}, u'\r'))
        return false;
    const QString name = CatName->text();
    const QString reference = RefName->text();
    // Set even when store fails, so showOpened then returns a value below 1; the form stays marked
    // as changed.
    DialogResult = store(name, reference, m_storedKey.toInt());
    if (DialogResult < 1)
        return false;
    DialogResultText = FormatCodedName(reference, name);
    m_changed = false;
    m_saved = true;
    return true;
}

int ListEntryEditor::showOpened()
{
    // The global may still hold the key from an earlier dialog, which would look like a save if
    // this one is closed without saving.
    DialogResult = 0;
    dlg::showModal(this);
    return DialogResult;
}
