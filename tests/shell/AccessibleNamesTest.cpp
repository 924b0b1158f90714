// Every screen built so far, walked as a screen reader sees it: no input control without a
// name, the typing part of combo boxes included; plus the readable warning colour, the
// logon prompt's visible user name and the status bar panels read by their text.
#include "TestSupport.h"

#include "awards/frmAward.h"
#include "awards/frmAwardBoard.h"
#include "awards/frmCopyGrade.h"
#include "awards/frmExam.h"
#include "awards/frmExamInfo.h"
#include "awards/frmIssueAward.h"
#include "awards/frmSelectExams.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddAttribute.h"
#include "contacts/frmAddAttributeVal.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmAddEditRoleTypes.h"
#include "contacts/frmContact.h"
#include "contacts/frmContactMain.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmCustomAttributes.h"
#include "contacts/frmGroupName.h"
#include "contacts/frmSearchContact.h"
#include "contacts/frmSelectContacts.h"
#include "contacts/frmSelectStaff.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "courses/frmAddCourse.h"
#include "courses/frmCourse.h"
#include "courses/frmCourseMain.h"
#include "courses/frmCourseMainAddEdit.h"
#include "courses/frmDuplicateOpts.h"
#include "courses/frmFacilities.h"
#include "courses/frmVenues.h"
#include "documents/frmAddDoc.h"
#include "documents/frmDoc.h"
#include "documents/frmSelectFile.h"
#include "enrolment/frmCCard.h"
#include "enrolment/frmCreditCardLog.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmPercent.h"
#include "enrolment/frmStudentInfo.h"
#include "enrolment/frmWaitList.h"
#include "events/frmAddEvents.h"
#include "events/frmAddExcludeDates.h"
#include "events/frmEvent.h"
#include "events/frmSchedule.h"
#include "events/frmSelectFacilities.h"
#include "events/frmSelectVenues.h"
#include "organisations/frmAddOrg.h"
#include "organisations/frmOrganisations.h"
#include "platform/dialogs/Dialogs.h"
#include "reports/frmContactWiz.h"
#include "reports/frmCourseWiz.h"
#include "shell/UsersModule.h"
#include "shell/frmAbout.h"
#include "shell/frmAddEditUser.h"
#include "shell/frmDBLogon.h"
#include "shell/frmDBOptions.h"
#include "shell/frmDBPass.h"
#include "shell/frmDBProps.h"
#include "shell/frmLocalOptions.h"
#include "shell/frmMain.h"
#include "shell/frmODBCLogon.h"
#include "shell/frmRegisterDB.h"
#include "shell/frmUsers.h"
#include "shell/frmUsersPassword.h"
#include "transfer/frmChangeMap.h"
#include "transfer/frmExportWiz.h"
#include "transfer/frmImportPreview.h"
#include "transfer/frmImportWiz.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

bool isInputControl(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QCheckBox*>(w)
           || qobject_cast<const QRadioButton*>(w)
           || (qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QHeaderView*>(w));
}

// Qt's own parts of a control (a spin box's text, a combo box's pop-up list, a calendar's
// cells) are read through the control that holds them.
bool isPartOfAQtControl(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QCalendarWidget*>(p))
            return true;
        if (p != w && qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        if (p != w && p->inherits("QComboBoxPrivateContainer"))
            return true;
    }
    return false;
}

QString nameOf(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// "Screen: control" for every input control a screen reader cannot name.
QStringList unnamedControls(QWidget* screen)
{
    QStringList unnamed;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!isInputControl(w) || isPartOfAQtControl(w))
            continue;
        if (nameOf(w).isEmpty()) {
            QString what = w->objectName();
            if (what.isEmpty() && w->parentWidget())
                what = w->parentWidget()->objectName() + QStringLiteral("'s ")
                       + QLatin1String(w->metaObject()->className());
            unnamed << screen->objectName() + QStringLiteral(": ") + what;
        }
    }
    return unnamed;
}

// "Screen: tabs" for every shown tab control whose other enabled tab a screen reader cannot
// press: each such tab is pressed through the accessibility interface, and the last one
// pressed must be the tab shown.
QStringList tabsNotSwitchable(QWidget* screen)
{
    QStringList failed;
    for (QTabWidget* tabs : screen->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(screen) || tabs->count() < 2)
            continue;
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        int pressed = -1;
        bool other = false; // an enabled tab besides the one shown
        for (int i = 0; bar && i < bar->childCount(); ++i) {
            QAccessibleInterface* tab = bar->child(i);
            if (i == tabs->currentIndex() || !tab || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            other = true;
            QAccessibleActionInterface* actions = tab->actionInterface();
            if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                break;
            actions->doAction(QAccessibleActionInterface::pressAction());
            pressed = i;
        }
        if (other && (pressed < 0 || tabs->currentIndex() != pressed))
            failed << screen->objectName() + QStringLiteral(": ") + tabs->objectName();
    }
    return failed;
}

class AccessibleNamesTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        m_noTextCol = NoTextCol;
    }
    void TearDown() override
    {
        CurrentSecurityRights.clear();
        NoTextCol = m_noTextCol;
        tbtest::DbTest::TearDown();
    }
    qint32 m_noTextCol = 0;
};

TEST_P(AccessibleNamesTest, EveryInputControlOfEveryScreenHasAName)
{
    const std::function<QWidget*()> screens[] = {
        [] { return new frmAddContact; },
        [] { return new frmContact; },
        [] { return new frmMain; },
        [] { return new frmAbout; },
        [] { return new frmAddEditUser; },
        [] { return new frmDBLogon; },
        [] { return new frmDBOptions; },
        [] { return new frmDBPass; },
        [] { return new frmDBProps; },
        [] { return new frmLocalOptions; },
        [] { return new frmODBCLogon; },
        [] { return new frmRegisterDB; },
        [] { return new frmUsers; },
        [] { return new frmUsersPassword; },
        [] { return new frmSelectContacts; },
        [] { return new frmSelectStaff; },
        [] { return new frmAddOrg; },
        [] { return new frmOrganisations; },
        [] { return new frmAddAttribute; },
        [] { return new frmAddAttributeVal; },
        [] { return new frmAddEditRoleTypes; },
        [] { return new frmContactMain; },
        [] { return new frmContactMainAddEdit; },
        [] { return new frmCustomAttributes; },
        [] { return new frmGroupName; },
        [] { return new frmSearchContact; },
        [] { return new frmAddCourse; },
        [] { return new frmAddEvents; },
        [] { return new frmAddExcludeDates; },
        [] { return new frmCCard; },
        [] { return new frmCourse; },
        [] { return new frmCourseMain; },
        [] { return new frmCourseMainAddEdit; },
        [] { return new frmCreditCardLog; },
        [] { return new frmDuplicateOpts; },
        [] { return new frmFacilities; },
        [] { return new frmFastEnroll; },
        [] { return new frmPercent; },
        [] { return new frmSchedule; },
        [] { return new frmSelectFacilities; },
        [] { return new frmSelectVenues; },
        [] { return new frmStudentInfo; },
        [] { return new frmVenues; },
        [] { return new frmEvent; },
        [] { return new frmWaitList; },
        [] { return new frmExportWiz; },
        [] { return new frmImportWiz; },
        [] { return new frmChangeMap; },
        [] {
            return new frmImportPreview(
                CsvImportPreview{1, 0, 0, 0, {QStringLiteral("Surname")}, {{QStringLiteral("Lee")}}});
        },
        [] { return new frmDoc; },
        [] { return new frmSelectFile; },
        [] { return new frmAddDoc(DocumentOpening{}); },
        [] { return new frmExam; },
        [] { return new frmAward; },
        [] { return new frmCopyGrade; },
        [] { return new frmSelectExams; },
        [] { return new frmExamInfo; },
        [] { return new frmAwardBoard; },
        [] { return new frmIssueAward; },
        [] {
            auto* w = new frmContactWiz;
            w->Form_Load();
            return w;
        },
        [] {
            auto* w = new frmCourseWiz;
            w->Form_Load();
            return w;
        },
    };
    dlg::Responder responder; // whatever a screen asks as it opens
    QStringList unnamed, unswitchable;
    for (const auto& make : screens) {
        std::unique_ptr<QWidget> screen(make());
        screen->show(); // names from labels are given as the screen is first shown
        QCoreApplication::processEvents();
        // The hidden tabs' controls count as much as the shown ones.
        for (QTabWidget* tabs : screen->findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->widget(i)->ensurePolished();
        }
        for (QWidget* w : screen->findChildren<QWidget*>())
            w->ensurePolished();
        unnamed << unnamedControls(screen.get());
        unswitchable << tabsNotSwitchable(screen.get());
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unswitchable.isEmpty()) << unswitchable.join(QLatin1Char('\n')).toStdString();
}

