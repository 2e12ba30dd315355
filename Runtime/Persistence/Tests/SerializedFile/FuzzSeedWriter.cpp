// Writes the seed corpus of the serialized-file fuzzer
// (Fuzz/Persistence/SerializedFile/Corpus). Disabled: run it by hand after a
// change of the format or of TestAsset:
//
//   OMBRA_FUZZ_SEED_DIR=Fuzz/Persistence/SerializedFile/Corpus
//     build/Runtime/Persistence/PersistenceTests
//     --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
//   (one command line)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h"

namespace fuzz_seed_writer
{
// Builds small serialized files and stores each one in the folder named by an environment
// variable. Two come from SerializedFileWriter, one per byte order; twenty come from
// BuildTestFile, one for each version from 8 to 17 in each byte order. Save needs an existing
// folder, because fopen creates none. Its ASSERT_NE marks the test as failed but leaves just Save,
// so the test goes on to the next seed.
void Save(const std::string& folder, const std::string& name, const dynamic_array<uint8_t>& bytes)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

dynamic_array<uint8_t> AssetBytes(int32_t count)
{
    TestAsset asset;
    asset.m_Count = count;
    asset.m_Name = "seed";
    asset.m_Values.push_back(count);
    dynamic_array<uint8_t> bytes(kMemTest);
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
    transfer.SetCacheWriter(cacher);
    asset.VirtualTransfer(transfer);
    // Ends the transfer before bytes is handed back, as the cacher writes into that array.
    transfer.FinishWriting();
    return bytes;
}
}  // namespace fuzz_seed_writer
using namespace fuzz_seed_writer;

TEST_F(SerializedFileTest, DISABLED_WriteFuzzSeeds)
{
    const char* folder = std::getenv("OMBRA_FUZZ_SEED_DIR");
    ASSERT_NE(folder, nullptr) << "set OMBRA_FUZZ_SEED_DIR";

    // Files of our writer, in both byte orders.
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriter writer(bigEndian);
        TestAsset first;
        first.m_Name = "first";
        TestAsset second;
        second.m_Values.push_back(7);
        writer.AddObject(first, 1);
        writer.AddObject(second, 4);
        ExternalReference shared;
        shared.pathName = "library/ombra default resources";
        writer.AddExternalReference(shared);
        // File index 1 is the external reference just added. Its path and the identifier 12000 are
        // the pair that the reader tests expect to turn a class 114 record into class 218.
        writer.AddScriptReference({1, 12000});
        dynamic_array<uint8_t> bytes(kMemTest);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        Save(folder, bigEndian ? "writer-big" : "writer-little", bytes);
    }

    // Every version and byte order, with the asset's tree and data.
    TestAsset asset;
    // The shapes below hold a pointer to this tree, so it has to outlive each BuildTestFile call.
    TypeTree tree(kMemTest);
    GenerateTypeTree(asset, tree, 0);
    const dynamic_array<uint8_t> data = AssetBytes(3);
    for (uint32_t version = 8; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            TestFileShape shape;
            shape.version = version;
            shape.bigEndian = bigEndian;
            shape.types.resize(2);
            shape.types[0].classID = 49;
            shape.types[0].tree = &tree;
            // A retired class id, which the reader turns into 1055.
            shape.types[1].classID = 1046;
            shape.types[1].hash[0] = 1;
            shape.data.assign(data.begin(), data.end());
            // Up to version 15 an object names its type by class id, from version 16 by its index
            // in the type table.
            const bool byIndex = version >= 16;
            shape.objects.push_back({1, 0, uint32_t(data.size()), byIndex ? 0u : 49u, 49});
            // Overlaps the first object: both start at 0, and this one takes the first 4 bytes.
            shape.objects.push_back({3, 0, 4, byIndex ? 1u : 1046u, 1046});
            if (version >= 11)
                shape.scripts.push_back({1, 12000});
            shape.externals.resize(1);
            shape.externals[0].pathName = "sharedassets0.assets";
            shape.externals[0].guid[2] = 14;
            Save(folder, "v" + std::to_string(version) + (bigEndian ? "-big" : "-little"), BuildTestFile(shape));
        }
    }
}
