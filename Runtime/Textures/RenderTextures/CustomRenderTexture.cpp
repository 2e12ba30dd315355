/*
 * Tracks time and material hash to tell the manager what to redraw, makes and destroys the second
 * buffer, and orders textures so that sources are updated before their readers. Size queries go
 * straight to the wrapped render texture, so the record holds no copy that could go stale. The
 * second buffer is made on first need, filled by CopyToSecondBuffer, and lives until
 * ReleaseDoubleBuffer or the destructor.
 */
#include "Runtime/Textures/RenderTextures/CustomRenderTexture.h"

#include <algorithm>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

InstalledSlot<CustomRenderTextureRegistry> g_CustomRenderTextureRegistry;

namespace
{
// The second buffer is the engine's own object: hidden and never saved.
constexpr int kSecondBufferHideFlags = 61;
}  // namespace

CustomRenderTexture::CustomRenderTexture(RenderTexture& texture)
    : m_ZoneBatches(kMemTexture), m_ZoneCenters(kMemTexture), m_ZoneSizesAndRotations(kMemTexture),
      m_ZonePrimitiveIDs(kMemTexture), m_ZoneBoxes(kMemTexture), m_Texture(texture)
{
    ASSERT_MAIN_THREAD();
    if (CustomRenderTextureRegistry* registry = g_CustomRenderTextureRegistry.Get())
        registry->Register(*this);
}

CustomRenderTexture::~CustomRenderTexture()
{
    if (CustomRenderTextureRegistry* registry = g_CustomRenderTextureRegistry.Get())
        registry->Unregister(*this);
    ReleaseDoubleBuffer();
}

int CustomRenderTexture::GetWidth() const
{
    return m_Texture.GetDataWidth();
}

int CustomRenderTexture::GetHeight() const
{
    return m_Texture.GetDataHeight();
}

int CustomRenderTexture::GetDepth() const
{
    // Arrays and cubes also report 1: slices count as depth for volumes alone.
    return GetDimension() == kTexDim3D ? m_Texture.GetVolumeDepth() : 1;
}

int CustomRenderTexture::GetDimension() const
{
    return m_Texture.GetDimension();
}

CustomRenderTextureRequests CustomRenderTexture::AdvanceFrame(float deltaTime, uint32_t updateMaterialHash)
{
    // Time counts even when the hash is unchanged; ResetAccumulatedTime sets it back, not this
    // method.
    m_AccumulatedTime += deltaTime;
    CustomRenderTextureRequests requests;
    // m_HashSeen makes the first call count as a change even when the hash equals the field's
    // initial 0. With hashes 7, 7, 9 the first and third calls ask for work and the second does
    // not.
    if (m_HashSeen && updateMaterialHash == m_UpdateMaterialHash)
        return requests;
    m_HashSeen = true;
    m_UpdateMaterialHash = updateMaterialHash;
    requests.initialize = true;
    requests.update = m_UpdateMode != kCustomRenderTextureUpdatePeriodic;
    return requests;
}

RenderTexture* CustomRenderTexture::EnsureSecondBuffer()
{
    if (m_SecondBuffer != nullptr)
        return m_SecondBuffer;
    m_SecondBuffer = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (m_SecondBuffer == nullptr)
        return nullptr;
    m_SecondBuffer->Reset();
    m_SecondBuffer->SetHideFlags(kSecondBufferHideFlags);
    m_SecondBuffer->SetName(m_Texture.GetName());
    // Goes in before AwakeFromLoad, which clamps the descriptor and links the buffer into the list
    // of awake render textures.
    m_SecondBuffer->SetRenderTextureDesc(m_Texture.GetRenderTextureDesc());
    m_SecondBuffer->AwakeFromLoad(kAwakeCreatedFromCode);
    return m_SecondBuffer;
}

bool CustomRenderTexture::CopyToSecondBuffer()
{
    RenderTexture* buffer = EnsureSecondBuffer();
    if (buffer == nullptr || !m_Texture.Create() || !buffer->Create())
        return false;
    return CopyTexture(&m_Texture, buffer);
}

void CustomRenderTexture::ReleaseDoubleBuffer()
{
    if (m_SecondBuffer == nullptr)
        return;
    RenderTexture* buffer = m_SecondBuffer;
    // Cleared before the destruction so that the record never points at a dying object.
    m_SecondBuffer = nullptr;
    DestroySingleObject(buffer);
}

void SortCustomRenderTexturesForUpdate(
    dynamic_array<CustomRenderTexture*>& textures,
    const std::function<bool(const CustomRenderTexture& reader, const CustomRenderTexture& source)>& reads)
{
    // Repeatedly takes the first remaining texture that reads no remaining
    // texture; a cycle takes its first member. Lists are a handful long.
    dynamic_array<CustomRenderTexture*> remaining(kMemTempAlloc);
    remaining.assign(textures.begin(), textures.end());
    dynamic_array<CustomRenderTexture*> sorted(kMemTempAlloc);
    sorted.reserve(textures.size());
    while (!remaining.empty())
    {
        // Stays 0 when all remaining textures wait, so a cycle still shrinks the list by one and
        // the loop ends.
        size_t pick = 0;
        for (size_t candidate = 0; candidate < remaining.size(); ++candidate)
        {
            // With A, B, C where A reads C, A waits and B is taken, then C, then A. A texture that
            // reads itself does not wait for itself.
            const bool waits = std::any_of(remaining.begin(), remaining.end(), [&](const CustomRenderTexture* other) {
                return other != remaining[candidate] && reads(*remaining[candidate], *other);
            });
            if (!waits)
            {
                pick = candidate;
                break;
            }
        }
        sorted.push_back(remaining[pick]);
        remaining.erase(remaining.begin() + std::ptrdiff_t(pick));
    }
    textures.assign(sorted.begin(), sorted.end());
}
