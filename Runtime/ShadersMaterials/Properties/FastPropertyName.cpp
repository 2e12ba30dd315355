/*
 * Turns shader property names into 32-bit ids and back, using one process-wide pair of tables
 * behind a read-write lock. Names interned before the tables exist are queued as a pointer to the
 * id and a pointer to the text. Start-up creates the tables and replays the queue; clean-up frees
 * the tables and sets the queued ids back to -1. Built-in names take a tagged id from the built-in
 * parameter lists, other names the next free number.
 */
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace
{
constexpr const char* kNoInit = "<noninit>";
constexpr int kMaxDeferredNames = 500;

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Each key of nameToId is a copy owned by the tables; idToName holds the same pointers, for
// ordinary names only. nextId equals idToName.size(), so an ordinary id is an index into that
// vector.
struct NameTables
{
    std::map<const char*, std::int32_t, NameLess> nameToId;
    std::vector<const char*> idToName;
    std::int32_t nextId = 0;
};

struct DeferredName
{
    // Both are kept as bare pointers and used again at each start-up, so the id and the text must
    // stay alive for the whole process.
    std::int32_t* id;
    const char* name;
};

NameTables* s_Tables = nullptr;
ReadWriteSpinLock s_Lock;
DeferredName s_Deferred[kMaxDeferredNames];
int s_DeferredCount = 0;

char* CopyName(const char* name)
{
    const std::size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(OMBRA_MALLOC(kMemShader, length));
    std::memcpy(copy, name, length);
    return copy;
}

std::int32_t BuiltinId(const char* name)
{
    int index = 0;
    if (FindBuiltinVector(name, &index))
        return static_cast<std::int32_t>(kBuiltinVectorTag | static_cast<std::uint32_t>(index));
    if (FindBuiltinMatrix(name, &index))
        return static_cast<std::int32_t>(kBuiltinMatrixTag | static_cast<std::uint32_t>(index));
    if (FindBuiltinTexture(name, &index))
        return static_cast<std::int32_t>(kBuiltinTextureTag | static_cast<std::uint32_t>(index));
    return -1;
}

// Looks first under the shared lock, then does the built-in search and the allocation with no lock
// held, so that the write lock covers little more than the insertion.
std::int32_t Intern(const char* name)
{
    if (std::strcmp(name, kNoInit) == 0)
        return -1;
    {
        ReadWriteSpinLock::AutoReadLock lock(s_Lock);
        auto it = s_Tables->nameToId.find(name);
        if (it != s_Tables->nameToId.end())
            return it->second;
    }
    const std::int32_t builtin = BuiltinId(name);
    char* copy = CopyName(name);
    ReadWriteSpinLock::AutoWriteLock lock(s_Lock);
    // Another thread may have added the name between the two locks; its id is returned and this
    // copy freed, so a name keeps one id.
    auto it = s_Tables->nameToId.find(name);
    if (it != s_Tables->nameToId.end())
    {
        OMBRA_FREE(kMemShader, copy);
        return it->second;
    }
    std::int32_t id = builtin;
    // Built-in names use up no number: with the counter at 5, a built-in leaves it at 5 and the
    // next ordinary name gets 5.
    if (id == -1)
    {
        id = s_Tables->nextId++;
        s_Tables->idToName.push_back(copy);
    }
    s_Tables->nameToId.emplace(copy, id);
    return id;
}
}  // namespace

void FastPropertyName::Init(const char* name)
{
    if (s_Tables == nullptr)
    {
        AssertMsg(s_DeferredCount < kMaxDeferredNames, "Too many shader property names interned before start-up");
        if (s_DeferredCount < kMaxDeferredNames)
            s_Deferred[s_DeferredCount++] = {&index, name};
        return;
    }
    index = Intern(name);
}

const char* FastPropertyName::GetName(std::int32_t id)
{
    // -1 has all bits set and would pass for a built-in texture id, so it is handled before the
    // tag switch.
    if (id == -1)
        return kNoInit;
    const std::uint32_t bits = static_cast<std::uint32_t>(id);
    const int builtinIndex = static_cast<int>(bits & ~kBuiltinTagMask);
    switch (bits & kBuiltinTagMask)
    {
    case kBuiltinMatrixTag: return GetBuiltinMatrixName(builtinIndex);
    case kBuiltinTextureTag: return GetBuiltinTextureName(builtinIndex);
    case kBuiltinVectorTag: return GetBuiltinVectorName(builtinIndex);
    default: break;
    }
    if (s_Tables == nullptr)
        return kNoInit;
    ReadWriteSpinLock::AutoReadLock lock(s_Lock);
    if (id >= 0 && static_cast<std::size_t>(id) < s_Tables->idToName.size())
        return s_Tables->idToName[id];
    return kNoInit;
}

std::int32_t FastPropertyName::FindIdByHash(std::uint32_t hash)
{
    if (s_Tables == nullptr)
        return -1;
    std::int32_t found = -1;
    ReadWriteSpinLock::AutoReadLock lock(s_Lock);
    for (const auto& [name, id] : s_Tables->nameToId)
        if (ComputePropertyNameHash(name) == hash)
            found = id;
    return found;
}

std::int32_t ShaderPropertyId(const char* name)
{
    // Before start-up there is nothing to intern into. Deferring is only for
    // objects that outlive start-up: a local one (and a name the caller may
    // free) would be written to after it is gone.
    if (s_Tables == nullptr)
        return -1;
    return Intern(name);
}

std::uint32_t ComputePropertyNameHash(const char* name)
{
    return ComputeCrc32(name, std::strlen(name)) & 0x0FFFFFFFu;
}

void InitializeFastPropertyNames()
{
    if (s_Tables != nullptr)
        return;
    BuildBuiltinShaderParamNames();
    s_Tables = new NameTables;
    s_Lock.Reset();
    // The empty name is interned ahead of the deferred names so that it takes id 0.
    std::int32_t scratch = Intern("");
    (void)scratch;
    // Every start-up interns the static names again: after a clean-up their
    // old ids would name nothing (or another name) in the new tables.
    for (int i = 0; i < s_DeferredCount; ++i)
        *s_Deferred[i].id = Intern(s_Deferred[i].name);
}

void CleanupFastPropertyNames()
{
    if (s_Tables == nullptr)
        return;
    // nameToId holds every copied text, built-in ones included, so the pointers in idToName must
    // not be freed again.
    for (auto& entry : s_Tables->nameToId)
        OMBRA_FREE(kMemShader, const_cast<char*>(entry.first));
    delete s_Tables;
    s_Tables = nullptr;
    // The count is kept, so the next start-up replays the same queue.
    for (int i = 0; i < s_DeferredCount; ++i)
        *s_Deferred[i].id = -1;
}

bool AreFastPropertyNamesInitialized()
{
    return s_Tables != nullptr;
}
