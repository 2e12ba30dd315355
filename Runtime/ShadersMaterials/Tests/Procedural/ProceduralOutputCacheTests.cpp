// The procedural output cache in a temporary asset-bundle cache: folder and
// file names, files written and read back (header bytes, "__info", the
// cache's index, the backup exclusion), damaged files deleted and dropped,
// the loading behaviours and the input-change bit that stop caching, outputs
// read from the cache not written again, and a material generated once and
// then loaded from the cache.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/System/BackupExclusion.h"
#include "Runtime/ShadersMaterials/Tests/Procedural/ProceduralTestSupport.h"

namespace procedural_output_cache_tests
{
using namespace procedural_test;
namespace fs = std::filesystem;

// Each test starts from one material description that caches outputs 201 and 202. Two numberings
// meet here: cache files and the set of read outputs use the output number, while the image maps
// use the texture's instance id, which is the output number plus 1000. Output 201 therefore goes
// to the file "201.cache" and comes back as image 1201.
class ProceduralOutputCache : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        data.materialID = 1;
        data.loadingBehavior = kProceduralLoadingCache;
        // The bytes run 0, 1, 2, 0 and so on, one digit each, so the folder is named
        // "0120120120120120".
        for (int i = 0; i < 16; ++i)
            data.hash.Bytes()[i] = uint8_t(i % 3);
        // The cache's own index is read before anything is written into it.
        GetCachingManager()->GetCurrentCache()->WaitForIndex();
        for (uint32_t output : {201u, 202u})
        {
            ProceduralOutputDescriptor descriptor;
            descriptor.textureID = int32_t(output) + 1000;
            // The output number sits in the upper 32 bits. The lower half is 77 for both outputs,
            // so file names made from it would collide.
            descriptor.textureUID = uint64_t(output) << 32 | 77u;  // the linked half plays no part
            descriptor.textureFormat = kTexFormatRGBA32;
            data.outputs.push_back(descriptor);
        }
    }
    // The images still held are freed before the base fixture is torn down.
    void TearDown() override
    {
        FreeProceduralOutputImages(generated);
        ProceduralTest::TearDown();
    }

    // A 4 x 4 RGBA image with every byte the value, two levels.
    static ProceduralOutputImage Image(uint8_t value)
    {
        ProceduralOutputImage image;
        image.width = 4;
        image.height = 4;
        image.mipCount = 2;
        image.extra = 9;
        // The size depends on the fields set above, so it is computed after them: 16 pixels plus 4
        // for the second level, at 4 bytes each, gives 80.
        const size_t size = size_t(GetProceduralImageByteSize(image));
        image.pixels = SubstanceSystem::OnMalloc(size, 16);
        std::memset(image.pixels, value, size);
        return image;
    }
    // The old pixels are freed first, because assigning a new image over a map entry would only
    // drop the raw pointer.
    void Generate(uint8_t first, uint8_t second)
    {
        FreeProceduralOutputImages(generated);
        generated[1201] = Image(first);
        generated[1202] = Image(second);
    }

    std::string Folder() const
    {
        return root + "/app/Library/OmbraCache/Shared/" + GetProceduralCacheFolderName(data.hash).c_str();
    }
    std::string File(uint32_t output) const { return Folder() + "/" + std::to_string(output) + ".cache"; }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<uint8_t> Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once.
    static void Store(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // These names come from the folder's own info, not from a directory scan, so tests check the
    // list and the files on disk separately.
    std::vector<core::string> Listed() const
    {
        std::vector<core::string> names;
        Cache::ReadEntryInfo(core::string(Folder().c_str()), nullptr, &names);
        return names;
    }

    ProceduralMaterialData data;
    ProceduralOutputImageMap generated;
};

TEST_F(ProceduralOutputCache, FolderAndFileNamesAreDecimal)
{
    Hash128 zero;
    EXPECT_EQ(GetProceduralCacheFolderName(zero), "0000000000000000");
    Hash128 hash;
    hash.Bytes()[0] = 1;
    hash.Bytes()[1] = 0;
    hash.Bytes()[2] = 255;
    // The bytes 1, 0 and 255 are written without padding and take 1, 1 and 3 characters. The other
    // 13 bytes are zero and add one digit each, 18 in all.
    EXPECT_EQ(GetProceduralCacheFolderName(hash).substr(0, 5), "10255");
    EXPECT_EQ(GetProceduralCacheFolderName(hash).size(), 5u + 13u);
    // The number is above 2147483647, so a signed 32-bit conversion would show up as a negative
    // name.
    EXPECT_EQ(GetProceduralCacheFileName(4000000000u), "4000000000.cache");
}

