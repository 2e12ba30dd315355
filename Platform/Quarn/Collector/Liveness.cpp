// The liveness scan: a conservative walk of the collected heap from given
// roots, reporting the objects of one class it reaches.

#include "Platform/Quarn/Collector/Liveness.h"

#include <link.h>

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"
#include "Platform/Quarn/Threads.h"
#include <gc/gc_mark.h>

namespace quarn
{

struct LivenessState
{
    Class* filter = nullptr;
    std::int32_t maxCount = 1;
    LivenessCallback callback = nullptr;
    void* userData = nullptr;
    std::unordered_set<const void*> classes;  // every class, to recognise objects
    std::unordered_set<const void*> visited;
    std::vector<void*> pending;
    std::vector<Object*> batch;
};

namespace
{

// The collector's kinds of collectable blocks: unscanned and scanned.
constexpr int kPointerFreeKind = 0;
constexpr int kNormalKind = 1;

void Flush(LivenessState& s)
{
    if (s.batch.empty())
        return;
    s.callback(s.batch.data(), static_cast<std::int32_t>(s.batch.size()), s.userData);
    s.batch.clear();
}

void Consider(LivenessState& s, const void* word)
{
    void* base = GC_base(const_cast<void*>(word));
    if (base && s.visited.insert(base).second)
        s.pending.push_back(base);
}

// Reads every word, as the collector does, including the padding between
// variables that the address sanitizer guards.
__attribute__((no_sanitize("address"))) void ScanRange(LivenessState& s, const char* begin, const char* end)
{
    for (const char* p = begin; p + sizeof(void*) <= end; p += sizeof(void*))
        Consider(s, *reinterpret_cast<const void* const*>(p));
}

// Objects begin with the vtable pointer and a class pointer; any block whose
// second word is a known class is taken for an object.
Class* ObjectClass(const LivenessState& s, void* block, std::size_t size)
{
    if (size < sizeof(Object))
        return nullptr;
    const void* word;
    std::memcpy(&word, static_cast<char*>(block) + sizeof(void*), sizeof word);
    return s.classes.count(word) ? const_cast<Class*>(static_cast<const Class*>(word)) : nullptr;
}

void Walk(LivenessState& s)
{
    while (!s.pending.empty())
    {
        void* block = s.pending.back();
        s.pending.pop_back();
        std::size_t size = 0;
        int kind = GC_get_kind_and_size(block, &size);
        // The runtime's own roots (handle tables, queues) are not managed references.
        if (kind != kPointerFreeKind && kind != kNormalKind)
            continue;
        Class* klass = ObjectClass(s, block, size);
        if (klass && detail::IsSubclassOf(klass, s.filter))
        {
            s.batch.push_back(static_cast<Object*>(block));
            if (static_cast<std::int32_t>(s.batch.size()) >= s.maxCount)
                Flush(s);
        }
        if (kind == kNormalKind)
            ScanRange(s, static_cast<char*>(block), static_cast<char*>(block) + size);
    }
}

int ScanWritableSegments(dl_phdr_info* info, std::size_t, void* data)
{
    auto& s = *static_cast<LivenessState*>(data);
    std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    if (name.find("libgc") != std::string_view::npos)
        return 0;  // the collector's own bookkeeping
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W))
            continue;
        auto begin = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
        auto aligned =
            reinterpret_cast<const char*>((reinterpret_cast<std::uintptr_t>(begin) + 7) & ~std::uintptr_t{7});
        ScanRange(s, aligned, begin + segment.p_memsz);
    }
    return 0;
}

}  // namespace

LivenessState* LivenessBegin(Class* filter, std::int32_t maxCount, LivenessCallback callback, void* userData)
{
    EnsureRuntimeInitialized();
    auto* s = new LivenessState;
    s->filter = filter ? filter : ClassOf<Object>();
    s->maxCount = maxCount > 0 ? maxCount : 1;
    s->callback = callback;
    s->userData = userData;
    for (Class* k : detail::AllClasses())
        s->classes.insert(k);
    return s;
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (!root || !state)
        return;
    Consider(*state, root);
    Walk(*state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (!state)
        return;
    dl_iterate_phdr(&ScanWritableSegments, state);
    Walk(*state);
}

void LivenessEnd(LivenessState* state)
{
    if (!state)
        return;
    Flush(*state);
    delete state;
}

}  // namespace quarn
