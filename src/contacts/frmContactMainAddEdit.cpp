/*
 * Edits one entry of a simple reference list, or a characteristic together with its percentage and
 * amount discounts. OpenEntryEditor builds a fresh editor, Open prepares it from the opening data,
 * and the base class shows it and handles the name and reference. On saving, store() chooses the
 * database call by list kind and by whether a key exists. For a characteristic it also compares
 * against the values kept at opening, so Open has to finish before the user can save.
 */
#include "contacts/frmContactMainAddEdit.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "courses/data/CourseModule.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/System.h"
#include "shell/UsersModule.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Must equal the kind under which the contact screen lists "Characteristics"; store() uses it to
// choose the calls that carry discounts.
constexpr qint32 kCharacteristicKind = 6;

// Two places at most, trailing zeros and a bare separator dropped: 12.50 reads 12.5, 7.00 reads 7.
QString shortestText(Currency value)
{
    // Zeros are trimmed only behind a decimal separator, since a bare "100" would otherwise shrink
    // to "1". The loop cannot pass the separator: "100.00" becomes "100." and then "100".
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
    // On failure the value is left untouched, which lets fieldValue fall back on a freshly built
    // Currency. Blank text is refused explicitly, whatever the conversion made of it.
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

// With a point as separator, "12.50" gives "12.5", "100" stays "100", "100.01" gives "0" and "abc"
// gives "0.00". The limit is tested after the value has been brought to two places.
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

// The discount boxes are built for every list but start hidden; Open shows them for a
// characteristic. They start at "0", which is also what a new characteristic stores if nobody
// changes them. Their change flag hangs on textEdited, which Qt emits for typing but not for
// setText, so filling them leaves the flag alone.
frmContactMainAddEdit::frmContactMainAddEdit(QWidget* parent)
    : ListEntryEditor(QStringLiteral("frmContactMainAddEdit"), parent)
{
    setWindowTitle(QStringLiteral("Link"));
    Percentage = MakeTextBox(this, QStringLiteral("Percentage"), 10);
    HardDiscount = MakeTextBox(this, QStringLiteral("HardDiscount"), 10);
    Percentage->setText(QStringLiteral("0"));
    HardDiscount->setText(QStringLiteral("0"));
    Label[1] = MakeLabel(this, QStringLiteral("Label_1"), QStringLiteral("Discount %"), Percentage);
    Label[2] = MakeLabel(this, QStringLiteral("Label_2"), QStringLiteral("Discount Amount"), HardDiscount);
    for (QWidget* w : {static_cast<QWidget*>(Label[1]), static_cast<QWidget*>(Percentage),
                       static_cast<QWidget*>(Label[2]), static_cast<QWidget*>(HardDiscount)})
        w->hide();
    // A discount the user changes is a change to save; the normalising rewrite is not.
    for (QLineEdit* box : {Percentage, HardDiscount})
        connect(box, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // editingFinished comes on Enter or when focus leaves, so text is normalised once typing is
    // done and not in the middle of a number.
    connect(Percentage, &QLineEdit::editingFinished, this, [this] { Percentage_Validate(); });
    connect(HardDiscount, &QLineEdit::editingFinished, this, [this] { HardDiscount_Validate(); });
    finishForm({{Label[1], Percentage}, {Label[2], HardDiscount}});
}

// The characteristic flag decides the layout here, while the list kind decides the call in
// store(), so an opener must set the two in agreement.
void frmContactMainAddEdit::Open(const EntryEditorOpening& opening)
{
    // Set first because readStored() and store() both depend on it.
    m_listKind = opening.listKind;
    beginOpening(opening, opening.nameLength);
    if (opening.characteristic) {
        for (QWidget* w : {static_cast<QWidget*>(Label[1]), static_cast<QWidget*>(Percentage),
                           static_cast<QWidget*>(Label[2]), static_cast<QWidget*>(HardDiscount)})
            w->show();
        // The text is appended to the existing label, so Open is meant to run once per editor; a
        // second run would append it again.
        Label[2]->setText(Label[2]->text() + QLatin1Char(' ') + GetSystemValue(2));
        if (opening.key > 0) {
            Percentage->setText(Contact_GetConcessionPercent(opening.key).toLocaleText(2));
            HardDiscount->setText(Contact_GetConcesionDiscount(opening.key).toLocaleText(2));
            // Kept as displayed text; store() compares the boxes with these to decide whether
            // enrolments need new prices.
            m_openingPercentage = Percentage->text();
            m_openingDiscount = HardDiscount->text();
        }
        // Adding a characteristic sets its discounts too: the same right guards both.
        if (GetSecurityRight(ContactDiscountArea) < 9) {
            // Locked boxes still take part in a save with the values they show: the stored ones,
            // or 0 for a new characteristic.
            Percentage->setReadOnly(true);
            HardDiscount->setReadOnly(true);
        }
    }
    endOpening(opening);
    // Taken last, so the copy holds the name and reference as the finished opening left them.
    if (opening.characteristic && opening.key > 0)
        m_shown = gatherConcession();
}

ConcessionRecord frmContactMainAddEdit::gatherConcession() const
{
    // Parses the boxes just as store() does, so an untouched field compares equal to its loaded
    // value.
    return {CatName->text(), fieldValue(Percentage), fieldValue(HardDiscount), RefName->text()};
}

void frmContactMainAddEdit::readStored(qint32 key)
{
    GetContactRefListTable(m_listKind, key, this);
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

// A storedKey of 0 adds and any other key updates. The result is the saved key from 1 upwards, and
// anything lower counts as not saved.
qint32 frmContactMainAddEdit::store(const QString& name, const QString& reference, qint32 storedKey)
{
    if (m_listKind != kCharacteristicKind)
        return storedKey == 0 ? Contact_AddItem(m_listKind, name, reference)
                              : Contact_UpdateItem(m_listKind, name, storedKey, reference);
    const ConcessionRecord r{name, fieldValue(Percentage), fieldValue(HardDiscount), reference};
    const Currency percentage = r.percentage;
    const Currency discount = r.discount;
    if (storedKey == 0)
        return Contact_AddConcession(name, percentage, discount, reference);
    // m_shown tells the update what was loaded. It moves on to r only after success, so a retry
    // after a refusal still compares with the loaded values.
    const qint32 result = Contact_UpdateConcession(storedKey, r, m_shown);
    if (result >= 1)
        m_shown = r;
    // Only a stored change re-prices: after a refused update the enrolments carrying this name
    // may belong to another characteristic.
    if (result >= 1 && (Percentage->text() != m_openingPercentage || HardDiscount->text() != m_openingDiscount))
        Course_ChangePercentage(name, percentage, discount);
    return result;
}

int OpenEntryEditor(const EntryEditorOpening& opening, QWidget* parent)
{
    frmContactMainAddEdit editor(parent);
    editor.Open(opening);
    return editor.showOpened();
}
