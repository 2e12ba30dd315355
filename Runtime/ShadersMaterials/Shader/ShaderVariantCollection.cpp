/*
 * Prepares shader variants by drawing one shared zero triangle with each, and keeps the table
 * through which preloaded references find their collections. WarmUp takes the vertex chunk and a
 * copy of the shader pass state once, then WarmUpVariant reuses both for each variant and replaces
 * only the keywords. The table holds plain pointers and owns nothing, so a collection must be
 * registered before WarmUpPreloadedShaders runs and unregistered before it is destroyed.
 */
#include "Runtime/ShadersMaterials/Shader/ShaderVariantCollection.h"

#include <cstring>
#include <unordered_map>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace
{
StaticVertexFormat s_WarmUpFormat(ShaderVariantCollection::kWarmUpChannels);

// The map is built on the first call, so a registration made during static initialisation of
// another source file finds it ready.
std::unordered_map<std::int32_t, ShaderVariantCollection*>& GetCollections()
{
    static std::unordered_map<std::int32_t, ShaderVariantCollection*> s_Collections;
    return s_Collections;
}

// The pass of the first subshader within the level of detail that has a
// pass of the light mode (with its index); null when none has one.
ShaderLab::Pass* FindWarmUpPass(const ShaderLab::RuntimeShader& shader, int passType, int& passIndex)
{
    // With a maximum of 200, a subshader of level 300 is passed over and one of 150 is searched.
    // The search goes on to later subshaders when a fitting one lacks the light mode.
    const int maximumLOD = ShaderLab::GetGlobalMaximumShaderLOD();
    for (int s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        const ShaderLab::SubShader& subShader = shader.GetSubShader(s);
        if (subShader.m_LOD > maximumLOD)
            continue;
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderLab::Pass* pass = subShader.GetPass(p);
            if (pass->m_State.m_LightMode == passType)
            {
                // The index counts within the matching subshader, not across the shader, and is
                // written only on a match.
                passIndex = p;
                return pass;
            }
        }
    }
    return nullptr;
}

// Applies the pass for the variant and draws the chunk with the channels
// the applied program reads.
void WarmUpVariant(GfxDevice& device, const DynamicVBOChunk& chunk, Shader& shader,
                   const ShaderLab::RuntimeShader& form, const ShaderVariantCollection::VariantInfo& variant,
                   ShaderPassState& context)
{
    int passIndex = 0;
    ShaderLab::Pass* pass = FindWarmUpPass(form, variant.passType, passIndex);
    // A grab pass or an unresolved reference matches, but there is nothing
    // to compile: the variant is done.
    if (pass == nullptr || pass->m_Kind != ShaderLab::kPassKindNormal)
        return;
    // The context is shared by all variants, so the keywords must be replaced before ApplyPass
    // reads them.
    context.keywords = variant.keywords;
    const int channels = pass->ApplyPass(0, form.GetDefaultProperties(), context, &shader, passIndex, nullptr);
    // This test must precede the casts below: -1 as an unsigned mask would be 0xFFFFFFFF, every
    // channel set.
    if (channels == -1)
        return;
    VertexDeclaration* declaration = nullptr;
    // The declaration hook may be empty; the chunk is then drawn with a null declaration.
    if (StaticVertexFormatDeclarationFunction declare = g_StaticVertexFormatDeclaration.Get())
        declaration = declare(s_WarmUpFormat, static_cast<std::uint32_t>(channels));
    device.GetDynamicVBO().DrawChunk(chunk, static_cast<std::uint32_t>(channels),
                                     ShaderVariantCollection::kWarmUpChannels, declaration, nullptr, 0);
}

// Three zero vertices in the frame's dynamic buffer; false when no space
// could be had.
bool TakeWarmUpChunk(GfxDevice& device, DynamicVBOChunk& chunk)
{
    DynamicVBO& buffer = device.GetDynamicVBO();
    constexpr std::uint32_t kCount = ShaderVariantCollection::kWarmUpVertexCount;
    if (!buffer.GetChunk(ShaderVariantCollection::kWarmUpVertexSize, kCount, 0, kPrimitiveTriangleStrip, &chunk))
        return false;
    // The memory is written between GetChunk and ReleaseChunk, 60 * 3 = 180 bytes. The released
    // chunk stays in use: each variant draws from it.
    std::memset(chunk.vertexData, 0, ShaderVariantCollection::kWarmUpVertexSize * kCount);
    buffer.ReleaseChunk(chunk, kCount, 0);
    return true;
}
}  // namespace

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the checks below, so an empty collection also uses up its one warm-up and shaders
    // added afterwards are not drawn.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        // Only a frame begun here is ended here: ending the caller's frame
        // would cut it short.
        if (beganFrame)
            device.EndFrame();
        return;
    }

    DynamicVBOChunk chunk;
    // The renderer is tested first, so a null device takes no space in the dynamic buffer.
    if (device.GetRenderer() != kGfxRendererNull && TakeWarmUpChunk(device, chunk))
    {
        // Lives until the end of this block, so the matrices are restored before EndFrame below.
        SavedDeviceMatrices savedMatrices(device);
        SetFullScreenOrthoProjection(device, kFullScreenNearPlane, kFullScreenFarPlane);
        ShaderPassState context;
        CopyShaderPassState(context, GetShaderPassState());
        for (const auto& [reference, variants] : m_Shaders)
        {
            Shader* shader = reference.Resolve();
            const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
            // A reference that resolves to nothing, or a shader without a run-time form, skips its
            // own variants only.
            if (form == nullptr)
                continue;
            for (const VariantInfo& variant : variants)
                if (variant.passType >= 0 && variant.passType < kPassTypeCount)
                    WarmUpVariant(device, chunk, *shader, *form, variant, context);
        }
    }
    if (beganFrame)
        device.EndFrame();
}

void RegisterShaderVariantCollection(std::int32_t instanceID, ShaderVariantCollection* collection)
{
    // Erasing instead of storing null keeps null pointers out of the table; an id that is absent
    // is no error.
    if (collection == nullptr)
        GetCollections().erase(instanceID);
    else
        GetCollections()[instanceID] = collection;
}

void UnregisterShaderVariantCollection(std::int32_t instanceID)
{
    GetCollections().erase(instanceID);
}

ShaderVariantCollection* FindShaderVariantCollection(std::int32_t instanceID)
{
    auto found = GetCollections().find(instanceID);
    return found != GetCollections().end() ? found->second : nullptr;
}

void WarmUpPreloadedShaders(const GraphicsSettings& settings)
{
    // A collection referenced twice is drawn once, as its second WarmUp returns at the flag.
    for (const ShaderVariantCollectionReference& reference : settings.m_PreloadedShaders)
        if (ShaderVariantCollection* collection = FindShaderVariantCollection(reference.instanceID))
            collection->WarmUp();
}
