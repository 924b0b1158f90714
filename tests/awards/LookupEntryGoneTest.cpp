// An editor whose chosen look-up entry another copy of the program deleted: the save names the
// entry once, the list is read again without it, what was typed stays, and the next save after
// a new choice stores the record.
#include "AwardScreenSupport.h"

#include "contacts/frmAddContact.h"
#include "core/MiscODBC.h"
#include "organisations/OrganisationModule.h"

using namespace coursetest;

namespace {

struct LookupGoneCase {
    const char* name;
    const char* screen;            // the editor, opened for a new record
    const char* saveButton;        // its save
    const char* nameBox;           // the record's name
    const char* combo;             // the look-up list
    const char* addEntry;          // makes an entry named ?, giving its key
    const char* deleteSql;         // the other copy's delete of it
    const char* storedSql;         // the entry the record named ? is stored with
    const char* told;              // title|message
    const char* alsoBox = nullptr; // a second field the record needs, typed "Ann"
};

const LookupGoneCase kLookupGoneCases[] = {
    // The first award is a record like any other (the table holds no placeholder): first, so
    // its key is 1.
    {"award at key 1", "frmExam", "AddBtn", "ExamName", "AwardList",
     "INSERT INTO AwardNames (AwardName, ReferenceID) VALUES (?, '') RETURNING AwardRef",
     "DELETE FROM AwardNames WHERE AwardRef = ?",
     "SELECT a.AwardRef FROM Awards a JOIN Exam e ON e.ExamRef = a.ExamRef WHERE e.ExamName = ?",
     "Add Exam|The award 'York' was deleted by another user."},
    {"town", "frmAddOrg", "OkBtn", "OrgName", "CityList",
     "INSERT INTO City (City, ReferenceID) VALUES (?, '') RETURNING City_ID", "DELETE FROM City WHERE City_ID = ?",
     "SELECT City FROM Organisations WHERE OrganName = ?",
     "Add Organisation|The town 'York' was deleted by another user."},
    {"subject", "frmExam", "AddBtn", "ExamName", "ExamNameList",
     "INSERT INTO ExamName (Name, ReferenceID) VALUES (?, '') RETURNING ExamNameRef",
     "DELETE FROM ExamName WHERE ExamNameRef = ?", "SELECT ExamNameRef FROM Exam WHERE ExamName = ?",
     "Add Exam|The subject 'York' was deleted by another user."},
    {"award body", "frmAward", "AddBtn", "AwardName", "ExamBoardList",
     "INSERT INTO Organisations (OrganName, ReferenceID, Board) VALUES (?, '', 1) RETURNING OrganRef",
     "DELETE FROM Organisations WHERE OrganRef = ?", "SELECT Board FROM AwardNames WHERE AwardName = ?",
     "Add Awards|The award body 'York' was deleted by another user."},
    {"contact's town", "frmAddContact", "OkBtn", "Surname", "CityList",
     "INSERT INTO City (City, ReferenceID) VALUES (?, '') RETURNING City_ID", "DELETE FROM City WHERE City_ID = ?",
     "SELECT Cust_City FROM Contacts WHERE Cust_Surname = ?",
     "Add Contact|The town 'York' was deleted by another user.", "Forname"},
};

using LookupEntryGoneTest = AwardScreenTest;

TEST_P(LookupEntryGoneTest, AnEntryDeletedMeanwhileIsNamedOnceReadAgainAndChosenAnew)
{
    for (const LookupGoneCase& c : kLookupGoneCases) {
        SCOPED_TRACE(c.name);
        const QString recordName = QStringLiteral("Record for ") + QLatin1String(c.name);
        const qint32 york = insert(QLatin1String(c.addEntry), {QStringLiteral("York")});
        if (QLatin1String(c.combo) == QLatin1String("AwardList")) {
            ASSERT_EQ(york, 1);
        }
        // An entry of its own for each case: two cases share the towns.
        const QString leedsName = QStringLiteral("Leeds for ") + QLatin1String(c.name);
        const qint32 leeds = insert(QLatin1String(c.addEntry), {leedsName});
        QStringList toldFirst, toldSecond;
        QString typedAfter, comboAfter;
        bool yorkListed = true, leedsListed = false;
        const auto step = [&](QDialog* d) {
            type(d, c.nameBox, recordName);
            if (c.alsoBox)
                type(d, c.alsoBox, QStringLiteral("Ann"));
            typeLookup(d, c.combo, QStringLiteral("York"));
            auto* combo = static_cast<ctl::ComboBox*>(child<QComboBox>(d, c.combo));
            ASSERT_EQ(combo->currentData32(), york);
            {
                ado::Connection other;
                other.open(m_settings);
                other.execute(QLatin1String(c.deleteSql), {york});
            }
            m_responder.clear();
            click(d, c.saveButton);
            toldFirst = shown(m_responder);
            typedAfter = child<QLineEdit>(d, c.nameBox)->text();
            comboAfter = combo->currentText();
            yorkListed = combo->findText(QStringLiteral("York")) >= 0;
            leedsListed = combo->findText(leedsName) >= 0;
            // A new choice saves.
            typeLookup(d, c.combo, leedsName);
            m_responder.clear();
            click(d, c.saveButton);
            toldSecond = shown(m_responder);
            if (d->isVisible()) {
                m_responder.answerMessage(dlg::No);
                d->reject();
            }
        };
        if (QLatin1String(c.screen) == QLatin1String("frmAddOrg")) {
            onScreen(c.screen, step);
            OpenOrganisationEditor(0, true);
        } else if (QLatin1String(c.screen) == QLatin1String("frmAddContact")) {
            onScreen(c.screen, step);
            OpenContactEditor(ContactEditorNew, 0, nullptr);
        } else {
            openEditor(c.screen, 0, step);
        }
        EXPECT_EQ(toldFirst, QStringList{QLatin1String(c.told)});
        EXPECT_EQ(typedAfter, recordName);
        EXPECT_FALSE(yorkListed);
        EXPECT_TRUE(leedsListed);
        EXPECT_EQ(comboAfter, QString());
        EXPECT_TRUE(toldSecond.isEmpty()) << toldSecond.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(value(QLatin1String(c.storedSql), {recordName}).toInt(), leeds);
    }
}

// The shared path names only the records the screen gave, each by the key another copy deleted;
// any other missing record is told as before.
TEST_P(LookupEntryGoneTest, TheNamesAScreenGivesAreMatchedByTableAndKey)
{
    const qint32 york = insert(QStringLiteral("INSERT INTO City (City, ReferenceID) VALUES ('York', '') "
                                              "RETURNING City_ID"));
    const qint32 acme = organisation(QStringLiteral("Acme"));
    exec(QStringLiteral("DELETE FROM City WHERE City_ID = ?"), {york});
    const struct {
        const char* name;
        QList<NamedRecord> names;
        const char* told;
    } cases[] = {
        {"the town named",
         {{records::Town, york, QStringLiteral("town"), QStringLiteral("York")}},
         "The town 'York' was deleted by another user."},
        {"another town named",
         {{records::Town, york + 1, QStringLiteral("town"), QStringLiteral("Leeds")}},
         "This record no longer exists: another user may have deleted it."},
        {"the organisation named, edited",
         {{records::Organisation, acme, QStringLiteral("organisation"), QStringLiteral("Acme"), true}},
         "This record no longer exists: another user may have deleted it."},
        {"no names", {}, "This record no longer exists: another user may have deleted it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrganisationSave save;
        save.organRef = acme;
        save.record.organName = QStringLiteral("Acme");
        save.record.city = york;
        save.record.county = 1;
        save.record.country = 1;
        m_responder.clear();
        const RecordNames names(c.names);
        EXPECT_EQ(Organisation_SaveOrganisation(save), RecordMissing);
        EXPECT_EQ(m_responder.messageTexts(), QStringList{QLatin1String(c.told)});
        EXPECT_EQ(names.gone() != nullptr, QLatin1String(c.told).startsWith(QLatin1String("The town")));
    }
}

TB_ENGINE_TESTS(LookupEntryGoneTest);

} // namespace