TEST_F(ProceduralOutputCache, OutputsAreWrittenAndReadBack)
{
    Generate(0x11, 0x22);
    data.WriteCachedOutputs(generated, {});
    EXPECT_TRUE(data.HasFlag(kProceduralFlagCacheWritten));
    EXPECT_EQ(Listed(), (std::vector<core::string>{"201.cache", "202.cache"}));

    const std::vector<uint8_t> file = Contents(File(201));
    // The header takes 20 bytes, and the reads below rely on that length.
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 12),
              (std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0,  // magic
                                    4, 0, 4, 0,              // width, height
                                    0, 9, 2, 0}));           // kit format, the kit's byte, mips, padding
    // The two sizes follow the 12 bytes checked above, at offsets 12 and 16. The compressed block
    // fills the rest of the file.
    uint32_t compressed = 0;
    uint32_t uncompressed = 0;
    std::memcpy(&compressed, file.data() + 12, 4);
    std::memcpy(&uncompressed, file.data() + 16, 4);
    EXPECT_EQ(file.size(), compressed + 20u);
    EXPECT_EQ(uncompressed, (16u + 4u) * 4u);
    // The cache counts the folder as one item of the files' size.
    const std::vector<Cache::Item> items = GetCachingManager()->GetCurrentCache()->GetItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, int64_t(Contents(File(201)).size() + Contents(File(202)).size()));

    ProceduralMaterialData reader;
    reader.CopyFrom(data);
    // The reader stands for a freshly loaded material, so it starts without the written bit.
    reader.flags = 0;
    std::set<uint32_t> read;
    ProceduralOutputImageMap images;
    EXPECT_TRUE(reader.ReadCachedOutputs(read, images));
    EXPECT_EQ(read, (std::set<uint32_t>{201, 202}));
    ASSERT_EQ(images.size(), 2u);
    const ProceduralOutputImage& image = images.at(1202);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.extra, 9);
    EXPECT_EQ(image.mipCount, 2);
    // Byte 79 is the last of the 80, so the small second level came back too.
    EXPECT_EQ(static_cast<const uint8_t*>(image.pixels)[79], 0x22);
    FreeProceduralOutputImages(images);
}

TEST_F(ProceduralOutputCache, TheBackupExclusionIsSetOnEveryFile)
{
    Generate(1, 2);
    data.WriteCachedOutputs(generated, {});
    // Where the file system keeps no user attributes there is nothing to exclude.
    const std::string probe = root + "/probe";
    Store(probe, {1});
    // The probe uses the same setter and getter on a plain file, so a file system without
    // attributes skips the test instead of failing it.
    if (!SetExcludedFromBackup(probe.c_str(), true) || !IsExcludedFromBackup(probe.c_str()))
        GTEST_SKIP() << "no user attributes here";
    EXPECT_TRUE(IsExcludedFromBackup(File(201).c_str()));
    EXPECT_TRUE(IsExcludedFromBackup(File(202).c_str()));
}

