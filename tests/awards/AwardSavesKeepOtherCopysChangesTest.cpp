// The award and assessment editors open in one copy of the program while another copy changes
// the same record: a save writes only what the person changed there, so the other copy's change
// to any other column stands.
#include "AwardScreenSupport.h"

using namespace coursetest;

namespace {

struct SavedBesideCase {
    const char* name;
    ColumnChange other;                 // written by the other copy
    std::function<void(QDialog*)> edit; // made by the person
    ColumnChange person;                // what the person's edit stores
};

class AwardSavesKeepOtherCopysChangesTest : public AwardScreenTest {};

TEST_P(AwardSavesKeepOtherCopysChangesTest, TheAwardEditorWritesOnlyWhatThePersonChanged)
{
    const qint32 examiners = organisation(QStringLiteral("Examiners Board"), 1);
    const SavedBesideCase cases[] = {
        {"another copy renames the award, the person changes the notes",
         {"AwardName", QStringLiteral("Gold Star")},
         [](QDialog* d) { type(d, "Notes", QStringLiteral("Top band")); },
         {"Notes", QStringLiteral("Top band")}},
        {"another copy changes the notes, the person the reference",
         {"Notes", QStringLiteral("Renewed yearly")},
         [](QDialog* d) { type(d, "RefName", QStringLiteral("G2")); },
         {"ReferenceID", QStringLiteral("G2")}},
        {"another copy sets the award body, the person renames the award",
         {"Board", examiners},
         [](QDialog* d) { type(d, "AwardName", QStringLiteral("Golden")); },
         {"AwardName", QStringLiteral("Golden")}},
    };
    const qint32 gold = award(QStringLiteral("Gold"), QStringLiteral("G1"));
    for (const SavedBesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE AwardNames SET AwardName = 'Gold', ReferenceID = 'G1', Notes = '', ReportRef = 1, "
                            "Board = 0 WHERE AwardRef = ?"),
             {gold});
        const int result = openEditor("frmAward", gold, [&](QDialog* d) {
            otherCopySets("AwardNames", "AwardRef", gold, c.other);
            c.edit(d);
            click(d, "AddBtn");
        });
        EXPECT_EQ(result, gold);
        EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        EXPECT_EQ(stored("AwardNames", "AwardRef", gold, c.other.column).toString(), c.other.value.toString());
        EXPECT_EQ(stored("AwardNames", "AwardRef", gold, c.person.column).toString(), c.person.value.toString());
        m_responder.clear();
    }
}

} // namespace

TB_ENGINE_TESTS(AwardSavesKeepOtherCopysChangesTest);
