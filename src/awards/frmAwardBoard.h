#pragma once
// Which organisations are award bodies: every organisation with a tick, written back by
// "&Update and Exit" in one change; the close box writes nothing.
#include <QDialog>

class QPushButton;
namespace ctl {
class ListView;
}

class frmAwardBoard : public QDialog {
    Q_OBJECT
public:
    explicit frmAwardBoard(QWidget* parent = nullptr);

    // Writes every tick and closes; false when it is not allowed or failed (the dialog stays).
    bool UpdateBtn_Click();

    ctl::ListView* MainList = nullptr;
    QPushButton* UpdateBtn = nullptr;
};

// The tool "ID_AwardBoard".
void RegisterAwardBoard();
