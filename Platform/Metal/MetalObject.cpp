/*
 * Implements the releasing side of reference counts, the autorelease pools and the class lookup.
 * The pools of a thread share one vector of objects; each pool remembers the vector's length at
 * its start and the pool around it, so ending a pool releases just the tail. Pools must therefore
 * end on the thread that made them, innermost first, as scoped variables do.
 */
#include "Platform/Metal/MetalObject.h"

#include <cstring>
#include <vector>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"

namespace metal
{
namespace
{

// The calling thread's autoreleased objects; pools mark where theirs begin.
struct ThreadPools
{
    AutoreleasePool* innermost = nullptr;
    // Each entry stands for one count, so an object autoreleased twice is listed and released
    // twice.
    std::vector<MTLObject*> objects;
};

ThreadPools& Pools()
{
    // Separate for each thread, so the pools need no lock.
    thread_local ThreadPools pools;
    return pools;
}

// Gives each class a plain function whose address fits MTLClass::Factory.
template <class T>
MTLObject* Make()
{
    return new T();
}

// The descriptor classes the framework bundle answers by name.
constexpr MTLClass kClasses[] = {
    {"MTLDepthStencilDescriptor", &Make<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", &Make<MTLStencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &Make<MTLRenderPipelineDescriptor>},
    {"MTLComputePipelineDescriptor", &Make<MTLComputePipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &Make<MTLRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &Make<MTLRenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &Make<MTLRenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &Make<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &Make<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &Make<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &Make<MTLSamplerDescriptor>},
    {"MTLVertexDescriptor", &Make<MTLVertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &Make<MTLVertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &Make<MTLVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &Make<MTLTextureDescriptor>},
    {"MTLCompileOptions", &Make<MTLCompileOptions>},
};

}  // namespace

void MTLObject::Release() const
{
    ReleaseWasLast();
}

bool MTLObject::ReleaseWasLast() const
{
    // fetch_sub returns the count before the drop, so 1 means this was the last owner. The
    // acquire-release order makes the other owners' writes visible before the delete.
    if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    delete this;
    return true;
}

MTLObject* MTLObject::Autorelease()
{
    ThreadPools& pools = Pools();
    if (!pools.innermost)
    {
        // The object may be gone after this, hence the null result instead of `this`.
        Release();
        return nullptr;
    }
    pools.objects.push_back(this);
    return this;
}

AutoreleasePool::AutoreleasePool()
{
    ThreadPools& pools = Pools();
    m_Outer = pools.innermost;
    // With 5 objects already waiting, m_Start is 5 and this pool owns the entries from index 5 on.
    m_Start = pools.objects.size();
    pools.innermost = this;
}

AutoreleasePool::~AutoreleasePool()
{
    ThreadPools& pools = Pools();
    // Releasing may autorelease more objects into this pool: drain until empty.
    while (pools.objects.size() > m_Start)
    {
        MTLObject* object = pools.objects.back();
        // Popped before the release: a destructor may push onto the same vector, and a later pop
        // would drop that new entry instead.
        pools.objects.pop_back();
        object->Release();
    }
    // Restored after draining, so objects autoreleased by destructors still find this pool.
    pools.innermost = m_Outer;
}

size_t AutoreleasePool::PendingOnThisThread()
{
    ThreadPools& pools = Pools();
    return pools.innermost ? pools.objects.size() - pools.innermost->m_Start : 0;
}

void SetError(MTLError** error, std::string domain, int code, std::string description)
{
    // Overwrites the pointer without releasing what it held.
    if (error)
        *error = new MTLError(std::move(domain), code, std::move(description));
}

const MTLClass* ClassNamed(const char* name)
{
    for (const MTLClass& cls : kClasses)
        if (std::strcmp(cls.GetName(), name) == 0)
            return &cls;
    return nullptr;
}

}  // namespace metal
