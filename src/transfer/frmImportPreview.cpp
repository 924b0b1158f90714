/*
 * Lays out a modal dialog that tells the user what a CSV import will do and asks whether to go on.
 * The constructor reads everything from one CsvImportPreview and builds the sections from top to
 * bottom, so each section appears where its layout call stands. A section for which the preview
 * has nothing is left out, and its pointer stays null. ConfirmImport runs the dialog and turns the
 * answer into a bool for the import's preview callback.
 */
#include "transfer/frmImportPreview.h"

#include "core/FormSupport.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmImportPreview::frmImportPreview(const CsvImportPreview& preview, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportPreview"));
    setWindowTitle(QStringLiteral("Import Preview"));
    auto* layout = new QVBoxLayout(this);
    // The notice and the list below it have separate conditions: with changedMeanwhile set and
    // changedLines empty, the text stands alone and ChangedLines stays null, so test the pointer
    // before using it.
    if (preview.changedMeanwhile) {
        Changed = MakeLabel(this, QStringLiteral("Changed"),
                            QStringLiteral("Another user changed the records while the preview was open, so nothing "
                                           "was imported yet. This is what the import will do now."));
        Changed->setWordWrap(true);
        layout->addWidget(Changed);
        if (!preview.changedLines.isEmpty()) {
            ChangedLines = Named(new ctl::ListView(this), QStringLiteral("ChangedLines"));
            ChangedLines->setColumns({QStringLiteral("Line"), QStringLiteral("Before"), QStringLiteral("Now")});
            QList<ctl::ListItem*> changed;
            for (const QStringList& c : preview.changedLines) {
                // value() gives an empty string past the end of the list, so an entry with fewer
                // than three parts shows blank cells instead of reading out of range.
                ctl::ListItem* item = ChangedLines->makeItem(QString(), c.value(0));
                item->setSubItem(1, c.value(1));
                item->setSubItem(2, c.value(2));
                changed << item;
            }
            ChangedLines->addItems(changed);
            layout->addWidget(
                MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("The lines that changed:"), ChangedLines));
            ChangedLines->setAccessibleName(QStringLiteral("The lines that changed"));
            // Each list is added with stretch 1 and the labels with none, so the lists share the
            // spare height equally when the dialog grows.
            layout->addWidget(ChangedLines, 1);
        }
    }
    Totals = MakeLabel(this, QStringLiteral("Totals"),
                       QString::number(preview.imported) + QStringLiteral(" Records will be imported.\n")
                           + QString::number(preview.updated) + QStringLiteral(" Records will be updated.\n")
                           + QString::number(preview.skipped) + QStringLiteral(" Records will be skipped.\n")
                           + QString::number(preview.refused) + QStringLiteral(" Records are refused."));
    layout->addWidget(Totals);
    Encoding = MakeLabel(this, QStringLiteral("Encoding"),
                         QStringLiteral("The file was read as ") + preview.encoding + QLatin1Char('.'));
    layout->addWidget(Encoding);
    Rows = Named(new ctl::ListView(this), QStringLiteral("Rows"));
    Rows->setColumns(preview.columns);
    QList<ctl::ListItem*> items;
    for (const QStringList& row : preview.rows) {
        // The first cell is the item's own text and the rest are sub-items counted from 1: a row
        // of "a", "b", "c" gives the text "a", sub-item 1 "b" and sub-item 2 "c". An empty row
        // gives a blank item, as the loop below does not run.
        ctl::ListItem* item = Rows->makeItem(QString(), row.value(0));
        for (int i = 1; i < row.size(); ++i)
            item->setSubItem(i, row[i]);
        items << item;
    }
    Rows->addItems(items);
    layout->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("The first rows to be kept:"), Rows));
    Rows->setAccessibleName(QStringLiteral("The first rows to be kept"));
    layout->addWidget(Rows, 1);
    if (!preview.refusals.isEmpty()) { // what the errors file will hold, before anything is kept
        Refused = Named(new ctl::ListView(this), QStringLiteral("Refused"));
        Refused->setColumns({QStringLiteral("Line"), QStringLiteral("Reason")});
        QList<ctl::ListItem*> refused;
        for (const QStringList& r : preview.refusals) {
            ctl::ListItem* item = Refused->makeItem(QString(), r.value(0));
            item->setSubItem(1, r.value(1));
            refused << item;
        }
        Refused->addItems(refused);
        layout->addWidget(
            MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("The first lines refused:"), Refused));
        Refused->setAccessibleName(QStringLiteral("The first lines refused"));
        layout->addWidget(Refused, 1);
    }
    CommitBtn = MakeButton(this, QStringLiteral("CommitBtn"), QStringLiteral("&Commit"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("&Cancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(CommitBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(CanBtn, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The buttons are wired to accept and reject directly, because the box's own accepted and
    // rejected signals are not connected here.
    connect(CommitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CanBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
}

bool ConfirmImport(const CsvImportPreview& preview)
{
    // The dialog lives only for this call. Escape and the close box end a QDialog as rejected, so
    // they give false just as "&Cancel" does.
    frmImportPreview dialog(preview);
    return dlg::showModal(&dialog) == QDialog::Accepted;
}
