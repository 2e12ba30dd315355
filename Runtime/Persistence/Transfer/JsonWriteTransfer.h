#pragma once
// JsonWriteTransfer: builds a JSON document from the fields of a Transfer and
// prints it. The root is an object; every field becomes a member of the node
// of its enclosing class, in transfer order (a repeated name gives a second
// member); an array becomes a JSON array of its elements.
//
// Values written: bool as true/false; integers as integer numbers (a UInt64
// under meta flag kJsonUInt64AsHex as 16 lower-case hex digits, bytes in
// memory order); floats as the shortest decimal that reads back to the same
// float (NaN and infinities as NaN, Infinity, -Infinity); strings copied up
// to the first zero character; references as "m_FileID" and "m_PathID";
// typeless data as a string of hex digits.
//
// Contract: created, filled, printed (any number of times) and destroyed on
// one thread; all memory is the thread's TempAlloc. RapidJSON stays inside
// the .cpp.

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"

struct JsonNode;
struct JsonWriteDocument;

class JsonWriteTransfer : public TransferBase
{
public:
    explicit JsonWriteTransfer(uint32_t flags = 0);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    enum PrintOptions
    {
        kCompact = 0,
        // Line breaks and an indent of 4 spaces per level.
        kPretty = 1
    };
    // Prints the whole document into `out`, replacing its contents.
    void WriteToString(core::string& out, int options = kCompact) const;

    bool IsWriting() const { return true; }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        NodeScope scope;
        if (!BeginNode(metaFlags, scope))
            return;
        WriteValue(data);
        EndNode(name, scope);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    // Makes the current node the scalar's value.
    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            WriteBool(data);
        else if constexpr (std::is_same_v<T, float>)
            WriteFloat(data);
        else if constexpr (std::is_same_v<T, double>)
            WriteDouble(data);
        else if constexpr (std::is_same_v<T, uint64_t>)
            WriteUInt64(data);
        else if constexpr (std::is_same_v<T, int64_t>)
            WriteInt64(data);
        else if constexpr (std::is_signed_v<T>)
            WriteInt64(int64_t(data));
        else
            WriteUInt64Plain(uint64_t(data));
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags = kNoTransferFlags)
    {
        MakeCurrentArray();
        auto* elements = SerializeContainerData(container);
        const size_t count = SerializeContainerSize(container);
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }

    void Align() {}
    void TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferObjectReference(int32_t& instanceID);
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

private:
    struct NodeScope
    {
        JsonNode* parent = nullptr;
    };

    bool BeginNode(TransferMetaFlags metaFlags, NodeScope& scope);
    void EndNode(const char* name, const NodeScope& scope);

    template <class T>
    void WriteValue(T& data)
    {
        if constexpr (std::is_same_v<T, core::string>)
            WriteString(data.c_str());
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    void WriteBool(bool value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteInt64(int64_t value);
    void WriteUInt64(uint64_t value);
    void WriteUInt64Plain(uint64_t value);
    void WriteString(const char* text);
    void MakeCurrentArray();

    dynamic_array<TransferMetaFlags> m_MetaFlags;
    JsonNode* m_Current = nullptr;
    JsonWriteDocument* m_Document = nullptr;
    const char* m_TypelessName = nullptr;
    TransferMetaFlags m_TypelessFlags = 0;
};
