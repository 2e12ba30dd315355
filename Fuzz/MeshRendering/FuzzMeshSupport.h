#pragma once
// What the mesh fuzz targets and their seed writer share: the engine as far
// as the persistent manager, quietly, meshes made as scripts make them, the
// readers chosen by an input's first byte, and the uses a loaded mesh gets.

#include <cstdarg>
#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace fuzz_mesh
{
enum Reader : uint8_t
{
    kPlain = 0,
    kSwapped = 1,
    kChecked = 2,
    kCheckedSwapped = 3,
    kReaderCount = 4,
};

// Byte 0 of a mesh input: bits 0-1 the reader, bit 2 the copy option.
inline Reader ReaderOfHead(uint8_t head)
{
    return Reader(head & 3);
}

inline uint32_t FlagsOfHead(uint8_t head)
{
    const Reader reader = ReaderOfHead(head);
    uint32_t flags = (head & 4) != 0 ? uint32_t(kIsCopyingObject) : 0u;
    if (reader == kSwapped || reader == kCheckedSwapped)
        flags |= kSwapEndianess;
    return flags;
}

inline bool Quiet(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

inline void StartEngine()
{
    SetConsolePrintHook(&Quiet);
    SetStackTraceLogTypeAll(kStackTraceNone);
    if (!StartupInstallThrough(StartupStep::PersistentManager))
        __builtin_trap();
    RegisterAllConverters();
}

inline Mesh& MakeMesh()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    return *mesh;
}

inline dynamic_array<uint8_t> Write(Mesh& mesh, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    mesh.VirtualTransfer(transfer);
    transfer.FinishWriting();
    return buffer;
}

inline void Read(Mesh& mesh, const TypeTree& tree, uint8_t head, const dynamic_array<uint8_t>& data)
{
    const Reader reader = ReaderOfHead(head);
    const uint32_t flags = FlagsOfHead(head);
    MemoryCacheReader cacher(data);
    if (reader == kChecked || reader == kCheckedSwapped)
    {
        CheckedReadTransfer transfer(tree, flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        transfer.BeginTransfer("Base", "Mesh", nullptr, 0);
        mesh.VirtualTransfer(transfer);
        transfer.EndTransfer();
    }
    else if (reader == kSwapped)
    {
        BinaryReadSwappedTransfer transfer(flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        mesh.VirtualTransfer(transfer);
    }
    else
    {
        BinaryReadTransfer transfer(flags, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        mesh.VirtualTransfer(transfer);
    }
}

// What a loaded mesh goes through: its triangles, bounds and draw ranges,
// and a write at its level and compressed, read back into `scratch`.
inline void Use(Mesh& mesh, Mesh& scratch)
{
    dynamic_array<uint32_t> triangles(kMemTest);
    mesh.GetTriangles(triangles, -1);
    mesh.RecalculateBounds();
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        (void)mesh.GetSubMeshForDraw(i, false);
    (void)Write(mesh);
    const uint8_t level = mesh.m_MeshCompression;
    mesh.m_MeshCompression = 2;
    const dynamic_array<uint8_t> packed = Write(mesh);
    mesh.m_MeshCompression = level;
    MemoryCacheReader cacher(packed);
    BinaryReadTransfer transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, packed.size());
    scratch.VirtualTransfer(transfer);
}
}  // namespace fuzz_mesh
