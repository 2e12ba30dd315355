/*
 * Parses JSON text into a RapidJSON tree once, at construction, then answers field reads by
 * walking that tree. The parse runs RapidJSON's reader through a filtering handler that converts
 * numbers itself and can abort, and a failed parse leaves a null root on which named lookups find
 * nothing. Reading is a cursor: BeginField or EnterElement moves the current node, type name and
 * stacks one level down, a Read method converts the node, and EndField or LeaveElement restores
 * the saved level. These calls must pair up strictly, because both stacks are popped without
 * checks. Typeless data takes two calls, the size first and then the bytes.
 */
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Transfer/JsonDocument.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"

// Owns the nodes. The JsonNode pointers used by the transfer point into this tree, so they are
// valid until the transfer is destroyed.
struct JsonReadDocument
{
    JsonDocumentTree tree;
};

namespace
{
// Forwards the parser's events to the document and refuses nesting deeper
// than kMaxJsonDepth, so that no later walk over the tree recurses without bound.
struct DepthLimitedHandler
{
    JsonDocumentTree& document;
    int depth = 0;
    bool tooDeep = false;
    bool loneSurrogate = false;

    // Counts a container as it opens, the root container being level 1. Returning false makes the
    // reader stop with a general termination error, so tooDeep is kept to tell Parse the real
    // cause.
    bool Enter()
    {
        if (++depth <= kMaxJsonDepth)
            return true;
        tooDeep = true;
        return false;
    }
    // The typed number events below complete the handler interface that the reader is compiled
    // against; with numbers requested as strings, their text goes to RawNumber instead.
    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned i) { return document.Uint(i); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t i) { return document.Uint64(i); }
    bool Double(double d) { return document.Double(d); }
    // Numbers arrive as their text (the parse asks for that) and are converted
    // here: the parser's own conversion of decimals can be one unit in the last
    // place off, so a double the writer printed would not always read back as
    // itself. Integers keep the parser's classification by sign and size.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool /*copy*/)
    {
        const char* end = s + n;
        // The words NaN and Inf contain no point or exponent either, so the last character must
        // also be a digit. "1e5" counts as a decimal and is stored as a double.
        const bool isInteger = std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end &&
                               n > 0 && (s[n - 1] >= '0' && s[n - 1] <= '9');
        if (isInteger)
        {
            if (s[0] == '-')
            {
                int64_t value = 0;
                // The text starts with a minus sign, so only the lower bound needs a test:
                // -2147483648 is stored as Int and -2147483649 as Int64. A value below the 64-bit
                // range fails here and falls through to the double conversion.
                if (std::from_chars(s, end, value).ec == std::errc())
                    return value >= INT32_MIN ? document.Int(int(value)) : document.Int64(value);
            }
            else
            {
                uint64_t value = 0;
                // RapidJSON also marks an unsigned value as Int when it fits, so 5 stored through
                // Uint still satisfies IsInt in ReadInt32. 18446744073709551616 overflows and
                // continues as a double.
                if (std::from_chars(s, end, value).ec == std::errc())
                    return value <= UINT32_MAX ? document.Uint(unsigned(value)) : document.Uint64(value);
            }
        }
        // Decimals, integers beyond 64 bits and the NaN and infinity words.
        double value = 0;
        // A conversion that stops before the end of the text is rejected below, which ends the
        // parse with an error.
        const std::from_chars_result result = std::from_chars(s, end, value);
        if (result.ec == std::errc::result_out_of_range)
            value = ParseOutOfRange(s, n);
        else if (result.ec != std::errc() || result.ptr != end)
            return false;
        return document.Double(value);
    }
    // from_chars leaves the value alone when it is out of range; the parser gave
    // infinity for a magnitude too large and zero for one too small. Which one
    // follows from the position of the first significant digit and the exponent.
    static double ParseOutOfRange(const char* s, size_t n)
    {
        const char* end = s + n;
        const bool negative = *s == '-';
        const char* p = negative ? s + 1 : s;
        const char* exponentMark = std::find_if(p, end, [](char c) { return c == 'e' || c == 'E'; });
        int64_t exponent = 0;
        if (exponentMark != end)
        {
            const char* digits = exponentMark + 1;
            // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
            if (digits != end && *digits == '+')
                ++digits;
            // An exponent too long for 64 bits is replaced by a large one of the same sign, which
            // is enough because only the sign of the sum matters.
            if (std::from_chars(digits, end, exponent).ec != std::errc())
                exponent = (digits != end && *digits == '-') ? INT32_MIN : INT32_MAX;
        }
        // Digits of the integer part after leading zeros, or minus the zeros
        // that follow the point when the integer part is zero.
        int64_t place = 0;
        bool significant = false;
        const char* c = p;
        for (; c != exponentMark && *c != '.'; ++c)
        {
            // Leading zeros are not counted, while zeros after the first significant digit are:
            // "100" gives place 3.
            significant = significant || *c != '0';
            place += significant ? 1 : 0;
        }
        if (!significant && c != exponentMark)
        {
            for (++c; c != exponentMark && *c == '0'; ++c)
                --place;
        }
        const double magnitude = place + exponent > 0 ? HUGE_VAL : 0.0;
        return negative ? -magnitude : magnitude;
    }
    // The parser turns a \u escape of a lone low surrogate into the three bytes
    // of that code point, which are not UTF-8: the text would be stored and
    // written again as a string the parser itself refuses. Such strings are
    // refused here (in UTF-8, 0xED is followed by 0x80-0x9F only).
    bool CheckSurrogates(const char* s, rapidjson::SizeType n)
    {
        // Written as i + 1 < n because n is unsigned: n - 1 would wrap around for an empty string.
        for (rapidjson::SizeType i = 0; i + 1 < n; ++i)
        {
            // U+D7FF, the last code point before the surrogates, is ED 9F BF and passes; U+DC00
            // would be ED B0 80 and is caught.
            if (uint8_t(s[i]) == 0xED && uint8_t(s[i + 1]) >= 0xA0)
            {
                loneSurrogate = true;
                return false;
            }
        }
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy)
    {
        return CheckSurrogates(s, n) && document.String(s, n, copy);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool copy)
    {
        return CheckSurrogates(s, n) && document.Key(s, n, copy);
    }
    bool StartObject() { return Enter() && document.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --depth;
        return document.EndObject(members);
    }
    bool StartArray() { return Enter() && document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --depth;
        return document.EndArray(elements);
    }
};

