// TypeTree: nodes and names, iteration, equality, and the stored blob forms.
//
// Index:
//   TypeTreeIterator      children, siblings, father
//   TypeTree              nodes, names, byte offsets, dump
//   IsTypeTreeEqual
//   well-formedness       the checks every stored tree passes
//   ReadTypeTree          flat form (versions 10, >= 12) and recursive form
//   WriteTypeTree         flat form

#include "Runtime/Persistence/TypeTrees/TypeTree.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/SwapEndian.h"
#include "Runtime/CoreServices/Strings/CommonStringPool.h"
#include "Runtime/CoreServices/Strings/CommonStrings.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
constexpr const char* kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

void ReportHeaderInvalid()
{
    ErrorString(kHeaderInvalid);
}
}  // namespace

// --- TypeTreeIterator --------------------------------------------------------------

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetNameAt(GetNode().m_Name);
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetNameAt(GetNode().m_Type);
}

// Nodes lie in depth-first order and store only their level, so a first child can only be the very
// next node, one level deeper. With levels 0, 1, 2, 1, node 1 has node 2 as its child, and node 2
// has none. The iterator must not be null here or in the other navigation methods, as they use the
// tree without a test.
TypeTreeIterator TypeTreeIterator::Children() const
{
    const size_t next = size_t(m_Index) + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(int32_t(next)).m_Level == GetNode().m_Level + 1)
        return TypeTreeIterator(m_Tree, int32_t(next));
    return TypeTreeIterator();
}

// Deeper nodes on the way are descendants and are skipped; a shallower node means the father's
// subtree has ended. With levels 0, 1, 2, 2, 1, Next of node 1 passes nodes 2 and 3 and returns
// node 4, while Next of node 3 stops at node 4 and returns null.
TypeTreeIterator TypeTreeIterator::Next() const
{
    const uint8_t level = GetNode().m_Level;
    const size_t count = m_Tree->GetNodeCount();
    for (size_t i = size_t(m_Index) + 1; i < count; ++i)
    {
        const uint8_t other = m_Tree->GetNode(int32_t(i)).m_Level;
        if (other == level)
            return TypeTreeIterator(m_Tree, int32_t(i));
        if (other < level)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const uint8_t level = GetNode().m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // In depth-first order the nearest earlier node one level up is the father; any between them
    // are siblings or their descendants.
    for (int32_t i = m_Index - 1; i >= 0; --i)
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator child = Children();
    if (child.IsNull())
        return child;
    // Each Next scans over a whole subtree, so the cost grows with the number of nodes below this
    // one, not just with its children.
    for (TypeTreeIterator next = child.Next(); !next.IsNull(); next = next.Next())
        child = next;
    return child;
}

// --- TypeTree ------------------------------------------------------------------------

TypeTree::TypeTree(MemoryLabel label) : m_Label(label), m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    Reset();
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Label(other.m_Label), m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer),
      m_ByteOffsets(other.m_ByteOffsets)
{
}

// The memory label is not assigned: the target keeps the one it was constructed with. Iterators
// into the other tree go on pointing at that tree.
TypeTree& TypeTree::operator=(const TypeTree& other)
{
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    // A reset tree still has one node, the root at index 0. ReadTypeTree relies on this when it
    // fills node 0 without adding it first.
    TypeTreeNode& root = m_Nodes.push_back();
    root = TypeTreeNode{1, 0, 0, 0, 0, -1, -1, 0};
}

// The node is appended at the end, so children must be added depth first. Once a later sibling of
// `father` exists, a new child would land under that sibling instead, since position and level
// alone define the tree. Appending may also move the node array, so references to nodes do not
// survive this call, whereas iterators hold an index and do.
TypeTreeIterator TypeTree::AddChild(TypeTreeIterator father)
{
    const uint8_t level = uint8_t(GetNode(father.GetIndex()).m_Level + 1);
    m_Nodes.push_back(TypeTreeNode{1, level, 0, 0, 0, -1, -1, 0});
    return TypeTreeIterator(this, int32_t(m_Nodes.size() - 1));
}

