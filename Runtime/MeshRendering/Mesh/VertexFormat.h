#pragma once
// VertexFormat and MeshVertexFormatManager: the channel layouts of uploaded
// vertices, shared by every mesh with the same layout, each with its cache of
// device vertex declarations per channel subset.
//
// Contract:
// - The manager ("MeshVertexFormatManager" of the "Managers" group, label
//   Default) makes one format per 32-byte channel description (the eight
//   ChannelInfo) and numbers them from 1; formats live until shutdown. The
//   process-wide manager is created by the start-up registry;
//   GetMeshVertexFormatManager is null outside that span.
// - GetVertexDeclaration reduces the asked channels to those the format has,
//   those the device fills with defaults and the four texture coordinates,
//   and finds the declaration for that subset (and an additional format) in
//   a sorted array by bisection, making it on a miss. A missing texture
//   coordinate reads the last present one before it; a missing channel the
//   device fills reads a default stream after the format's own streams
//   (AddDefaultVertexStreams appends the same streams to a draw).
// - Main thread only. Declarations are made through GetGfxDevice, or on the
//   real device for a format flagged for it.
// - StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat) runs once
//   while the engine starts without graphics (the initializedEngineNoGraphics
//   callbacks): every declared static format gets the format of its mask
//   packed into one stream with the default formats.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexFormat
{
public:
    VertexFormat(uint32_t id, const VertexChannelsLayout& description, bool createOnRealDevice);

    uint32_t GetID() const { return m_ID; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsLayout& GetDescription() const { return m_Description; }
    // Highest stream used by a present channel, plus 1.
    int GetStreamCount() const;
    // The declaration for the channels a shader reads (and the channels of an
    // additional format, fed from streams after this format's).
    VertexDeclaration* GetVertexDeclaration(uint32_t channels, const VertexFormat* additional = nullptr);
    // The channel layout GetVertexDeclaration declares (tests and traces).
    VertexChannelsLayout BuildDeclarationLayout(uint32_t channels, const VertexFormat* additional) const;

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    uint32_t m_ID;
    uint32_t m_ChannelMask;
    VertexChannelsLayout m_Description;
    dynamic_array<CachedDeclaration> m_Declarations;  // sorted by key
    uint32_t m_DeviceSerial = 0;                      // the device the declarations belong to
    bool m_CreateOnRealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    VertexFormat* GetVertexFormat(const VertexChannelsLayout& description);
    size_t GetFormatCount() const { return m_Formats.size(); }

    static void StaticInitialize(void* = nullptr);
    static void StaticDestroy(void* = nullptr);

private:
    struct DescriptionLess
    {
        bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const;
    };
    std::map<VertexChannelsLayout, VertexFormat*, DescriptionLess> m_Formats;
    uint32_t m_NextID = 1;
};

MeshVertexFormatManager* GetMeshVertexFormatManager();

// The format of a static declaration's mask (packed, default formats); null
// without a manager. What StaticVertexFormat::ResolveAll stores.
void* ResolveStaticVertexFormat(uint32_t channelMask);
