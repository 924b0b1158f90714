#pragma once
// The award editor: an award's name, reference, award body (chosen, or typed and created as a
// new organisation marked as an award body), certificate template and notes. Filled by
// Course_ShowExamAward; the record's key is the "Tag" text of AddBtn ("" for a new award).
#include "core/EditorDialog.h"
#include "courses/data/AwardEditorView.h"
#include "courses/data/CourseModule.h"

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

class frmAward : public EditorDialog, public AwardEditorView {
    Q_OBJECT
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
public:
    explicit frmAward(QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // ---- AwardEditorView
    QLineEdit& AwardName() override { return *m_awardName; }
    QLineEdit& RefName() override { return *m_refName; }
    QLineEdit& Notes() override { return *m_notes; }
    QLineEdit& Filename() override { return *m_filename; }
    qint32 FilenameTag() const override;
    void setFilenameTag(qint32 reportRef) override;
    ctl::ComboBox& ExamBoardList() override { return *m_examBoardList; }
    void fieldsShown() override;

    // ---- handlers (public for the openers and for tests)
    void ExamBoardList_Validate();
    void FileBtn_Click();
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AwardName_Change();
    bool BodyAdded(qint32 organRef, const QString& typed);
    void refillBodies();
    AwardFields fieldsNow() const;
    bool Save() override;
    bool hasUnsavedChanges() const override;
    // Level 2 in the awards area adds, 3 updates.
    bool maySave() const override;
    QTimer* editorTimer() const override { return m_timer1; }

    bool m_dataChanged = false;
    bool m_checking = false;
    // The award as shown when it was loaded or last saved; a save writes only what differs.
    std::optional<AwardFields> m_shown;
    QLineEdit *m_awardName, *m_refName, *m_notes, *m_filename;
    ctl::ComboBox* m_examBoardList;
    std::array<QLabel*, 4> m_label{};
    QLabel* m_label20;
    QPushButton *m_fileBtn, *m_addBtn, *m_canBtn;
    QTimer* m_timer1;
};
