/*
 * Gives the organisation tests short helpers over plain SQL, on top of the contact fixture. The
 * inserts hand back the new row's key through RETURNING, and tests pass these keys on: an
 * organisation's key goes to facility() or venue(), a characteristic's to give(). Rows are stored
 * and read without the organisation module, so a fault there cannot hide itself in the test data.
 */
#pragma once
// Fixture for the organisation data tests: rows stored directly and read back.
#include "contacts/ContactTestSupport.h"

#include "organisations/OrganisationModule.h"

namespace orgtest {

class OrganisationDbTest : public contacttest::ContactDbTest {
public:
    qint32 organisation(const QString& name, const QString& reference = QString())
    {
        return key(
            QStringLiteral("INSERT INTO Organisations (OrganName, ReferenceID) VALUES (?, ?) RETURNING OrganRef"),
            {name, reference});
    }
    // Without organRef the facility belongs to organisation 1, and venue() does the same.
    qint32 facility(const QString& name, qint32 organRef = 1)
    {
        return key(QStringLiteral("INSERT INTO Facilities (Name, OrganRef) VALUES (?, ?) RETURNING FacilityRef"),
                   {name, organRef});
    }
    qint32 venue(const QString& name, qint32 organRef = 1)
    {
        return key(QStringLiteral("INSERT INTO Venues (Description, OrganRef) VALUES (?, ?) RETURNING VenueRef"),
                   {name, organRef});
    }
    qint32 characteristic(const QString& name)
    {
        return key(QStringLiteral("INSERT INTO Concessions (Name) VALUES (?) RETURNING ConcessionRef"), {name});
    }
    void give(const QString& table, const QString& ownerColumn, qint32 owner, qint32 concessionRef)
    {
        // Table and column names cannot be bound as parameters, so they are put into the text:
        // OrganChars and OrganRef give INSERT INTO OrganChars (OrganRef, ConcessionRef). The two
        // keys are still bound.
        exec(QStringLiteral("INSERT INTO %1 (%2, ConcessionRef) VALUES (?, ?)").arg(table, ownerColumn),
             {owner, concessionRef});
    }
    qint32 organOf(const QString& table, const QString& keyColumn, qint32 keyValue)
    {
        return key(QStringLiteral("SELECT OrganRef FROM %1 WHERE %2 = ?").arg(table, keyColumn), {keyValue});
    }
    // A contact's characteristics as stored, one entry per row, in key order.
    QList<qint32> contactChars(qint32 contactRef)
    {
        QList<qint32> out;
        for (auto rs = db().openRecordset(QStringLiteral("SELECT ConcessionRef FROM ContactConcession "
                                                         "WHERE ContactRef = ? ORDER BY ConcessionRef"),
                                          {contactRef});
             !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("ConcessionRef"));
        return out;
    }
};

} // namespace orgtest