int32_t TypeTree::GetOrAddNameOffset(const char* text)
{
    // Common texts are stored as an offset into the shared block with the flag bit set, and take
    // no room in this tree's own buffer.
    if (const char* common = GetCommonStringPool().Find(text))
        return int32_t(uint32_t(common - kCommonStringBlockBegin) | kCommonStringOffsetFlag);

    const size_t length = std::strlen(text);
    const size_t size = m_StringBuffer.size();
    // The buffer is a run of zero-terminated texts, walked from start to start. With "ab" and "cd"
    // stored, the starts are 0 and 3: asking for "cd" returns 3, and a new "x" is put at 6, making
    // the size 8.
    for (size_t offset = 0; offset < size;)
    {
        const char* existing = m_StringBuffer.data() + offset;
        const size_t existingLength = strnlen(existing, size - offset);
        if (existingLength == length && std::memcmp(existing, text, length) == 0)
            return int32_t(offset);
        offset += existingLength + 1;
    }
    m_StringBuffer.resize_uninitialized(size + length + 1);
    std::memcpy(m_StringBuffer.data() + size, text, length + 1);
    return int32_t(size);
}

// Never returns null: an offset that cannot be resolved gives an empty text. A pointer into the
// tree's own buffer is good only until that buffer is changed, for example by adding a name.
const char* TypeTree::GetNameAt(int32_t offset) const
{
    const uint32_t bits = uint32_t(offset);
    if (bits & kCommonStringOffsetFlag)
    {
        const char* text = GetCommonStringAtOffset(bits);
        return text != nullptr ? text : "";
    }
    // With a zero as the last byte, a text starting at any offset inside the buffer also ends
    // inside it. The size test comes first, so back() is not reached on an empty buffer.
    if (bits < m_StringBuffer.size() && m_StringBuffer.back() == '\0')
        return m_StringBuffer.data() + bits;
    return "";
}

void TypeTree::SetByteOffset(int32_t index, int32_t offset)
{
    if (index < 0)
        return;
    // The list grows only as far as the highest index set. Gaps are filled with -1, which
    // GetByteOffset also returns for an index past the end.
    if (m_ByteOffsets.size() <= size_t(index))
        m_ByteOffsets.resize_initialized(size_t(index) + 1, -1);
    m_ByteOffsets[size_t(index)] = offset;
}

int32_t TypeTree::GetByteOffset(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ByteOffsets.size() ? m_ByteOffsets[size_t(index)] : -1;
}

void TypeTree::AssignNodes(const TypeTreeNode* nodes, size_t count)
{
    m_Nodes.assign(nodes, nodes + count);
    // Recorded offsets are matched to nodes by index, so they would describe the wrong fields once
    // the nodes are replaced.
    m_ByteOffsets.clear();
}

void TypeTree::AssignStrings(const char* data, size_t size)
{
    m_StringBuffer.assign(data, data + size);
}

core::string TypeTree::Dump() const
{
    core::string out;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        out.append(size_t(node.m_Level) * 2, ' ');
        // The byte size is printed as unsigned hexadecimal, so -1 appears as ffffffff.
        out += Format("%s %s // ByteSize{%x}, Index{%d}, Version{%d}, IsArray{%d}, MetaFlag{%x}\n",
                      GetNameAt(node.m_Type), GetNameAt(node.m_Name), uint32_t(node.m_ByteSize), node.m_Index,
                      int(node.m_Version), int(node.m_IsArray), node.m_MetaFlag);
    }
    return out;
}

// --- equality --------------------------------------------------------------------------

bool IsTypeTreeEqual(TypeTreeIterator a, TypeTreeIterator b)
{
    // Names and types are compared as text because equal names can have different offsets in two
    // trees. Of the meta flags only the align bit counts; m_Index and m_IsArray are not compared.
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version ||
        (na.m_MetaFlag & kAlignBytesFlag) != (nb.m_MetaFlag & kAlignBytesFlag) ||
        std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsTypeTreeEqual(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both lists must end together; otherwise one node has more children than the other.
    return ca.IsNull() && cb.IsNull();
}

// --- well-formedness ----------------------------------------------------------------------

namespace
{
// The same two cases as in GetNameAt: a flagged offset must fall inside the common block, any
// other inside the tree's own buffer.
bool IsNameOffsetValid(int32_t offset, const dynamic_array<char>& buffer)
{
    const uint32_t bits = uint32_t(offset);
    if (bits & kCommonStringOffsetFlag)
        return (bits & ~kCommonStringOffsetFlag) < kCommonStringBlockSize;
    return bits < buffer.size();
}
}  // namespace

bool IsTypeTreeWellFormed(const TypeTree& tree)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const dynamic_array<char>& buffer = tree.GetStringBuffer();
    if (nodes.empty() || nodes[0].m_Level != 0)
        return false;
    // An empty buffer is allowed, but then each name must be a common string, as no unflagged
    // offset can be below a size of 0.
    if (!buffer.empty() && buffer.back() != '\0')
        return false;
    // Children counted per open level: childCounts[level] counts the children
    // of the open node at `level`.
    uint32_t childCounts[TypeTree::kMaxDepth] = {};
    uint8_t previousLevel = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        if (!IsNameOffsetValid(node.m_Type, buffer) || !IsNameOffsetValid(node.m_Name, buffer))
            return false;
        if (i == 0)
            continue;
        // A level may rise by only one step at a time but may drop by several. Levels 0, 1, 2, 1
        // pass; 0, 2 fails because node 1 has no father, and a second level 0 would be another
        // root. The depth test also keeps the childCounts indexes below in range.
        if (node.m_Level == 0 || node.m_Level > previousLevel + 1 || node.m_Level >= TypeTree::kMaxDepth)
            return false;
        // Clears what an earlier node at this level left behind. With levels 0, 1, 2, 2, 1, 2, the
        // last node must count as the first child of node 4, not as a third.
        childCounts[node.m_Level] = 0;  // the new node has no children yet
        if (++childCounts[node.m_Level - 1] > TypeTree::kMaxChildCount)
            return false;
        previousLevel = node.m_Level;
    }
    return true;
}

