#include "contacts/frmContactMainAddEdit.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "courses/data/CourseModule.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr qint32 kCharacteristicKind = 6;

// Two places at most, trailing zeros and a bare separator dropped: 12.50 reads 12.5, 7.00 reads 7.
QString shortestText(Currency value)
{
    QString text = value.toLocaleText(2);
    const QString point = QLocale().decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

// The value typed, brought to two places; false for text that is no number.
bool twoPlaces(const QString& text, Currency& value)
{
    bool ok = false;
    const Currency typed = Currency::fromLocaleText(text, &ok);
    if (!ok || text.trimmed().isEmpty())
        return false;
    value = Currency::fromText(typed.toText(2));
    return true;
}

// The amount a discount box holds; text that is no number counts as 0.
Currency fieldValue(const QLineEdit* box)
{
    Currency value;
    twoPlaces(box->text(), value);
    return value;
}

} // namespace

QString NormalisedPercentage(const QString& text)
{
    Currency value;
    if (!twoPlaces(text, value))
        return QStringLiteral("0.00");
    if (value > Currency::fromUnits(100))
        return QStringLiteral("0");
    return shortestText(value);
}

QString NormalisedAmount(const QString& text)
{
    Currency value;
    if (!twoPlaces(text, value))
        return QStringLiteral("0.00");
    return shortestText(value);
}

frmContactMainAddEdit::frmContactMainAddEdit(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmContactMainAddEdit"));
    setWindowTitle(QStringLiteral("Link"));
    RefName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    CatName = MakeTextBox(this, QStringLiteral("CatName"), 50);
    Percentage = MakeTextBox(this, QStringLiteral("Percentage"), 10);
    HardDiscount = MakeTextBox(this, QStringLiteral("HardDiscount"), 10);
    Percentage->setText(QStringLiteral("0"));
    HardDiscount->setText(QStringLiteral("0"));
    Label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Description:"), CatName);
    Label[1] = MakeLabel(this, QStringLiteral("Label_1"), QStringLiteral("Discount %"), Percentage);
    Label[2] = MakeLabel(this, QStringLiteral("Label_2"), QStringLiteral("Discount Amount"), HardDiscount);
    Label[3] = MakeLabel(this, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), RefName);
    MakeAddExitButtons(this, AddBtn, CanBtn);
    for (QWidget* w : {static_cast<QWidget*>(Label[1]), static_cast<QWidget*>(Percentage),
                       static_cast<QWidget*>(Label[2]), static_cast<QWidget*>(HardDiscount)})
        w->hide();

    LayOutEditor(
        this,
        MakeFieldGrid({{Label[3], RefName}, {Label[0], CatName}, {Label[1], Percentage}, {Label[2], HardDiscount}}),
        AddBtn, CanBtn);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(RefName, &QLineEdit::textChanged, this, [this] { m_warn = true; });
    // A discount the user changes is a change to save; the normalising rewrite is not.
    for (QLineEdit* box : {Percentage, HardDiscount})
        connect(box, &QLineEdit::textEdited, this, [this] { m_warn = true; });
    connect(Percentage, &QLineEdit::editingFinished, this, [this] { Percentage_Validate(); });
    connect(HardDiscount, &QLineEdit::editingFinished, this, [this] { HardDiscount_Validate(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    CatName_Change();
    m_warn = false;
    Timer1->start();
}

void frmContactMainAddEdit::Open(const EntryEditorOpening& opening)
{
    setWindowTitle(opening.caption);
    if (!opening.nameCaption.isEmpty())
        Label[0]->setText(opening.nameCaption);
    m_listKind = opening.listKind;
    m_storedKey = opening.key > 0 ? QString::number(opening.key) : QString();
    if (opening.key > 0)
        AddBtn->setText(QStringLiteral("&Update"));
    CatName->setMaxLength(opening.nameLength);
    if (opening.characteristic) {
        for (QWidget* w : {static_cast<QWidget*>(Label[1]), static_cast<QWidget*>(Percentage),
                           static_cast<QWidget*>(Label[2]), static_cast<QWidget*>(HardDiscount)})
            w->show();
        Label[2]->setText(Label[2]->text() + QLatin1Char(' ') + GetSystemValue(2));
        if (opening.key > 0) {
            Percentage->setText(Contact_GetConcessionPercent(opening.key).toLocaleText(2));
            HardDiscount->setText(Contact_GetConcesionDiscount(opening.key).toLocaleText(2));
            m_openingPercentage = Percentage->text();
            m_openingDiscount = HardDiscount->text();
        }
        // Adding a characteristic sets its discounts too: the same right guards both.
        if (GetSecurityRight(ContactDiscountArea) < 9) {
            Percentage->setReadOnly(true);
            HardDiscount->setReadOnly(true);
        }
    }
    if (opening.key > 0) {
        GetContactRefListTable(opening.listKind, opening.key, this);
        if (opening.readOnly) {
            m_readOnly = true;
            for (QLineEdit* box : {CatName, RefName, Percentage, HardDiscount})
                box->setReadOnly(true);
            AddBtn->hide();
        }
        m_warn = false;
    }
}

void frmContactMainAddEdit::CatName_Change()
{
    SetLabelWarned(Label[0], CatName->text().isEmpty());
    m_warn = true;
}

void frmContactMainAddEdit::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_warn);
}

void frmContactMainAddEdit::Percentage_Validate()
{
    if (!Percentage->isReadOnly())
        Percentage->setText(NormalisedPercentage(Percentage->text()));
}

void frmContactMainAddEdit::HardDiscount_Validate()
{
    if (!HardDiscount->isReadOnly())
        HardDiscount->setText(NormalisedAmount(HardDiscount->text()));
}

bool frmContactMainAddEdit::Save()
{
    // A read-only editor has no save button, and no other way to save either.
    if (m_readOnly)
        return false;
    if (ReportMissingFields({Label[0]}, u'\r'))
        return false;
    const QString name = CatName->text();
    const QString reference = RefName->text();
    const qint32 key = m_storedKey.toInt();
    const bool adding = m_storedKey.isEmpty();
    qint32 result = 0;
    if (m_listKind == kCharacteristicKind) {
        const Currency percentage = fieldValue(Percentage);
        const Currency discount = fieldValue(HardDiscount);
        result = adding ? Contact_AddConcession(name, percentage, discount, reference)
                        : Contact_UpdateConcession(name, key, percentage, discount, reference);
        // Only a stored change re-prices: after a refused update the enrolments carrying this
        // name may belong to another characteristic.
        if (!adding && result >= 1
            && (Percentage->text() != m_openingPercentage || HardDiscount->text() != m_openingDiscount))
            Course_ChangePercentage(name, percentage, discount);
    } else {
        result = adding ? Contact_AddItem(m_listKind, name, reference)
                        : Contact_UpdateItem(m_listKind, name, key, reference);
    }
    DialogResult = result;
    if (result < 1)
        return false;
    DialogResultText = FormatCodedName(reference, name);
    m_warn = false;
    m_saved = true;
    return true;
}

int OpenEntryEditor(const EntryEditorOpening& opening, QWidget* parent)
{
    frmContactMainAddEdit editor(parent);
    editor.Open(opening);
    DialogResult = 0;
    dlg::showModal(&editor);
    return DialogResult;
}
