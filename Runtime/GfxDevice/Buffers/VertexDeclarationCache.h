#pragma once
// VertexDeclarationCache: one device vertex declaration per 32-byte channel
// layout, created once and afterwards found without a lock.
//
// Contract:
// - GetVertexDeclaration may be called from any number of threads at once
//   (render jobs): the published map is only read; a miss takes the lock,
//   looks in the pending map and creates the declaration there, so a layout
//   is created once. The returned pointer never changes.
// - FlushPendingDeclarations and Clear change the published map: call them
//   only while no lookup is in flight (the device does so from
//   SyncParallelRecordingCaches and from its destruction).
// - The cache owns its declarations; only Clear destroys them (through the
//   subclass's DestroyVertexDeclaration). Subclasses call Clear from their
//   destructors.
// - Keys compare as 32-byte strings, unused channels included.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    void FlushPendingDeclarations();
    void Clear();

    std::size_t GetPublishedCount() const { return m_Declarations.size(); }
    std::size_t GetPendingCount();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    using Key = std::array<std::uint8_t, sizeof(VertexChannelsLayout)>;
    static Key MakeKey(const VertexChannelsLayout& layout);

    std::map<Key, VertexDeclaration*> m_Declarations;
    std::map<Key, VertexDeclaration*> m_PendingDeclarations;
    std::mutex m_Mutex;
};