TEST_F(ProceduralOutputCache, DamagedFilesAreDeletedAndDroppedFromTheList)
{
    struct Case
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>& file);
    };
    // The first two cases break the rule that the file is 20 bytes plus the compressed size. The
    // size case stores 0xFFFFFFF0 where the image takes 80. The last case changes the height from
    // 4 to 2, so the header describes (8 + 2) * 4 = 40 bytes while the block still holds 80.
    const Case cases[] = {
        {"one byte longer", [](std::vector<uint8_t>& file) { file.push_back(0); }},
        {"one byte shorter", [](std::vector<uint8_t>& file) { file.pop_back(); }},
        {"wrong magic", [](std::vector<uint8_t>& file) { file[3] = 0xF1; }},
        {"a header of only 19 bytes", [](std::vector<uint8_t>& file) { file.resize(19); }},
        {"an uncompressed size the header's image does not take",
         [](std::vector<uint8_t>& file) { file[16] = 0xF0, file[17] = 0xFF, file[18] = 0xFF, file[19] = 0xFF; }},
        {"a block of another size", [](std::vector<uint8_t>& file) { file[6] = 2; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The written bit from the previous pass would stop the write that restores file 201.
        data.flags = 0;
        Generate(0x31, 0x32);
        data.WriteCachedOutputs(generated, {});
        std::vector<uint8_t> file = Contents(File(201));
        c.damage(file);
        Store(File(201), file);

        ProceduralMaterialData reader;
        reader.CopyFrom(data);
        std::set<uint32_t> read;
        ProceduralOutputImageMap images;
        // One bad file makes the result false, yet the intact output 202 is still delivered.
        EXPECT_FALSE(reader.ReadCachedOutputs(read, images));
        EXPECT_EQ(read, (std::set<uint32_t>{202}));
        EXPECT_EQ(images.count(1201), 0u);
        EXPECT_EQ(images.count(1202), 1u);
        EXPECT_FALSE(fs::exists(File(201)));
        EXPECT_EQ(Listed(), (std::vector<core::string>{"202.cache"}));
        FreeProceduralOutputImages(images);
    }
    // With no file left the folder goes.
    Store(File(202), {1, 2, 3});
    ProceduralMaterialData reader;
    reader.CopyFrom(data);
    std::set<uint32_t> read;
    ProceduralOutputImageMap images;
    EXPECT_FALSE(reader.ReadCachedOutputs(read, images));
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_TRUE(GetCachingManager()->GetCurrentCache()->GetItems().empty());
}

TEST_F(ProceduralOutputCache, OnlyCachingBehavioursWithUnchangedInputsTouchTheCache)
{
    struct Case
    {
        const char* name;
        int32_t behavior;
        uint32_t flags;
        bool caches;
    };
    const Case cases[] = {
        {"generate", kProceduralLoadingGenerate, 0, false},
        {"do nothing", kProceduralLoadingDoNothing, 0, false},
        {"bake and keep", kProceduralLoadingBakeAndKeep, 0, false},
        {"cache", kProceduralLoadingCache, 0, true},
        {"do nothing and cache", kProceduralLoadingDoNothingAndCache, 0, true},
        {"cache after an input change", kProceduralLoadingCache, kProceduralFlagInputsChanged, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Each case starts without a folder. The error code overload reports a failure there
        // instead of throwing.
        fs::remove_all(Folder(), ignored);
        data.loadingBehavior = c.behavior;
        data.flags = c.flags;
        Generate(1, 2);
        data.WriteCachedOutputs(generated, {});
        EXPECT_EQ(fs::exists(File(201)), c.caches);
        EXPECT_EQ(fs::exists(Folder()), c.caches);

        // A cache written by a caching material is not read by this one either.
        ProceduralMaterialData writer;
        // The writer fills the folder in each case, so a refused read below comes from the
        // settings of data and not from missing files.
        writer.CopyFrom(data);
        writer.loadingBehavior = kProceduralLoadingCache;
        writer.flags = 0;
        writer.WriteCachedOutputs(generated, {});
        std::set<uint32_t> read;
        ProceduralOutputImageMap images;
        // In the caching cases data already carries the written bit, which stops further writes
        // but not reads.
        EXPECT_EQ(data.ReadCachedOutputs(read, images), c.caches);
        EXPECT_EQ(images.empty(), !c.caches);
        FreeProceduralOutputImages(images);
    }
}

TEST_F(ProceduralOutputCache, OutputsReadFromTheCacheAreNotWrittenAgain)
{
    Generate(0x41, 0x42);
    data.WriteCachedOutputs(generated, {});
    const std::vector<uint8_t> before = Contents(File(201));
    const std::vector<uint8_t> otherBefore = Contents(File(202));

    data.flags = 0;
    Generate(0x51, 0x52);  // other pixels: a rewrite would show
    // The set names outputs that came from the cache. File 201 keeps its 0x41 pixels, while 202 is
    // rewritten with 0x52.
    data.WriteCachedOutputs(generated, {201});
    EXPECT_EQ(Contents(File(201)), before);
    EXPECT_NE(Contents(File(202)), otherBefore);

    // Once written, a material writes no more until it is loaded again.
    const std::vector<uint8_t> written = Contents(File(202));
    // The flags are not cleared this time, so the written bit set by the previous call blocks this
    // write even with an empty set.
    Generate(0x61, 0x62);
    data.WriteCachedOutputs(generated, {});
    EXPECT_EQ(Contents(File(202)), written);
}

TEST_F(ProceduralOutputCache, AMaterialGeneratedOnceIsLoadedFromTheCacheAfterwards)
{
    MakeSystem();
    // Here data only serves Folder() and File(), so its hash must equal that of the materials for
    // the paths to match.
    data.hash = Hash128();  // the materials' own (a zero hash)
    auto load = [&] {
        return MakeMaterial(kProceduralLoadingCache, {Input("roughness", 101, kSubstanceKitFloat, {201, 202})});
    };
    ProceduralMaterial* material = load();
    RunUntilIdle();
    // One computation covers both outputs, since the single input alters 201 and 202.
    EXPECT_EQ(kit.Computations(), 1);
    EXPECT_TRUE(fs::exists(File(201)));
    EXPECT_TRUE(material->HasFlag(kProceduralFlagCacheWritten));

    // A new load of the same material: both outputs come from the cache.
    ProceduralMaterial* again = load();
    RunUntilIdle();
    // The count stays at 1, which shows that the second load asked the kit for nothing.
    EXPECT_EQ(kit.Computations(), 1);
    EXPECT_EQ(TextureOf(*again, 0)->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(device.GetTextureContents(TextureOf(*again, 1)->GetTextureID())[0], 202);

    // An input change stops reading and writing until the next load.
    const std::vector<uint8_t> cached = Contents(File(201));
    SubstanceValue value;
    value.scalar[0] = 0.5f;
    // Setting the value marks the inputs as changed. The rebuild then has to compute, and its
    // result must not replace the cached file, which belongs to the stored input values.
    again->SetInputValue("roughness", value);
    again->RebuildTextures();
    RunUntilIdle();
    EXPECT_EQ(kit.Computations(), 2);
    EXPECT_EQ(Contents(File(201)), cached);
    EXPECT_TRUE(again->HasFlag(kProceduralFlagInputsChanged));
}
}  // namespace procedural_output_cache_tests
