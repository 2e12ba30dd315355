/*
 * Lets a test choose colour space and graphics jobs through public fields, by acting as both the
 * services object and the settings object it hands out.
 */
#pragma once
// Test stand-in of the player settings the graphics code reads (colour
// space, graphics jobs), installed as the player's services while it lives.

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

class GraphicsTestPlayerSettings : public PlayerServices, public PlayerSettingsInterface
{
public:
    // SetPlayerServices hands back the services it replaces, and the destructor puts them back.
    // Nested instances must therefore end in reverse order of creation, as scoped objects do.
    GraphicsTestPlayerSettings() { m_Previous = SetPlayerServices(this); }
    ~GraphicsTestPlayerSettings() override { SetPlayerServices(m_Previous); }

    // No time manager is offered, so code under test has to cope with null.
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    PlayerSettingsInterface* GetPlayerSettings() override { return this; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    // Reports failure with zero units for every input.
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t& outUnitCount) override
    {
        outUnitCount = 0;
        return false;
    }

    int32_t GetColorSpace() const override { return colorSpace; }
    bool GetGraphicsJobs() const override { return graphicsJobs; }
    void SetGraphicsJobs(bool enabled) override { graphicsJobs = enabled; }
    int32_t GetGraphicsJobsMode() const override { return graphicsJobsMode; }
    void SetGraphicsJobsMode(int32_t mode) override { graphicsJobsMode = mode; }

    int32_t colorSpace = 0;
    bool graphicsJobs = false;
    int32_t graphicsJobsMode = 0;

private:
    PlayerServices* m_Previous = nullptr;
};