// The generator handed to Populate, which takes the finished root from the document's stack when
// this returns true. Populate works on the caller's object, so the result and both flags can be
// read afterwards.
struct DepthLimitedParse
{
    const char* text;
    size_t length;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool loneSurrogate = false;

    bool operator()(JsonDocumentTree& document)
    {
        rapidjson::MemoryStream stream(text, length);
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
        DepthLimitedHandler handler{document};
        // The iterative parser keeps its state in allocated memory instead of recursing. The depth
        // limit therefore serves the recursive work done on the finished tree, such as its
        // destruction.
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag |
                                    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
        result = reader.Parse<kFlags>(stream, handler);
        // The reader stops at a NUL as at the end of the text: the whole
        // buffer is the document, so anything left after the value is an error.
        if (!result.IsError() && stream.Tell() < length)
            result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
        tooDeep = handler.tooDeep;
        loneSurrogate = handler.loneSurrogate;
        return !result.IsError();
    }
};

// Linear scan, so the first of several duplicate names wins. The object must really be one, as
// RapidJSON asserts this in MemberBegin; lengths are compared first, so a name with an embedded
// NUL does not match its prefix.
const JsonValue* FindMember(const JsonValue& object, const char* name)
{
    const size_t length = std::strlen(name);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), name, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// Numbers that are not integers of the destination's range: truncated toward
// zero and clamped to [0, 2^32 - 1] (NaN gives 0).
uint32_t DoubleToUInt32(double value)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // lands here. The limits are tested before the cast because converting an out-of-range double
    // to an integer is undefined.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return uint32_t(value);
}

int64_t DoubleToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    // INT64_MAX has no exact double; the nearest is 2^63, already one too large, so the test is
    // for equal or greater.
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    return int64_t(value);
}

uint64_t DoubleToUInt64(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(value);
}

// A string's leading decimal integer as atol reads it (a 64-bit long, as on
// the devices the data is made for), kept to its low 32 bits: "4000000000"
// is 4000000000 for an unsigned field and its bit pattern for a signed one.
uint32_t LowBitsOfDecimal(const char* text)
{
    // strtoll gives 0 when there is no leading number and saturates at the 64-bit limits. "-1"
    // becomes 0xFFFFFFFF, which reads as -1 in a signed field and 4294967295 in an unsigned one.
    return uint32_t(uint64_t(std::strtoll(text, nullptr, 10)));
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AreHexDigits(const char* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!IsHexDigit(text[i]))
            return false;
    }
    return true;
}
}  // namespace

