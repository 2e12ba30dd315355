#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace callbacks_detail
{
void ReportCallbackArrayFull()
{
    ReportString(kModeLimitError, 0, "Callback registration failed. Increase kMaxCallback.");
}
}  // namespace callbacks_detail
