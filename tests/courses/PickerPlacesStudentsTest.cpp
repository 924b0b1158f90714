// The contact picker's OK in the course editor: the students it enrolled and removed shown in
// the Students tab and the event tree in place, as a fresh open shows them, without reading
// either again unless the course changed otherwise.
#include "CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "courses/frmAddCourse.h"

#include <functional>

using namespace coursetest;

namespace {

// Every node under every event with its children in their order, made for the walk: key,
// text and image, indented by depth, a line each.
std::string shapeOf(const ctl::TreeView& tree)
{
    QStringList out;
    const std::function<void(ctl::TreeNode*, int)> walk = [&](ctl::TreeNode* n, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + n->key() + QLatin1Char('=') + n->text() + QLatin1Char('/')
                   + QString::number(n->image());
        for (ctl::TreeNode* c : n->children())
            walk(c, depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(ctl::TreeView::asNode(tree.topLevelItem(i)), 0);
    return out.join(QLatin1Char('\n')).toStdString();
}

// Rows as "key=name|paid", in their order, a line each.
std::string rowsOf(const ctl::FastListModel& list)
{
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << list.rowKeyAt(r) + QLatin1Char('=') + list.textAt(r) + QLatin1Char('|') + list.textAt(r, 1);
    return out.join(QLatin1Char('\n')).toStdString();
}

struct PickerCase {
    const char* name;
    QStringList add;  // surnames picked (contacts made for the case, or the attendee "Visitor")
    QStringList drop; // surnames of enrolled students taken out
    // Before the picker's OK another copy enrols "Other", or the first student picked, or
    // stores Cole's payment, by plain SQL.
    enum { None, Enrols, EnrolsPicked, Pays } otherCopy;
    bool tabInPlace;   // the tab takes the change without a full read
    bool treeInPlace;  // the tree takes it, and "Update Course" reads no tree
    bool opened;       // the first event's attendance opened in the tree before, its nodes made
    bool acrossDigits; // the events numbered up to a power of ten (8, 9, 10): keys of two lengths
};

const PickerCase kCases[] = {
    {"first, between, alike and last",
     {"aaron", "Baker", "baker", "Cole", "Zimmer", "zz"},
     {},
     PickerCase::None,
     true,
     true,
     false,
     false},
    {"events numbered across a digit", {"aaron", "Baker", "Cole", "zz"}, {}, PickerCase::None, true, true, false, true},
    {"among nodes made", {"aaron", "Cole", "zz"}, {}, PickerCase::None, true, true, true, false},
    {"added and dropped", {"Dunn", "Mackay"}, {"Baker"}, PickerCase::None, true, true, false, false},
    {"dropped alone", {}, {"Cole", "Evans"}, PickerCase::None, true, true, true, false},
    {"a dropped student who attended stays as an attendee",
     {"Dunn"},
     {"Adams"},
     PickerCase::None,
     true,
     false,
     false,
     false},
    {"an attendee not enrolled enrols", {"Visitor", "Dunn"}, {}, PickerCase::None, true, false, false, false},
    {"another copy enrolled meanwhile", {"Dunn"}, {}, PickerCase::Enrols, false, false, false, false},
    {"another copy enrolled one picked", {"Dunn", "Mackay"}, {}, PickerCase::EnrolsPicked, false, false, false, false},
    {"another copy stored a payment meanwhile", {"Dunn"}, {}, PickerCase::Pays, false, false, false, false},
};

bool powerOfTen(qint32 n)
{
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

class PickerPlacesStudentsTest : public CourseEditorFixture {};

TEST_P(PickerPlacesStudentsTest, TheTabAndTheTreeShowWhatAFreshOpenShows)
{
    std::function<void(frmSelectContacts*)> answer;
    m_responder.onModal(QStringLiteral("frmSelectContacts"),
                        [&](QDialog* d) { answer(static_cast<frmSelectContacts*>(d)); });
    for (const PickerCase& pc : kCases) {
        SCOPED_TRACE(pc.name);
        const qint32 c = course(QStringLiteral("Placing %1").arg(QLatin1String(pc.name)));
        if (pc.acrossDigits) {
            const qint32 spare = course(QStringLiteral("Spare events of %1").arg(QLatin1String(pc.name)));
            for (qint32 last = event(spare, 1, 20270101), n = 2; !powerOfTen(last + 3); ++n)
                last = event(spare, n, 20270101);
        }
        const qint32 e1 = event(c, 1, 20270301), e2 = event(c, 2, 20270308), e3 = event(c, 3, 20270315);
        if (pc.acrossDigits) {
            ASSERT_TRUE(powerOfTen(e3)) << e1 << ' ' << e2 << ' ' << e3;
        }
        // Names alike but for case and key, as the list orders them.
        QHash<QString, qint32> who;
        for (const auto& [surname, forename] : QList<std::pair<QString, QString>>{{"Adams", "Ann"},
                                                                                  {"Baker", "Bob"},
                                                                                  {"Cole", "Cy"},
                                                                                  {"cole", "Ann"},
                                                                                  {"Evans", "Eve"},
                                                                                  {"Evans", "Eve"},
                                                                                  {"Young", "Yves"}}) {
            const qint32 s = contact(surname, forename);
            enrol(c, s);
            if (!who.contains(surname))
                who.insert(surname, s);
        }
        attended(c, who.value(QStringLiteral("Adams")), e2);
        attended(c, who.value(QStringLiteral("Young")), e1);
        const qint32 visitor = contact(QStringLiteral("Visitor"), QStringLiteral("Vic"));
        attended(c, visitor, e3);
        // Students to pick, alike in surname to those there, but for case.
        QList<qint32> adding;
        for (const QString& surname : pc.add) {
            if (surname == QLatin1String("Visitor")) {
                adding << visitor;
                continue;
            }
            adding << contact(surname,
                              surname == QLatin1String("baker") ? QStringLiteral("Bea") : QStringLiteral("Al"));
        }
        QList<qint32> dropping;
        for (const QString& surname : pc.drop)
            dropping << who.value(surname);

        frmAddCourse& e = open(c);
        if (pc.opened) {
            // Opened by its expander, as a person opens it: nothing ticked.
            e.TabStrip1().setCurrentIndex(4);
            ctl::TreeView& tree = e.ResourceList();
            ctl::TreeNode* group = tree.findNodeAlone(QStringLiteral("A%1").arg(e1));
            clickNodeInSight(tree, group);
            const QRect rect = tree.visualItemRect(group);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                              QPoint(rect.left() - tree.indentation() / 2, rect.center().y()));
            ASSERT_TRUE(tree.madeNode(QStringLiteral("A%1;%2").arg(who.value(QStringLiteral("Baker"))).arg(e1)));
            ASSERT_FALSE(e.MasterResourceList().isEdited());
        }
        e.TabStrip1().setCurrentIndex(2);
        answer = [&](frmSelectContacts* picker) {
            for (qint32 a : std::as_const(adding))
                Contact_FillContactInfo(a, picker->SelectedList->rows());
            picker->SelectedList->deselectAll();
            for (qint32 r : std::as_const(dropping))
                picker->SelectedList->setRowSelected(picker->SelectedList->rows().findKey(r), true);
            if (!dropping.isEmpty())
                click(picker, "RemCBtn");
            if (pc.otherCopy == PickerCase::Enrols)
                enrol(c, contact(QStringLiteral("Other"), QStringLiteral("Olga")));
            if (pc.otherCopy == PickerCase::EnrolsPicked)
                enrol(c, adding.first());
            if (pc.otherCopy == PickerCase::Pays)
                exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 100000 WHERE CourseRef = ? AND "
                                    "ContactRef = ?"),
                     {c, who.value(QStringLiteral("Cole"))});
            click(picker, "ExitBtn");
        };
        const QStringList pickerStatements = tbtest::statementsOf([&] { click(&e, "AddStudentBtn"); });
        // Another copy's change of the course shows only after a read: the tab shows it at once.
        ctl::FastListModel freshRows({QStringLiteral("Contact"), QStringLiteral("Paid")});
        ctl::FastListView fresh(&freshRows);
        Course_ShowEnrolledStudents(c, fresh);
        EXPECT_EQ(rowsOf(e.Students().rows()), rowsOf(freshRows));
        EXPECT_EQ(e.Students().count(),
                  7 + adding.size() - dropping.size() + (pc.otherCopy == PickerCase::Enrols ? 1 : 0));

        const QStringList saveStatements = tbtest::statementsOf([&] { click(&e, "AddBtn"); });
        ctl::TreeView built;
        Course_ShowStaffEvents(c, built);
        const std::string stored = shapeOf(built);
        EXPECT_EQ(shapeOf(e.MasterResourceList()), stored);
        EXPECT_EQ(shapeOf(e.ResourceList()), stored);

        const QString wholeTab = EnrolledStudentsQuery();
        const QStringList treeQueries = EventTreeQueries();
        const auto readsTree = [&](const QStringList& statements) {
            return std::any_of(statements.cbegin(), statements.cend(),
                               [&](const QString& s) { return treeQueries.contains(s); });
        };
        EXPECT_EQ(pickerStatements.contains(wholeTab), !pc.tabInPlace) << pickerStatements.join(u'\n').toStdString();
        EXPECT_FALSE(readsTree(pickerStatements));
        EXPECT_EQ(readsTree(saveStatements), !pc.treeInPlace) << saveStatements.join(u'\n').toStdString();
        EXPECT_FALSE(saveStatements.contains(wholeTab));
        EXPECT_TRUE(shown(m_responder).isEmpty());
        m_editor.reset();
    }
}

} // namespace

TB_ENGINE_TESTS(PickerPlacesStudentsTest);
