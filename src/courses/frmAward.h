#pragma once
// The award editor: an award's name, reference, award body (chosen, or typed and created as a
// new organisation marked as an award body), certificate template and notes. Filled by
// Course_ShowExamAward; the record's key is the "Tag" text of AddBtn ("" for a new award).
#include "courses/data/AwardEditorView.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

class frmAward : public QDialog, public AwardEditorView {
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

    // ---- handlers (public for the openers and for tests)
    void ExamBoardList_Validate();
    void FileBtn_Click();
    // The save; false when it was refused or failed, the editor staying open with its input.
    bool AddBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();

public slots:
    // Esc, the close box and "E&xit": asks about unsaved changes, which may keep it open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AwardName_Change();
    bool BodyAdded(qint32 organRef, const QString& typed);
    void refillBodies();
    bool Save();

    bool m_dataChanged = false;
    bool m_saved = false;
    bool m_checking = false;
    QLineEdit *m_awardName, *m_refName, *m_notes, *m_filename;
    ctl::ComboBox* m_examBoardList;
    std::array<QLabel*, 4> m_label{};
    QLabel* m_label20;
    QPushButton *m_fileBtn, *m_addBtn, *m_canBtn;
    QTimer* m_timer1;
};
