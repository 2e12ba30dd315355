// libFuzzer target: a material's saved property sheet read from hostile bytes
// through the plain, byte-swapped and checked readers (the checked ones
// against the current layout or the older one whose keys are records), then
// written, read back and written again, which must give the same bytes.
// Input layout: byte 0 bits 0-1 the reader (FuzzObjectSupport.h), bit 2 the
// older layout for the checked readers; the rest is the stored sheet.
// Seeds: Corpus/SavedSheet (an empty sheet and one with every map, for every
// head). Any crash, leak, hang, sanitizer report or trap is a fault.

#include <cstdint>
#include <cstring>

#include "Fuzz/ShadersMaterials/FuzzShaderSupport.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/ShadersMaterials/Material/OmbraPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace fuzz_saved_sheet_read
{
using namespace fuzz_shader;

template <class Sheet>
struct Holder
{
    static const char* GetTypeString() { return "Material"; }
    Sheet m_SavedProperties;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_SavedProperties);
    }
};

// The older layout, for its type tree only.
struct OldKey
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    core::string name;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
    }
};
struct OldSheet
{
    static const char* GetTypeString() { return "OmbraPropertySheet"; }
    StoredMap<StoredPair<OldKey, OmbraTexEnv>> m_TexEnvs;
    StoredMap<StoredPair<OldKey, float>> m_Floats;
    StoredMap<StoredPair<OldKey, ColorRGBAf>> m_Colors;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_TexEnvs);
        TRANSFER(m_Floats);
        TRANSFER(m_Colors);
    }
};

template <class T>
TypeTree* MakeTree()
{
    T value;
    auto* tree = new TypeTree(kMemTest);
    TypeTreeTransfer transfer(*tree, 0, &value, int32_t(sizeof(T)), nullptr, 0);
    transfer.BeginTransfer("Base", "Material", &value, kNoTransferFlags);
    value.Transfer(transfer);
    transfer.EndTransfer();
    return tree;
}

struct Setup
{
    Setup()
    {
        StartEngine();
        current = MakeTree<Holder<OmbraPropertySheet>>();
        old = MakeTree<Holder<OldSheet>>();
    }
    TypeTree* current = nullptr;
    TypeTree* old = nullptr;
};

template <class Backend>
void ReadInOrder(Holder<OmbraPropertySheet>& holder, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    Backend transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    holder.Transfer(transfer);
}

void Read(Holder<OmbraPropertySheet>& holder, const TypeTree& tree, Reader reader, const dynamic_array<uint8_t>& bytes)
{
    if (reader == kPlain)
        return ReadInOrder<BinaryReadTransfer>(holder, bytes);
    if (reader == kSwapped)
        return ReadInOrder<BinaryReadSwappedTransfer>(holder, bytes);
    MemoryCacheReader cacher(bytes);
    CheckedReadTransfer transfer(tree, reader == kCheckedSwapped ? uint32_t(kSwapEndianess) : 0u, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    transfer.BeginTransfer("Base", "Material", nullptr, 0);
    holder.Transfer(transfer);
    transfer.EndTransfer();
}

dynamic_array<uint8_t> Write(Holder<OmbraPropertySheet>& holder)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(0);
    transfer.SetCacheWriter(cacher);
    holder.Transfer(transfer);
    transfer.FinishWriting();
    return buffer;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    Holder<OmbraPropertySheet> holder;
    Read(holder, (data[0] & 4) != 0 ? *setup.old : *setup.current, ReaderOfHead(data[0]), bytes);

    const dynamic_array<uint8_t> written = Write(holder);
    Holder<OmbraPropertySheet> again;
    Read(again, *setup.current, kPlain, written);
    const dynamic_array<uint8_t> rewritten = Write(again);
    if (written.size() != rewritten.size() ||
        (written.size() != 0 && std::memcmp(written.data(), rewritten.data(), written.size()) != 0))
        __builtin_trap();
    return 0;
}

}  // namespace fuzz_saved_sheet_read