JsonReadTransfer::JsonReadTransfer(const char* text, uint32_t flags, MemoryLabel arrayLabel)
    : JsonReadTransfer(text, text != nullptr ? std::strlen(text) : 0, flags, arrayLabel)
{
}

JsonReadTransfer::JsonReadTransfer(const char* text, size_t length, uint32_t flags, MemoryLabel arrayLabel)
    : TransferBase(flags, arrayLabel), m_ArrayLabel(arrayLabel), m_MetaFlags(kMemTempAlloc),
      m_ArrayCursors(kMemTempAlloc)
{
    m_MetaFlags.reserve(64);
    // The bottom entries belong to the root. They stay for the whole life of the transfer, so
    // back() is valid on both stacks outside any field.
    m_MetaFlags.push_back(kNoTransferFlags);
    m_ArrayCursors.reserve(64);
    m_ArrayCursors.push_back(0);
    m_Document =
        new (AllocateMemory(sizeof(JsonReadDocument), alignof(JsonReadDocument), kMemTempAlloc)) JsonReadDocument();
    Parse(text != nullptr ? text : "", length);
    m_Current = AsJsonNode(&m_Document->tree);
}

JsonReadTransfer::~JsonReadTransfer()
{
    // The document was built with placement new, so its destructor is called by hand to release
    // the nodes before the block that holds the tree goes back under the same label.
    m_Document->~JsonReadDocument();
    FreeMemory(m_Document, kMemTempAlloc);
}

void JsonReadTransfer::Parse(const char* text, size_t length)
{
    DepthLimitedParse parse{text, length, {}};
    m_Document->tree.Populate(parse);
    if (!parse.result.IsError())
        return;
    // With a null root, BeginField refuses named fields, which is how defaults survive a failed
    // parse.
    m_Document->tree.SetNull();
    // The flags are tested before the reader's own code, because a refusal by the handler reaches
    // it as a mere termination.
    if (parse.tooDeep)
        m_ParseError = Format("JSON parse error at offset %zu: nesting deeper than %d levels",
                              size_t(parse.result.Offset()), kMaxJsonDepth);
    else if (parse.loneSurrogate)
        m_ParseError = Format("JSON parse error at offset %zu: a \\u escape names a lone surrogate",
                              size_t(parse.result.Offset()));
    else
        m_ParseError = Format("JSON parse error at offset %zu: %s", size_t(parse.result.Offset()),
                              rapidjson::GetParseError_En(parse.result.Code()));
    ErrorString(m_ParseError.c_str());
}

bool JsonReadTransfer::HasParseError() const
{
    return !m_ParseError.empty();
}

// --- lookup ------------------------------------------------------------------

const JsonNode* JsonReadTransfer::GetCurrentChild(const char* name)
{
    const JsonValue* current = AsJsonValue(m_Current);
    if (current == nullptr)
        return nullptr;
    if (name != nullptr)
        return current->IsObject() ? AsJsonNode(FindMember(*current, name)) : nullptr;
    if (!current->IsArray())
        return nullptr;
    // The cursor belongs to the current node, so unnamed calls on an array of three give elements
    // 0, 1, 2 and then null. Each successful call consumes an element, even if the caller just
    // looks at it.
    uint32_t& cursor = m_ArrayCursors.back();
    if (cursor >= current->Size())
        return nullptr;
    return AsJsonNode(&(*current)[cursor++]);
}

const JsonNode* JsonReadTransfer::FindChild(const char* name)
{
    const JsonNode* found = GetCurrentChild(name);
    // Old names are registered per class, so without an enclosing type name, as at the root, there
    // is nothing to look them up by.
    if (found != nullptr || name == nullptr || m_TypeName == nullptr)
        return found;
    // Dereferenced without a check: BeginField has already made sure that a named lookup starts
    // from an object.
    const JsonValue& current = *AsJsonValue(m_Current);
    const FieldRenameTable* tables[] = {m_LocalRenames, &GetAllowedFieldRenames()};
    for (const FieldRenameTable* table : tables)
    {
        const OldFieldNameSet* oldNames = FindAllowedFieldRenames(table, m_TypeName, name);
        if (oldNames == nullptr)
            continue;
        for (const char* oldName : *oldNames)
        {
            if (const JsonValue* value = FindMember(current, oldName))
                return AsJsonNode(value);
        }
    }
    return nullptr;
}

