#pragma once
// The entry editor of a simple reference list (titles ... group types) and of a
// characteristic with its two discounts; the opener prepares it through EntryEditorOpening.
#include "core/Currency.h"
#include "contacts/ContactODBC.h"
#include "core/ListEntryEditor.h"

// What an opener sets before the editor is shown.
struct EntryEditorOpening : ListEntryOpening {
    qint32 listKind = 0;
    int nameLength = 50;
    bool characteristic = false; // the layout with the discount fields
};

class frmContactMainAddEdit : public ListEntryEditor {
    Q_OBJECT
public:
    explicit frmContactMainAddEdit(QWidget* parent = nullptr);

    bool Warn() const { return m_changed; }
    void setWarn(bool warn) { m_changed = warn; }

    // The opener's part: caption, list, limits and, for a stored entry, its fields; the opener
    // then shows the editor modal.
    void Open(const EntryEditorOpening& opening);

    void Percentage_Validate();
    void HardDiscount_Validate();

    // Label[1] "Discount %" and Label[2] "Discount Amount" belong to these.
    QLineEdit* Percentage = nullptr;
    QLineEdit* HardDiscount = nullptr;

private:
    void readStored(qint32 key) override;
    qint32 store(const QString& name, const QString& reference, qint32 storedKey) override;
    bool maySave() const override { return !m_readOnly; }

    qint32 m_listKind = 0;
    // The characteristic as loaded: a save writes only the fields that differ.
    ConcessionRecord m_shown;
    ConcessionRecord gatherConcession() const;
    QString m_openingPercentage;
    QString m_openingDiscount;
};

// The percentage as the editor writes it back: two places at most in the shortest form,
// "0" above 100, "0.00" for text that is no number.
QString NormalisedPercentage(const QString& text);
// The same for an amount, without bounds.
QString NormalisedAmount(const QString& text);

// Opens a fresh entry editor as the opening says and shows it modal; DialogResult after it
// has closed (the saved key, or 0 or less when nothing was saved).
int OpenEntryEditor(const EntryEditorOpening& opening, QWidget* parent = nullptr);
