#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace callbacks_detail
{
// The report keeps the line number its readers (log filters, crash
// triage) have always seen for it.
constexpr int kCallbackArrayFullLine = 100;

void ReportCallbackArrayFull()
{
    ReportMessage("Callback registration failed. Increase kMaxCallback.", 0, "", kCallbackArrayFullLine,
                  kModeLimitError, 0);
}
}  // namespace callbacks_detail
