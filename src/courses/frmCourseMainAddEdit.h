#pragma once
// The editor of one entry of the simple course-side lists (characteristics, assessment
// subjects, assessment types): a name and a free reference text. Openers prepare it through
// CourseItemOpening and read DialogResult and DialogResultText after it closes.
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What an opener sets before the editor is shown.
struct CourseItemOpening {
    QString caption;
    // The form's tag: "1" characteristics, "2" assessment subjects, "3" assessment types.
    QString listTag = QStringLiteral("1");
    qint32 key = 0; // 0 adds a new entry
    bool readOnly = false;
    QString nameCaption; // the name label's caption, when not "Description:"
};

class frmCourseMainAddEdit : public QDialog {
    Q_OBJECT
public:
    explicit frmCourseMainAddEdit(QWidget* parent = nullptr);

    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // The opener's part: caption, tags, limits and, for a stored entry, its fields.
    void Open(const CourseItemOpening& opening);

    void AddBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();

    QLineEdit* RefName = nullptr;
    QLineEdit* CatName = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // 0 "Description:", 3 "Reference ID:" (1 and 2 are not on this form).
    std::array<QLabel*, 4> Label{};

public slots:
    // Esc, the close box and Exit: the close question, which may keep the dialog open.
    void reject() override;

private:
    void CatName_Change();
    bool Save();

    bool m_dataChanged = false;
    bool m_readOnly = false;
    bool m_saved = false;
    QString m_listTag;
    QString m_storedKey;
};

// The list kind of a form tag: "1" characteristics (3), "2" subjects (8), "3" types (7); 0 else.
qint32 CourseItemKind(const QString& listTag);

// Opens a fresh editor as the opening says and shows it modal; DialogResult after it has
// closed (the saved key, or 0 or less when nothing was saved).
int OpenCourseItemEditor(const CourseItemOpening& opening, QWidget* parent = nullptr);
