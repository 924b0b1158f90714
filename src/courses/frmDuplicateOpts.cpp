/*
 * Builds a dialog of seven tick boxes and carries the shared DuplicateOptions byte into them and
 * back. The constructor ticks the boxes from the byte, and only ExitBtn_Click writes it, so
 * cancelling leaves the options as they were.
 */
#include "courses/frmDuplicateOpts.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

frmDuplicateOpts::frmDuplicateOpts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDuplicateOpts"));
    setWindowTitle(QStringLiteral("Duplicate Options"));
    auto* tabs = Named(new ctl::TabWidget(this), QStringLiteral("SSActiveTabs1"));
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Options"));
    auto* frame = Named(new QGroupBox(QStringLiteral("When copying a course, copy the following data:"), page),
                        QStringLiteral("Frame1"));
    auto* boxes = new QVBoxLayout(frame);
    // The position of a caption is its bit number: "Events" at index 1 stands for the value 2.
    // Reordering them would change the meaning of options already set, and there must be as many
    // captions as CopyChk has boxes.
    static const char* const captions[] = {"Characteristics", "Events", "Students Enrolled", "Staff", "Hierarchy",
                                           "Facilities",      "Venues"};
    for (int i = 0; i < int(CopyChk.size()); ++i) {
        CopyChk[i] = Named(new QCheckBox(QLatin1String(captions[i]), frame),
                           QStringLiteral("CopyChk_") + QString::number(i));
        boxes->addWidget(CopyChk[i]);
    }
    auto* pageBox = new QVBoxLayout(page);
    pageBox->addWidget(frame);

    // Creates both buttons and sets the two members, so it has to come before they are named and
    // connected.
    QDialogButtonBox* buttons = MakeOkCancelButtons(this, ExitBtn, CanBtn);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    CanBtn->setObjectName(QStringLiteral("CanBtn"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addWidget(buttons);
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    for (int i = 0; i < int(CopyChk.size()); ++i)
        CopyChk[i]->setChecked((DuplicateOptions >> i) & 1);
}

void frmDuplicateOpts::ExitBtn_Click()
{
    // Built up from zero rather than changed in place: boxes 0 and 2 ticked give 1 + 4 = 5. The
    // eighth bit has no box and always ends up clear.
    quint8 options = 0;
    for (int i = 0; i < int(CopyChk.size()); ++i)
        if (CopyChk[i]->isChecked())
            options |= quint8(1u << i);
    DuplicateOptions = options;
    accept();
}

void ShowDuplicateOptions(QWidget* parent)
{
    frmDuplicateOpts dialog(parent);
    dlg::showModal(&dialog);
}
