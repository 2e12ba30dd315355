// The platform services' row of the start-up order: the screen manager (with
// the player's screen hooks: its start, a loss of focus, a pause), the
// touch store (with the engine's touch input reading it), fresh device
// caches, the platform's download object behind WWW::Create, the VR device
// registry and the layer's "_MainTex" property id exist from here on.

#include "Runtime/Player/Platform/PlatformServicesStartup.h"

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/SystemInfo.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Player/Platform/VRDeviceRegistry.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerScreenHooks.h"
#include "Runtime/Player/System/PlatformIdentity.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
// Stateless adapter: each query goes straight to GetDeviceSystemLanguage, and nothing is kept
// here.
class DeviceSystemLanguage final : public SystemLanguageSource
{
public:
    int GetSystemLanguage() override { return GetDeviceSystemLanguage(); }
};
DeviceSystemLanguage s_SystemLanguage;

// Forwards the player's events to whichever screen exists at that moment. The pointer is looked up
// on every call, so an event arriving while there is no screen manager does nothing.
class ScreenPlayerHooks final : public PlayerScreenHooks
{
public:
    void StartWithoutGraphics() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            ApplyStartupScreenOrientation(*screen);
    }
    void FocusLost() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            ScreenLostFocus(*screen);
    }
    void Paused() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            ScreenPaused(*screen);
    }
};
ScreenPlayerHooks s_ScreenPlayerHooks;
FastPropertyName s_MainTex;

// Gives PrefsGetInt the signature the slot expects. Keys passed this way go through the same "@"
// to "_" conversion as all other preference keys.
int32_t ReadIntPreference(const char* key, int32_t defaultValue)
{
    return PrefsGetInt(core::string(key), defaultValue);
}

// Each slot receives a pointer to a static object or function of this program, so the slots own
// nothing and there is nothing to free on removal.
bool InstallPlatformServices()
{
    ResetDeviceInfoCaches();
    CreateScreenManager();
    g_PlayerScreenHooks.Set(&s_ScreenPlayerHooks);
    CreateTouchStore();
    g_SystemLanguageSource.Set(&s_SystemLanguage);
    g_ReadIntPreference.Set(&ReadIntPreference);
    g_WWWConstructorSlot.Set(&iPhoneWWW::Create);
    InstallVRDeviceRegistry();
    s_MainTex.Init("_MainTex");
    // Comes last, so the client is created when the screen, touch store, preference reader and
    // property id are already in place. With no function installed the step is skipped and the row
    // still succeeds.
    if (CreateAnalyticsClientFunction create = g_CreateAnalyticsClient.GetInstalled())
        create();
    return true;
}

// Undoes the installation largely in reverse. A slot is cleared only while it still holds the
// value installed above, so a replacement set by someone else (a test, for example) survives the
// removal.
void RemovePlatformServices()
{
    CleanupCaptureAuthorization();
    s_MainTex = FastPropertyName();
    RemoveVRDeviceRegistry();
    if (g_WWWConstructorSlot.GetInstalled() == &iPhoneWWW::Create)
        g_WWWConstructorSlot.Set(nullptr);
    if (g_ReadIntPreference.GetInstalled() == &ReadIntPreference)
        g_ReadIntPreference.Set(nullptr);
    if (g_SystemLanguageSource.GetInstalled() == &s_SystemLanguage)
        g_SystemLanguageSource.Set(nullptr);
    DestroyTouchStore();
    // The hooks go before the screen manager they forward to is destroyed.
    if (g_PlayerScreenHooks.GetInstalled() == &s_ScreenPlayerHooks)
        g_PlayerScreenHooks.Set(nullptr);
    DestroyScreenManager();
}
}  // namespace

InstalledFunctionSlot<CreateAnalyticsClientFunction> g_CreateAnalyticsClient;

int32_t GetPlatformMainTexPropertyId()
{
    // Read afresh on each call, so the answer follows both the Init at installation and the reset
    // at removal.
    return s_MainTex.index;
}

OMBRA_STARTUP_STEP(StartupStep::PlatformServices, &InstallPlatformServices, &RemovePlatformServices);
