/*
 * Looks up a layout's declaration first in the published map without a lock, then under the lock
 * in the pending map, where a miss creates it; a flush moves pending entries into the published
 * map.
 */
#include "Runtime/GfxDevice/Buffers/VertexDeclarationCache.h"

#include <cstring>

VertexDeclarationCache::Key VertexDeclarationCache::MakeKey(const VertexChannelsLayout& layout)
{
    Key key;
    std::memcpy(key.data(), &layout, key.size());
    return key;
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    const Key key = MakeKey(layout);
    auto published = m_Declarations.find(key);
    if (published != m_Declarations.end())
        return published->second;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // lower_bound gives either the entry itself or the place where it belongs, so the insertion
    // below needs no second search.
    auto pending = m_PendingDeclarations.lower_bound(key);
    if (pending != m_PendingDeclarations.end() && pending->first == key)
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_PendingDeclarations.emplace_hint(pending, key, declaration);
    return declaration;
}

void VertexDeclarationCache::FlushPendingDeclarations()
{
    for (const auto& [key, declaration] : m_PendingDeclarations)
        m_Declarations.emplace(key, declaration);
    m_PendingDeclarations.clear();
}

void VertexDeclarationCache::Clear()
{
    // Pending declarations are merged first, so the one loop below destroys them as well.
    FlushPendingDeclarations();
    for (const auto& [key, declaration] : m_Declarations)
        DestroyVertexDeclaration(declaration);
    m_Declarations.clear();
}

std::size_t VertexDeclarationCache::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PendingDeclarations.size();
}
