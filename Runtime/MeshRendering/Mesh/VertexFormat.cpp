/*
 * Interns vertex layouts as shared formats and turns each format into device declarations on
 * demand. The manager keeps one format per distinct layout; a format then caches declarations by
 * requested channels and by the additional format combined with it. When a requested channel is
 * absent, the layout builder borrows an earlier texture coordinate or points at a default stream.
 * Static formats go through the same manager, so it must exist before they are resolved, and their
 * declarations are reached through a hook installed after that.
 */
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Null before StaticInitialize and again after StaticDestroy, so users of the getter have to test
// it.
MeshVertexFormatManager* s_MeshVertexFormatManager = nullptr;
StaticInitCleanupRegistration s_MeshVertexFormatManagerRegistration(&MeshVertexFormatManager::StaticInitialize,
                                                                    &MeshVertexFormatManager::StaticDestroy, 0);

// The mesh's own static format: a lone normal stream.
StaticVertexFormat s_NormalStreamFormat(1u << kShaderChannelNormal);

VertexDeclaration* GetStaticVertexFormatDeclaration(const StaticVertexFormat& format, uint32_t channels)
{
    // The cast relies on ResolveStaticVertexFormat storing a VertexFormat pointer behind the void
    // pointer. A format not yet resolved yields no declaration.
    auto* resolved = static_cast<VertexFormat*>(format.GetResolved());
    return resolved != nullptr ? resolved->GetVertexDeclaration(channels) : nullptr;
}

void ResolveStaticVertexFormats()
{
    StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat);
    g_StaticVertexFormatDeclaration.Set(&GetStaticVertexFormatDeclaration);
}

// Static formats are resolved once the engine started without graphics:
// formats need no device, declarations are made on first use.
struct StaticFormatResolution
{
    // Runs during static construction and therefore only registers the callback; the manager need
    // not exist yet.
    StaticFormatResolution() { GetGlobalCallbacks().initializedEngineNoGraphics.Register(&ResolveStaticVertexFormats); }
} s_StaticFormatResolution;

// What a missing channel reads from its default stream: colour bytes x 4,
// the normal and colour at offset 0, the tangent and texture coordinates at 4.
ChannelInfo DefaultChannel(int channel, int stream)
{
    const bool second =
        channel == kShaderChannelTangent || (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3);
    return ChannelInfo{uint8_t(stream), uint8_t(second ? 4 : 0), kChannelFormatColor, 4};
}

// An empty mask gives -1, which makes a loop from 0 up to the result run zero times.
int HighestChannel(uint32_t mask)
{
    int highest = -1;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((mask & (1u << channel)) != 0)
            highest = channel;
    return highest;
}

// Highest used stream plus one, not the number of distinct streams: channels in streams 0 and 2
// give 3. New streams can thus be numbered from the result without a clash.
int StreamCountOf(const ChannelInfo* channels)
{
    int count = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channels[channel].IsValid())
            count = std::max(count, channels[channel].stream + 1);
    return count;
}
}  // namespace

// --- VertexFormat ----------------------------------------------------------------------

VertexFormat::VertexFormat(uint32_t id, const VertexChannelsLayout& description, bool createOnRealDevice)
    : m_ID(id), m_ChannelMask(0), m_Description(description), m_Declarations(kMemDefault),
      m_CreateOnRealDevice(createOnRealDevice)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (description.channels[channel].IsValid())
            m_ChannelMask |= 1u << channel;
}

int VertexFormat::GetStreamCount() const
{
    return StreamCountOf(m_Description.channels);
}

