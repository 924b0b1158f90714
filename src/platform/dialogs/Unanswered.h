#pragma once
// For tests: what becomes of a question that no responder is installed to answer. A test process
// has nobody to answer it, so the question goes to the handler instead of being shown and takes
// its cancelling answer; unset, it is shown.
#include "platform/dialogs/Dialogs.h"

#include <functional>

namespace dlg {

using UnansweredHandler = std::function<void(const Asked& asked)>;
void setUnansweredHandler(UnansweredHandler handler);

} // namespace dlg
