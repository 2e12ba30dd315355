// CheckedReadTransfer: field search, element positions, stepping over stored
// data, and the value forms that need more than one field.

#include "Runtime/Persistence/Transfer/CheckedReadTransfer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Position arithmetic sticks at this value instead of wrapping: once a sum reaches it, adding more
// gives it again. A huge stored size therefore cannot wrap round to a small, plausible position.
constexpr uint64_t kNoPosition = ~uint64_t(0);

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    // Compares against the room left above a, because a + b itself could already have wrapped.
    return b > kNoPosition - a ? kNoPosition : a + b;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b)
{
    // The division finds an overflow before it happens, and testing a first avoids dividing by
    // zero.
    if (a != 0 && b > kNoPosition / a)
        return kNoPosition;
    return a * b;
}

uint64_t AlignTo4(uint64_t position)
{
    // Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The first test keeps the + 3
    // from wrapping.
    return position > kNoPosition - 3 ? kNoPosition : (position + 3) & ~uint64_t(3);
}
}  // namespace

CheckedReadTransfer::CheckedReadTransfer(const TypeTree& storedTree, uint32_t flags, MemoryLabel label)
    : TransferBase(flags, label), m_OldBaseType(storedTree.Root()), m_Fields(kMemSerialization),
      m_Arrays(kMemSerialization)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
}

void CheckedReadTransfer::SetCacheReader(CacheReaderBase& cacher, uint64_t start, uint64_t size)
{
    m_Cache.Init(cacher, start, size);
    // Kept because the root field has no parent to compute its position from; BeginTransfer starts
    // it here.
    m_BasePosition = start;
    m_BaseByteSize = size;
}

// --- stepping over stored data -------------------------------------------------------

int32_t CheckedReadTransfer::ReadStoredCount(uint64_t position)
{
    int32_t count = 0;
    m_Cache.ReadAt(position, &count, 4);
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count;
}

// Used to reject a count before anything is sized or looped over. For a node holding a 4-byte
// integer and a string whose only child is an array, the bound is 4 + 4 = 8, so 100 bytes left
// allow at most 12 such elements.
uint64_t CheckedReadTransfer::MinimumStoredSize(TypeTreeIterator node) const
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize >= 0 && !(n.m_MetaFlag & kAnyChildUsesAlignBytesFlag))
        return std::max<uint64_t>(uint64_t(n.m_ByteSize), 1);
    // An empty array still stores its 4-byte count.
    if (n.m_IsArray)
        return 4;
    uint64_t sum = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        const TypeTreeNode& c = child.GetNode();
        // Fixed children and arrays give exact lower bounds without recursing.
        const bool sized = c.m_ByteSize >= 0 && !(c.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
        sum = SaturatingAdd(sum, sized ? uint64_t(c.m_ByteSize) : c.m_IsArray ? 4 : MinimumStoredSize(child));
    }
    // Never 0, or a count of elements without bytes would pass the check however large it was.
    return std::max<uint64_t>(sum, 1);
}

