/*
 * Stores test records straight into the tables and drives the award and assessment dialogs through
 * their real widgets. A test first creates rows with the insert helpers, which return the new
 * keys, then hands a step to openEditor or onScreen. The step is kept by screen name and runs
 * while the dialog is modal, so what must happen between loading and saving belongs inside it. The
 * dialog's outcome travels through the global DialogResult, and rights through the global
 * CurrentSecurityRights.
 */
#pragma once
// Driving the assessment and award screens: rows stored directly, the editors opened as their
// openers open them, modal screens answered by the step a test gives.
#include "courses/CourseScreenSupport.h"

#include "courses/data/AwardEditorView.h"
#include "courses/data/ExamEditorView.h"
#include "shell/ScreenRegistry.h"

#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTabWidget>

namespace coursetest {

// Packs a date into one number as year, month and day digits: 2 January 2024 gives 20240000 + 100
// + 2 = 20240102. Such numbers sort in date order. An invalid QDate has zero for all three parts
// and gives 0.
inline qint32 dateLong(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Types into a lookup combo's text and ends with Enter, which checks it as leaving does.
inline void typeLookup(QWidget* screen, const char* combo, const QString& text)
{
    QComboBox* box = child<QComboBox>(screen, combo);
    // The old text is removed with a key press, not by setting the text, so the combo sees the
    // same events as from a person. An empty text leaves the box blank before Enter.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

class AwardScreenTest : public CourseScreenTest {
protected:
    void TearDown() override
    {
        // The default locale belongs to the whole process, so a test that changes it would
        // otherwise alter how later tests read and show numbers and dates.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        CourseScreenTest::TearDown();
    }
    // Answers a screen shown modal with the step kept under its name (rejected without one).
    void onScreen(const char* name, std::function<void(QDialog*)> step)
    {
        const QString key = QLatin1String(name);
        // The handler is registered once for each name and looks its step up when the screen is
        // shown. Later calls just replace the step, so a test can give the same screen a new one
        // in each round.
        if (!m_steps.contains(key))
            m_responder.onModal(key, [this, key](QDialog* d) {
                // value() returns a copy, so a step can safely replace its own entry while it
                // runs. An empty function takes the other branch.
                if (m_steps.value(key))
                    m_steps.value(key)(d);
                else
                    d->reject();
            });
        m_steps[key] = std::move(step);
    }
    // Opens a registered editor on a stored record (key) or a new one (0), as the course
    // maintenance list does, and drives it with step; DialogResult afterwards.
    int openEditor(const char* name, qint32 key, std::function<void(QDialog*)> step)
    {
        QDialog* d = LoadRegisteredScreen(QLatin1String(name));
        EXPECT_NE(d, nullptr) << name;
        if (!d)
            return -99;
        auto* save = d->findChild<QPushButton*>(QStringLiteral("AddBtn"));
        // The save button's Tag tells the editor which record it holds; an empty Tag means a new
        // one. It is set before the record is loaded.
        save->setProperty("Tag", key > 0 ? QString::number(key) : QString());
        if (key > 0) {
            save->setText(QStringLiteral("&Update"));
            // The views the dialog implements decide which routine fills it, so one helper serves
            // both editors.
            if (auto* exam = dynamic_cast<ExamEditorView*>(d))
                Course_ShowExam(key, *exam);
            if (auto* award = dynamic_cast<AwardEditorView*>(d))
                Course_ShowExamAward(*award, key);
            QMetaObject::invokeMethod(d, "Form_Security");
        }
        // Comes after the filling, so that loading the boxes does not count as a change made by
        // the person.
        d->setProperty("DataChanged", false);
        bool ran = false;
        onScreen(name, [&ran, step](QDialog* shown) {
            ran = true;
            step(shown);
        });
        // Cleared so that a result left by an earlier dialog is not returned for this one.
        DialogResult = 0;
        dlg::showModal(d);
        EXPECT_TRUE(ran) << name << " was not shown";
        return DialogResult;
    }

    qint32 award(const QString& name, const QString& reference = QString(), qint32 board = 0)
    {
        // A reference not given is stored as empty text, not as NULL.
        return insert(QStringLiteral("INSERT INTO AwardNames (AwardName, ReferenceID, Board) VALUES (?, ?, ?) "
                                     "RETURNING AwardRef"),
                      {name, reference.isNull() ? QStringLiteral("") : reference, board});
    }
    qint32 organisation(const QString& name, qint32 board = 0, const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO Organisations (OrganName, ReferenceID, Board) VALUES (?, ?, ?) "
                                     "RETURNING OrganRef"),
                      {name, reference.isNull() ? QStringLiteral("") : reference, board});
    }
    qint32 exam(const QString& name, const QDate& from, const QDate& to, const QString& unit = QString(),
                const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO Exam (ExamName, ReferenceID, DateFrom, DateTo, ResultFormat, "
                                     "OrganRef) VALUES (?, ?, ?, ?, ?, 0) RETURNING ExamRef"),
                      {name, reference.isNull() ? QStringLiteral("") : reference, dateLong(from), dateLong(to),
                       unit.isNull() ? QStringLiteral("") : unit});
    }
    void bands(qint32 examRef, const QList<QPair<QString, QString>>& thresholdsAndGrades)
    {
        // The position in the list is the band's number: the first pair goes to ScoreAbove0 and
        // AwardGrade0, the second to ScoreAbove1 and AwardGrade1. Bands not given keep what the
        // row has.
        for (int i = 0; i < thresholdsAndGrades.size(); ++i)
            exec(QStringLiteral("UPDATE Exam SET ScoreAbove%1 = ?, AwardGrade%1 = ? WHERE ExamRef = ?").arg(i),
                 {thresholdsAndGrades[i].first.toDouble(), thresholdsAndGrades[i].second, examRef});
    }
    void candidate(qint32 courseRef, qint32 examRef, qint32 contactRef, double result = 0, double estimated = 0,
                   const QString& grade = QStringLiteral(""), const QString& notes = QStringLiteral(""))
    {
        exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult, EstimatedResult, "
                            "AwardGrade, Notes) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {courseRef, examRef, contactRef, result, estimated, grade, notes});
    }
    void linkAward(qint32 examRef, qint32 awardRef)
    {
        exec(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (?, ?)"), {examRef, awardRef});
    }
    // Full rights except the levels given by area.
    static void levels(const QList<std::pair<int, char>>& levels)
    {
        // One digit per area, found by the area's number. The string is rebuilt on each call, so
        // levels({}) gives full rights back.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        for (const auto& [area, level] : levels)
            CurrentSecurityRights[area] = QLatin1Char(level);
    }
    static void showTab(QDialog* d, int tab) { child<QTabWidget>(d, "SSActiveTabs1")->setCurrentIndex(tab); }

    QHash<QString, std::function<void(QDialog*)>> m_steps;
};

} // namespace coursetest
