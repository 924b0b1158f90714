// "Define Award": the award, its award body (chosen or made from a typed name) and its
// certificate template, opened as the course maintenance list opens it.
#include "AwardScreenSupport.h"

#include "core/FormSupport.h"
#include "core/RightsAreas.h"
#include "program/ProgramScreens.h"

using namespace coursetest;

namespace {

// The document picker as the award editor uses it: its tree of documents and its OK button.
class FilePickerDouble : public QDialog {
    Q_OBJECT
public:
    // The document with the next higher reference is added first, so the wanted template is not
    // the first node: for report 5 the tree holds ?6 Diploma.odt and then ?5 Certificate.odt. OK
    // starts disabled, and in this class Preset alone enables it.
    explicit FilePickerDouble(qint32 reportRef)
    {
        setObjectName(QStringLiteral("frmSelectFile"));
        setWindowTitle(QStringLiteral("Select File"));
        tree = Named(new ctl::TreeView(this), QStringLiteral("DocList"));
        tree->addNode(QString(), QStringLiteral("?%1").arg(reportRef + 1), QStringLiteral("Diploma.odt"));
        tree->addNode(QString(), QStringLiteral("?%1").arg(reportRef), QStringLiteral("Certificate.odt"));
        ok = Named(new QPushButton(QStringLiteral("&Ok"), this), QStringLiteral("ExitBtn"));
        ok->setEnabled(false);
    }
    // Can be called by name through the meta-object system, so a caller needs no knowledge of this
    // type. A reference without a node changes nothing: no selection, and OK stays disabled.
    Q_INVOKABLE void Preset(qint32 reportRef)
    {
        if (ctl::TreeNode* node = tree->findNode(QStringLiteral("?%1").arg(reportRef))) {
            tree->setSelectedNode(node);
            ok->setEnabled(true);
        }
    }
    ctl::TreeView* tree = nullptr;
    QPushButton* ok = nullptr;
};

// Cases for the award dialog, run through openEditor: its callback works on the open dialog, and
// its return value is the reference of the saved award, or 0 when the dialog was rejected.
class AwardEditorTest : public AwardScreenTest {
protected:
    void TearDown() override
    {
        // One case puts a double under this name. The program's own screens are registered again
        // straight after, so a later test in the same process does not meet the double.
        UnregisterScreen(QStringLiteral("frmSelectFile"));
        RegisterProgramScreens();
        AwardScreenTest::TearDown();
    }
    // The column name is put into the statement as text because a placeholder can bind a value but
    // not an identifier. Pass column names written in the test, never data.
    QVariant awardColumn(qint32 awardRef, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM AwardNames WHERE AwardRef = ?").arg(QLatin1String(column)),
                     {awardRef});
    }
    // A NULL Board also reads as 0 here, so an expected 0 means "not marked as an award body" and
    // does not tell NULL from a stored 0.
    qint32 boardOf(const QString& organisation)
    {
        return value(QStringLiteral("SELECT Board FROM Organisations WHERE OrganName = ?"), {organisation}).toInt();
    }
    // The downcast is unchecked. It is needed for currentData32, which QComboBox lacks, and holds
    // as long as ExamBoardList is created as a ctl::ComboBox.
    static ctl::ComboBox* bodies(QDialog* d)
    {
        return static_cast<ctl::ComboBox*>(child<QComboBox>(d, "ExamBoardList"));
    }
};