// --- reading ------------------------------------------------------------------------------

namespace
{
// Bounds-checked reading over memory it does not own. A read that fails leaves the cursor where it
// was.
class BlobCursor
{
public:
    BlobCursor(const uint8_t* cursor, const uint8_t* end, bool swap) : m_Cursor(cursor), m_End(end), m_Swap(swap) {}

    bool ReadInt32(int32_t& value)
    {
        if (m_End - m_Cursor < 4)
            return false;
        std::memcpy(&value, m_Cursor, 4);
        if (m_Swap)
            SwapEndianBytes(value);
        m_Cursor += 4;
        return true;
    }
    bool Skip(size_t bytes)
    {
        if (size_t(m_End - m_Cursor) < bytes)
            return false;
        m_Cursor += bytes;
        return true;
    }
    // A zero-terminated text that ends before the end of the data.
    bool ReadText(const char*& text)
    {
        const void* zero = std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor));
        if (zero == nullptr)
            return false;
        // The text is not copied: it points into the data being read and lasts only as long as
        // that data.
        text = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }
    const uint8_t* Position() const { return m_Cursor; }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
};

// The layout is a node count, a string size, the node records and then the string bytes. Records
// are copied as whole TypeTreeNode structs, so changing that struct's size or field order changes
// the stored format. Data that is too short returns false with no message and the cursor unmoved.
bool ReadFlatTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    BlobCursor in(cursor, end, swap);
    int32_t nodeCount = 0;
    int32_t stringSize = 0;
    if (!in.ReadInt32(nodeCount) || !in.ReadInt32(stringSize))
        return false;
    // Going through uint32_t turns a negative count into a huge one, -1 into 4294967295, and
    // 64-bit arithmetic keeps the product from wrapping. The total then fails the size test before
    // anything is allocated.
    const uint64_t nodeBytes = uint64_t(uint32_t(nodeCount)) * sizeof(TypeTreeNode);
    const uint64_t total = 8 + nodeBytes + uint64_t(uint32_t(stringSize));
    if (total > uint64_t(end - cursor))
        return false;

    const uint8_t* nodes = cursor + 8;
    dynamic_array<TypeTreeNode> copied(tree.GetMemoryLabel());
    copied.resize_uninitialized(uint32_t(nodeCount), true);
    if (nodeBytes != 0)
        std::memcpy(copied.data(), nodes, nodeBytes);
    if (swap)
    {
        // Only multi-byte fields are swapped; m_Level and m_IsArray are single bytes.
        // WriteTypeTree must swap the same set.
        for (TypeTreeNode& node : copied)
        {
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_Type);
            SwapEndianBytes(node.m_Name);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
    }
    tree.AssignNodes(copied.data(), copied.size());
    tree.AssignStrings(reinterpret_cast<const char*>(nodes + nodeBytes), uint32_t(stringSize));
    // The cursor moves past the tree before the check, so it has also advanced when a malformed
    // tree returns false.
    cursor += total;
    if (!IsTypeTreeWellFormed(tree))
    {
        ReportHeaderInvalid();
        return false;
    }
    return true;
}

struct RecursiveReader
{
    TypeTree& tree;
    BlobCursor& in;
    int fileVersion;

