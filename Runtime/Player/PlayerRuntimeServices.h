#pragma once
// The player's side of the core services' PlayerServices interface: the time
// manager's clocks (through the manager table), the player settings, the
// platform clock's tick conversion and UTF-8 to UTF-16 conversion.
//
// Contract:
// - The player start-up calls InstallPlayerRuntimeServices before any engine
//   thread starts, and RemovePlayerRuntimeServices at shutdown, after the
//   engine threads stopped. Both on the main thread.
// - GetTimeManager answers null while entry 7 of the manager table is empty,
//   and follows the entry as managers are loaded and destroyed.
// - GetPlayerSettings answers null while entry 0 of the manager table is
//   empty, else the colour space of the settings in it.

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

// The time manager's readers as the core services see them. Each call reads
// the manager in entry 7 at that moment; with none loaded every value is 0.
class TimeManagerServices final : public TimeManagerInterface
{
public:
    double GetFixedTime() const override;
    double GetFrameTime() const override;
    double GetCurTime() const override;
    int32_t GetFrameCount() const override;
    float GetTimeScale() const override;
    float GetDeltaTime() const override;
    float GetUnscaledDeltaTime() const override;
    float GetFixedDeltaTime() const override;
};

// The player settings as the core services see them (entry 0, read at each call).
class PlayerSettingsServices final : public PlayerSettingsInterface
{
public:
    int32_t GetColorSpace() const override;
    bool GetGraphicsJobs() const override;
    void SetGraphicsJobs(bool enabled) override;
    int32_t GetGraphicsJobsMode() const override;
    void SetGraphicsJobsMode(int32_t mode) override;
};

class PlayerRuntimeServices final : public PlayerServices
{
public:
    TimeManagerInterface* GetTimeManager() override;
    PlayerSettingsInterface* GetPlayerSettings() override;
    // The platform's monotonic clock counts nanoseconds: the time base is 1/1.
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t& outUnitCount) override;

private:
    TimeManagerServices m_TimeManager;
    PlayerSettingsServices m_PlayerSettings;
};

// Installs (and removes) the process-wide instance with SetPlayerServices.
void InstallPlayerRuntimeServices();
void RemovePlayerRuntimeServices();