// Walks the stored tree, not the current type, and reads nothing from the data but array counts.
// After a failure it returns whatever position it had reached, which callers must not take for the
// node's end.
uint64_t CheckedReadTransfer::StepOver(TypeTreeIterator node, uint64_t position)
{
    if (m_Cache.HasFailed())
        return position;
    const TypeTreeNode& n = node.GetNode();
    // A known size without aligned descendants is stepped over at once; the
    // node's own alignment follows below.
    if (n.m_ByteSize >= 0 && !(n.m_MetaFlag & kAnyChildUsesAlignBytesFlag))
        position = SaturatingAdd(position, uint64_t(n.m_ByteSize));
    else if (n.m_IsArray)
    {
        const int32_t storedCount = ReadStoredCount(position);
        position = SaturatingAdd(position, 4);
        // An array node's first child describes the count and its second the element, which stands
        // for all the elements.
        TypeTreeIterator sizeNode = node.Children();
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (!element.IsNull() && storedCount != 0)
        {
            const uint64_t left = m_Cache.GetBytesLeftFrom(position);
            // Checked before the loop, since a corrupt count could otherwise cause up to two
            // billion steps.
            if (storedCount < 0 || SaturatingMultiply(uint64_t(storedCount), MinimumStoredSize(element)) > left)
            {
                m_Cache.FailBoundsTest();
                return position;
            }
            const TypeTreeNode& e = element.GetNode();
            // Fixed elements need no walk: 1000 elements of 12 bytes advance the position by
            // 12000. Others may differ in length, so each is stepped over in turn.
            if (e.IsFixedBlock())
                position = SaturatingAdd(position, SaturatingMultiply(uint64_t(storedCount), uint64_t(e.m_ByteSize)));
            else
                for (int32_t i = 0; i < storedCount && !m_Cache.HasFailed(); ++i)
                    position = StepOver(element, position);
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull() && !m_Cache.HasFailed(); child = child.Next())
            position = StepOver(child, position);
    }
    // Padding comes after the node's own data: an array at position 0 with three one-byte elements
    // ends at 7, and the next field starts at 8.
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = AlignTo4(position);
    return position;
}

// --- field search ---------------------------------------------------------------------

bool CheckedReadTransfer::NameMatches(const char* storedName, const char* name, const OldFieldNameSet* localSet,
                                      const OldFieldNameSet* globalSet) const
{
    if (std::strcmp(storedName, name) == 0)
        return true;
    if (localSet != nullptr && localSet->find(storedName) != localSet->end())
        return true;
    return globalSet != nullptr && globalSet->find(storedName) != globalSet->end();
}

// No index is passed in: each lookup of the element counts as a visit, and visit n gives the
// position of element n. Callers therefore have to look elements up in order, once each.
uint64_t CheckedReadTransfer::ElementPosition(TypeTreeIterator element, uint64_t firstPosition)
{
    // The cursor applies only while its array is the innermost open field. Lookups inside an
    // element happen one level deeper and must not count as visits.
    if (m_Arrays.empty() || m_Arrays.back().fieldDepth != m_Fields.size())
        return firstPosition;
    ArrayCursor& cursor = m_Arrays.back();
    const int32_t n = cursor.visited;
    if (cursor.visited < INT_MAX)
        ++cursor.visited;
    const TypeTreeNode& e = element.GetNode();
    if (e.IsFixedBlock())
        return SaturatingAdd(firstPosition, SaturatingMultiply(uint64_t(n), uint64_t(e.m_ByteSize)));

    // Resumes from the element found last, so reading in order costs one StepOver per element
    // instead of a walk from the start each time. The cached index begins at INT_MAX, which keeps
    // the first visit from using a cached position that was never set.
    int32_t index = 0;
    uint64_t position = firstPosition;
    if (cursor.cachedIndex <= n)
    {
        index = cursor.cachedIndex;
        position = cursor.cachedPosition;
    }
    for (; index < n && !m_Cache.HasFailed(); ++index)
        position = StepOver(element, position);
    cursor.cachedIndex = n;
    cursor.cachedPosition = position;
    return position;
}

int CheckedReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, int flags)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;

    // The first call opens the root, which is not searched for. A different name is reported, but
    // the read goes on.
    if (m_Fields.empty())
    {
        if (std::strcmp(m_OldBaseType.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        m_Fields.push_back(
            FieldEntry{m_OldBaseType, typeName, m_BasePosition, 1, m_OldBaseType.Children(), m_BasePosition});
        return 1;
    }

    // The search resumes at the field found last, not after it. Fields requested in stored order
    // are found in short steps, and an array's repeated "data" lookups match at once.
    FieldEntry& current = m_Fields.back();
    TypeTreeIterator found;
    uint64_t position = current.searchStartPosition;
    for (TypeTreeIterator child = current.searchStart; !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
        {
            found = child;
            break;
        }
        position = StepOver(child, position);
    }
    // The second pass starts again at the first child. It finds fields requested out of stored
    // order and, through the rename sets for the enclosing expected type, fields stored under an
    // old name.
    if (found.IsNull())
    {
        const OldFieldNameSet* localSet = FindAllowedFieldRenames(m_LocalRenames, current.expectedType, name);
        const OldFieldNameSet* globalSet = GetAllowedFieldRenames().Find(current.expectedType, name);
        position = current.position;
        for (TypeTreeIterator child = current.stored.Children(); !child.IsNull(); child = child.Next())
        {
            if (NameMatches(child.Name(), name, localSet, globalSet))
            {
                found = child;
                break;
            }
            position = StepOver(child, position);
        }
    }
    // Nothing was pushed and the search start has not moved, so a missing field does not disturb
    // the lookups after it.
    if (found.IsNull())
        return 0;

    // Saved before ElementPosition changes the position, because the next lookup needs the first
    // element's position to count from.
    current.searchStart = found;
    current.searchStartPosition = position;
    // The first child is the count, which is not an element and must not advance the cursor.
    if (current.stored.IsArray() && !(found == current.stored.Children()))
        position = ElementPosition(found, position);

    // Pushing may move the stack's storage, so the reference to the enclosing entry must not be
    // used from here on.
    m_Fields.push_back(FieldEntry{found, typeName, position, 1, found.Children(), position});

    const bool fixed = found.GetNode().IsFixedBlock();
    if ((flags & kMatchAnyStoredType) || std::strcmp(found.Type(), typeName) == 0)
        return fixed ? 2 : 1;
    // The field is already open at this point, so a converter can read it through ReadStoredValue.
    // Without a converter the caller only closes it, and the member keeps its value.
    if (converter != nullptr)
        *converter = FindConverter(found.Type(), typeName);
    return -1;
}

void CheckedReadTransfer::EndTransfer()
{
    if (!m_Fields.empty())
        m_Fields.pop_back();
    // Set on closing because nested lookups clear the flag; the outermost field closes last and
    // leaves it true.
    m_DidReadLastField = true;
}

bool CheckedReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, kMatchAnyStoredType) == 0)
        return false;
    ConversionFunction converter = nullptr;
    const int sizeResult = BeginTransfer("size", "int", &converter, 0);
    if (sizeResult > 0)
        size = ReadStoredValue<int32_t>();
    else if (sizeResult < 0 && converter != nullptr)
        converter(&size, *this);
    // A count stored under another type also opened a field, so every result except 0 needs
    // closing.
    if (sizeResult != 0)
        EndTransfer();
    // Pushed after the count is closed, so the recorded depth is the one with the array on top.
    // For an array at depth 3 that is 3, and fields inside its elements see 4 or more.
    m_Arrays.push_back(ArrayCursor{m_Fields.size(), 0, 0, INT_MAX});
    return true;
}

void CheckedReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// Works on the innermost open field, so it belongs between BeginArrayTransfer and the first
// element. With a least size of 8 and 500 bytes left, a count of 62 passes and 63 fails.
int32_t CheckedReadTransfer::CheckArrayCount(int32_t count, size_t minimumElementSize)
{
    if (count == 0)
        return 0;
    // The stored element describes the bytes: an older layout's elements may
    // be smaller than the current type's, so its bound is the one to use.
    TypeTreeIterator array = GetCurrentStoredNode();
    TypeTreeIterator sizeNode = array.IsNull() ? TypeTreeIterator() : array.Children();
    TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
    const uint64_t minimum = element.IsNull() ? std::max<uint64_t>(minimumElementSize, 1) : MinimumStoredSize(element);
    const uint64_t first = SaturatingAdd(GetCurrentPosition(), 4);
    const uint64_t left = m_Cache.GetBytesLeftFrom(first);
    if (count < 0 || SaturatingMultiply(uint64_t(count), minimum) > left)
    {
        m_Cache.FailBoundsTest();
        return 0;
    }
    return count;
}