// Three openings in a row: a new award, the same award again through the reference the first one
// returned, and a new one with too few rights.
TEST_P(AwardEditorTest, AnAwardIsCheckedAndSavedWithItsBody)
{
    award(QStringLiteral("Gold"), QStringLiteral("G1"));
    const qint32 examiners = organisation(QStringLiteral("Examiners Board"), 1);
    organisation(QStringLiteral("Ordinary Ltd"));

    int result = openEditor("frmAward", 0, [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Define Award"));
        EXPECT_EQ(bodies(d)->currentText(), SelectOrTypeNewLabel());
        // Entries read as reference=text. The prompt carries 0 and comes first; Ordinary Ltd, made
        // without the award body mark, must not be offered.
        EXPECT_EQ(comboEntries(*bodies(d)),
                  (QStringList{QStringLiteral("0") + QLatin1Char('=') + SelectOrTypeNewLabel(),
                               QStringLiteral("%1=Examiners Board").arg(examiners)}));
        click(d, "AddBtn");
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral(
                                          "Form not complete|The followings fields must be completed:\r    Award\r")});
        m_responder.clear();
        type(d, "AwardName", QStringLiteral("Gold"));
        type(d, "RefName", QStringLiteral("G1"));
        click(d, "AddBtn");
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Add Awards|Award already exists in database.")});
        EXPECT_TRUE(d->isVisible());
        // The name stays Gold and the reference alone changes from G1 to G2. The save then goes
        // through, so a duplicate is the pair of name and reference, not the name by itself.
        type(d, "RefName", QStringLiteral("G2"));
        click(d, "AddBtn");
    });
    // An assertion that ends the test, because the steps below use this reference as their key.
    ASSERT_GT(result, 0);
    // The placeholder body is none; no certificate is 1.
    EXPECT_EQ(awardColumn(result, "Board").toInt(), 0);
    EXPECT_EQ(awardColumn(result, "ReportRef").toInt(), 1);

    // A body typed in another letter case is chosen, nothing made.
    const qint64 organisations = count(QStringLiteral("SELECT COUNT(*) FROM Organisations"));
    result = openEditor("frmAward", result, [&](QDialog* d) {
        typeLookup(d, "ExamBoardList", QStringLiteral("examiners board"));
        EXPECT_EQ(bodies(d)->currentData32(), examiners);
        click(d, "AddBtn");
    });
    EXPECT_EQ(awardColumn(result, "Board").toInt(), examiners);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations")), organisations);

    // Below add rights nothing is saved.
    levels({{RightsArea::Awards, '1'}});
    const qint64 awards = count(QStringLiteral("SELECT COUNT(*) FROM AwardNames"));
    result = openEditor("frmAward", 0, [&](QDialog* d) {
        type(d, "AwardName", QStringLiteral("Silver"));
        click(d, "AddBtn");
        EXPECT_TRUE(d->isVisible());
        // The typed name counts as a change. With the mark taken off, reject ends the dialog as it
        // would an unedited one.
        d->setProperty("DataChanged", false);
        d->reject();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AwardNames")), awards);
}

TEST_P(AwardEditorTest, ATypedBodyBecomesAnAwardBodyUnlessItIsAnotherOrganisation)
{
    organisation(QStringLiteral("Ordinary Ltd"));
    bool orgEditorOpened = false;
    // Set up before the award editor opens, since the organisation editor comes up while
    // typeLookup is still running. Rejecting it does not take the new organisation back: the
    // checks below still find the row.
    onScreen("frmAddOrg", [&](QDialog* o) {
        orgEditorOpened = true;
        EXPECT_EQ(child<QLineEdit>(o, "OrgName")->text(), QStringLiteral("Examiners"));
        o->reject();
    });
    const int result = openEditor("frmAward", 0, [&](QDialog* d) {
        type(d, "AwardName", QStringLiteral("Gold"));
        m_responder.answerMessage(dlg::Yes);
        typeLookup(d, "ExamBoardList", QStringLiteral("[AB] Examiners"));
        EXPECT_EQ(shown(m_responder),
                  QStringList{QStringLiteral("Organisation Information|Would you like to fill in the information for "
                                             "this new Organisation '[AB] Examiners'?")});
        EXPECT_TRUE(orgEditorOpened);
        // Finds a row only if the typed text was split: "[AB] Examiners" has to give the reference
        // AB and the name Examiners. It is found while the award is still unsaved, so the body
        // does not depend on the award being saved.
        const qint32 made = value(QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = 'Examiners' "
                                                 "AND ReferenceID = 'AB'"))
                                .toInt();
        EXPECT_GT(made, 1);
        EXPECT_EQ(boardOf(QStringLiteral("Examiners")), 1);
        EXPECT_EQ(bodies(d)->currentData32(), made);

        // An organisation that is no award body is reported and left unmarked.
        m_responder.clear();
        // The name exists but is not among the bodies offered, so it is treated as a new item and
        // then refused. Its Board must still be 0 afterwards.
        typeLookup(d, "ExamBoardList", QStringLiteral("Ordinary Ltd"));
        EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Add Item|Item already exists in database.")});
        EXPECT_EQ(boardOf(QStringLiteral("Ordinary Ltd")), 0);
        d->setProperty("DataChanged", false);
        d->reject();
    });
    EXPECT_EQ(result, 0);
    // Row 1 must not receive the mark meant for the new body, whose reference was checked to be
    // above 1.
    EXPECT_EQ(value(QStringLiteral("SELECT Board FROM Organisations WHERE OrganRef = 1")).toInt(), 0);
}

