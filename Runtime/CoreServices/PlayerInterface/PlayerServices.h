#pragma once
// What the core services use of the player runtime: its time manager, its
// player settings, the conversion of platform clock ticks and of UTF-8 text.
//
// The player implements `PlayerServices` and installs it at start-up with
// `SetPlayerServices` (before any engine thread starts) and removes it at
// shutdown. Core code asks `GetPlayerServices()` and must cope with null:
// before the player starts, and in programs without a player (tools, tests),
// there is none.

#include <cstddef>
#include <cstdint>

// The time manager's clocks (global manager table entry 7).
class TimeManagerInterface
{
public:
    virtual ~TimeManagerInterface() = default;
    virtual double GetFixedTime() const = 0;  // the fixed-step clock
    virtual double GetFrameTime() const = 0;  // the frame clock
    // The fixed-step clock during a fixed-step iteration, the frame clock otherwise.
    virtual double GetCurTime() const = 0;
    virtual int32_t GetFrameCount() const = 0;  // incremented once per frame
    virtual float GetTimeScale() const = 0;
    virtual float GetDeltaTime() const = 0;
    virtual float GetUnscaledDeltaTime() const = 0;
    virtual float GetFixedDeltaTime() const = 0;
};

// The player settings (global manager table entry 0).
class PlayerSettingsInterface
{
public:
    virtual ~PlayerSettingsInterface() = default;
    // 1 = linear.
    virtual int32_t GetColorSpace() const = 0;
    // Graphics jobs ("graphicsJobs") and their mode (0 native, 1 legacy); the
    // graphics device reads them every frame and its command-line switch
    // writes them.
    virtual bool GetGraphicsJobs() const { return false; }
    virtual void SetGraphicsJobs(bool) {}
    virtual int32_t GetGraphicsJobsMode() const { return 0; }
    virtual void SetGraphicsJobsMode(int32_t) {}
};

class PlayerServices
{
public:
    virtual ~PlayerServices() = default;

    // Null until the time manager exists.
    virtual TimeManagerInterface* GetTimeManager() = 0;
    // Null until the player settings exist.
    virtual PlayerSettingsInterface* GetPlayerSettings() = 0;
    // A difference of platform absolute-time ticks in nanoseconds.
    virtual uint64_t MachTicksToNanoseconds(uint64_t ticks) = 0;
    // UTF-8 to UTF-16 code units; out needs at most one unit per input byte.
    // No terminator is written; returns false on malformed input.
    virtual bool UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t& outUnitCount) = 0;
};

// Installs the player's services (null removes them); returns the previous.
PlayerServices* SetPlayerServices(PlayerServices* services);
PlayerServices* GetPlayerServices();
