#pragma once
// What the attribute dialog and the value dialog share: a required name, the save and exit
// buttons, the timer that paints the save button and the close prompt.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class AttributeNameDialog : public QDialog {
    Q_OBJECT
public:
    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }
    // Read-only: the name locked, the save button hidden, and the save refused.
    virtual void setViewOnly();
    bool viewOnly() const { return m_viewOnly; }

    QLineEdit* AttribName = nullptr;
    QLabel* Label0 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // The key being edited (AddBtn's tag); empty when adding.
    QString AddBtnTag;

    void AddBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();

public slots:
    // Esc, the close box and Exit: the close prompt, which may keep the dialog open.
    void reject() override;

protected:
    explicit AttributeNameDialog(QWidget* parent);
    // Lays out the name row and the buttons around the dialog's own rows.
    void layOut(QWidget* middle);
    // Runs the name's change handler and clears Warn.
    void Form_Load();
    // The dialog's own checks and write: true when DialogResult holds a saved key.
    virtual bool saveRecord() = 0;

private:
    void AttribName_Change();
    bool Save();

    bool m_warn = false;
    bool m_viewOnly = false;
};
