/*
 * Declares an abstract interface that lets code reach the organisation fields without knowing the
 * window that owns them. Each accessor returns a reference, so an implementation must have an
 * existing line edit behind every one.
 */
#pragma once
// The contact editor's read-only fields that show its organisation's address and telephones.
#include <QLineEdit>

class ContactOrganisationView {
public:
    virtual ~ContactOrganisationView() = default;

    virtual QLineEdit& Org_Addr1() = 0;
    virtual QLineEdit& Org_Addr2() = 0;
    virtual QLineEdit& Org_Addr3() = 0;
    virtual QLineEdit& Org_Addr4() = 0;
    virtual QLineEdit& Org_PostCode() = 0;
    virtual QLineEdit& Org_Telout() = 0;
    virtual QLineEdit& Org_Tel() = 0;
    virtual QLineEdit& Org_Fax() = 0;
    virtual QLineEdit& Org_Email() = 0;
    virtual QLineEdit& Org_URL() = 0;
    virtual QLineEdit& Org_City() = 0;
    virtual QLineEdit& Org_County() = 0;
    virtual QLineEdit& Org_Country() = 0;
};
