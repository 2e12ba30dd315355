// The platform services' row of the start-up order: the screen manager, the
// touch store (with the engine's touch input reading it), fresh device
// caches and the platform's download object behind WWW::Create exist from
// here on.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/SystemInfo.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/System/PlatformIdentity.h"

namespace
{
class DeviceSystemLanguage final : public SystemLanguageSource
{
public:
    int GetSystemLanguage() override { return GetDeviceSystemLanguage(); }
};
DeviceSystemLanguage s_SystemLanguage;

int32_t ReadIntPreference(const char* key, int32_t defaultValue)
{
    return PrefsGetInt(core::string(key), defaultValue);
}

bool InstallPlatformServices()
{
    ResetDeviceInfoCaches();
    CreateScreenManager();
    CreateTouchStore();
    g_SystemLanguageSource.Set(&s_SystemLanguage);
    g_ReadIntPreference.Set(&ReadIntPreference);
    g_WWWConstructorSlot.Set(&iPhoneWWW::Create);
    return true;
}

void RemovePlatformServices()
{
    CleanupCaptureAuthorization();
    if (g_WWWConstructorSlot.GetInstalled() == &iPhoneWWW::Create)
        g_WWWConstructorSlot.Set(nullptr);
    if (g_ReadIntPreference.GetInstalled() == &ReadIntPreference)
        g_ReadIntPreference.Set(nullptr);
    if (g_SystemLanguageSource.GetInstalled() == &s_SystemLanguage)
        g_SystemLanguageSource.Set(nullptr);
    DestroyTouchStore();
    DestroyScreenManager();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PlatformServices, &InstallPlatformServices, &RemovePlatformServices);
