#pragma once
// For tests: what becomes of a question that no responder is installed to answer, and a check
// of every question put. A test process has nobody to answer it, so the question goes to the
// handler instead of being shown and takes its cancelling answer; unset, it is shown.
#include "platform/dialogs/Dialogs.h"

#include <functional>

namespace dlg {

using UnansweredHandler = std::function<void(const Asked& asked)>;
void setUnansweredHandler(UnansweredHandler handler);

// Called as every question is put (a message, input, file or colour dialog, a modal show),
// whoever answers it: tests fail there a question put while the program holds a transaction
// open, which would hold other copies up while a person reads.
using QuestionCheck = std::function<void(const Asked& asked)>;
void setQuestionCheck(QuestionCheck check);

} // namespace dlg
