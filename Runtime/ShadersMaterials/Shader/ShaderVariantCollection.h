#pragma once
// ShaderVariantCollection: shader variants to prepare before the game draws
// with them. Each variant is a pass type (a light mode, 0 to 13) and a
// keyword set; warming a variant up applies the matching pass and draws a
// triangle of zero vertices with it, so the device creates the variant's
// program ahead of use. The triangle covers no pixels.
//
// Contract:
// - WarmUp runs once in a collection's life: the flag is set on the first
//   call even when the device could not draw.
// - The warm-up draws with the process-wide device and the process-wide
//   shader pass state (copied, so the global keywords are left as they
//   were); it leaves the device's matrices as it found them, and a frame it
//   began it ends.
// - No stored class describes collections: the program's own code makes
//   them and publishes those the graphics settings may reference
//   (RegisterShaderVariantCollection). WarmUpPreloadedShaders is what the
//   graphics start-up runs once the graphics managers are loaded.
// - Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

class GraphicsSettings;

class ShaderVariantCollection
{
public:
    // Light modes a variant may name; others are skipped.
    static constexpr int kPassTypeCount = 14;
    // The warm-up's vertex: position, normal, colour, two texture
    // coordinates and tangent.
    static constexpr std::uint32_t kWarmUpChannels = 0x9F;
    static constexpr std::uint32_t kWarmUpVertexSize = 60;
    static constexpr std::uint32_t kWarmUpVertexCount = 3;

    struct VariantInfo
    {
        ShaderKeywordSet keywords;
        std::int32_t passType = 0;
    };
    using ShaderVariants = std::map<PPtr<Shader>, std::vector<VariantInfo>, PPtrInstanceIDLess>;

    ShaderVariants& GetShaders() { return m_Shaders; }
    const ShaderVariants& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    void WarmUp();

private:
    ShaderVariants m_Shaders;
    bool m_WarmedUp = false;
};

// The collections that the graphics settings' preloaded references resolve
// to, by the instance id they are referenced with. Registering null (or
// another collection) under an id replaces the entry.
void RegisterShaderVariantCollection(std::int32_t instanceID, ShaderVariantCollection* collection);
void UnregisterShaderVariantCollection(std::int32_t instanceID);
ShaderVariantCollection* FindShaderVariantCollection(std::int32_t instanceID);

// Warms up every preloaded collection of the settings, in order; references
// that resolve to no collection are skipped.
void WarmUpPreloadedShaders(const GraphicsSettings& settings);
