#pragma once
// Helpers shared by the CourseODBC sources.
#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "courses/data/CourseODBC.h"

namespace coursedb {

// The key of a reference-list item: "!" and the row's key.
inline QString itemKey(qint64 key)
{
    return QLatin1Char('!') + QString::number(key);
}

inline void selectFirst(ctl::ListView& list)
{
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

inline void selectFirst(ctl::ComboBox& combo)
{
    if (combo.count() > 0)
        combo.setListIndex(0);
}

// A money value as the editors show it: two decimals in the user's regional form.
inline QString rateText(const QVariant& stored)
{
    return Currency::fromVariant(stored).toLocaleText(2);
}

} // namespace coursedb
