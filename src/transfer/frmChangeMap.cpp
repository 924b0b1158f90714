/*
 * Offers a drop list and a check box, and hands the choice back through DialogResult and
 * DialogResultText, which the class does not declare itself. The constructor adds no entries to
 * FieldList, so the caller fills it before showing the dialog.
 */
#include "transfer/frmChangeMap.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmChangeMap::frmChangeMap(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeMap"));
    setWindowTitle(QStringLiteral("Change Mapping"));
    auto* layout = new QVBoxLayout(this);
    // Made before its label, which takes it as an argument.
    FieldList = MakeDropList(this, QStringLiteral("FieldList"));
    Label1 = MakeLabel(this, QStringLiteral("Label1"),
                       QStringLiteral("Select a Tolvenbrook field to map to the text field"), FieldList);
    Label1->setWordWrap(true);
    ImportField = Named(new QCheckBox(QStringLiteral("&Import this field"), this), QStringLiteral("ImportField"));
    layout->addWidget(Label1);
    layout->addWidget(FieldList);
    layout->addWidget(ImportField);
    auto* buttons = MakeOkCancelButtons(this, ExitBtn, CanBtn);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    CanBtn->setObjectName(QStringLiteral("CanBtn"));
    layout->addWidget(buttons);
    connect(ExitBtn, &QPushButton::clicked, this, &frmChangeMap::ExitBtn_Click);
    connect(CanBtn, &QPushButton::clicked, this, &frmChangeMap::CanBtn_Click);
}

void frmChangeMap::ExitBtn_Click()
{
    const int i = FieldList->listIndex();
    const QString text = i >= 0 ? FieldList->itemText(i) : QString();
    // A ticked box with entry data 4 gives 4; an unticked box, no selection or an empty label
    // gives 0. The text is handed back even when the result is 0.
    DialogResult = ImportField->isChecked() && !text.isEmpty() ? FieldList->entryData(i) : 0;
    DialogResultText = text;
    accept();
}

void frmChangeMap::CanBtn_Click()
{
    reject();
}

// QDialog sends Escape and the close box through this virtual too, so setting -1 here covers each
// way of cancelling.
void frmChangeMap::reject()
{
    DialogResult = -1;
    QDialog::reject();
}
