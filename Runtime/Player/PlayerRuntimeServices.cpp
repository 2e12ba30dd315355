/*
 * Gives the core services a view of the time manager and player settings that keeps working while
 * either is absent. The small adapter classes hold no state: they look the manager up at each call
 * and fall back to zero or false when there is none. InstallPlayerRuntimeServices creates the
 * single instance and publishes it, and RemovePlayerRuntimeServices withdraws and deletes it.
 */
#include "Runtime/Player/PlayerRuntimeServices.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Settings/BuildSettingsBundleHashes.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Strings/UTFConversion.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Owns the instance between install and remove; null otherwise.
PlayerRuntimeServices* s_Installed = nullptr;

// The manager's value, or the zero of its type while none is loaded.
template <class Value>
Value ReadTimeManager(Value (TimeManager::*reader)() const)
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? (manager->*reader)() : Value();
}
}  // namespace

double TimeManagerServices::GetFixedTime() const
{
    return ReadTimeManager(&TimeManager::GetFixedTime);
}
double TimeManagerServices::GetFrameTime() const
{
    return ReadTimeManager(&TimeManager::GetFrameTime);
}
double TimeManagerServices::GetCurTime() const
{
    return ReadTimeManager(&TimeManager::GetCurTime);
}
int32_t TimeManagerServices::GetFrameCount() const
{
    return ReadTimeManager(&TimeManager::GetFrameCount);
}
float TimeManagerServices::GetTimeScale() const
{
    return ReadTimeManager(&TimeManager::GetTimeScale);
}
float TimeManagerServices::GetDeltaTime() const
{
    return ReadTimeManager(&TimeManager::GetDeltaTime);
}
float TimeManagerServices::GetUnscaledDeltaTime() const
{
    return ReadTimeManager(&TimeManager::GetUnscaledDeltaTime);
}
float TimeManagerServices::GetFixedDeltaTime() const
{
    return ReadTimeManager(&TimeManager::GetFixedDeltaTime);
}

// Null tells the caller that no manager is loaded. The adapter is a member, so a pointer kept from
// earlier outlives the manager and then reads zeros.
TimeManagerInterface* PlayerRuntimeServices::GetTimeManager()
{
    return GetTimeManagerPtr() != nullptr ? &m_TimeManager : nullptr;
}

PlayerSettingsInterface* PlayerRuntimeServices::GetPlayerSettings()
{
    return GetPlayerSettingsPtr() != nullptr ? &m_PlayerSettings : nullptr;
}

int32_t PlayerSettingsServices::GetColorSpace() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetActiveColorSpace() : 0;
}

bool PlayerSettingsServices::GetGraphicsJobs() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetGraphicsJobs();
}

void PlayerSettingsServices::SetGraphicsJobs(bool enabled)
{
    // The settings take the switch and the mode together, so the current mode is read back and
    // passed along. With jobs off and mode 2, enabling them calls SetGraphicsJobs(true, 2).
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->SetGraphicsJobs(enabled, settings->GetGraphicsJobMode());
}

int32_t PlayerSettingsServices::GetGraphicsJobsMode() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetGraphicsJobMode() : 0;
}

void PlayerSettingsServices::SetGraphicsJobsMode(int32_t mode)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->SetGraphicsJobs(settings->GetGraphicsJobs(), mode);
}

// The output must have room for byteLength units. That is enough, since UTF-8 needs at least one
// byte per UTF-16 unit: a two-byte character gives one unit, a four-byte one gives two.
bool PlayerRuntimeServices::UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t& outUnitCount)
{
    // The interface promises one unit per input byte.
    return ConvertUTF8toUTF16(text, byteLength, out, byteLength, outUnitCount);
}

void InstallPlayerRuntimeServices()
{
    ASSERT_MAIN_THREAD();
    AssertMsg(s_Installed == nullptr, "InstallPlayerRuntimeServices: the player's services are already installed.");
    // A repeated install keeps the existing instance, so pointers already handed out stay valid.
    if (s_Installed == nullptr)
        s_Installed = OMBRA_NEW(PlayerRuntimeServices, kMemManager)();
    SetPlayerServices(s_Installed);
    InstallBuildSettingsBundleHashes();
}

void RemovePlayerRuntimeServices()
{
    ASSERT_MAIN_THREAD();
    RemoveBuildSettingsBundleHashes();
    // The services are withdrawn before the delete, so GetPlayerServices does not return a freed
    // object. If someone else's services are set by now, they are left in place.
    if (GetPlayerServices() == s_Installed)
        SetPlayerServices(nullptr);
    OMBRA_DELETE(s_Installed, kMemManager);
    s_Installed = nullptr;
}
