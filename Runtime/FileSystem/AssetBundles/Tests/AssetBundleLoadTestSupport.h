#pragma once
// Bundles for the load-operation tests -- a serialized file holding an
// AssetBundle object (written by the engine's serialized-file writer),
// packed with a resource file into an archive by the archive writer -- and
// the stand-in for a download: a thread that feeds a file to a streaming load
// operation in chunks of random sizes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleStreamLoadOperation.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"

namespace AssetBundleLoadTestSupport
{

struct BundleSpec
{
    std::string firstNode = "CAB-town";  // the serialized file's node
    bool withBundleObject = true;        // an AssetBundle object at path id 1
    uint32_t runtimeCompatibility = 1;
    bool serializedFlag = true;  // node flag 4 on the serialized file
    uint32_t compression = 2;    // the archive's blocks
    std::string bundleName = "town";
    bool typeTrees = true;      // the serialized file stores its type trees
    bool scriptObject = false;  // a script component's type record and object at path id 2
};

// The serialized file's bytes.
inline std::vector<uint8_t> WriteSerializedFile(const BundleSpec& spec)
{
    SerializedFileWriter writer;
    writer.SetStoresTypeTrees(spec.typeTrees);
    PersistentManager& persistent = *GetPersistentManager();
    const core::string scratch("archive:/scratch-for-writing");
    persistent.BeginWriting(scratch, writer);
    AssetBundle* bundle = nullptr;
    if (spec.withBundleObject)
    {
        bundle = static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(),
                                                           persistent.GetInstanceIDFromPathAndFileID(scratch, 1),
                                                           kMemBaseObject, ObjectCreationMode::DeferRegistration));
        bundle->SetName(spec.bundleName.c_str());
        bundle->SetAssetBundleName(spec.bundleName.c_str());
        bundle->SetRuntimeCompatibility(spec.runtimeCompatibility);
        EXPECT_TRUE(writer.AddObject(*bundle, 1));
    }
    if (spec.scriptObject)
    {
        // Only the type record matters to the version check; the object is never read.
        TypeTree tree(kMemTest);
        TypeTreeTransfer describe(tree, 0);
        int32_t value = 0;
        describe.Transfer(value, "Base");
        const uint32_t scriptID[4] = {1, 2, 3, 4};
        const uint32_t type = writer.AddType(114, tree, -1, scriptID);
        EXPECT_TRUE(writer.AddObject(2, type, &value, sizeof value));
    }
    persistent.EndWriting();
    if (bundle != nullptr)
        DeleteObjectMemory(bundle);
    dynamic_array<uint8_t> bytes(kMemTest);
    EXPECT_TRUE(writer.WriteToMemory(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct WrittenBundle
{
    std::vector<uint8_t> archive;  // the archive file's bytes
    uint32_t dataCrc = 0;          // zlib's CRC-32 of the uncompressed data stream
};

// Writes the bundle archive: the serialized file, then a resource file.
inline WrittenBundle WriteBundle(const std::string& path, const BundleSpec& spec)
{
    const std::vector<uint8_t> serialized = WriteSerializedFile(spec);
    const std::string resource(3000, 'r');
    std::vector<uint8_t> data = serialized;
    data.insert(data.end(), resource.begin(), resource.end());
    ArchiveWriter writer;
    EXPECT_TRUE(writer.Create(path.c_str(), false));
    EXPECT_TRUE(writer.BeginBlock(false, spec.compression, 1, 16384));
    EXPECT_TRUE(writer.AddData(data.data(), data.size()));
    EXPECT_TRUE(writer.AddNode(spec.firstNode.c_str(), spec.serializedFlag ? 4u : 0u, 0, serialized.size()));
    EXPECT_TRUE(writer.AddNode((spec.firstNode + ".resS").c_str(), 0, serialized.size(), resource.size()));
    EXPECT_TRUE(writer.Finalize(nullptr));
    std::ifstream in(path, std::ios::binary);
    WrittenBundle written;
    written.archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    written.dataCrc = uint32_t(crc32(crc32(0L, Z_NULL, 0), data.data(), uInt(data.size())));
    return written;
}

// The download: feeds the bytes to the operation from its own thread in
// chunks of 1 to maxChunk bytes, then finishes the stream.
class StreamFeeder
{
public:
    StreamFeeder(AssetBundleLoadFromStreamAsyncOperation& operation, std::vector<uint8_t> bytes, uint32_t seed,
                 size_t maxChunk = 65536)
        : m_Operation(operation), m_Bytes(std::move(bytes)), m_Seed(seed), m_MaxChunk(maxChunk)
    {
    }
    ~StreamFeeder() { Join(); }

    void Start()
    {
        m_Thread = std::thread([this] { Run(); });
    }
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Valid after Join.
    bool Fed() const { return m_Fed; }
    bool Finished() const { return m_Finished; }

private:
    void Run()
    {
        std::mt19937 random(m_Seed);
        m_Fed = true;
        for (size_t at = 0; at < m_Bytes.size();)
        {
            const size_t chunk = std::min(m_Bytes.size() - at, 1 + size_t(random() % m_MaxChunk));
            if (!m_Operation.FeedStream(m_Bytes.data() + at, chunk))
            {
                m_Fed = false;
                return;
            }
            at += chunk;
        }
        m_Finished = m_Operation.FinishStream();
    }

    AssetBundleLoadFromStreamAsyncOperation& m_Operation;
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Seed;
    size_t m_MaxChunk;
    std::thread m_Thread;
    bool m_Fed = false;
    bool m_Finished = false;
};
}  // namespace AssetBundleLoadTestSupport
