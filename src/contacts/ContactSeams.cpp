/*
 * Finds the concessions an organisation has in OrganChars that a contact lacks in
 * ContactConcession, and adds them to the contact. The check and the addition share one query, so
 * they agree on what is missing.
 */
#include "contacts/ContactSeams.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

namespace {

const QString kMissingChars = QStringLiteral(
    "SELECT DISTINCT OrganChars.ConcessionRef FROM OrganChars WHERE OrganChars.OrganRef = ? AND NOT EXISTS "
    "(SELECT 1 FROM ContactConcession WHERE ContactConcession.ContactRef = ? "
    "AND ContactConcession.ConcessionRef = OrganChars.ConcessionRef) ORDER BY OrganChars.ConcessionRef");

} // namespace

bool DefaultOrganisationCheckChars(qint32 organRef, qint32 contactRef)
{
    bool missing = false;
    // A failed read gives false, the same answer as nothing missing.
    if (!RunWithRetry(QStringLiteral("Organisation_CheckCharswithContact"),
                      [&] { missing = !OpenRecordset(kMissingChars, {organRef, contactRef})->eof(); }))
        return false;
    return missing;
}

void DefaultOrganisationAddChars(qint32 organRef, qint32 contactRef)
{
    RunInTransaction(QStringLiteral("Organisation_AddSingleContactConcession"), [&] {
        // The keys are read to the end before the first insert, because the inserts change the
        // table the query tests. DISTINCT keeps a concession from being inserted twice.
        QList<qint32> missing;
        for (RecordsetPtr rs = OpenRecordset(kMissingChars, {organRef, contactRef}); !rs->eof(); rs->moveNext())
            missing.append(rs->integer(QStringLiteral("ConcessionRef")));
        for (qint32 concessionRef : missing)
            DBConnection().execute(
                QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
                {contactRef, concessionRef});
    });
}
