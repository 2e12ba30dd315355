/*
 * Clones an object graph: ProduceClones builds the copies and fills the remap table, which is then
 * walked pair by pair. Each pair that IsCopiedThroughTransfers accepts is written to memory, read
 * into the clone and remapped, all through one shared writer.
 */
#include "Runtime/Persistence/Cloning/CloneObject.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Cloning/BlockMemoryCacheWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// Source to clone through the shared writer: write, read back, remap.
void CopyThroughTransfers(Object& source, Object& clone, BlockMemoryCacheWriter& writer,
                          RemapFunctorTempRemapTable& functor)
{
    // Cuts the shared writer back to one block, 0 / 256 + 1; a larger object grows it again
    // through LockBlock.
    writer.InitWriting(0);
    {
        BinaryWriteTransfer write(kCloneWriteFlags);
        write.SetCacheWriter(writer);
        source.VirtualTransfer(write);
        write.FinishWriting();
    }
    {
        MemoryCacherReadBlocks cacher(writer.GetBlocks(), writer.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kCloneReadFlags, clone.GetMemoryLabel());
        read.SetCacheReader(cacher, 0, writer.GetFileLength());
        clone.VirtualTransfer(read);
        read.GetCacheReader().End();
    }
    // Runs last, because the read has just put the source's ids into the clone and would overwrite
    // an earlier remapping.
    PPtrRemapTransfer remap(kCloneRemapFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    clone.VirtualTransfer(remap);
}
}  // namespace

Object* CloneObject(Object& source, Transform* parent, TempRemapTable& remap)
{
    ASSERT_MAIN_THREAD();
    Object* clone = ProduceClones(source, parent, remap);
    if (clone == nullptr)
        return nullptr;

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(remap);
    for (const CloneRemapPair& pair : remap)
    {
        Object* from = InstanceIDToObject(pair.source);
        Object* to = InstanceIDToObject(pair.clone);
        // Either id may no longer resolve, and kinds that are not copied through transfers are
        // passed over.
        if (from != nullptr && to != nullptr && IsCopiedThroughTransfers(*from))
            CopyThroughTransfers(*from, *to, writer, functor);
    }
    return clone;
}
