/*
 * Edits a text of 256 level digits, one per security area, and saves it for one new user or for
 * several existing ones. Lines of the area map become tree nodes, and the number in a node's key
 * is the index into AreaLevels. Mouse, keyboard and menus change one digit through
 * SetSelectedAreaLevel, while the administrator box and the copy choice replace the levels as a
 * whole. Each of these paths ends in ShowSecurityLevels, which writes the digits back into the
 * node captions. Warn records unsaved changes and decides whether closing asks first.
 */
#include "shell/frmAddEditUser.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both the length of AreaLevels and the first area number that is out of range; the parser's limit
// keeps every index inside the text.
constexpr int kAreaCount = 256;
// Starts the level part of a node caption. ShowSecurityLevels cuts at its first occurrence, so
// captions in the map must not contain it.
const QString kLevelOpen = QStringLiteral("  [");

// isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
// number, hence the ASCII limit. Whatever is not a plain digit counts as level 0.
qint16 levelOf(QChar digit)
{
    return digit.isDigit() && digit.unicode() < 128 ? qint16(digit.unicode() - '0') : 0;
}

QString cannotShow(const QString& what)
{
    return what + QStringLiteral("\n\nNo security areas can be shown.");
}

} // namespace

// Accepts map keys and node keys alike: reading stops at the first non-digit, and the group key
// appended to a node key begins with "!". So "?12!A" gives 1, then 1 * 10 + 2 = 12.
int SecurityAreaOfKey(const QString& key)
{
    if (key.isEmpty() || (key.at(0) != QLatin1Char('?') && key.at(0) != QLatin1Char('#')))
        return -1;
    // -1 means no digit seen yet, which keeps "?" (no area) apart from "?0" (area 0).
    int area = -1;
    for (qsizetype i = 1; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        area = (area < 0 ? 0 : area * 10) + (c.unicode() - '0');
        // Checked after every digit, so a long number cannot overflow: "?300" passes 3 and 30 and
        // is refused at 300.
        if (area >= kAreaCount)
            return -1;
    }
    return area;
}

// Skips lines up to the section header, then collects entries until [END] or the end of the file;
// the header of another section does not stop it. Whenever it returns false, lines is empty, so
// the caller never sees half a map.
bool ReadSecurityMap(const QString& path, const QString& section, QList<SecurityMapLine>* lines, QString* problem)
{
    lines->clear();
    const QString where = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problem = cannotShow(QStringLiteral("The map of security areas could not be read:\n") + where);
        return false;
    }
    QTextStream in(&file);
    const QString header = QLatin1Char('[') + section.toUpper() + QLatin1Char(']');
    // Returns false so that the caller can return its result directly. Passing why and line in one
    // arg call keeps a "%1" within the line from being taken for a placeholder.
    const auto malformed = [&](int lineNumber, const QString& line, const QString& why) {
        lines->clear();
        *problem = cannotShow(QStringLiteral("The map of security areas %1 is not valid at line %2 (%3):\n%4")
                                  .arg(where)
                                  .arg(lineNumber)
                                  .arg(why, line));
        return false;
    };

    bool inSection = false;
    QString group;
    QSet<QString> nodeKeys;
    for (int number = 1; !in.atEnd(); ++number) {
        const QString line = in.readLine();
        // Headers are compared without regard to letter case or surrounding blanks; keys, by
        // contrast, are kept exactly as written.
        const QString marker = line.trimmed().toUpper();
        if (!inSection) {
            inSection = marker == header;
            continue;
        }
        if (marker == QLatin1String("[END]"))
            break;
        // Lines without "]=" are no entries and are passed over, which covers blank lines and
        // remarks.
        const qsizetype equals = line.indexOf(QLatin1String("]="));
        if (equals < 0)
            continue;
        // A "[" in the caption does no harm as long as the key's own "[" comes first. If the first
        // one stands after "]=", the key length computed below would be negative.
        const qsizetype open = line.indexOf(QLatin1Char('['));
        if (open > equals)
            return malformed(number, line, QStringLiteral("\"]=\" before \"[\""));
        SecurityMapLine entry;
        // In "[?12]=Courses" open is 0 and equals is 4, so three characters from position 1 give
        // "?12". Without a "[" the key starts at the beginning of the line.
        entry.key = open < 0 ? line.left(equals) : line.mid(open + 1, equals - open - 1);
        entry.text = line.mid(equals + 2).trimmed();
        entry.lineNumber = number;
        if (!entry.isGroup()) {
            // Areas before the first group belong nowhere.
            if (group.isEmpty())
                continue;
            entry.groupKey = group;
            // Keys starting with another character are let through: they become nodes without a
            // level, as SecurityAreaOfKey gives -1 for them.
            const QChar kind = entry.key.isEmpty() ? QChar() : entry.key.at(0);
            if ((kind == QLatin1Char('?') || kind == QLatin1Char('#')) && SecurityAreaOfKey(entry.key) < 0)
                return malformed(number, line, QStringLiteral("no area number from 0 to 255"));
        }
        // The node key includes the group, so "?12" may stand under both "!A" and "!B", and both
        // nodes then show the same digit. Twice within one group is an error, since node keys must
        // be unique.
        const QString nodeKey = entry.nodeKey();
        if (nodeKeys.contains(nodeKey))
            return malformed(number, line, QStringLiteral("the key is used twice"));
        nodeKeys.insert(nodeKey);
        // The areas that follow belong to this group until the next group line.
        if (entry.isGroup())
            group = entry.key;
        lines->append(entry);
    }
    // Tells only whether the header was found; a section without entries is valid and gives an
    // empty list.
    if (!inSection) {
        *problem = cannotShow(QStringLiteral("The map of security areas %1 has no %2 section.").arg(where, header));
        return false;
    }
    return true;
}

