#pragma once
// Shown before an import is written: its totals, the file's encoding, its first rows and first
// refused lines, with "&Commit" and "&Cancel" (the close box too), which ends the import; shown
// again, it says that another user changed the records meanwhile, and lists the lines that now
// do otherwise.
#include "transfer/CSV_Text_Support.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace ctl {
class ListView;
}

class frmImportPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmImportPreview(const CsvImportPreview& preview, QWidget* parent = nullptr);

    QLabel* Changed = nullptr;             // only when shown again
    ctl::ListView* ChangedLines = nullptr; // the lines that now do otherwise, when shown again
    QLabel* Totals = nullptr;
    QLabel* Encoding = nullptr;
    ctl::ListView* Rows = nullptr;
    ctl::ListView* Refused = nullptr; // only when lines are refused
    QPushButton* CommitBtn = nullptr;
    QPushButton* CanBtn = nullptr;
};

// True when the user chose "&Commit".
bool ConfirmImport(const CsvImportPreview& preview);
