/*
 * Places the kit's update manager in kit memory, gives the kit an AtlasedSystem whenever it asks
 * for a CPU system, and turns the engine's irradiance texture format into the codes that the
 * creation record and the texture updater expect.
 */
#include "Runtime/GI/Realtime/HLRTManager.h"

#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/Textures/Image/TextureFormat.h"

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    return Geo::GeoNew<HLRTManager>("HLRTManager (properties)", properties);
}

void HLRTManager::Release()
{
    // The destructor is called by hand because the memory came from GeoNew; no member may be
    // touched from here on.
    this->~HLRTManager();
    Geo::AlignedFree(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateCpuSystem()
{
    return Geo::GeoNew<AtlasedSystem>("AtlasedSystem");
}

int32_t GetIrradianceOutputFormat(int32_t giOutputFormat)
{
    // GetUpdaterFormatCode makes the same choice for output 0. Change both together, or the solver
    // and the updater disagree about the encoding.
    return giOutputFormat == kTexFormatRGB9e5Float ? Enlighten::kIrradianceOutputRgb9e5
                                                   : Enlighten::kIrradianceOutputRgbm;
}

int32_t GetUpdaterFormatCode(int32_t giOutputFormat, int32_t outputIndex)
{
    // An output other than 0 is RGBM even when the irradiance texture is RGB9e5.
    return outputIndex == 0 && giOutputFormat == kTexFormatRGB9e5Float ? Enlighten::kTextureFormatRgb9e5
                                                                       : Enlighten::kTextureFormatRgbm;
}

Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(int32_t giOutputFormat, int32_t lightmapsMode,
                                                               Enlighten::IThreadGroup* threadGroup)
{
    Enlighten::UpdateManagerProperties properties;
    properties.m_GpuTextureAllocator = nullptr;
    properties.m_Reserved0 = nullptr;
    properties.m_IrradianceOutputFormat = GetIrradianceOutputFormat(giOutputFormat);
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    // Mode 1 alone selects solve type 1; any other value falls back to 0.
    properties.m_SolveType = lightmapsMode == 1 ? 1 : 0;
    properties.m_CubemapParameter0 = 4;
    properties.m_CubemapParameter1 = 0;
    properties.m_StatsProfile = nullptr;
    properties.m_ThreadGroup = threadGroup;
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    return properties;
}
