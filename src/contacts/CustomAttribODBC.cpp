// Custom attributes: the attribute and value tables, the tree they fill, the values applied
// to records.
#include "contacts/CustomAttribODBC.h"

#include "contacts/ContactODBC.h"
#include "contacts/CustomAttribODBC_p.h"
#include "contacts/CustomAttribView.h"
#include "core/DbRetry.h"
#include "core/DeleteOrders.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"
#include "platform/controls/Controls.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// Drops the one-character prefix of a node key: "!12" gives 12 and "?7" gives 7.
qint32 keyNumber(const QString& key)
{
    return LeadingNumber(key.mid(1));
}

// The section is not part of the test, so one name cannot serve two attributes even in different
// sections.
const QString kDuplicateName = QStringLiteral("SELECT AttributeRef FROM CustomAttributes WHERE AttributeName = ?");
// Tested within one attribute, so two attributes may each have a value of the same text.
const QString kDuplicateValue = QStringLiteral(
    "SELECT AttributeValueRef FROM CustomAttributeValues WHERE AttributeValue = ? AND AttributeRef = ?");

} // namespace

QList<AppliedAttribute> TickedAttributes(const ctl::TreeView& tree)
{
    QList<AppliedAttribute> out;
    for (ctl::TreeNode* node : tree.nodes()) {
        // Attribute nodes stand at the top without a parent, so this keeps them out and leaves the
        // values. A ticked "?7" under "!12" gives the pair 12, 7.
        if (IsNodeTicked(node) && node->parentNode())
            out.append({keyNumber(node->parentNode()->key()), keyNumber(node->key())});
    }
    return out;
}

// Deletes the record's stored values and inserts the new list, so it belongs inside a transaction,
// as ADO_CustomAttrib_Store runs it; otherwise a failure halfway would lose the old values. An
// empty list just clears them.
void attribdb::storeApplied(qint32 appliesToRef, qint32 section, const QList<AppliedAttribute>& values)
{
    QList<qint32> attributes, attributeValues;
    for (const AppliedAttribute& v : values) {
        attributes.append(v.attributeRef);
        attributeValues.append(v.attributeValueRef);
    }
    // appliesToRef is a contact's key only in this section; in another it would name some other
    // kind of record.
    if (section == AttributeSectionContacts)
        HoldRecord(records::Contact, appliesToRef);
    // What the new rows refer to is held before the first write: the contact, then the attributes,
    // then the values.
    HoldRecords(records::Attribute, attributes);
    HoldRecords(records::AttributeValue, attributeValues);
    // The section is part of the condition because records of different sections may have the same
    // key number.
    DBConnection().execute(QStringLiteral("DELETE FROM AppliedAttributes WHERE AppliesToRef = ? AND RefSection = ?"),
                           {appliesToRef, section});
    for (const AppliedAttribute& v : values)
        DBConnection().execute(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, "
                                              "AppliesToRef, RefSection) VALUES (?, ?, ?, ?)"),
                               {v.attributeRef, v.attributeValueRef, appliesToRef, section});
}

