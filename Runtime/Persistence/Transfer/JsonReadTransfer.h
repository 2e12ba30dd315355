#pragma once
// JsonReadTransfer: reads the fields of a Transfer out of a parsed JSON
// document. Each named field is looked up among the members of the current
// JSON object (the first member of that name; then the field's old names
// registered for the enclosing class); a nested class reads its fields inside
// its own node; arrays are sized to the JSON array. An absent field keeps its
// value, so callers set defaults first. DidReadLastField tells whether the
// last field was found.
//
// Conversions (JSON node kind into the field):
//   integers   an integer that fits: that value. Any other number goes through
//              the double, truncated toward zero and clamped (negative gives 0
//              for int and unsigned int). A string: its leading decimal
//              integer. Other kinds: 0.
//   UInt64     with meta flag kJsonUInt64AsHex a string whose first 16
//              characters are hex digits, bytes in memory order; otherwise an
//              integer (negative keeps its two's-complement bits).
//   bool       true/false; a string equal to "true" ignoring case; a number
//              that is not 0. Other kinds: false.
//   floats     any number; a string's leading number.
//   string     a string; "true"/"false"; a number as decimal text ("%f" for
//              doubles). Other kinds: empty.
//   arrays     null empties the array; an array sizes it; any other kind
//              reports "Unexpected node type." and keeps the contents.
//   references an object with "m_FileID" and "m_PathID", as the binary form.
//
// Bad text: unparsable JSON (or nesting deeper than kMaxJsonDepth) is reported
// once, with its offset, as an error; the document is then a null root and
// every field keeps its value. Nothing is read beyond a node.
//
// Contract: created, used and destroyed on one thread (all memory is the
// thread's TempAlloc). RapidJSON stays inside the .cpp: nodes are opaque here.

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"

class FieldRenameTable;
struct JsonNode;  // a node of the parsed document (opaque)
struct JsonReadDocument;

// Arrays and objects nested deeper than this are refused at parse time.
constexpr int kMaxJsonDepth = 256;

class JsonReadTransfer : public TransferBase
{
public:
    // Parses `text` (zero-terminated UTF-8). `arrayLabel` is the label that a
    // destination array without storage takes before it is sized.
    JsonReadTransfer(const char* text, uint32_t flags = 0, MemoryLabel arrayLabel = kMemTempAlloc);
    // The same over `length` bytes that need not be zero-terminated.
    JsonReadTransfer(const char* text, size_t length, uint32_t flags, MemoryLabel arrayLabel = kMemTempAlloc);
    ~JsonReadTransfer();
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    bool IsReading() const { return true; }

    // Whether the text parsed; the parse error's text (with its offset) otherwise.
    bool HasParseError() const;
    const core::string& GetParseError() const { return m_ParseError; }

    // A rename table for this read only, consulted before the process-wide one.
    void SetLocalRenames(const FieldRenameTable* renames) { m_LocalRenames = renames; }
    // Whether the last Transfer found its node.
    bool DidReadLastField() const { return m_DidReadLastField; }
    // The child of the current node under `name` (no renames); on an array
    // node without a name, the next element. Null when absent.
    const JsonNode* GetCurrentChild(const char* name);
    const JsonNode* GetCurrentNode() const { return m_Current; }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags)
    {
        FieldScope scope;
        if (!BeginField(name, typeName, metaFlags, scope))
            return;
        ReadValue(data);
        EndField(scope);
    }

    // The value of the current node, converted into a scalar.
    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            data = ReadBool();
        else if constexpr (std::is_floating_point_v<T>)
            data = T(ReadDouble());
        else if constexpr (std::is_same_v<T, uint64_t>)
            data = ReadUInt64(data);
        else if constexpr (std::is_same_v<T, int64_t>)
            data = ReadInt64();
        else if constexpr (std::is_signed_v<T>)
            data = T(ReadInt32());
        else
            data = T(ReadUInt32());
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        size_t count = 0;
        const ArrayKind kind = BeginArrayRead(count);
        if (kind == ArrayKind::kRefused)
            return;
        SerializeContainerResize(container, count, m_ArrayLabel);
        Element* elements = SerializeContainerData(container);
        for (size_t i = 0; i < count; ++i)
        {
            FieldScope scope;
            EnterElement(i, SerializeTraits<Element>::GetTypeString(), scope);
            ReadValue(elements[i]);
            LeaveElement(scope);
        }
    }

    void Align() {}
    // Typeless data is a string of hex digits, two per byte.
    void TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferObjectReference(int32_t& instanceID);
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

private:
    enum class ArrayKind
    {
        kEmpty,
        kArray,
        kRefused
    };
    struct FieldScope
    {
        const JsonNode* node = nullptr;
        const char* typeName = nullptr;
        bool pushedFlags = false;
    };

    void Parse(const char* text, size_t length);
    bool BeginField(const char* name, const char* typeName, TransferMetaFlags metaFlags, FieldScope& scope);
    void EndField(const FieldScope& scope);
    void EnterElement(size_t index, const char* typeName, FieldScope& scope);
    void LeaveElement(const FieldScope& scope);
    const JsonNode* FindChild(const char* name);
    ArrayKind BeginArrayRead(size_t& count);

    template <class T>
    void ReadValue(T& data)
    {
        if constexpr (std::is_same_v<T, core::string>)
            ReadString(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    bool ReadBool() const;
    int32_t ReadInt32() const;
    uint32_t ReadUInt32() const;
    int64_t ReadInt64() const;
    uint64_t ReadUInt64(uint64_t current) const;
    double ReadDouble() const;
    void ReadString(core::string& out) const;

    MemoryLabel m_ArrayLabel;
    const char* m_TypeName = nullptr;
    bool m_DidReadLastField = false;
    const JsonNode* m_Current = nullptr;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    const FieldRenameTable* m_LocalRenames = nullptr;
    JsonReadDocument* m_Document = nullptr;
    dynamic_array<uint32_t> m_ArrayCursors;
    const JsonNode* m_TypelessNode = nullptr;
    core::string m_ParseError;
};
