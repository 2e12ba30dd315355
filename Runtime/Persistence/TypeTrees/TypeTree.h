#pragma once
// TypeTree: how one class is laid out when stored -- a flat, depth-first list
// of 24-byte field nodes over a string buffer.
//
// - Node 0 is the root (the class itself); a child's level is its parent's + 1.
// - A name offset with bit 31 set points into the common-string block
//   (Runtime/CoreServices/Strings/CommonStrings.h); otherwise into the tree's
//   own string buffer, where every name is followed by a zero byte.
// - Byte offsets (where a field lies in memory) are kept per node index for
//   generated trees and never stored.
//
// Trees come from two places: GenerateTypeTree (a class's Transfer run against
// TypeTreeTransfer) and ReadTypeTree (the blob stored in a serialized file).
// A tree read from a file is untrusted input: ReadTypeTree checks every name
// offset, the structure (levels, at most 5000 children per node, depth below
// 50) and the sizes in 64-bit arithmetic before it accepts the tree, so that
// every later walk of an accepted tree is safe.
//
// A tree is a plain value: one thread at a time, no locking.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    int32_t m_Type;      // name offset of the type name
    int32_t m_Name;      // name offset of the field name
    int32_t m_ByteSize;  // -1 when the size varies
    int32_t m_Index;     // running number; -1 when not numbered
    uint32_t m_MetaFlag;

    // Stored data of exactly m_ByteSize bytes that can be read, skipped or
    // copied in one piece.
    bool IsFixedBlock() const
    {
        return m_ByteSize >= 0 && (m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0;
    }
};
static_assert(sizeof(TypeTreeNode) == 24, "stored type-tree nodes are 24 bytes");

class TypeTree;

// A node of a tree: (tree, node index). An iterator with no tree (or index -1)
// is "none".
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, int32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr || m_Index < 0; }
    explicit operator bool() const { return !IsNull(); }
    int32_t GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }

    const TypeTreeNode& GetNode() const;
    const char* Name() const;
    const char* Type() const;
    int32_t ByteSize() const { return GetNode().m_ByteSize; }
    bool IsArray() const { return GetNode().m_IsArray != 0; }

    // The next node when it is one level deeper; else none.
    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;  // next sibling
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;  // last child

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    int32_t m_Index = -1;
};

class TypeTree
{
public:
    // Recursion and size limits of stored trees.
    static constexpr uint32_t kMaxChildCount = 5000;
    static constexpr uint32_t kMaxDepth = 50;  // a node at depth 50 or more is refused

    explicit TypeTree(MemoryLabel label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // Back to one root node (version 1, level 0, names 0, byte size -1,
    // index -1, flags 0) with empty buffers.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    // Appends a node one level below `father` and returns it.
    TypeTreeIterator AddChild(TypeTreeIterator father);

    TypeTreeNode& GetNode(int32_t index) { return m_Nodes[size_t(index)]; }
    const TypeTreeNode& GetNode(int32_t index) const { return m_Nodes[size_t(index)]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }

    // Name offsets: a common string's offset with bit 31, else an offset into
    // the buffer (an equal text already there is shared; a new one appended).
    int32_t GetOrAddNameOffset(const char* text);
    void SetTypeName(int32_t index, const char* text) { GetNode(index).m_Type = GetOrAddNameOffset(text); }
    void SetFieldName(int32_t index, const char* text) { GetNode(index).m_Name = GetOrAddNameOffset(text); }
    // The text of an offset. Offsets of an accepted tree are always valid; an
    // invalid one gives "" (never reads outside the block or the buffer).
    const char* GetNameAt(int32_t offset) const;

    // Byte offsets in memory per node (-1 when unknown); never stored.
    void SetByteOffset(int32_t index, int32_t offset);
    int32_t GetByteOffset(int32_t index) const;

    // Replaces nodes and strings (the blob reader and tests).
    void AssignNodes(const TypeTreeNode* nodes, size_t count);
    void AssignStrings(const char* data, size_t size);

    MemoryLabel GetMemoryLabel() const { return m_Label; }

    // Debug text: one line per node, indented by level: "type name // ByteSize{..}, Index{..}, ..."
    core::string Dump() const;

private:
    MemoryLabel m_Label;
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// The subtrees at a and b are equal: byte size, version, field and type name
// texts and the kAlignBytesFlag bit equal, and their children equal pairwise
// in order, with the same count. Levels, array flags, indices and other flag
// bits are not compared.
bool IsTypeTreeEqual(TypeTreeIterator a, TypeTreeIterator b);
inline bool IsTypeTreeEqual(const TypeTree& a, const TypeTree& b)
{
    return IsTypeTreeEqual(a.Root(), b.Root());
}

// Reads a stored blob at *cursor (bytes up to `end`) into a freshly reset
// tree and advances *cursor past it. File versions 10 and >= 12 use the flat
// form, the others the recursive one. False (the tree then partly filled, to
// be discarded) when the blob does not fit; a structure beyond the limits or
// a name outside its buffer also reports "Fatal error while reading file.
// Header is invalid!".
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapEndian);

// Appends the flat form of a tree (node count, buffer size, nodes, buffer) to
// `out`, in machine byte order or swapped.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swapEndian);

// True when every node offset, level and count of the tree is valid by the
// rules ReadTypeTree applies (reports nothing).
bool IsTypeTreeWellFormed(const TypeTree& tree);