void ADO_CustomAttrib_Show(ctl::TreeView& tree, qint32 section)
{
    const bool pictures = tree.hasPictures();
    RunWithRetry(QStringLiteral("ADO_CustomAttrib_Show"), [&] {
        // Cleared inside the block, so a repeated run starts from an empty tree and does not add
        // its nodes to those of a failed one.
        tree.clearNodes();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT AttributeRef, AttributeName, AttributeType FROM "
                                                       "CustomAttributes WHERE AppliesTo = ? ORDER BY AttributeName"),
                                        {section});
        for (; !rs->eof(); rs->moveNext()) {
            // Without pictures the image is 0; with them type 1 gives picture 1 and any other type
            // picture 2.
            const int image = !pictures ? 0 : rs->integer(QStringLiteral("AttributeType")) == 1 ? 1 : 2;
            ctl::TreeNode* node = tree.addNode(
                QString(), QLatin1Char('!') + QString::number(rs->number(QStringLiteral("AttributeRef"))),
                rs->text(QStringLiteral("AttributeName")), image);
            node->setBold(true);
        }
        // Values of attributes outside the section have no node to stand under.
        rs = OpenRecordset(QStringLiteral("SELECT v.AttributeValueRef, v.AttributeValue, v.AttributeRef FROM "
                                          "CustomAttributeValues v INNER JOIN CustomAttributes a ON a.AttributeRef = "
                                          "v.AttributeRef WHERE a.AppliesTo = ? ORDER BY v.AttributeValue"),
                           {section});
        // This must follow the loop over the attributes, since each value is hung under its parent
        // by key: a value of attribute 12 looks for the node "!12".
        for (; !rs->eof(); rs->moveNext())
            tree.addNode(QLatin1Char('!') + QString::number(rs->number(QStringLiteral("AttributeRef"))),
                         QLatin1Char('?') + QString::number(rs->number(QStringLiteral("AttributeValueRef"))),
                         rs->text(QStringLiteral("AttributeValue")), pictures ? 6 : 0);
    });
    // Done once after both loops, when the attributes have their values under them. It also runs
    // when the reading failed.
    ExpandAllNodes(&tree);
}

void ADO_CustomAttrib_Get(ctl::TreeView& tree, qint32 appliesToRef, qint32 section)
{
    // The block only sets pictures on nodes already there, so running it twice does no harm. The
    // tree must have been filled by ADO_CustomAttrib_Show first, as the keys searched for are the
    // ones it makes.
    RunWithRetry(QStringLiteral("ADO_CustomAttrib_Get"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT AttributeValueRef, AttributeRef FROM AppliedAttributes "
                                                       "WHERE AppliesToRef = ? AND RefSection = ?"),
                                        {appliesToRef, section});
        for (; !rs->eof(); rs->moveNext()) {
            ctl::TreeNode* node = tree.findNode(QLatin1Char('?')
                                                + QString::number(rs->number(QStringLiteral("AttributeValueRef"))));
            // A stored value without a node is passed over. The parent is compared too, so a row
            // for attribute 12 and value 7 ticks "?7" only where it stands under "!12".
            if (node && node->parentNode()
                && node->parentNode()->key()
                       == QLatin1Char('!') + QString::number(rs->number(QStringLiteral("AttributeRef"))))
                node->setImage(7);
        }
    });
}

bool ADO_CustomAttrib_Store(const ctl::TreeView& tree, qint32 appliesToRef, qint32 section)
{
    // The ticks are read before the transaction starts, so the database work uses a fixed list and
    // does not touch the tree.
    const QList<AppliedAttribute> values = TickedAttributes(tree);
    return RunInTransaction(QStringLiteral("ADO_CustomAttrib_Store"),
                            [&] { attribdb::storeApplied(appliesToRef, section, values); });
}

qint32 ADO_CustomAttrib_AddAttrib(const QString& name, qint32 selectType, qint32 appliesTo)
{
    // The name is bound twice, once for the duplicate check and once for the insert; RETURNING
    // supplies the new key.
    return AddUnlessDuplicate(QStringLiteral("ADO_CustomAttrib_AddAttrib"), kDuplicateName, {name},
                              QStringLiteral("INSERT INTO CustomAttributes (AttributeName, AttributeType, AppliesTo) "
                                             "VALUES (?, ?, ?) RETURNING AttributeRef"),
                              {name, selectType, appliesTo});
}

qint32 ADO_CustomAttrib_UpdateAttrib(qint32 attributeRef, const AttributeRecord& record, const AttributeRecord& shown)
{
    // Each column is given with its value as shown and its new value, in that order, from which
    // the statement and its bound values are made together.
    const ChangedUpdate update = ChangedColumnsUpdate(records::Attribute, attributeRef,
                                                      {{"AttributeName", shown.name, record.name},
                                                       {"AttributeType", shown.selectType, record.selectType},
                                                       {"AppliesTo", shown.appliesTo, record.appliesTo}});
    // The added condition leaves the attribute's own row out of the check; without it, changing
    // only the type would find its own name and count as a duplicate. The bound values must follow
    // the order of the question marks: name, then key.
    return UpdateUnlessDuplicate(QStringLiteral("ADO_CustomAttrib_UpdateAttrib"),
                                 kDuplicateName + QStringLiteral(" AND AttributeRef <> ?"), {record.name, attributeRef},
                                 update.sql, update.values, attributeRef);
}