TEST_P(AccessibleNamesTest, TypingPartsOfTheEditorsComboBoxesAreNamedAsTheirLabels)
{
    frmAddContact editor;
    editor.show();
    const struct {
        const char* combo;
        const char* name;
    } combos[] = {{"DesList", "Title"},       {"CityList", "Town/City"},   {"CountyList", "State/County"},
                  {"CountryList", "Country"}, {"EthnicList", "Ethnicity"}, {"OrganList", "Name"},
                  {"LinkList", "Group Type"}, {"GroupNameList", "GROUP"}};
    for (const auto& c : combos) {
        auto* combo = editor.findChild<QComboBox*>(QLatin1String(c.combo));
        ASSERT_NE(combo, nullptr) << c.combo;
        combo->ensurePolished();
        ASSERT_NE(combo->lineEdit(), nullptr) << c.combo;
        EXPECT_EQ(nameOf(combo->lineEdit()), QLatin1String(c.name)) << c.combo;
    }
}

TEST_P(AccessibleNamesTest, WarnedLabelsStayReadableWhateverTheWarningColour)
{
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(ColourFromRGB(qint32(0x80000008u)), windowText); // window text
    EXPECT_EQ(ColourFromRGB(qint32(0x8000000Fu)), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ColourFromRGB(0x0000FF), QColor(255, 0, 0));

    // White (the default), a system colour of the window itself, and red.
    for (qint32 colour : {qint32(0xFFFFFF), qint32(0x80000005u), qint32(0x80000001u), qint32(0x0000FF)}) {
        SCOPED_TRACE(colour);
        NoTextCol = colour;
        QWidget window;
        QLabel label(QStringLiteral("Forename:"), &window);
        SetLabelWarned(&label, true);
        EXPECT_TRUE(IsLabelWarned(&label));
        // Shown in the text's colour, never as a box that looks like an empty field: the
        // warning colour itself where it reads on the window, else a shade that does.
        const QPalette p = label.palette();
        const QColor background = window.palette().color(QPalette::Window);
        EXPECT_FALSE(label.autoFillBackground());
        EXPECT_GE(ContrastRatio(p.color(QPalette::WindowText), background), 3.0);
        EXPECT_NE(p.color(QPalette::WindowText), windowText);
        if (ContrastRatio(ColourFromRGB(colour), background) >= 3.0) {
            EXPECT_EQ(p.color(QPalette::WindowText), ColourFromRGB(colour));
        }
        SetLabelWarned(&label, false);
        EXPECT_FALSE(label.autoFillBackground());
        EXPECT_EQ(label.palette().color(QPalette::WindowText), window.palette().color(QPalette::WindowText));
    }
}

TEST_P(AccessibleNamesTest, LogonPromptShowsTheUserNameAndStatusPanelsAreReadByTheirText)
{
    frmDBLogon logon;
    EXPECT_EQ(logon.findChild<QLineEdit*>(QStringLiteral("txtUID"))->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(logon.findChild<QLineEdit*>(QStringLiteral("txtPWD"))->echoMode(), QLineEdit::Password);

    frmMain main;
    main.show();
    auto* database = main.findChild<QLabel*>(QStringLiteral("Panel3"));
    ASSERT_NE(database, nullptr);
    database->setText(QStringLiteral("Tolvenbrook Database"));
    EXPECT_EQ(nameOf(database), QStringLiteral("Tolvenbrook Database"));
    EXPECT_EQ(database->accessibleDescription(), QStringLiteral("Database"));
}

TEST_P(AccessibleNamesTest, GreyedTabsSayTheyAreUnavailable)
{
    frmAddContact editor; // a new record: the Groups tab is greyed
    editor.show();
    auto* tabs = editor.findChild<QTabWidget*>(QStringLiteral("SSActiveTabs1"));
    ASSERT_NE(tabs, nullptr);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->childCount(), tabs->count());
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* tab = bar->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->text(QAccessible::Name), tabs->tabText(i).remove(QLatin1Char('&')));
        EXPECT_EQ(bool(tab->state().disabled), !tabs->isTabEnabled(i));
        EXPECT_EQ(bar->indexOfChild(tab), i);
    }
    EXPECT_TRUE(bar->child(4)->state().disabled);
    EXPECT_FALSE(bar->child(0)->state().disabled);
    // A greyed tab offers nothing to press, and a press sent all the same leaves it unchosen.
    ASSERT_NE(bar->child(4)->actionInterface(), nullptr);
    EXPECT_TRUE(bar->child(4)->actionInterface()->actionNames().isEmpty());
    bar->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(tabs->currentIndex(), 4);
}

TB_ENGINE_TESTS(AccessibleNamesTest);

} // namespace
