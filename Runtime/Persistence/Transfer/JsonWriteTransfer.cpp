/*
 * Builds a RapidJSON tree from the fields that a Transfer function names and prints it on request.
 * BeginNode opens a detached node and makes it m_Current, a Write call or nested Transfer fills
 * it, and EndNode moves it into its parent and makes that parent current again. A stack of meta
 * flags grows and shrinks in step with the open nodes. Printing only reads the tree and sees
 * attached nodes alone, so it belongs after the outermost EndNode.
 */
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Transfer/JsonDocument.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"

struct JsonWriteDocument
{
    JsonDocumentTree tree;
};

namespace
{
// The print target: characters collected in a TempAlloc array.
struct JsonPrintStream
{
    using Ch = char;
    dynamic_array<char>& buffer;
    void Put(char c) { buffer.push_back(c); }
    void Flush() {}
};

// Non-finite numbers print as NaN, Infinity and -Infinity (which the reader
// accepts). The writers' own flag for it is not usable with the pretty writer
// of the RapidJSON version we build against, so both writers add it here.
template <class Writer>
class NonFiniteWriter : public Writer
{
public:
    using Writer::Writer;
    // Hides the base Double rather than overriding it. Accept is a template over the handler type,
    // so it must be given this class, not a base reference, for this version to run.
    bool Double(double value)
    {
        if (std::isfinite(value))
            return Writer::Double(value);
        const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
        // RawValue emits the text without quotes, while the number type lets the writer still
        // place commas, colons and indentation as for a number.
        return Writer::RawValue(text, std::strlen(text), rapidjson::kNumberType);
    }
};
using CompactWriter =
    NonFiniteWriter<rapidjson::Writer<JsonPrintStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>>;
using PrettyWriter =
    NonFiniteWriter<rapidjson::PrettyWriter<JsonPrintStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>>;

// A node starts as an empty object, so a class without fields prints as {}; scalar, string and
// array writes replace that type.
JsonValue* NewNode()
{
    return new (AllocateMemory(sizeof(JsonValue), alignof(JsonValue), kMemTempAlloc)) JsonValue(rapidjson::kObjectType);
}

void DeleteNode(JsonValue* node)
{
    node->~JsonValue();
    FreeMemory(node, kMemTempAlloc);
}
}  // namespace

JsonWriteTransfer::JsonWriteTransfer(uint32_t flags) : TransferBase(flags, kMemTempAlloc), m_MetaFlags(kMemTempAlloc)
{
    // Room for 64 entries up front; deeper nesting only makes the array grow.
    m_MetaFlags.reserve(64);
    // The bottom entry belongs to the root and is not popped by balanced nodes, so back() is valid
    // even with no field open.
    m_MetaFlags.push_back(kNoTransferFlags);
    m_Document =
        new (AllocateMemory(sizeof(JsonWriteDocument), alignof(JsonWriteDocument), kMemTempAlloc)) JsonWriteDocument();
    // The root must be an object before the first field ends, because EndNode attaches only to
    // objects and arrays.
    m_Document->tree.SetObject();
    m_Current = AsJsonNode(&m_Document->tree);
}

JsonWriteTransfer::~JsonWriteTransfer()
{
    m_Document->~JsonWriteDocument();
    FreeMemory(m_Document, kMemTempAlloc);
}

void JsonWriteTransfer::WriteToString(core::string& out, int options) const
{
    dynamic_array<char> buffer(kMemTempAlloc);
    JsonPrintStream stream{buffer};
    if ((options & kPretty) != 0)
    {
        PrettyWriter writer(stream);
        writer.SetIndent(' ', 4);
        m_Document->tree.Accept(writer);
    }
    else
    {
        CompactWriter writer(stream);
        m_Document->tree.Accept(writer);
    }
    // The buffer has no terminating zero, so the length is passed explicitly.
    out.assign(buffer.data(), buffer.size());
}

// --- nodes -------------------------------------------------------------------

bool JsonWriteTransfer::BeginNode(TransferMetaFlags metaFlags, NodeScope& scope)
{
    // Skipping needs both the field's mark and the transfer's flag; inherited marks are not
    // consulted. On false nothing was pushed or allocated, so the caller must not call EndNode.
    if ((metaFlags & kJsonSkipWhenMarked) != 0 && (m_Flags & kJsonSkipMarkedFields) != 0)
        return false;
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    scope.parent = m_Current;
    // The node lives outside its parent until EndNode, so m_Current stays valid however the
    // parent's storage grows.
    m_Current = AsJsonNode(NewNode());
    return true;
}

