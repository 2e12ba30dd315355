/*
 * Turns tag texts into integer ids and back, and keeps pairs of ids in a sorted vector. GetID
 * passes a text to Intern, which searches the map under the shared lock and, on a miss, adds the
 * text under the exclusive one. The map and the id-indexed vector hold the same heap copies, so
 * they must grow together. InitializeShaderTags has to run before new ids can be handed out.
 * Start-up and cleanup must not overlap other calls, because the registry pointer is tested
 * outside the lock. The tag map functions use none of this shared state.
 */
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"

std::int32_t g_PredefinedShaderTagIds[kPredefinedShaderTagCount] = {};
std::int32_t g_LightModeTagIds[kLightModeCount] = {};

namespace
{
constexpr const char* kInvalidTag = "<invalid>";
constexpr const char* kUnknownTag = "<unknown tag>";
// The keys are private copies aligned like every shader name copy.
constexpr std::size_t kNameAlignment = 16;

unsigned char FoldCase(char c)
{
    // Plain char may be signed; as unsigned, bytes above 127 sort after ASCII and pass through
    // unfolded.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// ASCII letters folded to lower case, then byte order.
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            const unsigned char x = FoldCase(*a);
            const unsigned char y = FoldCase(*b);
            // Equal bytes continue until both texts end, which returns false both ways and so
            // means one key. "Vertex" sorts before "VertexLM" because its terminator meets 'l'.
            if (x != y || x == 0)
                return x < y;
        }
    }
};

struct TagRegistry
{
    std::map<const char*, std::int32_t, CaseInsensitiveLess> textToId;
    // Entry i is the key whose id is i: the registry's size is the next id.
    std::vector<const char*> idToText;
};

TagRegistry* s_Registry = nullptr;
ReadWriteSpinLock s_RegistryLock;

char* CopyText(const char* text)
{
    const std::size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(OMBRA_MALLOC_ALIGNED(kMemShader, length, kNameAlignment));
    std::memcpy(copy, text, length);
    return copy;
}

// Needs an existing registry and a non-null text; GetID checks both first.
std::int32_t Intern(const char* text)
{
    {
        ReadWriteSpinLock::AutoReadLock lock(s_RegistryLock);
        auto found = s_Registry->textToId.find(text);
        if (found != s_Registry->textToId.end())
            return found->second;
    }
    // Copied before the write lock is taken, so readers don't wait for the allocation.
    char* copy = CopyText(text);
    ReadWriteSpinLock::AutoWriteLock lock(s_RegistryLock);
    // Another thread may have added the text between the two locks. The second search then finds
    // its id, and the spare copy is freed.
    auto found = s_Registry->textToId.find(text);
    if (found != s_Registry->textToId.end())
    {
        OMBRA_FREE(kMemShader, copy);
        return found->second;
    }
    const std::int32_t id = static_cast<std::int32_t>(s_Registry->idToText.size());
    s_Registry->textToId.emplace(copy, id);
    s_Registry->idToText.push_back(copy);
    return id;
}
}  // namespace

std::int32_t ShaderTag::GetID(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    if (s_Registry == nullptr)
    {
        AssertMsg(false, "No shader tag registry exists. Did the shader system's start-up row run "
                         "(InitializeShaderTags)?");
        return 0;
    }
    return Intern(text);
}

core::string ShaderTag::GetName(std::int32_t id)
{
    // Id 0 must be caught here: entry 0 of the vector is "<invalid>", and that text would be
    // returned instead of "".
    if (id == 0 || s_Registry == nullptr)
        return core::string();
    ReadWriteSpinLock::AutoReadLock lock(s_RegistryLock);
    if (id > 0 && static_cast<std::size_t>(id) < s_Registry->idToText.size())
        return core::string(s_Registry->idToText[static_cast<std::size_t>(id)]);
    return core::string(kUnknownTag);
}

void InitializeShaderTags()
{
    if (s_Registry != nullptr)
        return;
    s_RegistryLock.Reset();
    s_Registry = new TagRegistry;
    // Must be the first text interned, so that it takes id 0 and real tags start at 1.
    Intern(kInvalidTag);
    for (int tag = 0; tag < kPredefinedShaderTagCount; ++tag)
        g_PredefinedShaderTagIds[tag] = Intern(kPredefinedShaderTagNames[tag]);
    // Several names are already present from the loop above: "VERTEX" finds "Vertex" and gets 4,
    // while "ALWAYS" is new and gets 18.
    for (int mode = 0; mode < kLightModeCount; ++mode)
        g_LightModeTagIds[mode] = Intern(kLightModeNames[mode]);
}

void CleanupShaderTags()
{
    if (s_Registry == nullptr)
        return;
    // The vector covers every copy, id 0 included; the map's keys are the same pointers and must
    // not be freed again.
    for (const char* text : s_Registry->idToText)
        OMBRA_FREE(kMemShader, const_cast<char*>(text));
    delete s_Registry;
    s_Registry = nullptr;
    std::fill(std::begin(g_PredefinedShaderTagIds), std::end(g_PredefinedShaderTagIds), 0);
    std::fill(std::begin(g_LightModeTagIds), std::end(g_LightModeTagIds), 0);
}

bool AreShaderTagsInitialized()
{
    return s_Registry != nullptr;
}

// --- tag maps ----------------------------------------------------------------------------

namespace
{
template <class Entries>
auto LowerBound(Entries& entries, std::int32_t key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const ShaderTagMap::Entry& entry, std::int32_t k) { return entry.first < k; });
}
}  // namespace

std::int32_t ShaderTagMap::Find(std::int32_t key) const
{
    auto found = LowerBound(m_Entries, key);
    return found != m_Entries.end() && found->first == key ? found->second : 0;
}

bool ShaderTagMap::Contains(std::int32_t key) const
{
    auto found = LowerBound(m_Entries, key);
    return found != m_Entries.end() && found->first == key;
}

void ShaderTagMap::Set(std::int32_t key, std::int32_t value)
{
    // Inserting at the lower bound keeps the order the searches rely on: with keys 2 and 5, key 3
    // goes in before 5.
    auto found = LowerBound(m_Entries, key);
    if (found != m_Entries.end() && found->first == key)
        found->second = value;
    else
        m_Entries.insert(found, Entry(key, value));
}

void ShaderTagMap::Remove(std::int32_t key)
{
    auto found = LowerBound(m_Entries, key);
    if (found != m_Entries.end() && found->first == key)
        m_Entries.erase(found);
}
