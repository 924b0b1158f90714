#pragma once
// "Adding Event(s)": a course's run of events from a start date and a number of events, on
// consecutive days or on ticked weekdays repeated every 7, 14 or 28 days with exclusion ranges
// skipped, each with the staff, venues and facilities of the "Resources" tab booked on it. The
// opener puts the course key in ExitBtn's "Tag" and the course's event count in EventNo's
// "Tag"; DialogResult is 1 after a run was written (or may have been), 0 otherwise.
#include "events/EventRunPlan.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimeEdit;
namespace ctl {
class ComboBox;
class DatePicker;
class ListView;
class TreeView;
} // namespace ctl
namespace restree {
class ResourceTree;
}
struct RunResource;

class frmAddEvents : public QDialog {
    Q_OBJECT
public:
    explicit frmAddEvents(QWidget* parent = nullptr);
    ~frmAddEvents() override;

    // ---- the run
    void EDate_Change();
    void DayCheck_Click();
    void RegEventChk_Click();
    // Puts the time pair the right way round (index 0 Monday .. 6 Sunday, 7 consecutive days).
    void TimeTo_LostFocus(int index);
    void EventNo_Change();
    void EventNo_Validate();
    void TabStrip1_TabChange();
    void NewDateBtn_Click();
    void AddDate_Click();
    void DelEBtn_Click();
    void DoBtn_Click();
    void ExitBtn_Click();

    // ---- the "Resources" tab
    void ShowEventList_Click();
    void ResourceList_Click();
    void AddResourceBtn_Click();
    void DeleteResourceBtn_Click();
    void SelectAllResourceBtn_Click();
    void ExpandBtn_Click();
    void CollaspeBtn_Click();
    void RefreshResourceList();
    // The clash lines of one event: "Facility:", "Staff:" or "Venue:", the item's name, a line break
    // for each resource of the run not booked on it (by position in RunResources()).
    QString BookEventResources(const QList<qsizetype>& refused) const;
    // The resources of the hidden tree, in its order, with their names.
    QList<RunResource> RunResources(QStringList* names = nullptr) const;

    // The run as the controls describe it.
    EventRunSpec RunSpec() const;

    QTabWidget* TabStrip1 = nullptr;
    ctl::DatePicker* EDate = nullptr;
    QLineEdit* EventNo = nullptr;
    QCheckBox* RegEventChk = nullptr;
    QGroupBox* NoRegEventFrame = nullptr;
    QGroupBox* RegEventFrame = nullptr;
    std::array<QCheckBox*, 7> DayCheck{};
    std::array<QTimeEdit*, 8> TimeFrom{};
    std::array<QTimeEdit*, 8> TimeTo{};
    // 1..14: the weekdays' "Start Time:" and "End Time:".
    std::array<QLabel*, 15> Label{};
    ctl::ComboBox* EventFollow = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* DoBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    ctl::ComboBox* ExcludeList = nullptr;
    QPushButton* AddDate = nullptr;
    QPushButton* NewDateBtn = nullptr;
    QPushButton* DelEBtn = nullptr;
    ctl::ListView* Exclusions = nullptr;

    ctl::ComboBox* ShowEventList = nullptr;
    ctl::TreeView* ResourceList = nullptr;
    ctl::TreeView* MasterResourceList = nullptr;
    QPushButton* AddResourceBtn = nullptr;
    QPushButton* DeleteResourceBtn = nullptr;
    QPushButton* SelectAllResourceBtn = nullptr;
    QPushButton* ExpandBtn = nullptr;
    QPushButton* CollaspeBtn = nullptr;

public slots:
    // However the dialog closes without a run, nothing is handed back.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void ApplyUserRights();
    QWidget* buildEventsTab();
    QWidget* buildExclusionsTab();
    QWidget* buildResourcesTab();
    void fillExcludeList();
    qint32 courseRef() const;
    // After a run whose COMMIT went unanswered: the course's events as stored now, and the
    // user told; false when they could not be read yet (the next run reads them first).
    bool readAgainAfterDoubt();

    std::unique_ptr<restree::ResourceTree> m_tree;
    // The type letter of the focused resource node; 0 for the root.
    int FocusLetter = 0;
    QTime m_lastStart;
    QTime m_lastEnd;
    // A run may be stored though none was reported written: the opener reads the course's
    // events again whatever happens next.
    bool m_mayBeStored = false;
    bool m_mustReadAgain = false;
};

// Registers the generator for the course editor's "Add Events" (LoadRegisteredScreen).
void RegisterEventRuns();