void JsonWriteTransfer::EndNode(const char* name, const NodeScope& scope)
{
    JsonValue* value = AsJsonValue(m_Current);
    JsonValue* parent = AsJsonValue(scope.parent);
    auto& allocator = m_Document->tree.GetAllocator();
    if (parent->IsObject())
    {
        JsonValue key(name != nullptr ? name : "", allocator);
        // RapidJSON moves key and value here and leaves *value null, so deleting the node
        // afterwards frees just the shell, not the attached content.
        parent->AddMember(key, *value, allocator);
    }
    else if (parent->IsArray())
        parent->PushBack(*value, allocator);
    else
        ErrorString("Unexpected node type.");
    DeleteNode(value);
    m_MetaFlags.pop_back();
    m_Current = scope.parent;
}

void JsonWriteTransfer::MakeCurrentArray()
{
    AsJsonValue(m_Current)->SetArray();
}

// --- values ------------------------------------------------------------------

void JsonWriteTransfer::WriteBool(bool value)
{
    AsJsonValue(m_Current)->SetBool(value);
}

// The shortest decimal that reads back as the same float, stored as the
// double of that decimal: the printed text stays short and reads back exactly.
void JsonWriteTransfer::WriteFloat(float value)
{
    if (!std::isfinite(value))
    {
        WriteDouble(double(value));
        return;
    }
    char text[32];
    const auto printed = std::to_chars(text, text + sizeof(text), value);
    // Example: 0.1f widened directly would print as 0.10000000149011612; going through the text
    // "0.1" stores the double 0.1, which prints as 0.1.
    double shortest = double(value);
    std::from_chars(text, printed.ptr, shortest);
    WriteDouble(shortest);
}

void JsonWriteTransfer::WriteDouble(double value)
{
    AsJsonValue(m_Current)->SetDouble(value);
}

void JsonWriteTransfer::WriteInt64(int64_t value)
{
    AsJsonValue(m_Current)->SetInt64(value);
}

void JsonWriteTransfer::WriteUInt64Plain(uint64_t value)
{
    AsJsonValue(m_Current)->SetUint64(value);
}

void JsonWriteTransfer::WriteUInt64(uint64_t value)
{
    if ((GetMetaFlags() & kJsonUInt64AsHex) == 0)
    {
        WriteUInt64Plain(value);
        return;
    }
    char digits[17];
    // Eight bytes give 16 digits, and the 17th char holds the terminator WriteString relies on. In
    // memory order, the value 1 on a little-endian machine becomes "0100000000000000".
    BytesToHexString(&value, sizeof(value), digits);
    digits[16] = '\0';
    WriteString(digits);
}

void JsonWriteTransfer::WriteString(const char* text)
{
    // Passing the allocator makes RapidJSON copy the text, so callers may hand in stack buffers or
    // temporaries.
    AsJsonValue(m_Current)->SetString(text, m_Document->tree.GetAllocator());
}

// --- special stored forms ------------------------------------------------------

void JsonWriteTransfer::TransferTypeless(uint32_t*, const char* name, TransferMetaFlags metaFlags)
{
    // Only the pointer is kept, so the name must stay valid until TransferTypelessData, which
    // writes the node.
    m_TypelessName = name;
    m_TypelessFlags = metaFlags;
}

void JsonWriteTransfer::TransferTypelessData(uint32_t byteSize, void* data)
{
    NodeScope scope;
    if (!BeginNode(m_TypelessFlags, scope))
        return;
    // Null data leaves the string empty, but the member is still written.
    core::string digits(kMemTempAlloc);
    if (data != nullptr)
    {
        digits.resize(size_t(byteSize) * 2);
        BytesToHexString(data, byteSize, digits.data());
    }
    WriteString(digits.c_str());
    EndNode(m_TypelessName, scope);
}

void JsonWriteTransfer::TransferObjectReference(int32_t& instanceID)
{
    // Without remapping, the instance id itself is stored as the file id with path id 0: id 42
    // gives 42 and 0. With remapping both values are replaced.
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (NeedsInstanceIDRemapping())
        InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
}

void JsonWriteTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    NodeScope scope;
    if (!BeginNode(kNoTransferFlags, scope))
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndNode(name, scope);
}
