#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace callbacks_detail
{
void ReportCallbackArrayFull()
{
    core::string message = Format("Callback registration failed. Increase kMaxCallback.");
    ReportMessage(message.c_str(), 0, "", 100, kModeLimitError, 0);
}
}  // namespace callbacks_detail
