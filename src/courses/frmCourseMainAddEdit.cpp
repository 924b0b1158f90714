#include "courses/frmCourseMainAddEdit.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "courses/data/CourseModule.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

qint32 CourseItemKind(const QString& listTag)
{
    if (listTag == QLatin1String("1"))
        return 3;
    if (listTag == QLatin1String("2"))
        return 8;
    if (listTag == QLatin1String("3"))
        return 7;
    return 0;
}

frmCourseMainAddEdit::frmCourseMainAddEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCourseMainAddEdit"));
    RefName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    CatName = MakeTextBox(this, QStringLiteral("CatName"), 50);
    Label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Description:"), CatName);
    Label[3] = MakeLabel(this, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), RefName);
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    AddBtn->setDefault(true);
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    CanBtn->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label[3], 0, 0);
    grid->addWidget(RefName, 0, 1);
    grid->addWidget(Label[0], 1, 0);
    grid->addWidget(CatName, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(RefName, &QLineEdit::textChanged, this, [this] { m_dataChanged = true; });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    CatName_Change();
    Timer1->start();
}

void frmCourseMainAddEdit::Open(const CourseItemOpening& opening)
{
    setWindowTitle(opening.caption);
    if (!opening.nameCaption.isEmpty())
        Label[0]->setText(opening.nameCaption);
    m_listTag = opening.listTag;
    m_storedKey = opening.key > 0 ? QString::number(opening.key) : QString();
    CatName->setMaxLength(50);
    if (opening.key > 0) {
        AddBtn->setText(QStringLiteral("&Update"));
        GetExamRefListTable(CourseItemKind(opening.listTag), opening.key, this);
        if (opening.readOnly) {
            m_readOnly = true;
            CatName->setReadOnly(true);
            RefName->setReadOnly(true);
            AddBtn->hide();
        }
    }
    m_dataChanged = false;
}

void frmCourseMainAddEdit::CatName_Change()
{
    SetLabelWarned(Label[0], CatName->text().isEmpty());
    m_dataChanged = true;
}

void frmCourseMainAddEdit::Timer1_Timer()
{
    PaintSaveButton(AddBtn, m_dataChanged);
}

bool frmCourseMainAddEdit::Save()
{
    // A read-only editor has no save button, and no other way to save either.
    if (m_readOnly)
        return false;
    if (ReportMissingFields({Label[0]}, u'\r'))
        return false;
    const QString name = CatName->text();
    const QString reference = RefName->text();
    const qint32 kind = CourseItemKind(m_listTag);
    DialogResult = m_storedKey.isEmpty() ? Course_AddItem(kind, name, reference)
                                         : Course_UpdateItem(kind, name, m_storedKey.toInt(), reference);
    if (DialogResult < 1)
        return false;
    DialogResultText = FormatCodedName(reference, name);
    m_dataChanged = false;
    m_saved = true;
    return true;
}

void frmCourseMainAddEdit::AddBtn_Click()
{
    if (Save()) {
        Timer1->stop();
        QDialog::accept();
    }
}

void frmCourseMainAddEdit::CanBtn_Click()
{
    DialogResult = 0;
    reject();
}

void frmCourseMainAddEdit::reject()
{
    if (CloseEditorUnlessKept(m_dataChanged && !m_readOnly, m_saved, Timer1, [this] { return Save(); }))
        QDialog::reject();
}

int OpenCourseItemEditor(const CourseItemOpening& opening, QWidget* parent)
{
    frmCourseMainAddEdit editor(parent);
    editor.Open(opening);
    DialogResult = 0;
    dlg::showModal(&editor);
    return DialogResult;
}