bool JsonReadTransfer::BeginField(const char* name, const char* typeName, TransferMetaFlags metaFlags,
                                  FieldScope& scope)
{
    // Cleared first so that each early return below reports the field as absent.
    m_DidReadLastField = false;
    if ((metaFlags & kJsonSkipWhenMarked) != 0 && (m_Flags & kJsonSkipMarkedFields) != 0)
        return false;
    const JsonValue* current = AsJsonValue(m_Current);
    if (name != nullptr && (current == nullptr || !current->IsObject()))
        return false;
    const JsonNode* found = FindChild(name);
    if (found == nullptr)
        return false;
    scope.node = m_Current;
    scope.typeName = m_TypeName;
    m_Current = found;
    m_TypeName = typeName;
    // Flags accumulate downward: kJsonUInt64AsHex given to an outer field also governs the values
    // nested in it. EnterElement pushes no flags, so array elements see those of their array.
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    m_ArrayCursors.push_back(0);
    return true;
}

// Call only after BeginField returned true. The found flag is set last because fields read inside
// this one have overwritten it.
void JsonReadTransfer::EndField(const FieldScope& scope)
{
    m_MetaFlags.pop_back();
    m_ArrayCursors.pop_back();
    m_Current = scope.node;
    m_TypeName = scope.typeName;
    m_DidReadLastField = true;
}

// The index must be below the count from BeginArrayRead. The element gets a fresh cursor, so
// unnamed reads inside a nested array start at its first element.
void JsonReadTransfer::EnterElement(size_t index, const char* typeName, FieldScope& scope)
{
    scope.node = m_Current;
    scope.typeName = m_TypeName;
    m_Current = AsJsonNode(&(*AsJsonValue(m_Current))[rapidjson::SizeType(index)]);
    m_TypeName = typeName;
    m_ArrayCursors.push_back(0);
}

void JsonReadTransfer::LeaveElement(const FieldScope& scope)
{
    m_ArrayCursors.pop_back();
    m_Current = scope.node;
    m_TypeName = scope.typeName;
}

// Null and a wrong kind both leave count at 0, but the caller resizes the container to zero for
// kEmpty and leaves it untouched for kRefused.
JsonReadTransfer::ArrayKind JsonReadTransfer::BeginArrayRead(size_t& count)
{
    count = 0;
    const JsonValue* current = AsJsonValue(m_Current);
    if (current == nullptr)
        return ArrayKind::kRefused;
    if (current->IsNull())
        return ArrayKind::kEmpty;
    if (!current->IsArray())
    {
        ErrorString("Unexpected node type.");
        return ArrayKind::kRefused;
    }
    count = current->Size();
    return ArrayKind::kArray;
}

// --- conversions -------------------------------------------------------------

bool JsonReadTransfer::ReadBool() const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return false;
    if (node->IsBool())
        return node->GetBool();
    if (node->IsString())
        return StrICmp(node->GetString(), "true") == 0;
    // Only the word "true" counts among strings, so the string "1" gives false while the number 1
    // gives true.
    if (node->IsNumber())
        return node->GetDouble() != 0.0;
    return false;
}

int32_t JsonReadTransfer::ReadInt32() const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return 0;
    if (node->IsInt())
        return node->GetInt();
    // The clamp is to the unsigned range before the bits are reinterpreted: -3.5 gives 0, and
    // 3000000000 gives -1294967296.
    if (node->IsNumber())
        return int32_t(DoubleToUInt32(node->GetDouble()));
    if (node->IsString())
        return int32_t(LowBitsOfDecimal(node->GetString()));
    return 0;
}

uint32_t JsonReadTransfer::ReadUInt32() const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return 0;
    if (node->IsUint())
        return node->GetUint();
    // A negative number gives 0 here, whereas a negative number inside a string wraps through
    // LowBitsOfDecimal.
    if (node->IsNumber())
        return DoubleToUInt32(node->GetDouble());
    if (node->IsString())
        return LowBitsOfDecimal(node->GetString());
    return 0;
}

int64_t JsonReadTransfer::ReadInt64() const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return 0;
    // Integers are taken before the double path, which would round values above 2^53. An unsigned
    // value beyond INT64_MAX keeps its bits: 18446744073709551615 reads as -1.
    if (node->IsInt64())
        return node->GetInt64();
    if (node->IsUint64())
        return int64_t(node->GetUint64());
    if (node->IsNumber())
        return DoubleToInt64(node->GetDouble());
    if (node->IsString())
        return std::strtoll(node->GetString(), nullptr, 10);
    return 0;
}

