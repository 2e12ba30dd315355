// libFuzzer target: the type-tree blob reader, then reads of FuzzSample from
// the rest of the input through the checked reader (against the read tree
// and against the class's own tree) and the plain and swapped readers.
// Input layout: FuzzSample.h. Any crash, leak, hang or sanitizer report is a
// fault; so is a tree that is accepted but breaks the reader's invariants.

#include <cstdarg>
#include <cstdint>

#include "Fuzz/Persistence/FuzzSample.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace persistence_fuzzer
{
bool Quiet(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

struct Setup
{
    Setup()
    {
        SetConsolePrintHook(&Quiet);
        SetStackTraceLogTypeAll(kStackTraceNone);
        RegisterAllConverters();
        FuzzSample sample;
        TypeTreeTransfer transfer(ownTree, 0);
        transfer.Transfer(sample, "Base");
    }
    TypeTree ownTree{kMemTest};
};

template <class Backend>
void ReadPlain(const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader cacher(data);
    Backend transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());
    FuzzSample sample;
    transfer.Transfer(sample, "Base");
    transfer.GetCacheReader().End();
}

void ReadChecked(const TypeTree& tree, const dynamic_array<uint8_t>& data, bool swap)
{
    MemoryCacheReader cacher(data);
    CheckedReadTransfer transfer(tree, swap ? uint32_t(kSwapEndianess) : 0u, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());
    FuzzSample sample;
    transfer.Transfer(sample, "Base");
    transfer.GetCacheReader().End();
}

void CheckAcceptedTree(const TypeTree& tree)
{
    if (!IsTypeTreeWellFormed(tree))
        __builtin_trap();
    dynamic_array<uint8_t> flat(kMemTest);
    WriteTypeTree(tree, flat, false);
    TypeTree again(kMemTest);
    const uint8_t* cursor = flat.data();
    if (!ReadTypeTree(again, cursor, flat.data() + flat.size(), 17, false) || !IsTypeTreeEqual(tree, again) ||
        cursor != flat.data() + flat.size())
        __builtin_trap();
    (void)tree.Dump();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Setup setup;
    if (size < 4)
        return 0;
    const bool swap = (input[0] & 1) != 0;
    const int version = 1 + input[1] % 22;
    size_t blobSize = size_t(input[2]) | size_t(input[3]) << 8;
    const uint8_t* blob = input + 4;
    if (blobSize > size - 4)
        blobSize = size - 4;

    TypeTree tree(kMemTypeTree);
    const uint8_t* cursor = blob;
    const bool accepted = ReadTypeTree(tree, cursor, blob + blobSize, version, swap);
    if (accepted && (cursor < blob || cursor > blob + blobSize))
        __builtin_trap();

    dynamic_array<uint8_t> data(kMemTest);
    data.assign(blob + blobSize, input + size);
    if (accepted)
    {
        CheckAcceptedTree(tree);
        ReadChecked(tree, data, swap);
    }
    ReadChecked(setup.ownTree, data, swap);
    ReadPlain<BinaryReadTransfer>(data);
    ReadPlain<BinaryReadSwappedTransfer>(data);
    return 0;
}

}  // namespace persistence_fuzzer