// The cases share one award and must run in this order: the stored template goes from 0 to the
// report, stays there when the picker is cancelled, and ends as 1 for none.
TEST_P(AwardEditorTest, TheCertificateTemplateIsChosenClearedOrKept)
{
    const qint32 stored = award(QStringLiteral("Gold"));
    exec(QStringLiteral("UPDATE AwardNames SET ReportRef = 0 WHERE AwardRef = ?"), {stored});
    const qint32 report = insert(
        QStringLiteral("INSERT INTO Reports (ReportName) VALUES ('Certificate.odt') RETURNING ReportRef"));
    RegisterScreen(QStringLiteral("frmSelectFile"), [report] { return new FilePickerDouble(report); });

    const struct {
        const char* what;
        // A positive number is the chosen report, 0 is a cancelled picker and -1 is "none". For 0
        // the text is empty as well, yet the shown name must survive, so the editor may not copy
        // the text without looking at the number.
        int answer;       // what the picker hands back in DialogResult
        const char* text; // and in DialogResultText
        const char* name; // the template name shown afterwards
        qint32 stored;    // the ReportRef saved
    } cases[] = {
        {"chosen", report, "Certificate.odt", "Certificate.odt", report},
        {"cancelled keeps it", 0, "", "Certificate.odt", report},
        {"none empties it", -1, "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        onScreen("frmSelectFile", [&](QDialog* p) {
            auto* picker = static_cast<FilePickerDouble*>(p);
            // Opened on the current template once there is one.
            const bool current = awardColumn(stored, "ReportRef").toInt() == report;
            EXPECT_EQ(picker->ok->isEnabled(), current);
            EXPECT_EQ(picker->tree->selectedNode() ? picker->tree->selectedNode()->key() : QString(),
                      current ? QStringLiteral("?%1").arg(report) : QString());
            // Both results are set before accept, as the editor reads them once the picker has
            // closed. The cancelled case is accepted too, so the number decides and not the way
            // the dialog ended.
            DialogResult = c.answer;
            DialogResultText = QLatin1String(c.text);
            p->accept();
        });
        openEditor("frmAward", stored, [&](QDialog* d) {
            click(d, "FileBtn");
            EXPECT_EQ(child<QLineEdit>(d, "Filename")->text(), QLatin1String(c.name));
            // Holds for the cancelled case as well: coming back from the picker counts as a change
            // even when the template is the same.
            EXPECT_TRUE(d->property("DataChanged").toBool());
            click(d, "AddBtn");
        });
        EXPECT_EQ(awardColumn(stored, "ReportRef").toInt(), c.stored);
    }
}

// The program's own document picker: opened on the current template, "&None" clears it.
TEST_P(AwardEditorTest, TheDocumentPickerChoosesAndClearsTheTemplate)
{
    const qint32 report = insert(QStringLiteral(
        "INSERT INTO Reports (ReportName, Filename) VALUES ('Certificate.odt', 'cert.odt') RETURNING ReportRef"));
    exec(QStringLiteral("INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (?, 0)"), {report});
    const qint32 stored = award(QStringLiteral("Gold"));
    // With a template already stored, the picker opens with its OK button enabled and the test
    // need not select a document itself.
    exec(QStringLiteral("UPDATE AwardNames SET ReportRef = ? WHERE AwardRef = ?"), {report, stored});
    // The order matters. ExitBtn saves the same template again, so ClearBtn still finds one; the
    // other way round the second picker would open without a current document.
    for (const char* button : {"ExitBtn", "ClearBtn"}) {
        SCOPED_TRACE(button);
        onScreen("frmSelectFile", [&](QDialog* p) {
            EXPECT_EQ(p->windowTitle(), QStringLiteral("Select File"));
            EXPECT_TRUE(child<QPushButton>(p, "ExitBtn")->isEnabled());
            click(p, button);
        });
        openEditor("frmAward", stored, [&](QDialog* d) {
            EXPECT_EQ(child<QLineEdit>(d, "Filename")->text(), QStringLiteral("Certificate.odt"));
            click(d, "FileBtn");
            EXPECT_EQ(child<QLineEdit>(d, "Filename")->text(), QLatin1String(button) == QLatin1String("ExitBtn")
                                                                   ? QStringLiteral("Certificate.odt")
                                                                   : QString());
            click(d, "AddBtn");
        });
    }
    // Read after the second round, so it shows what clearing stored: 1, the value for no
    // certificate.
    EXPECT_EQ(awardColumn(stored, "ReportRef").toInt(), 1);
}

TB_ENGINE_TESTS(AwardEditorTest);

} // namespace

#include "AwardEditorTest.moc"