qint32 ADO_CustomAttrib_AddAttribVal(const QString& value, qint32 attributeRef)
{
    const QString proc = QStringLiteral("ADO_CustomAttrib_AddAttribVal");
    // Written out instead of using AddUnlessDuplicate as for attributes, because the parent
    // attribute has to be held within the same run, ahead of the check and the insert.
    return RunDuplicateChecked(proc, QStringLiteral("CustomAttributeValues"), [&]() -> qint32 {
        HoldRecord(records::Attribute, attributeRef);
        // 0 tells the caller of a duplicate, and nothing has been inserted by then.
        if (!OpenRecordset(kDuplicateValue, {value, attributeRef})->eof())
            return 0;
        return InsertReturningKey(proc,
                                  QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) "
                                                 "VALUES (?, ?) RETURNING AttributeValueRef"),
                                  {value, attributeRef});
    });
}

qint32 ADO_CustomAttrib_UpdateAttribVal(const QString& value, qint32 attributeRef, qint32 attributeValueRef)
{
    // The check binds three values and the update two. Saving value 7 with its text unchanged
    // passes, since row 7 is left out of the check, and the value stays under its attribute
    // because the update sets the text alone.
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_CustomAttrib_UpdateAttribVal"),
        kDuplicateValue + QStringLiteral(" AND AttributeValueRef <> ?"), {value, attributeRef, attributeValueRef},
        QStringLiteral("UPDATE CustomAttributeValues SET AttributeValue = ? WHERE AttributeValueRef = ?"),
        {value, attributeValueRef}, attributeValueRef);
}

bool ADO_CustomAttrib_DelAttrib(qint32 attributeRef)
{
    // The rows that depend on the attribute are not named here; records::Attribute tells the
    // shared delete which kind of record is meant.
    return DeleteRecordInTransaction(QStringLiteral("ADO_CustomAttrib_DelAttrib"), records::Attribute, attributeRef);
}

bool ADO_CustomAttrib_DelAttribVal(qint32 attributeValueRef)
{
    return DeleteRecordInTransaction(QStringLiteral("ADO_CustomAttrib_DelAttribVal"), records::AttributeValue,
                                     attributeValueRef);
}

void ADO_CustomAttrib_ShowAttrib(AttributeView& dialog, qint32 attributeRef)
{
    RunWithRetry(QStringLiteral("ADO_CustomAttrib_ShowAttrib"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT AttributeName, AttributeType, AppliesTo FROM "
                                                       "CustomAttributes WHERE AttributeRef = ?"),
                                        {attributeRef});
        if (rs->eof())
            return;
        dialog.AttribName().setText(rs->text(QStringLiteral("AttributeName")));
        // AppliesTo is a set of bits and each list item's tag is its own bit: a mask of 3 checks
        // the items tagged 1 and 2 but not one tagged 4. Items that do not match are left as they
        // are, not unchecked.
        const qint32 mask = rs->integer(QStringLiteral("AppliesTo"));
        for (ctl::ListItem* item : dialog.ApplyList().items()) {
            if (mask & item->tag().toInt())
                item->setChecked(true);
        }
        // Type 1 selects option 0; any other type selects option 1.
        dialog.SelectOpt(rs->integer(QStringLiteral("AttributeType")) == 1 ? 0 : 1).setChecked(true);
        // The key is put on the dialog as text only once a row was found, and RecordShown comes
        // last, so the dialog has all its fields filled when it is called.
        dialog.setAddBtnTag(QString::number(attributeRef));
        dialog.RecordShown();
    });
}
