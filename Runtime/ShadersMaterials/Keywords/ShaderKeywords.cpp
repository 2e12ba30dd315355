#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"

#include <cstring>
#include <map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// A keyword string shorter than this (terminator included) is split in a
// scratch buffer on the stack; a longer one in a temporary heap block.
constexpr std::size_t kStackScratchBytes = 2000;

// Byte-wise order. Most names differ in their first byte: that one is
// compared inline before strcmp is called.
struct NameLess
{
    bool operator()(const char* a, const char* b) const
    {
        if (a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return std::strcmp(a, b) < 0;
    }
};

// Name (a private copy, label "Shader") to index; byte-wise name order is
// the registry's order.
using KeywordMap = std::map<const char*, int, NameLess>;

KeywordMap* s_Keywords = nullptr;
ReadWriteSpinLock s_KeywordLock;

char* CopyName(const char* name, std::size_t length)
{
    char* copy = static_cast<char*>(OMBRA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

// The limit message for `name`, naming every registered keyword in the
// registry's order. Called with the lock held (either way).
core::string BuildLimitMessage(const char* name)
{
    core::string message =
        Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to "
               "delete some shaders or make them use less keywords.\nKeywords used in project now:",
               kShaderKeywordCount, name);
    // Appended, not formatted: the list is longer than Format keeps.
    for (const auto& entry : *s_Keywords)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}

int ReportLimit(const core::string& message)
{
    ReportErrorOnce(message.c_str(), kModeScriptingError);
    return kShaderKeywordOverflowIndex;
}

// GetOrCreateKeywordIndex for a name of `length` bytes that needs no
// terminator of its own (BuildKeywordSetFromString's pieces have one).
int GetOrCreateIndex(const char* name, std::size_t length)
{
    if (s_Keywords == nullptr)
    {
        AssertMsg(false, "No shader keyword registry exists. Did the shader system's start-up row run "
                         "(InitKeywordRegistry)?");
        return -1;
    }
    core::string limitMessage;
    {
        ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
        auto found = s_Keywords->find(name);
        if (found != s_Keywords->end())
            return found->second;
        if (s_Keywords->size() >= std::size_t(kShaderKeywordCount))
            limitMessage = BuildLimitMessage(name);
    }
    // Reported outside the lock: a log listener may look keywords up.
    if (!limitMessage.empty())
        return ReportLimit(limitMessage);

    char* copy = CopyName(name, length);
    int index = -1;
    {
        ReadWriteSpinLock::AutoWriteLock lock(s_KeywordLock);
        auto found = s_Keywords->find(copy);
        if (found != s_Keywords->end())
            index = found->second;
        // The limit is checked again here: two threads that both passed the
        // reader's check would otherwise both insert, and the last name
        // would get index 256, outside every keyword set.
        else if (s_Keywords->size() >= std::size_t(kShaderKeywordCount))
            limitMessage = BuildLimitMessage(copy);
        else
        {
            index = int(s_Keywords->size());
            s_Keywords->emplace(copy, index);
            return index;
        }
    }
    OMBRA_FREE(kMemShader, copy);
    if (!limitMessage.empty())
        return ReportLimit(limitMessage);
    return index;
}
}  // namespace

void InitKeywordRegistry()
{
    AssertMsg(s_Keywords == nullptr, "InitKeywordRegistry called twice without CleanupKeywordRegistry");
    if (s_Keywords != nullptr)
        return;
    s_KeywordLock.Reset();
    s_Keywords = new KeywordMap();
    for (const char* name : kBuiltinShaderKeywords)
        GetOrCreateKeywordIndex(name);
}

void CleanupKeywordRegistry()
{
    KeywordMap* keywords = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(s_KeywordLock);
        keywords = s_Keywords;
        s_Keywords = nullptr;
    }
    if (keywords == nullptr)
        return;
    for (const auto& entry : *keywords)
        OMBRA_FREE(kMemShader, const_cast<char*>(entry.first));
    delete keywords;
}

bool IsKeywordRegistryInitialized()
{
    return s_Keywords != nullptr;
}

int GetOrCreateKeywordIndex(const char* name)
{
    if (name == nullptr)
        name = "";
    return GetOrCreateIndex(name, std::strlen(name));
}

const char* GetKeywordName(int index)
{
    ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
    if (s_Keywords == nullptr)
        return "";
    for (const auto& entry : *s_Keywords)
        if (entry.second == index)
            return entry.first;
    return "";
}

int GetKeywordCount()
{
    ReadWriteSpinLock::AutoReadLock lock(s_KeywordLock);
    return s_Keywords != nullptr ? int(s_Keywords->size()) : 0;
}

void BuildKeywordSetFromString(const char* keywords, ShaderKeywordSet& set)
{
    set.Reset();
    if (keywords == nullptr)
        return;
    if (s_Keywords == nullptr)
    {
        AssertMsg(false, "No shader keyword registry exists. Did the shader system's start-up row run "
                         "(InitKeywordRegistry)?");
        return;
    }
    const std::size_t length = std::strlen(keywords);
    char stackScratch[kStackScratchBytes];
    char* scratch = stackScratch;
    if (length + 1 >= kStackScratchBytes)
        scratch = static_cast<char*>(OMBRA_MALLOC(kMemTempAlloc, length + 1));

    // Each piece is copied and terminated in the scratch buffer, so the
    // lookup compares it in place without allocating. Known names are looked
    // up under one hold of the reader lock for the whole string; a new name
    // leaves it to the registering path and takes it again afterwards.
    s_KeywordLock.ReadLock();
    std::size_t start = 0;
    while (start < length)
    {
        while (start < length && keywords[start] == ' ')
            ++start;
        std::size_t end = start;
        while (end < length && keywords[end] != ' ')
            ++end;
        if (end > start)
        {
            const std::size_t pieceLength = end - start;
            std::memcpy(scratch, keywords + start, pieceLength);
            scratch[pieceLength] = '\0';
            auto found = s_Keywords->find(scratch);
            if (found != s_Keywords->end())
                set.Enable(found->second);
            else
            {
                s_KeywordLock.ReadUnlock();
                set.Enable(GetOrCreateIndex(scratch, pieceLength));
                s_KeywordLock.ReadLock();
            }
        }
        start = end;
    }
    s_KeywordLock.ReadUnlock();

    if (scratch != stackScratch)
        OMBRA_FREE(kMemTempAlloc, scratch);
}