// For each requested channel the additional format wins over this one, then comes the last texture
// coordinate seen, then a default stream; otherwise the channel stays unset. Streams are numbered
// in the same order: with 2 own streams and 1 additional, the additional stream 0 becomes 2 and
// the first default stream is 3. Vertex buffers must be bound in that order.
VertexChannelsLayout VertexFormat::BuildDeclarationLayout(uint32_t channels, const VertexFormat* additional) const
{
    VertexChannelsLayout layout;
    int streamCount = GetStreamCount();
    ChannelInfo added[kShaderChannelCount] = {};
    if (additional != nullptr)
    {
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (additional->m_Description.channels[channel].IsValid())
            {
                added[channel] = additional->m_Description.channels[channel];
                added[channel].stream = uint8_t(added[channel].stream + streamCount);
            }
        streamCount += additional->GetStreamCount();
    }
    const uint32_t defaults = uint32_t(GetGraphicsCaps().defaultVertexChannels);
    int defaultStreams[2] = {-1, -1};
    const ChannelInfo* lastTexCoord = nullptr;
    const int highest = HighestChannel(channels);
    for (int channel = 0; channel <= highest; ++channel)
    {
        const ChannelInfo* present = added[channel].IsValid()                    ? &added[channel]
                                     : m_Description.channels[channel].IsValid() ? &m_Description.channels[channel]
                                                                                 : nullptr;
        const bool texCoord = channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
        // Must come before the test for requested channels, since an unrequested coordinate can
        // still stand in for a later one. If only coordinate 0 is present and coordinate 1 is
        // requested, channel 1 reads the data of coordinate 0.
        if (texCoord && present != nullptr)
            lastTexCoord = present;
        if ((channels & (1u << channel)) == 0)
            continue;
        ChannelInfo& out = layout.channels[channel];
        if (present != nullptr)
            out = *present;
        else if (texCoord && lastTexCoord != nullptr)
            out = *lastTexCoord;
        else if ((defaults & (1u << channel)) != 0)
        {
            // Each kind of default stream gets its number at first use, and later channels of that
            // kind share it.
            int& stream = defaultStreams[GetDefaultVertexStreamKind(channel)];
            if (stream < 0)
                stream = streamCount++;
            out = DefaultChannel(channel, stream);
        }
    }
    return layout;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t channels, const VertexFormat* additional)
{
    GfxDevice* device = m_CreateOnRealDevice ? GetUncheckedRealGfxDevice() : GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Declarations belong to the device that made them: a new device starts
    // an empty cache.
    if (device->GetSerial() != m_DeviceSerial)
    {
        m_Declarations.clear();
        m_DeviceSerial = device->GetSerial();
    }
    const uint32_t additionalMask = additional != nullptr ? additional->m_ChannelMask : 0;
    // Drops channels that nothing could supply, so requests differing only in those share one
    // cache entry. Texture coordinates stay because an earlier coordinate may fill them.
    channels &=
        m_ChannelMask | additionalMask | uint32_t(GetGraphicsCaps().defaultVertexChannels) | kShaderChannelsTexCoords;
    // Channels fill the low half and the additional format's ID the high half: channels 0x5 with
    // ID 3 give 0x300000005.
    const uint64_t key = channels | (additional != nullptr ? uint64_t(additional->m_ID) << 32 : 0);
    CachedDeclaration* found =
        std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                         [](const CachedDeclaration& entry, uint64_t value) { return entry.key < value; });
    if (found != m_Declarations.end() && found->key == key)
        return found->declaration;
    VertexDeclaration* declaration = device->GetVertexDeclaration(BuildDeclarationLayout(channels, additional));
    // The lower bound is also the insertion point that keeps the array sorted, which the binary
    // search needs. It is kept as an index because inserting may move the storage.
    const size_t position = size_t(found - m_Declarations.begin());
    m_Declarations.insert(m_Declarations.begin() + position, CachedDeclaration{key, declaration});
    return declaration;
}

// --- MeshVertexFormatManager ------------------------------------------------------------------

bool MeshVertexFormatManager::DescriptionLess::operator()(const VertexChannelsLayout& a,
                                                          const VertexChannelsLayout& b) const
{
    // The byte order means nothing in itself; it only has to be consistent. Layouts count as equal
    // when all their bytes match.
    return std::memcmp(&a, &b, sizeof(VertexChannelsLayout)) < 0;
}

// The manager owns its formats, so pointers handed out by GetVertexFormat end with it.
MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& [description, format] : m_Formats)
        OMBRA_DELETE(format, kMemDefault);
}

// Equal descriptions return the same pointer, so formats can be compared by address. Each new one
// takes the next ID, which keeps declaration cache keys of different additional formats apart.
VertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsLayout& description)
{
    auto found = m_Formats.find(description);
    if (found != m_Formats.end())
        return found->second;
    VertexFormat* format = OMBRA_NEW(VertexFormat, kMemDefault)(m_NextID++, description, false);
    m_Formats.emplace(description, format);
    return format;
}

void MeshVertexFormatManager::StaticInitialize(void*)
{
    // A repeated call keeps the existing manager and the formats already handed out.
    if (s_MeshVertexFormatManager == nullptr)
        s_MeshVertexFormatManager = OMBRA_NEW(MeshVertexFormatManager, kMemDefault)();
}

void MeshVertexFormatManager::StaticDestroy(void*)
{
    OMBRA_DELETE(s_MeshVertexFormatManager, kMemDefault);
    // Reset so that a later StaticInitialize makes a new manager and late callers see null rather
    // than a dangling pointer.
    s_MeshVertexFormatManager = nullptr;
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return s_MeshVertexFormatManager;
}

void* ResolveStaticVertexFormat(uint32_t channelMask)
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    if (manager == nullptr)
        return nullptr;
    VertexChannelsLayout description;
    // Packs the masked channels in their default formats; a mesh with the identical layout then
    // shares this very format and its cached declarations.
    BuildPackedChannelLayout(channelMask, kDefaultVertexChannelFormats, description.channels);
    return manager->GetVertexFormat(description);
}
