#pragma once
// The button strip at the foot of every wizard: Help, < Back, Next >, Finish, Cancel.
// Bound to the wizard's page tabs it either turns the pages itself (mode 0) or only
// reports each click (mode 1).
#include <QPointer>
#include <QWidget>

class QFrame;
class QPushButton;
class QTabWidget;

class SSWizardNavBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int NavigationMode READ NavigationMode WRITE setNavigationMode STORED true)
public:
    // Indexes of the buttons, for EnableNavButton and OnNavButton.
    enum Button { Help = 0, Back = 1, Next = 2, Finish = 3, Cancel = 4 };

    explicit SSWizardNavBar(QWidget* parent = nullptr);

    int NavigationMode() const { return m_navigationMode; }
    void setNavigationMode(int mode) { m_navigationMode = mode; }
    // Binds the bar to tabs when it is a tab widget, then sets Back, Next and Finish;
    // anything else is ignored.
    void SetTabControl(QObject* tabs);
    void EnableNavButton(int index, bool enabled);

    QPushButton* cmdNav(int index) const;
    QTabWidget* TabControl() const { return m_tabs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Mode 1: every click; mode 0: Help, Finish and Cancel while tabs are bound.
    void OnNavButton(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void cmdNav_Click(int index);
    void Navigate(int index);
    void UpdateButtons();
    void layoutButtons();
    void paintLines();
    QSize buttonSize() const;
    bool tabAvailable(int index) const;

    QPushButton* m_cmdNav[5] = {};
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QPointer<QTabWidget> m_tabs;
    int m_navigationMode = 0;
};
