/*
 * Records the layout of an object as a tree of nodes instead of moving data. BeginTransfer adds a
 * node below m_Active and descends into it; EndTransfer adds its size and alignment mark to the
 * parent and climbs back. Calls must therefore nest, and a node's size must be set before it is
 * closed. Arrays, typeless data and references are composed from these two steps.
 */
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* firstBase, int32_t firstSize,
                                   const void* secondBase, int32_t secondSize)
    : TransferBase(flags), m_Tree(tree), m_FirstBase(static_cast<const uint8_t*>(firstBase)), m_FirstSize(firstSize),
      m_SecondBase(static_cast<const uint8_t*>(secondBase)), m_SecondSize(secondSize)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* address,
                                     TransferMetaFlags metaFlags)
{
    // A null m_Active means that no node has been opened yet, so this one becomes the root.
    if (m_Active.IsNull())
    {
        m_Active = m_Tree.Root();
        m_Tree.GetNode(0).m_MetaFlag = metaFlags;
    }
    else
    {
        const uint32_t inherited = m_Tree.GetNode(m_Active.GetIndex()).m_MetaFlag;
        m_Active = m_Tree.AddChild(m_Active);
        // Children inherit the parent's meta flags except the mark for aligned children, which
        // describes the parent's own content and travels upward in EndTransfer.
        m_Tree.GetNode(m_Active.GetIndex()).m_MetaFlag =
            (metaFlags | inherited) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    }
    const int32_t index = m_Active.GetIndex();
    m_Tree.SetTypeName(index, typeName);
    m_Tree.SetFieldName(index, name);
    TypeTreeNode& node = m_Tree.GetNode(index);
    node.m_ByteSize = 0;
    // A node left out of the numbering does not advance the counter, so the numbered nodes stay
    // consecutive.
    if ((node.m_MetaFlag & kIgnoreInMetaFiles) && (m_Flags & kSerializeNoIndex))
        node.m_Index = -1;
    else
        node.m_Index = m_IndexCounter++;

    if (address != nullptr && m_FirstBase != nullptr)
    {
        const intptr_t at = reinterpret_cast<intptr_t>(address);
        const intptr_t d = at - reinterpret_cast<intptr_t>(m_FirstBase);
        // Only addresses inside the object yield an offset: with a base of 0x1000 and size 64,
        // address 0x1010 gives 16, while 0x1040 is already outside.
        if (d >= 0 && d < m_FirstSize)
            m_Tree.SetByteOffset(index, int32_t(d));
        else if (m_SecondBase != nullptr)
        {
            const intptr_t c = at - reinterpret_cast<intptr_t>(m_SecondBase);
            // Bit 31 tells second-base offsets from first-base ones: offset 8 is stored as
            // 0x80000008.
            if (c >= 0 && c < m_SecondSize)
                m_Tree.SetByteOffset(index, int32_t(uint32_t(c) | 0x80000000u));
        }
    }
}

void TypeTreeTransfer::EndTransfer()
{
    const TypeTreeNode closed = m_Tree.GetNode(m_Active.GetIndex());
    TypeTreeIterator father = m_Active.Father();
    if (father.IsNull())
    {
        // The root is closed: the description is complete.
        return;
    }
    TypeTreeNode& parent = m_Tree.GetNode(father.GetIndex());
    // A size of -1 means variable and spreads to every enclosing node as it closes: children of 4
    // and 8 bytes add up to 12, but one child of -1 makes the parent -1.
    if (parent.m_ByteSize != -1 && closed.m_ByteSize != -1)
        parent.m_ByteSize += closed.m_ByteSize;
    else
        parent.m_ByteSize = -1;
    if (closed.m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Active = father;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size,
                                          TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.GetNode(m_Active.GetIndex()).m_IsArray = 1;
    // The count is the array node's first child, ahead of the element description.
    DescribeBasic("size", "int", 4, kNoTransferFlags, &size);
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // Replaces the sum of the count and element sizes, and must precede EndTransfer, which passes
    // the size to the parent.
    SetActiveByteSize(-1);
    EndTransfer();
}

void TypeTreeTransfer::Align()
{
    TypeTreeIterator last = m_Active.Last();
    if (last.IsNull())
        return;
    // Alignment is recorded on the child just closed, since padding follows its data; the active
    // node only notes that some child aligns.
    m_Tree.GetNode(last.GetIndex()).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.GetNode(m_Active.GetIndex()).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::SetVersion(int version)
{
    m_Tree.GetNode(m_Active.GetIndex()).m_Version = int16_t(version);
}

void TypeTreeTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    m_Tree.GetNode(m_Active.GetIndex()).m_MetaFlag |= flags;
}

void TypeTreeTransfer::DescribeBasic(const char* name, const char* typeName, int32_t size, TransferMetaFlags metaFlags,
                                     const void* address)
{
    BeginTransfer(name, typeName, address, metaFlags);
    // BeginTransfer resets the size to 0, so a leaf's size has to be set after it.
    SetActiveByteSize(size);
    EndTransfer();
}

void TypeTreeTransfer::TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    int32_t size = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    DescribeBasic("data", "UInt8", 1, kNoTransferFlags, nullptr);
    EndArrayTransfer();
    // Runs once the array is closed, so the mark lands on the typeless node itself and not on its
    // "data" child.
    Align();
    m_TypelessDataPending = true;
    (void)byteSize;
}

void TypeTreeTransfer::TransferTypelessData(uint32_t, void*)
{
    m_TypelessDataPending = false;
}

void TypeTreeTransfer::TransferObjectReference(int32_t& instanceID)
{
    DescribeBasic("m_FileID", "int", 4, kHideInEditorMask, &instanceID);
    // In memory a reference is only the 4-byte instance id, so the path id has no address and gets
    // no byte offset.
    DescribeBasic("m_PathID", "SInt64", 8, kHideInEditorMask, nullptr);
}

void TypeTreeTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    BeginTransfer(name, "StreamingInfo", &info, kNoTransferFlags);
    DescribeBasic("offset", "unsigned int", 4, kNoTransferFlags, &info.offset);
    DescribeBasic("size", "unsigned int", 4, kNoTransferFlags, &info.size);
    // The path goes through the general Transfer because a string, unlike the two integers, has no
    // fixed size to describe.
    Transfer(info.path, "path");
    EndTransfer();
}
