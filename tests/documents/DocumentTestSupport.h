/*
 * Lets a database test write rows with plain SQL and read them back, so that its data is set up
 * without the code under test. The helpers that add rows go through insert or exec, and the keys
 * that doc and folder return are what link and the lookups take. Two free functions turn a
 * responder's messages and a tree's nodes into string lists, which a test can compare whole with
 * an expected list.
 */
#pragma once
// Fixture for the document library's tests: documents, folders and links stored directly.
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "documents/DocumentModule.h"
#include "platform/dialogs/Dialogs.h"

namespace doctest {

class DocDbTest : public tbtest::DbTest {
protected:
    void exec(const QString& sql, const QVariantList& params = {}) { db().execute(sql, params); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Needs a statement that gives back one value, such as an INSERT with RETURNING, so that the
    // new key comes from the insert itself.
    qint32 insert(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    qint32 doc(const QString& name, const QString& file = QString())
    {
        return insert(QStringLiteral("INSERT INTO Reports (ReportName, Filename) VALUES (?, ?) RETURNING ReportRef"),
                      {name, file});
    }
    // The parent isn't looked up first, so a test can make an orphan by passing a key that no
    // folder has.
    qint32 folder(const QString& label, qint32 parent = 0, const QString& description = QString())
    {
        return insert(QStringLiteral("INSERT INTO ReportHierarchy (Label, Parent, Description) VALUES (?, ?, ?) "
                                     "RETURNING HRef"),
                      {label, parent, description});
    }
    // An href of 0 files the document at the root instead of in a folder.
    void link(qint32 reportRef, qint32 href)
    {
        exec(QStringLiteral("INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (?, ?)"),
             {reportRef, href});
    }
    // The document's folders, by key.
    QList<qint32> linksOf(qint32 reportRef)
    {
        QList<qint32> out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ReportHierarchyRef FROM ReportRelationships "
                                                    "WHERE ReportRef = ? ORDER BY ReportHierarchyRef"),
                                     {reportRef});
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("ReportHierarchyRef")));
        return out;
    }
    QStringList labelsUnder(qint32 parent)
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT Label FROM ReportHierarchy WHERE Parent = ? ORDER BY Label"), {parent});
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("Label"));
        return out;
    }
    qint32 folderNamed(const QString& label, qint32 parent)
    {
        return db()
            .scalar(QStringLiteral("SELECT HRef FROM ReportHierarchy WHERE Label = ? AND Parent = ?"), {label, parent})
            .toInt();
    }
    QString nameOf(qint32 reportRef)
    {
        return db()
            .scalar(QStringLiteral("SELECT ReportName FROM Reports WHERE ReportRef = ?"), {reportRef})
            .toString();
    }
    // The table name is joined into the text because a placeholder can stand for a value but not
    // for a table.
    qint64 rows(const char* table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)); }
    // Fails every statement that starts with prefix, and answers the error with Cancel.
    void failStatementsStartingWith(const QString& prefix, dlg::Responder& responder)
    {
        // The prefix is captured by value, since the injector runs after this call has returned.
        // The match heeds case and leading blanks.
        ado::Connection::setFaultInjector([prefix](const QString& sql) { return sql.startsWith(prefix); });
        responder.answerMessage(dlg::Cancel);
    }
};

// The message boxes a responder saw, as "title|text".
inline QStringList shown(const dlg::Responder& responder)
{
    QStringList out;
    for (const dlg::Asked& a : responder.messages())
        out << a.title + QLatin1Char('|') + a.text;
    return out;
}

// The nodes of a tree in display order, as "key=text" indented by depth.
inline QStringList treeNodes(const ctl::TreeView& tree)
{
    QStringList out;
    for (const ctl::TreeNode* n : tree.nodes()) {
        int depth = 0;
        // Depth is the number of ancestors: a top node has 0, and its grandchild has 2 and so four
        // blanks.
        for (const ctl::TreeNode* p = n->parentNode(); p; p = p->parentNode())
            ++depth;
        out << QString(depth * 2, QLatin1Char(' ')) + n->key() + QLatin1Char('=') + n->text();
    }
    return out;
}

} // namespace doctest