// Returns false before reading anything if the stored element differs in name, type or size, and
// the caller then reads element by element, with conversion. The count must have passed
// CheckArrayCount and the destination must hold that many elements, as neither is checked here.
bool CheckedReadTransfer::ReadBasicArrayAtOnce(void* elements, int32_t count, size_t elementSize,
                                               const char* elementType)
{
    TypeTreeIterator array = GetCurrentStoredNode();
    TypeTreeIterator sizeNode = array.IsNull() ? TypeTreeIterator() : array.Children();
    TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
    if (element.IsNull() || std::strcmp(element.Name(), "data") != 0 || std::strcmp(element.Type(), elementType) != 0 ||
        !element.GetNode().IsFixedBlock() || uint64_t(element.ByteSize()) != elementSize)
        return false;
    if (count == 0)
        return true;
    const uint64_t first = SaturatingAdd(GetCurrentPosition(), 4);
    uint8_t* out = static_cast<uint8_t*>(elements);
    m_Cache.ReadAt(first, out, uint64_t(count) * elementSize);
    if (ConvertEndianess() && elementSize > 1)
        for (int32_t i = 0; i < count; ++i)
            SwapEndianBytesOfSize(out + size_t(i) * elementSize, uint32_t(elementSize));
    return true;
}

// --- versions and positions ----------------------------------------------------------------

void CheckedReadTransfer::SetVersion(int version)
{
    // Applies to the innermost open field, so a type calls it from inside its own Transfer. Until
    // then BeginTransfer's default of 1 is expected.
    if (!m_Fields.empty())
        m_Fields.back().expectedVersion = version;
}

void CheckedReadTransfer::SetExpectedTypeName(const char* typeName)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedType = typeName;
}

// With no field open the version counts as current, while the two tests below answer false.
bool CheckedReadTransfer::IsStoredVersionCurrent() const
{
    return m_Fields.empty() || m_Fields.back().stored.GetNode().m_Version == m_Fields.back().expectedVersion;
}

bool CheckedReadTransfer::IsStoredVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().stored.GetNode().m_Version == version;
}

bool CheckedReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().stored.GetNode().m_Version <= version;
}

TypeTreeIterator CheckedReadTransfer::GetCurrentStoredNode() const
{
    return m_Fields.empty() ? TypeTreeIterator() : m_Fields.back().stored;
}

uint64_t CheckedReadTransfer::GetCurrentPosition() const
{
    return m_Fields.empty() ? m_BasePosition : m_Fields.back().position;
}

void CheckedReadTransfer::ReadDirect(void* destination, uint64_t size)
{
    if (destination != nullptr && size != 0)
        m_Cache.Read(destination, size);
}

// --- values of several fields ------------------------------------------------------------------

void CheckedReadTransfer::TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags)
{
    // Stays 0 when the field is not stored, so the caller is given an empty size.
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count))
    {
        count = CheckArrayCount(count, 1);
        // The data follows the count: leave the reader there for TransferTypelessData.
        m_Cache.SetPosition(SaturatingAdd(GetCurrentPosition(), 4));
        // Closed only after the seek: once the array is popped, GetCurrentPosition gives the
        // enclosing field's position.
        EndArrayTransfer();
    }
    *byteSize = uint32_t(count < 0 ? 0 : count);
}

void CheckedReadTransfer::TransferObjectReference(int32_t& instanceID)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    // Saved now because looking up the path ID overwrites the flag. Without a stored file ID the
    // reference keeps its value; a missing path ID just reads as 0.
    const bool foundFileID = m_DidReadLastField;
    Transfer(pathID, "m_PathID");
    if (!foundFileID)
        return;
    instanceID = NeedsInstanceIDRemapping() ? ResolveLocalIdentifier(fileID, pathID) : fileID;
}

void CheckedReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    ConversionFunction converter = nullptr;
    const int result = BeginTransfer(name, "StreamingInfo", &converter, kMatchAnyStoredType);
    if (result == 0)
        return;
    if (result < 0)
    {
        if (converter != nullptr)
            converter(&info, *this);
    }
    else
    {
        // Each part is found by name, so one that is not stored keeps its present value.
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    EndTransfer();
}
