#pragma once
// HLRTManager: the engine's update manager of the GI kit. It keeps the kit's
// behaviour and makes every system the kit asks for an AtlasedSystem, so
// that committed solves mark the atlas textures for upload.
//
// Contract:
// - Made in kit memory with the creation record (MakeUpdateManagerProperties)
//   and released with Release (destructor, then free through the kit).
// - The owner (the runtime manager, main thread) makes every call.

#include <cstdint>

#include "Platform/GIKit/EnlightenUpdateManager.h"

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Null when the kit refuses the memory.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    void Release() override;

    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties, nullptr)
    {
    }

protected:
    Enlighten::CpuSystem* CreateCpuSystem() override;
};

// The kit's creation record as the engine fills it: the irradiance output
// format for `giOutputFormat` (the engine texture format of the irradiance
// texture), the solve type of the lightmaps mode, and the thread group.
Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(int32_t giOutputFormat, int32_t lightmapsMode,
                                                               Enlighten::IThreadGroup* threadGroup);

// The kit's irradiance output format (5 RGB9E5, 6 RGBM) and the updater's
// format code of an output (irradiance 11 RGB9E5 or 3 RGBM, directionality 3)
// for the engine texture format of the irradiance texture.
int32_t GetIrradianceOutputFormat(int32_t giOutputFormat);
int32_t GetUpdaterFormatCode(int32_t giOutputFormat, int32_t outputIndex);