uint64_t JsonReadTransfer::ReadUInt64(uint64_t current) const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return 0;
    if ((GetMetaFlags() & kJsonUInt64AsHex) != 0)
    {
        // Bytes in memory order, the first digit pair at the lowest address.
        if (!node->IsString() || node->GetStringLength() < 16 || !AreHexDigits(node->GetString(), 16))
        {
            ErrorString("A hexadecimal UInt64 must be a string of 16 hexadecimal digits.");
            return current;
        }
        // On a little-endian machine "0100000000000000" reads as 1, since the first pair fills the
        // lowest byte.
        uint64_t value = 0;
        HexStringToBytes(node->GetString(), sizeof(value), &value);
        return value;
    }
    if (node->IsUint64())
        return node->GetUint64();
    if (node->IsInt64())
        return uint64_t(node->GetInt64());
    if (node->IsNumber())
        return DoubleToUInt64(node->GetDouble());
    if (node->IsString())
        return StringToUInt64(node->GetString());
    return 0;
}

double JsonReadTransfer::ReadDouble() const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr)
        return 0.0;
    if (node->IsNumber())
        return node->GetDouble();
    if (node->IsString())
        return std::strtod(node->GetString(), nullptr);
    return 0.0;
}

// One number can satisfy several integer tests, so the narrowest comes first, and GetDouble in the
// last branch is reached for numbers that are not stored as integers.
void JsonReadTransfer::ReadString(core::string& out) const
{
    const JsonValue* node = AsJsonValue(m_Current);
    if (node == nullptr || node->IsNull() || node->IsObject() || node->IsArray())
        out.clear();
    else if (node->IsString())
        out.assign(node->GetString());
    else if (node->IsBool())
        out.assign(node->GetBool() ? "true" : "false");
    else if (node->IsInt())
        out = IntToString(node->GetInt());
    else if (node->IsUint())
        out = UnsignedIntToString(node->GetUint());
    else if (node->IsInt64())
        out = Int64ToString(node->GetInt64());
    else if (node->IsUint64())
        out = UInt64ToString(node->GetUint64());
    else
        out = DoubleToString(node->GetDouble());
}

// --- special stored forms ------------------------------------------------------

void JsonReadTransfer::TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    // Dropped first so that an absent field cannot leave the node of an earlier one for
    // TransferTypelessData. An absent field also leaves *byteSize as it was.
    m_TypelessNode = nullptr;
    FieldScope scope;
    if (!BeginField(name, "TypelessData", metaFlags, scope))
        return;
    const JsonValue* node = AsJsonValue(m_Current);
    if (!node->IsString() || node->GetStringLength() % 2 != 0 ||
        !AreHexDigits(node->GetString(), node->GetStringLength()))
    {
        ErrorString("Typeless data must be a string of hexadecimal digit pairs.");
        *byteSize = 0;
    }
    else
    {
        *byteSize = node->GetStringLength() / 2;
        // Remembered after the digits were checked, so the second call can decode without checking
        // again. "0A0B0C" gives a size of 3.
        m_TypelessNode = m_Current;
    }
    EndField(scope);
}

void JsonReadTransfer::TransferTypelessData(uint32_t byteSize, void* data)
{
    const JsonValue* node = AsJsonValue(m_TypelessNode);
    // The node is used up by one call; a second call without a new TransferTypeless copies
    // nothing.
    m_TypelessNode = nullptr;
    if (node == nullptr || data == nullptr)
        return;
    const size_t available = node->GetStringLength() / 2;
    // Copies the smaller of the two sizes: with 3 bytes stored and byteSize 8, the last 5 bytes of
    // the buffer are not written.
    HexStringToBytes(node->GetString(), byteSize < available ? byteSize : available, data);
}

void JsonReadTransfer::TransferObjectReference(int32_t& instanceID)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    // Saved at once, because reading m_PathID overwrites the flag. A missing m_FileID keeps
    // instanceID, while a missing m_PathID counts as 0.
    const bool found = m_DidReadLastField;
    Transfer(pathID, "m_PathID");
    // Without remapping, m_FileID holds the instance ID itself and m_PathID is not used.
    if (found)
        instanceID = NeedsInstanceIDRemapping() ? ResolveLocalIdentifier(fileID, pathID) : fileID;
}

void JsonReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    FieldScope scope;
    if (!BeginField(name, "StreamingInfo", kNoTransferFlags, scope))
        return;
    // Each part is looked up separately, so one that is absent keeps its value in info.
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndField(scope);
}