    // Fills a node that already exists, then adds and reads its children one at a time, which
    // yields the depth-first order the iterators need. On false the tree keeps whatever was read
    // so far.
    bool ReadNode(int32_t index, uint32_t depth)
    {
        const char* type = nullptr;
        const char* name = nullptr;
        if (!in.ReadText(type) || !in.ReadText(name))
            return false;
        int32_t byteSize = 0, nodeIndex = -1, isArray = 0, version = 0, metaFlag = 0, childCount = 0;
        if (!in.ReadInt32(byteSize))
            return false;
        // The field list depends on the version: 2 has four extra bytes here, and 3 has neither an
        // index nor meta flags. A wrong skip would shift each later read.
        if (fileVersion == 2 && !in.Skip(4))
            return false;
        if (fileVersion != 3 && !in.ReadInt32(nodeIndex))
            return false;
        if (!in.ReadInt32(isArray) || !in.ReadInt32(version))
            return false;
        if (fileVersion != 3 && !in.ReadInt32(metaFlag))
            return false;
        if (!in.ReadInt32(childCount))
            return false;

        tree.SetTypeName(index, type);
        tree.SetFieldName(index, name);
        TypeTreeNode& node = tree.GetNode(index);
        // The older spellings "SInt32" and "UInt32" become "int" and "unsigned int", the names
        // under which the conversion table registers these types.
        if (node.m_Type == int32_t(GetCommonStringOffset(kCommonStringIndex_SInt32) | kCommonStringOffsetFlag))
            node.m_Type = int32_t(GetCommonStringOffset(kCommonStringIndex_int) | kCommonStringOffsetFlag);
        else if (node.m_Type == int32_t(GetCommonStringOffset(kCommonStringIndex_UInt32) | kCommonStringOffsetFlag))
            node.m_Type = int32_t(GetCommonStringOffset(kCommonStringIndex_unsigned_int) | kCommonStringOffsetFlag);
        node.m_ByteSize = byteSize;
        node.m_Index = fileVersion == 3 ? -1 : nodeIndex;
        node.m_IsArray = uint8_t(isArray & 0xFF);
        node.m_Version = int16_t(version);
        node.m_MetaFlag = fileVersion == 3 ? 0 : uint32_t(metaFlag);

        // The unsigned cast makes a negative child count fail too. The depth limit bounds the
        // recursion, and a node at that depth is refused even without children.
        if (uint32_t(childCount) > TypeTree::kMaxChildCount || depth >= TypeTree::kMaxDepth)
        {
            ReportHeaderInvalid();
            return false;
        }
        for (int32_t i = 0; i < childCount; ++i)
        {
            // AddChild may move the node array, so `node` from above must not be used from here
            // on.
            const int32_t child = tree.AddChild(TypeTreeIterator(&tree, index)).GetIndex();
            if (!ReadNode(child, depth + 1))
                return false;
        }
        return true;
    }
};
}  // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapEndian)
{
    // Old content is dropped even if reading then fails, so a caller cannot fall back on the
    // previous tree.
    tree.Reset();
    if (cursor == nullptr || end < cursor)
        return false;
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadFlatTypeTree(tree, cursor, end, swapEndian);

    BlobCursor in(cursor, end, swapEndian);
    RecursiveReader reader{tree, in, fileVersion};
    if (!reader.ReadNode(0, 0))
        return false;
    // In the recursive form the caller's cursor moves only on success.
    cursor = in.Position();
    return true;
}

// --- writing ------------------------------------------------------------------------------

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swapEndian)
{
    auto append = [&out](const void* data, size_t size) {
        // Data goes after whatever `out` already holds, so several trees can be written to one
        // buffer.
        const size_t at = out.size();
        out.resize_uninitialized(at + size);
        if (size != 0)
            std::memcpy(out.data() + at, data, size);
    };
    uint32_t nodeCount = uint32_t(tree.GetNodeCount());
    uint32_t stringSize = uint32_t(tree.GetStringBuffer().size());
    if (swapEndian)
    {
        SwapEndianBytes(nodeCount);
        SwapEndianBytes(stringSize);
    }
    append(&nodeCount, 4);
    append(&stringSize, 4);
    for (const TypeTreeNode& original : tree.GetNodes())
    {
        // Swapping is done on a copy, which leaves the tree itself in native byte order.
        TypeTreeNode node = original;
        if (swapEndian)
        {
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_Type);
            SwapEndianBytes(node.m_Name);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
        append(&node, sizeof(node));
    }
    append(tree.GetStringBuffer().data(), tree.GetStringBuffer().size());
}
