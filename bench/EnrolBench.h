#pragma once
// The plain statements of one enrolment, shared by the benchmarks that time it: the checks (the
// course and contact exist, places left, not enrolled, the fee rule's reads), then in one
// transaction the course locked, the checks made again and the enrolment written with its
// account and its payment log.
#include "BenchSupport.h"

#include "contacts/ContactListModel.h"
#include "enrolment/frmFastEnroll.h"
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace bench {

struct Step {
    QString sql;
    QVariantList params;
};

struct EnrolSteps {
    QList<Step> checks;
    QList<Step> transaction;
};

inline EnrolSteps enrolSteps(qint32 course, qint32 contact, ado::Dialect dialect)
{
    const QString places = QStringLiteral("SELECT \"Limit\" FROM Courses WHERE CourseRef = ?");
    const QString enrolled = QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?");
    const QString onIt = QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?");
    EnrolSteps s;
    s.checks = {
        {QStringLiteral("SELECT CourseRef FROM Courses WHERE CourseRef = ?"), {course}},
        {places, {course}},
        {enrolled, {course}},
        {QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef = ?"), {contact}},
        {onIt, {course, contact}},
        {QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {course}},
        {QStringLiteral("SELECT Concessions.Name, Concessions.Percentage, Concessions.HardDiscount FROM Concessions "
                        "INNER JOIN ContactConcession ON Concessions.ConcessionRef = ContactConcession.ConcessionRef "
                        "WHERE ContactConcession.ContactRef = ? ORDER BY Concessions.ConcessionRef"),
         {contact}},
    };
    s.transaction = {
        {dialect == ado::Dialect::Postgres
             ? QStringLiteral("SELECT CourseRef FROM Courses WHERE CourseRef = ? FOR UPDATE")
             : QStringLiteral("UPDATE Courses SET CourseRef = CourseRef WHERE CourseRef = ?"),
         {course}},
        {places, {course}},
        {onIt, {course, contact}},
        {enrolled, {course}},
        {QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"), {course, contact}},
        {QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = ?, BasicFee = ?, Discount = ?, Vouchers = 0, "
                        "Vouchers2 = 0, Vouchers3 = 0, Vouchers4 = 0, Vouchers5 = 0, ChequePaid = 0, CCardPaid = 0, "
                        "ConcessionType = '', ReceiptNo = '', Notes = '', TaxName = '', TaxRate = 0 WHERE CourseRef = "
                        "? AND ContactRef = ?"),
         {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), course, contact}},
        {QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef, DateTrn, ReceiptNo, MoneyPaid, ChequePaid, "
                        "CCardPaid, CreditCardRef, VouchersPaid, Vouchers2Paid, Vouchers3Paid, Vouchers4Paid, "
                        "Vouchers5Paid, Vouchers1Label, Vouchers2Label, Vouchers3Label, Vouchers4Label, "
                        "Vouchers5Label) VALUES (?, ?, ?, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', '', '', '')"),
         {course, contact, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt()}},
    };
    return s;
}

// A statement of the steps that writes rather than reads.
inline bool writes(const Step& step)
{
    return step.sql.startsWith(QLatin1String("INSERT")) || step.sql.startsWith(QLatin1String("UPDATE"));
}

// The enrolment's plain statements on the program's connection, through its own reader and writer.
inline void plainEnrol(qint32 course, qint32 contact)
{
    ado::Connection& db = DBConnection();
    const EnrolSteps s = enrolSteps(course, contact, db.dialect());
    for (const Step& step : s.checks)
        plainQuery(step.sql, step.params);
    db.beginTransaction();
    for (const Step& step : s.transaction) {
        if (writes(step))
            db.execute(step.sql, step.params);
        else
            plainQuery(step.sql, step.params);
    }
    db.commitTransaction();
}

// The enrolment's statements and those of undoing it, removed by key.
inline void forgetEnrolments(qint32 course, const QList<qint32>& contacts)
{
    for (qint32 contact : contacts) {
        DBConnection().execute(QStringLiteral("DELETE FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                               {course, contact});
        DBConnection().execute(QStringLiteral("DELETE FROM Transactions WHERE CourseRef = ? AND ContactRef = ?"),
                               {course, contact});
    }
}

// The course and contacts "enrol one" works on: the first course filed in a folder with two
// places left, two named contacts not on it (one for the screen, one for the plain SQL), and
// the course's node under its first folder. course is 0 where the database has none.
struct EnrolOneCase {
    qint32 course = 0;
    qint32 mine = 0;
    qint32 plain = 0;
    QString nodeKey;
};

inline EnrolOneCase findEnrolOneCase()
{
    const auto scalar = [](const QString& sql, const QVariantList& params = {}) {
        return DBConnection().scalar(sql, params).toInt();
    };
    EnrolOneCase c;
    c.course = scalar(
        QStringLiteral("SELECT Courses.CourseRef FROM Courses INNER JOIN CoursesRelationships ON Courses.CourseRef = "
                       "CoursesRelationships.CourseRef WHERE CoursesRelationships.CourseHierarchyRef > 0 AND "
                       "(Courses.\"Limit\" IS NULL OR Courses.\"Limit\" = 0 OR Courses.\"Limit\" > 1 + (SELECT "
                       "COUNT(*) FROM StudentsEnrolled WHERE StudentsEnrolled.CourseRef = Courses.CourseRef)) "
                       "ORDER BY Courses.CourseRef LIMIT 1"));
    if (c.course == 0)
        return c;
    const QString notOn = QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname <> '' AND Cust_Forename "
                                         "<> '' AND ContactRef NOT IN (SELECT ContactRef FROM StudentsEnrolled WHERE "
                                         "CourseRef = ?) ORDER BY ContactRef DESC LIMIT 1 OFFSET ?");
    c.mine = scalar(notOn, {c.course, 0});
    c.plain = scalar(notOn, {c.course, 1});
    const qint32 href = scalar(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef "
                                              "= ? AND CourseHierarchyRef > 0 ORDER BY CourseHierarchyRef LIMIT 1"),
                               {c.course});
    c.nodeKey = QStringLiteral("?%1!%2").arg(c.course).arg(href);
    return c;
}

// Fast enrolment made ready for the next "enrol one": the pair's enrolments gone, both lists cleared.
inline void readyToEnrolOne(frmFastEnroll* screen, qint32 course, const QList<qint32>& contacts)
{
    forgetEnrolments(course, contacts);
    screen->ClearCourseBtn_Click();
    screen->ClearConBtn_Click();
    bench::untilIdle();
}

// "Enrol one" as a person does it: the course ticked by the space bar on its node, the contact
// clicked, the pair added and enrolled.
inline void enrolOne(frmFastEnroll* screen, const QString& nodeKey, qint32 contact)
{
    ctl::TreeNode* node = screen->CourseList->node(nodeKey);
    screen->CourseList->setSelectedNode(node);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(screen->CourseList, &space);
    screen->ContactList->setCurrentRowSelected(screen->ContactList->contacts().findKey(contact));
    QTest::mouseClick(screen->EnrollBtn, Qt::LeftButton);
    bench::untilIdle();
    QTest::mouseClick(screen->OkBtn, Qt::LeftButton);
    bench::untilIdle();
}

} // namespace bench
