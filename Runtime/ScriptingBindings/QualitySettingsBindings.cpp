// The internal call of OmbraEngine.QualitySettings: the active colour space
// is the player settings' (-1 while there are none).

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
std::int32_t QualitySettings_get_activeColorSpace()
{
    return GetActiveColorSpace();
}

void RegisterQualitySettingsBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.QualitySettings::get_activeColorSpace",
                                    &QualitySettings_get_activeColorSpace);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterQualitySettingsBindings);
