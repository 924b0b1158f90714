#include "CourseTestSupport.h"

#include "core/Connect.h"
#include "platform/ado/Dialect.h"

using namespace coursetest;

namespace {

// The names of the people of a course, as a list shows them.
struct ListedName {
    const char* surname;
    const char* forename;
};

class CourseListOrderTest : public CourseDbTest {
protected:
    QStringList textsOf(const ctl::ListView& list)
    {
        QStringList out;
        for (const ctl::ListItem* item : list.items())
            out << item->text();
        return out;
    }
    // The names in the order the engine sorts the case-blind columns themselves.
    QStringList inColumnOrder(qint32 courseRef)
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT Contacts.Cust_Surname || ', ' || Contacts.Cust_Forename FROM StudentsEnrolled "
                           "INNER JOIN Contacts ON StudentsEnrolled.ContactRef = Contacts.ContactRef "
                           "WHERE StudentsEnrolled.CourseRef = ? "
                           "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toString();
        return out;
    }
};

// The students tab, the event tree's attendance and an assessment's candidates list the same
// people in the same order: surname, then forename, without regard to case, then the contact.
TEST_P(CourseListOrderTest, TheListsOfACourseSortNamesWithoutRegardToCase)
{
    const ListedName names[] = {
        {"smith", "bob"}, {"Smith", "Ann"},   {"SMITH", "alan"},   {"adams", ""},         {"Adams", "zed"},
        {"ADAMS", "Zed"}, {"O'Brien", "Kay"}, {"de Vries", "Jan"}, {"\u00c1vila", "Ana"}, {"", "Nameless"},
    };
    const qint32 c = course(QStringLiteral("Welding"));
    const qint32 e = eventAt(c, 20250301, 900, 1100);
    const qint32 x = insert(QStringLiteral("INSERT INTO Exam (ExamName) VALUES (?) RETURNING ExamRef"),
                            {QStringLiteral("Theory")});
    for (const ListedName& n : names) {
        const qint32 who = contact(QString::fromUtf8(n.surname), QString::fromUtf8(n.forename));
        enrol(c, who);
        attended(c, who, e);
        exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, ?, ?)"), {c, x, who});
    }
    // One who attended without being enrolled, and one whose contact is gone.
    attended(c, contact(QStringLiteral("Visitor"), QStringLiteral("Val")), e);
    attended(c, 999999, e);

    const QStringList expected = inColumnOrder(c);
    ASSERT_EQ(expected.size(), qsizetype(std::size(names)));
    // The names without a letter beyond ASCII sort alike on every engine.
    QStringList ascii = expected;
    ascii.removeIf([](const QString& name) { return name.startsWith(QChar(0xc1)); });
    EXPECT_EQ(ascii, (QStringList{QStringLiteral(", Nameless"), QStringLiteral("adams, "), QStringLiteral("Adams, zed"),
                                  QStringLiteral("ADAMS, Zed"), QStringLiteral("de Vries, Jan"),
                                  QStringLiteral("O'Brien, Kay"), QStringLiteral("SMITH, alan"),
                                  QStringLiteral("Smith, Ann"), QStringLiteral("smith, bob")}));

    // The three lists, each as its names; the tree's attendance also shows who is not enrolled.
    const auto lists = [&] {
        ctl::ListView students;
        Course_ShowEnrolledStudents(c, students);
        ctl::TreeView tree;
        Course_ShowStaffEvents(c, tree);
        QStringList attendance;
        for (const ctl::TreeNode* n : tree.node(QLatin1Char('A') + QString::number(e))->children())
            attendance << n->text();
        EXPECT_EQ(tree.tag().toString(), QStringLiteral("0"));
        ctl::ListView candidates;
        candidates.setColumns({QStringLiteral("Name"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                               QStringLiteral("Grade"), QStringLiteral("Notes")});
        Course_ExamStudents(c, x, candidates);
        return QList<QStringList>{textsOf(students), attendance, textsOf(candidates)};
    };
    const QList<QStringList> listed{expected, expected + QStringList{QStringLiteral("Visitor, Val [not enrolled]")},
                                    expected};
    EXPECT_EQ(lists(), listed);

    // PostgreSQL reads the folded names from an index of its own; an older database, read
    // without it until its next connection adds it, lists the same.
    const QString nameIndex = QStringLiteral("ix_Contacts_NameKeys");
    EXPECT_EQ(ado::indexExists(db(), nameIndex), isPostgres());
    if (isPostgres()) {
        exec(QStringLiteral("DROP INDEX ") + nameIndex);
        EXPECT_EQ(lists(), listed);
        // The upgrade takes what is missing from the schema script in the program folder.
        tbtest::ProgramFolder folder;
        QFile script(folder.file(QStringLiteral("system/schema.sql")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(tbtest::schemaScript().toUtf8());
        script.close();
        UpgradeDatabaseSchema();
        EXPECT_TRUE(ado::indexExists(db(), nameIndex));
        EXPECT_EQ(lists(), listed);
    }
}

TB_ENGINE_TESTS(CourseListOrderTest);

} // namespace
