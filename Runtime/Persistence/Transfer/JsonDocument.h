#pragma once
// The RapidJSON types behind the JSON transfers and the engine allocator they
// use. Internal: include only from .cpp files (RapidJSON is a heavy header).

#include <rapidjson/document.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// Every node, member table, string copy and parser stack of the JSON
// transfers comes from the calling thread's TempAlloc, 16-byte aligned.
struct JsonAllocator
{
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size != 0 ? AllocateMemory(size, 16, kMemTempAlloc) : nullptr; }
    void* Realloc(void* pointer, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(pointer);
            return nullptr;
        }
        return ReallocateMemory(pointer, newSize, 16, kMemTempAlloc);
    }
    static void Free(void* pointer)
    {
        if (pointer != nullptr)
            FreeMemory(pointer, kMemTempAlloc);
    }
};

using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonAllocator>;
using JsonDocumentTree = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator, JsonAllocator>;

// The opaque node type of the transfer headers is the RapidJSON value.
struct JsonNode;
inline const JsonValue* AsJsonValue(const JsonNode* node)
{
    return reinterpret_cast<const JsonValue*>(node);
}
inline JsonValue* AsJsonValue(JsonNode* node)
{
    return reinterpret_cast<JsonValue*>(node);
}
inline const JsonNode* AsJsonNode(const JsonValue* value)
{
    return reinterpret_cast<const JsonNode*>(value);
}
inline JsonNode* AsJsonNode(JsonValue* value)
{
    return reinterpret_cast<JsonNode*>(value);
}
