/*
 * Lets the user pick courses from a list and hands back the references of those picked. A caller
 * fills the list with addCourse, runs showPicker and then reads chosenCourses. The choice counts
 * only if the button set m_applied; closing the window any other way gives an empty list.
 */
#include "enrolment/frmPercent.h"

#include "core/FormSupport.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmPercent::frmPercent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPercent"));
    setWindowTitle(QStringLiteral("Discount Change"));
    Frame1 = Named(new QGroupBox(QStringLiteral("Select Courses to make changes, if any:"), this),
                   QStringLiteral("Frame1"));
    CourseList = Named(new QListWidget(Frame1), QStringLiteral("CourseList"));
    // A click toggles an entry; any number may be chosen.
    CourseList->setSelectionMode(QAbstractItemView::MultiSelection);
    CourseList->setAccessibleName(Frame1->title());
    auto* inner = new QVBoxLayout(Frame1);
    inner->addWidget(CourseList);
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Apply"));
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &frmPercent::OkBtn_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(OkBtn, 0, Qt::AlignRight);
}

void frmPercent::addCourse(const QString& title, qint32 courseRef)
{
    // Making the item with the list as parent appends it and gives the list ownership. The
    // reference travels in the item's user data, so courses with equal titles stay apart.
    auto* item = new QListWidgetItem(title, CourseList);
    item->setData(Qt::UserRole, courseRef);
}

int frmPercent::courseCount() const
{
    return CourseList->count();
}

void frmPercent::showPicker()
{
    // Cleared before each showing, so an earlier Apply does not count when the window is closed
    // this time.
    m_applied = false;
    dlg::showModal(this);
}

QList<qint32> frmPercent::chosenCourses() const
{
    QList<qint32> out;
    if (!m_applied)
        return out;
    for (int i = 0; i < CourseList->count(); ++i) {
        if (CourseList->item(i)->isSelected())
            out << CourseList->item(i)->data(Qt::UserRole).toInt();
    }
    return out;
}

void frmPercent::OkBtn_Click()
{
    m_applied = true;
    accept();
}

void RegisterPercentPicker()
{
    RegisterScreen(QStringLiteral("frmPercent"), []() -> QDialog* { return ReloadedScreen<frmPercent>(); });
}
