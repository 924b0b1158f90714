/*
 * Runs Course_ChangePercentage against a test database and checks which enrolments get a new
 * discount. The call asks a question, opens the frmPercent picker on Yes and then reports how many
 * courses it changed, while a dlg::Responder plays the person. Answers and picker handler must be
 * set before the call, since the dialogs come up inside it. The results are read back from
 * StudentsEnrolled.
 */
#include "courses/CourseTestSupport.h"

#include "enrolment/frmPercent.h"

#include <QListWidget>
#include <QPushButton>

using namespace coursetest;

namespace {

class RepricingTest : public CourseDbTest {
protected:
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
    // Enrols the contact with a discount of 5, a value that no expected repricing gives, so a row
    // still at 5 was left alone.
    void student(qint32 courseRef, qint32 contactRef, const char* fee, const QString& concession)
    {
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, ConcessionType) "
                            "VALUES (?, ?, ?, 5, ?)"),
             {courseRef, contactRef, QString::fromLatin1(fee), concession});
    }
    Currency discountOf(qint32 courseRef, qint32 contactRef)
    {
        return Currency::fromVariant(
            value(QStringLiteral("SELECT Discount FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                  {courseRef, contactRef}));
    }
    // What the picker listed, and a handler that chooses the rows of those titles and applies.
    QStringList listed;
    std::function<void(QDialog*)> choose(const QStringList& titles, bool apply = true)
    {
        // Copies titles and apply, since the handler runs later, when the picker opens. It appends
        // to listed without clearing it, so a test that compares listed should open the picker
        // once. A failed ASSERT here leaves the handler, not the test.
        return [this, titles, apply](QDialog* d) {
            auto* picker = qobject_cast<frmPercent*>(d);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Discount Change"));
            for (int i = 0; i < picker->CourseList->count(); ++i) {
                QListWidgetItem* item = picker->CourseList->item(i);
                listed << item->text();
                item->setSelected(titles.contains(item->text()));
            }
            if (apply)
                picker->OkBtn->click();
        };
    }
};

TEST_P(RepricingTest, EachStudentIsRepricedFromTheirOwnFeeOnTheChosenCourses)
{
    const qint32 art = course(QStringLiteral("Art")), bio = course(QStringLiteral("Bio")),
                 chem = course(QStringLiteral("Chem"));
    const qint32 a = contact(QStringLiteral("A")), b = contact(QStringLiteral("B")), c = contact(QStringLiteral("C")),
                 d = contact(QStringLiteral("D"));
    student(bio, a, "200", QStringLiteral("Student"));
    student(bio, b, "40", QStringLiteral("Student"));
    student(art, c, "0", QStringLiteral("Student"));
    // The contact d sits on a chosen course with another concession, so a change made by course
    // alone would show up here.
    student(art, d, "200", QStringLiteral("Senior"));
    student(chem, d, "1000", QStringLiteral("Other"));

    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    responder.onModal(QStringLiteral("frmPercent"), choose({QStringLiteral("Art"), QStringLiteral("Bio")}));
    // The fixed amount of 50 becomes a percentage of the student's own fee: 50 of 200 is 25, and
    // 50 of 40 would be 125 but is held at 100. A fee of 0 gives nothing to work a percentage
    // from, so the plain 10 applies.
    Course_ChangePercentage(QStringLiteral("Student"), m("10"), m("50"));
    // Chem is not offered, because its one student has a different concession.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Art"), QStringLiteral("Bio")}));
    EXPECT_EQ(shown(responder),
              (QStringList{QStringLiteral("Concession Update|2 Course(s) have Students on this concession.\r"
                                          "Would you like to update them to the new conecession value?"),
                           QStringLiteral("Concession Update|2 Course(s) where updated.")}));
    EXPECT_EQ(discountOf(bio, a), m("25"));
    EXPECT_EQ(discountOf(bio, b), m("100"));
    EXPECT_EQ(discountOf(art, c), m("10"));
    EXPECT_EQ(discountOf(art, d), m("5"));
    EXPECT_EQ(discountOf(chem, d), m("5"));
}

TEST_P(RepricingTest, NoOrNoChoiceChangesNothing)
{
    const qint32 art = course(QStringLiteral("Art")), bio = course(QStringLiteral("Bio"));
    const qint32 a = contact(QStringLiteral("A"));
    student(art, a, "200", QStringLiteral("Student"));
    student(bio, a, "200", QStringLiteral("Student"));
    // With No the picker should not open, so that case registers no handler. The last case selects
    // Art but does not press OK, which shows that a selection by itself changes nothing. As the
    // discounts stay at 5, the cases can share the same rows.
    const struct {
        const char* label;
        int answer;
        bool handler;
        bool apply;
    } cases[] = {
        {"No", dlg::No, false, false},
        {"Apply with nothing chosen", dlg::Yes, true, true},
        {"the window closed", dlg::Yes, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        dlg::Responder responder;
        responder.answerMessage(k.answer);
        if (k.handler)
            responder.onModal(QStringLiteral("frmPercent"),
                              choose(k.apply ? QStringList() : QStringList{"Art"}, k.apply));
        Course_ChangePercentage(QStringLiteral("Student"), m("120"), m("0"));
        // The single message is the question; a second one would be the report of updated courses.
        EXPECT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(discountOf(art, a), m("5"));
        EXPECT_EQ(discountOf(bio, a), m("5"));
    }

    // Nobody holds the concession: no question.
    dlg::Responder responder;
    Course_ChangePercentage(QStringLiteral("Nobody"), m("10"), m("0"));
    EXPECT_TRUE(responder.asked().isEmpty());

    // A percentage above 100 counts as 100.
    responder.answerMessage(dlg::Yes);
    responder.onModal(QStringLiteral("frmPercent"), choose({QStringLiteral("Art")}));
    Course_ChangePercentage(QStringLiteral("Student"), m("120"), m("0"));
    EXPECT_EQ(discountOf(art, a), m("100"));
    EXPECT_EQ(discountOf(bio, a), m("5"));
}

TB_ENGINE_TESTS(RepricingTest);

} // namespace
