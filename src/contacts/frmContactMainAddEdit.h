#pragma once
// The entry editor of a simple reference list (titles ... group types) and of a
// characteristic with its two discounts; the opener prepares it through EntryEditorOpening.
#include "core/Currency.h"
#include "core/EditorDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What an opener sets before the editor is shown.
struct EntryEditorOpening {
    QString caption;
    qint32 listKind = 0;
    qint32 key = 0; // 0 adds a new entry
    int nameLength = 50;
    bool characteristic = false; // the layout with the discount fields
    bool readOnly = false;
    QString nameCaption; // the name label's caption, when not "Description:"
};

class frmContactMainAddEdit : public EditorDialog {
    Q_OBJECT
public:
    explicit frmContactMainAddEdit(QWidget* parent = nullptr);

    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }

    // Steps 2 to 9 of the opening protocol; the opener then shows the editor modal.
    void Open(const EntryEditorOpening& opening);

    void Percentage_Validate();
    void HardDiscount_Validate();
    void Timer1_Timer();

    QLineEdit* RefName = nullptr;
    QLineEdit* CatName = nullptr;
    QLineEdit* Percentage = nullptr;
    QLineEdit* HardDiscount = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // 0 "Description:", 1 "Discount %", 2 "Discount Amount", 3 "Reference ID:".
    std::array<QLabel*, 4> Label{};

private:
    void CatName_Change();
    bool Save() override;
    bool hasUnsavedChanges() const override { return m_warn && !m_readOnly; }
    bool maySave() const override { return !m_readOnly; }
    QTimer* editorTimer() const override { return Timer1; }

    bool m_warn = false;
    bool m_readOnly = false;
    qint32 m_listKind = 0;
    QString m_storedKey;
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
