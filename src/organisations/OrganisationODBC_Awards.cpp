// Award boards: the organisations marked as awarding bodies, for the award screens.
#include "organisations/OrganisationODBC.h"

#include "core/DbRetry.h"
#include "organisations/OrganisationODBC_p.h"

using namespace orgdb;

namespace {

// Both fills in this source build their text here, so each query has to select ReferenceID and
// OrganName besides the key.
QString boardText(const ado::Recordset& rs)
{
    return FormatCodedName(rs.text(QStringLiteral("ReferenceID")), rs.text(QStringLiteral("OrganName")));
}

} // namespace

void ADO_Organisation_FillListAwardBoard(ctl::ComboBox& combo)
{
    RunWithRetry(QStringLiteral("ADO_Organisation_FillListAwardBoard"), [&] {
        // Cleared inside the retried block: a second run starts from an empty combo and cannot
        // double the entries a broken first run left.
        combo.clear();
        for (RecordsetPtr rs = OpenRecordset(
                 QStringLiteral("SELECT ReferenceID, OrganRef, OrganName FROM Organisations "
                                "WHERE OrganRef > 1 AND Board = 1 ORDER BY OrganName ASC, OrganRef"));
             !rs->eof(); rs->moveNext())
            combo.addEntry(boardText(*rs), rs->integer(QStringLiteral("OrganRef")));
    });
    // An empty combo keeps no choice, since index 0 would name an entry that is not there.
    if (combo.count() > 0)
        combo.setListIndex(0);
}

bool ADO_Organisations_GetAll(ctl::ListView& list)
{
    return RunWithRetry(QStringLiteral("ADO_Organisations_GetAll"), [&] {
        for (RecordsetPtr rs = OpenRecordset(
                 QStringLiteral("SELECT OrganRef, OrganName, ReferenceID, Board FROM Organisations "
                                "WHERE OrganRef > 1 ORDER BY OrganName ASC, OrganRef"));
             !rs->eof(); rs->moveNext()) {
            const QString key = itemKey(u'?', rs->number(QStringLiteral("OrganRef")));
            // Also what makes a retry harmless: the query starts again from the top and the rows
            // already added are skipped, their ticks left as they are.
            if (list.findItem(key))
                continue; // listed already
            ctl::ListItem* item = list.addItem(key, boardText(*rs));
            // A null flag reads as no award board.
            item->setChecked(rs->number(QStringLiteral("Board")) != 0);
        }
    });
}

bool ADO_Organisations_SetAwardFlag(const ctl::ListView& list)
{
    // The ticks are collected before the transaction opens, so the block below does database work
    // only. The key loses its prefix: "?12" gives 12.
    QList<QPair<qint32, qint32>> flags;
    for (ctl::ListItem* item : list.items())
        flags.append({item->key().mid(1).toInt(), item->isChecked() ? 1 : 0});
    return RunInTransaction(QStringLiteral("ADO_Organisations_SetAwardFlag"), [&] {
        // Each listed row is written, changed or not, so the ticks on screen win over a flag
        // stored since the list was filled.
        for (const auto& [organRef, board] : flags)
            DBConnection().execute(QStringLiteral("UPDATE Organisations SET Board = ? WHERE OrganRef = ?"),
                                   {board, organRef});
    });
}

void ADO_Organisations_MarkAwardBoard(qint32 organRef)
{
    // This only ever sets the flag.
    RunInTransaction(QStringLiteral("ADO_Organisations_MarkAwardBoard"), [&] {
        DBConnection().execute(QStringLiteral("UPDATE Organisations SET Board = 1 WHERE OrganRef = ?"), {organRef});
    });
}
