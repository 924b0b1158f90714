#pragma once
// Helpers shared by the OrganisationODBC sources.
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "organisations/OrganisationODBC.h"

namespace orgdb {

inline QString itemKey(QChar prefix, qint64 key)
{
    return prefix + QString::number(key);
}

// Selects the first item of a list that has any.
inline void selectFirst(ctl::ListView& list)
{
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

} // namespace orgdb