// The levels start as 256 nines, full rights everywhere. If the user list stays empty, nothing
// replaces them, so that is what the first user is offered.
frmAddEditUser::frmAddEditUser(QWidget* parent) : QDialog(parent), AreaLevels(kAreaCount, QLatin1Char('9'))
{
    setObjectName(QStringLiteral("frmAddEditUser"));
    setWindowTitle(QStringLiteral("User Settings"));

    NewFrame = new QFrame(this);
    NewFrame->setObjectName(QStringLiteral("NewFrame"));
    NewFrame->setFrameShape(QFrame::NoFrame);
    UserName = Named(new QLineEdit(NewFrame), QStringLiteral("UserName"));
    NewPass1 = Named(new QLineEdit(NewFrame), QStringLiteral("NewPass1"));
    NewPass2 = Named(new QLineEdit(NewFrame), QStringLiteral("NewPass2"));
    QLineEdit* const boxes[3] = {UserName, NewPass1, NewPass2};
    const char* const captions[3] = {"User:", "Password:", "Confirm Password:"};
    auto* newGrid = new QGridLayout(NewFrame);
    newGrid->setContentsMargins(0, 0, 0, 0);
    LayOutUserAndPasswords(newGrid, NewFrame, boxes, Label, captions);
    // The index ties each box to the label at the same position: 0 name, 1 password, 2
    // confirmation.
    for (int i = 0; i < 3; ++i)
        connect(boxes[i], &QLineEdit::textChanged, this, [this, i] { Field_Change(i); });

    EditFrame = new QFrame(this);
    EditFrame->setObjectName(QStringLiteral("EditFrame"));
    EditFrame->setFrameShape(QFrame::NoFrame);
    Label1 = MakeLabel(EditFrame, QStringLiteral("Label1"),
                       QStringLiteral("Setting security for the following users:"));
    EditList = new QListWidget(EditFrame);
    EditList->setObjectName(QStringLiteral("EditList"));
    Label1->setBuddy(EditList);
    auto* editLayout = new QVBoxLayout(EditFrame);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(Label1);
    editLayout->addWidget(EditList);
    // The dialog starts out for a new user. Whether NewFrame is hidden decides in AddBtn_Click
    // which of the two saves runs.
    EditFrame->hide();

    AdminChk = new QCheckBox(QStringLiteral("&Full Access Rights (System Administrator)"), this);
    AdminChk->setObjectName(QStringLiteral("AdminChk"));
    CopyFromChk = new QCheckBox(QStringLiteral("&Use security based on user:"), this);
    CopyFromChk->setObjectName(QStringLiteral("CopyFromChk"));
    UserList = new ctl::ComboBox(this);
    UserList->setObjectName(QStringLiteral("UserList"));
    UserList->hide();
    // Its caption on screen is the tick box's.
    NameDropList(UserList, QStringLiteral("Use security based on user"));

    SecurityList = new ctl::TreeView(this);
    SecurityList->setObjectName(QStringLiteral("SecurityList"));
    SecurityList->setAccessibleName(QStringLiteral("Security rights"));
    // Two filters are needed because key presses reach the tree itself while mouse events go to
    // its viewport.
    SecurityList->installEventFilter(this);
    SecurityList->viewport()->installEventFilter(this);

    // The ids must match the table in SecurityMenu_ToolClick, where an unknown id is ignored. An
    // empty id makes a separator.
    ID_SecurityMenu = makeMenu(
        QStringLiteral("ID_SecurityMenu"),
        {{QStringLiteral("ID_ViewOnly"), QStringLiteral("&View/Select Only")},
         {QString(), QString()},
         {QStringLiteral("ID_Add"), QStringLiteral("&Add Data Access Only")},
         {QStringLiteral("ID_Add/Edit"), QStringLiteral("Add and &Edit Access Only")},
         {QStringLiteral("ID_FullAccess"), QStringLiteral("&Full Access [Add, Edit and Delete]")}});
    ID_YesNo = makeMenu(QStringLiteral("ID_YesNo"), {{QStringLiteral("ID_Yes"), QStringLiteral("&Yes")},
                                                     {QString(), QString()},
                                                     {QStringLiteral("ID_No"), QStringLiteral("&No")}});

    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    AddBtn->setAutoFillBackground(true);
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    // Otherwise Enter in a text box could press one of these buttons and save or close too early.
    for (QPushButton* b : {AddBtn, ExitBtn})
        b->setAutoDefault(false);

    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(CopyFromChk);
    copyRow->addWidget(UserList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(ExitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewFrame);
    layout->addWidget(EditFrame);
    layout->addWidget(AdminChk);
    layout->addLayout(copyRow);
    layout->addWidget(SecurityList, 1);
    layout->addLayout(buttons);
    resize(460, 520);

    setTabOrder(UserName, NewPass1);
    setTabOrder(NewPass1, NewPass2);
    setTabOrder(NewPass2, EditList);
    setTabOrder(EditList, AdminChk);
    setTabOrder(AdminChk, CopyFromChk);
    setTabOrder(CopyFromChk, UserList);
    setTabOrder(UserList, SecurityList);
    setTabOrder(SecurityList, AddBtn);
    setTabOrder(AddBtn, ExitBtn);

    // Ticks and choices made from code run the same handling as the user's.
    connect(AdminChk, &QCheckBox::toggled, this, &frmAddEditUser::AdminChk_Click);
    connect(CopyFromChk, &QCheckBox::toggled, this, &frmAddEditUser::CopyFromChk_Click);
    connect(UserList, &QComboBox::currentIndexChanged, this, &frmAddEditUser::UserList_Click);
    connect(EditList, &QListWidget::currentRowChanged, this, &frmAddEditUser::EditList_Click);
    // Opening or closing a branch selects its node, so the keys and menus act on the branch just
    // used.
    connect(SecurityList, &ctl::TreeView::itemExpanded, this,
            [this](ctl::TreeNode* item) { SecurityList->setSelectedNode(ctl::TreeView::asNode(item)); });
    connect(SecurityList, &ctl::TreeView::itemCollapsed, this,
            [this](ctl::TreeNode* item) { SecurityList->setSelectedNode(ctl::TreeView::asNode(item)); });
    connect(AddBtn, &QPushButton::clicked, this, &frmAddEditUser::AddBtn_Click);
    connect(ExitBtn, &QPushButton::clicked, this, &frmAddEditUser::ExitBtn_Click);

    // These connections stand before the user list is filled, so that a selection made during
    // filling already loads that user's rights.
    Timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    Timer1->start();

    // Load: a new user starts with the rights of the first listed user, if any.
    Users_Fill(UserList);
    if (UserList->count() == 0)
        CopyFromChk->setEnabled(false);
    LoadSecurityMap(QStringLiteral("english"));
    // Marks the empty boxes as missing from the start.
    for (int i = 0; i < 3; ++i)
        Field_Change(i);
    // Must come after the Field_Change calls, which set Warn; otherwise closing an untouched
    // dialog would ask about saving.
    Warn = false;
    ctl::nameControlsFromLabels(this);
}

QMenu* frmAddEditUser::makeMenu(const QString& id, const QList<QPair<QString, QString>>& tools)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(id);
    for (const auto& [toolId, caption] : tools) {
        if (toolId.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(caption);
        action->setObjectName(toolId);
        // The id is captured by value because the action can fire long after the tools list is
        // gone.
        connect(action, &QAction::triggered, this, [this, toolId = toolId] { SecurityMenu_ToolClick(toolId); });
    }
    return menu;
}

// The read-only state of the name box serves as the flag; SecurityList_MouseUp asks it before it
// changes a level or opens a menu.
bool frmAddEditUser::isViewOnly() const
{
    return UserName->isReadOnly();
}

// If the map cannot be used, the tree stays empty after the message and AreaLevels keeps its
// digits.
void frmAddEditUser::LoadSecurityMap(const QString& section)
{
    SecurityList->clearNodes();
    QList<SecurityMapLine> lines;
    QString problem;
    if (!ReadSecurityMap(AppFile(QStringLiteral("system/secmap.dat")), section, &lines, &problem)) {
        dlg::messageBox(problem, dlg::OkOnly | dlg::Exclamation, windowTitle());
        return;
    }
    // ReadSecurityMap lists a group before its areas, so the parent node exists by the time an
    // area is added.
    for (const SecurityMapLine& line : lines) {
        ctl::TreeNode* node = SecurityList->addNode(line.isGroup() ? QString() : line.groupKey, line.nodeKey(),
                                                    line.text);
        if (line.isGroup())
            node->setBold(true);
    }
    if (SecurityList->nodeCount() > 0) {
        ctl::TreeNode* first = SecurityList->nodes().first();
        SecurityList->setSelectedNode(first);
        SecurityList->scrollToItem(first);
        ShowSecurityLevels();
    }
}

// Goes through all nodes rather than just the changed one, because one area can appear under
// several groups. Groups and nodes without an area keep their caption.
void frmAddEditUser::ShowSecurityLevels()
{
    for (ctl::TreeNode* node : SecurityList->nodes()) {
        const QString key = node->key();
        const int area = SecurityAreaOfKey(key);
        if (area < 0)
            continue;
        const qint16 level = levelOf(AreaLevels.at(area));
        // "?" areas have graded levels, "#" areas only yes or no.
        const QString levelText = key.startsWith(QLatin1Char('?')) ? RightsLevelText(level) : RightsYesNoText(level);
        QString text = node->text();
        // Removes the level written by the previous call; without this the captions would grow
        // with each change.
        const qsizetype at = text.indexOf(kLevelOpen);
        if (at >= 0)
            text.truncate(at);
        node->setText(text + kLevelOpen + levelText + QLatin1Char(']'));
    }
}

// Copies digit by digit so that AreaLevels keeps its 256 places whatever the length of the stored
// text. A text of 200 digits sets areas 0 to 199 and leaves the others as they were; an empty one
// changes nothing.
void frmAddEditUser::LoadUserRights(qint32 userId)
{
    const QString rights = Users_GetSecurityRights(userId);
    for (qsizetype p = 0; p < rights.size() && p < kAreaCount; ++p)
        AreaLevels[p] = rights.at(p);
    ShowSecurityLevels();
}

// The one place where a single level changes. Without a selection, or on a group, it does nothing
// and Warn stays as it was.
void frmAddEditUser::SetSelectedAreaLevel(QChar digit)
{
    ctl::TreeNode* node = SecurityList->selectedNode();
    const int area = node ? SecurityAreaOfKey(node->key()) : -1;
    if (area < 0)
        return;
    AreaLevels[area] = digit;
    ShowSecurityLevels();
    Warn = true;
}

// Mouse handling is in two steps: the press selects, the release acts on the selected node. Mouse
// events are still passed on, so the tree's own selecting and expanding goes on working.
bool frmAddEditUser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SecurityList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The right button acts on the node under it, as the left one does.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                if (ctl::TreeNode* node = ctl::TreeView::asNode(SecurityList->itemAt(mouse->position().toPoint())))
                    SecurityList->setSelectedNode(node);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only over the node: a click beside the tree's nodes changes nothing.
            ctl::TreeNode* under = SecurityList->itemAt(mouse->position().toPoint());
            // A release over a node other than the selected one is ignored.
            if (under && under == SecurityList->selectedNode())
                SecurityList_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
        }
    } else if (watched == SecurityList && event->type() == QEvent::KeyPress) {
        // From the keyboard: Space steps the level, the menu key offers the levels.
        auto* key = static_cast<QKeyEvent*>(event);
        ctl::TreeNode* node = SecurityList->selectedNode();
        // Shift+F10 is the usual substitute on keyboards without a menu key.
        const bool menuKey = key->key() == Qt::Key_Menu
                             || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (node && (key->key() == Qt::Key_Space || menuKey)) {
            const QRect rect = SecurityList->visualItemRect(node);
            SecurityList_MouseUp(menuKey ? Qt::RightButton : Qt::LeftButton,
                                 SecurityList->viewport()->mapToGlobal(rect.center()));
            // Consumed, so that the tree does not also apply its own meaning to the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The left button steps the level, the right one offers the menu that fits the kind of area; the
// keyboard comes here too, posing as one of the buttons. Groups and a view-only dialog are passed
// over silently.
void frmAddEditUser::SecurityList_MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    if (SecurityList->nodeCount() == 0)
        return;
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    ctl::TreeNode* node = SecurityList->selectedNode();
    if (!node)
        return;
    const QString key = node->key();
    const int area = SecurityAreaOfKey(key);
    if (area < 0 || isViewOnly())
        return;
    // While the box is ticked all levels are 9, and unticking restores the remembered ones, which
    // would undo a single change made in between.
    if (AdminChk->isChecked()) {
        dlg::messageBox(QStringLiteral("Uncheck the SystemAdmin box to change value."), dlg::OkOnly | dlg::Information);
        return;
    }
    const bool levelArea = key.startsWith(QLatin1Char('?'));
    if (button == Qt::RightButton) {
        (levelArea ? ID_SecurityMenu : ID_YesNo)->popup(globalPos);
        return;
    }
    // A graded area steps 0, 1, 2, 3, 9 and then back to 1, so neither stepping nor its menu leads
    // back to 0. A yes/no area switches between 0 and 9, and any other digit in it counts as yes.
    const qint16 v = levelOf(AreaLevels.at(area));
    qint16 next = 0;
    if (levelArea)
        next = v < 3 ? v + 1 : (v == 3 ? 9 : 1);
    else
        next = v == 0 ? 9 : 0;
    SetSelectedAreaLevel(QChar('0' + next));
}

// Serves both menus. Yes and full access both store 9, so a "#" area holds the same digit as an
// unrestricted "?" area.
void frmAddEditUser::SecurityMenu_ToolClick(const QString& toolId)
{
    static const QHash<QString, QChar> levels = {
        {QStringLiteral("ID_No"), QLatin1Char('0')},         {QStringLiteral("ID_ViewOnly"), QLatin1Char('1')},
        {QStringLiteral("ID_Add"), QLatin1Char('2')},        {QStringLiteral("ID_Add/Edit"), QLatin1Char('3')},
        {QStringLiteral("ID_FullAccess"), QLatin1Char('9')}, {QStringLiteral("ID_Yes"), QLatin1Char('9')},
    };
    const auto it = levels.constFind(toolId);
    if (it != levels.constEnd())
        SetSelectedAreaLevel(it.value());
}

void frmAddEditUser::AdminChk_Click()
{
    if (AdminChk->isChecked()) {
        Warn = true;
        // Has to be taken before the fill, as unticking restores from this copy.
        m_adminRemembered = AreaLevels;
        AreaLevels.fill(QLatin1Char('9'));
        ShowSecurityLevels();
        // Runs CopyFromChk_Click, whose unticked branch only hides the list, so the nines stay.
        CopyFromChk->setChecked(false);
    } else {
        for (int p = 0; p < kAreaCount && p < m_adminRemembered.size(); ++p)
            AreaLevels[p] = m_adminRemembered.at(p);
        ShowSecurityLevels();
    }
}

void frmAddEditUser::CopyFromChk_Click()
{
    if (CopyFromChk->isChecked()) {
        // Comes before loading: unticking puts the remembered levels back, and done later it would
        // overwrite the rights copied from the chosen user.
        if (AdminChk->isChecked())
            AdminChk->setChecked(false);
        UserList->show();
        UserList_Click();
    } else {
        UserList->hide();
    }
}

// Without a chosen entry the current levels stay.
void frmAddEditUser::UserList_Click()
{
    if (UserList->listIndex() >= 0)
        LoadUserRights(UserList->currentData32());
}

// Shows the rights of the highlighted user by way of the copy controls. The levels are one set for
// all listed users, so moving to another row replaces what was set in the tree.
void frmAddEditUser::EditList_Click()
{
    QListWidgetItem* chosen = EditList->currentItem();
    if (!chosen)
        return;
    const int index = UserList->findEntryData(chosen->data(Qt::UserRole).toInt());
    if (AdminChk->isChecked())
        AdminChk->setChecked(false);
    // If the box was not ticked, this first loads whichever user the list still holds; the
    // selection below then loads the right one, so it has to come last.
    CopyFromChk->setChecked(true);
    if (index < 0)
        return;
    // Choosing the entry that is already chosen loads it all the same.
    if (UserList->listIndex() == index)
        UserList_Click();
    else
        UserList->setListIndex(index);
}

void frmAddEditUser::Field_Change(int index)
{
    QLineEdit* const boxes[3] = {UserName, NewPass1, NewPass2};
    SetLabelWarned(Label[index], boxes[index]->text().isEmpty());
    Warn = true;
}

// Colours the button from Warn at each tick, so code that changes Warn need not repaint anything.
void frmAddEditUser::Timer1_Timer()
{
    PaintSaveButton(AddBtn, Warn);
}

// Saves in one of two ways and closes only on success; each early return leaves the entries and
// Warn as they are.
void frmAddEditUser::AddBtn_Click()
{
    const QString rights = AreaLevels;
    // isHidden reports an explicit hide, so the choice does not depend on whether the dialog
    // itself is on screen.
    if (!NewFrame->isHidden()) {
        if (ReportMissingFields({Label[0], Label[1], Label[2]}))
            return;
        if (NewPass1->text() != NewPass2->text()) {
            dlg::messageBox(QStringLiteral("Password doesn't match Confirm Password!"), dlg::OkOnly | dlg::Critical,
                            QStringLiteral("Password"));
            return;
        }
        DialogResult = Users_AddUser(UserName->text(), NewPass1->text(), rights);
        // A duplicate (0) or a failed or refused add (-1) has been reported; the entries
        // stay for correction.
        if (DialogResult <= 0)
            return;
        // With the new UserID in DialogResult, this gives the caller the name as well.
        DialogResultText = UserName->text();
    } else {
        QList<qint32> users;
        for (int row = 0; row < EditList->count(); ++row)
            users << EditList->item(row)->data(Qt::UserRole).toInt();
        // All users or none; a refused or failed update has been reported and the editor stays open.
        if (!Users_UpdateUsersSecurity(users, rights))
            return;
    }
    Warn = false;
    done(QDialog::Accepted);
}

void frmAddEditUser::ExitBtn_Click()
{
    // Set before reject(), because a save chosen there may put the new UserID in DialogResult.
    DialogResult = 0;
    reject();
}

// No closes without saving and Cancel keeps the editor open. After Yes the editor also stays open
// if the save fails, since only AddBtn_Click closes it then.
void frmAddEditUser::reject()
{
    if (Warn) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        if (answer == dlg::Yes) {
            // A save that went through closes the editor itself.
            AddBtn_Click();
            return;
        }
    }
    QDialog::reject();
}
