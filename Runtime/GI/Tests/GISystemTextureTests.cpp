// GI system textures: every kind's name, format, encoding, colour space and
// filtering, cleared pixels; the GI data file paths and the opener with its
// "Lightmaps" fallback inside archives; texel maps; the kit's services.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/GIKit/GeoCore.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace gi_system_texture_tests
{
using render_texture_test_support::RenderTextureTest;

// Keeps track of the two things a test changes outside itself, the textures it builds and a global
// graphics capability, so that TearDown can undo both even when an ASSERT ended the test early.
class GISystemTextureTest : public RenderTextureTest
{
protected:
    void TearDown() override
    {
        for (Texture2D* texture : m_Made)
            DestroySingleObject(texture);
        // The capabilities are global, so a value left over from the last row would leak into
        // later tests. The base fixture is taken down last, after the textures are gone.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = m_Rgb9e5;
        RenderTextureTest::TearDown();
    }
    Texture2D* Build(int width, int height, uint32_t kind)
    {
        Texture2D* texture = BuildSystemTexture(width, height, kind);
        m_Made.push_back(texture);
        return texture;
    }

    std::vector<Texture2D*> m_Made;
    // Read when the fixture is constructed, before a test body switches the flag.
    bool m_Rgb9e5 = GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float];
};

// Kind 3 appears twice because it is the one kind listed both with and without RGB9e5 support:
// without it, the format falls back to 4 with encoding 2, and the name changes as well. Kind 8 is
// left out here and is covered by the next test.
TEST_F(GISystemTextureTest, EveryKindGetsItsNameFormatEncodingAndFiltering)
{
    struct Row
    {
        uint32_t kind;
        bool rgb9e5;
        const char* name;
        int format;
        int encoding;
        int colorSpace;
        bool point;
    };
    const Row rows[] = {
        {0, true, "Ombra GI (256x128) Charting", 4, 0, 1, true},
        {1, true, "Ombra GI (256x128) Albedo", 4, 0, 1, true},
        {2, true, "Ombra GI (256x128) Emissive RGBM", 4, 2, 0, true},
        {3, true, "Ombra GI (256x128) Irradiance RGB9e5", 22, 0, 0, false},
        {3, false, "Ombra GI (256x128) Irradiance RGBM", 4, 2, 0, false},
        {4, true, "Ombra GI (256x128) Directionality RGBM", 4, 2, 0, false},
        {5, true, "Ombra GI (256x128) Baked", 4, 2, 1, false},
        {6, true, "Ombra GI (256x128) Baked Dir", 4, 0, 1, false},
        {7, true, "Ombra GI (256x128) Input Workspace", 4, 0, 1, true},
        {9, true, "Ombra GI (256x128) Baked Albedo", 5, 0, 1, true},
        {10, true, "Ombra GI (256x128) Baked Emissive", 5, 0, 1, true},
        {11, true, "Ombra GI (256x128) Baked Charting", 4, 0, 1, true},
        {12, true, "Ombra GI (256x128) Baked Texel Validity", 4, 0, 1, true},
    };
    const int defaultFilter = TextureSettings().m_FilterMode;
    // Rows with point filtering expect mode 0 and the others the default. If the default were 0
    // too, the two groups could not be told apart.
    ASSERT_NE(defaultFilter, 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Has to be set before Build, because the texture's format is chosen while it is being
        // built.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = row.rgb9e5;
        ReportCapture reports;
        Texture2D* texture = Build(256, 128, row.kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(reports.Reports().empty());
        EXPECT_STREQ(texture->GetName(), row.name);
        EXPECT_EQ(texture->GetStoredTextureFormat(), row.format);
        EXPECT_EQ(texture->GetLightmapFormat(), row.encoding);
        EXPECT_EQ(texture->GetColorSpace(), row.colorSpace);
        EXPECT_EQ(texture->GetWrapMode(), 1);
        // Kinds that are not point filtered must keep the mode a fresh TextureSettings has,
        // whatever that is.
        EXPECT_EQ(texture->GetFilterMode(), row.point ? 0 : defaultFilter);
        EXPECT_EQ(texture->GetHideFlags(), 61);
        EXPECT_EQ(texture->GetDataWidth(), 256);
        EXPECT_EQ(texture->GetDataHeight(), 128);
        EXPECT_EQ(texture->GetMipmapCountForScripts(), 1);
        EXPECT_TRUE(texture->IsUploaded());
        ASSERT_NE(texture->GetTextureData(), nullptr);
        const uint8_t* bytes = GetTextureDataBytes(texture->GetTextureData());
        const size_t size = texture->GetTextureData()->GetImageSize();
        // The number of zero bytes must equal the image size, which means that every byte was
        // cleared.
        EXPECT_EQ(std::count(bytes, bytes + size, 0), std::ptrdiff_t(size));
    }
}

// 8 is the gap inside the listed range, 13 the first value behind it and 1000 one far away. Such a
// kind still yields a usable texture: its name has no suffix, and it keeps the default filter
// where kind 0, with the same format, encoding and colour space, gets point filtering.
TEST_F(GISystemTextureTest, AnUnlistedKindIsReportedAndTakesTheDefaults)
{
    for (uint32_t kind : {8u, 13u, 1000u})
    {
        ReportCapture reports;
        Texture2D* texture = Build(16, 8, kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(reports.Messages(),
                  std::vector<std::string>{"Explicitly handle all the GI texture types in BuildSystemTexture."});
        EXPECT_STREQ(texture->GetName(), "Ombra GI (16x8)");
        EXPECT_EQ(texture->GetStoredTextureFormat(), 4);
        EXPECT_EQ(texture->GetLightmapFormat(), 0);
        EXPECT_EQ(texture->GetColorSpace(), 1);
        EXPECT_EQ(texture->GetFilterMode(), TextureSettings().m_FilterMode);
    }
}

TEST(GIDataPaths, FileNamesCarryTheHashAndTheKindsPlatformName)
{
    Hash128 hash;
    // Gives the bytes 00, 11, 22 up to ff (15 * 0x11 is 255), so the expected name shows both the
    // byte order and the digit order.
    for (int i = 0; i < 16; ++i)
        hash.Bytes()[i] = uint8_t(i * 0x11);
    struct Row
    {
        const char* kind;
        int32_t platform;
        const char* path;
    };
    // Only iws, rsc and rpc carry a platform name. The pos row passes platform 3 and still gets
    // none, and for the kinds that do, -1 gives the same "neo" as index 5 in the list below.
    const Row rows[] = {
        {"iws", -1, "00/00112233445566778899aabbccddeeff.iws.neo"},
        {"vis", -1, "00/00112233445566778899aabbccddeeff.vis"},
        {"caw", -1, "00/00112233445566778899aabbccddeeff.caw"},
        {"rsc", -1, "00/00112233445566778899aabbccddeeff.rsc.neo"},
        {"rgb", -1, "00/00112233445566778899aabbccddeeff.rgb"},
        {"ecm", -1, "00/00112233445566778899aabbccddeeff.ecm"},
        {"rpc", -1, "00/00112233445566778899aabbccddeeff.rpc.neo"},
        {"pos", 3, "00/00112233445566778899aabbccddeeff.pos"},
        {"iws", 0, "00/00112233445566778899aabbccddeeff.iws.ref"},
        {"rsc", 1, "00/00112233445566778899aabbccddeeff.rsc.sse"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(MakeGIFilePath(hash, MakeGIDataExtension(row.kind, row.platform)).c_str(), row.path);
    const char* const names[] = {"nil", "neo", "ref", "sse", "nil", "nil", "nil", "neo", "nil", "nil"};
    // The names are shifted by 2 so that index -2 reads entry 0. Indices without a platform, on
    // either side and in the gap from 2 to 4, give "nil".
    for (int32_t index = -2; index <= 7; ++index)
        EXPECT_STREQ(GetGIPlatformName(index), names[index + 2]) << index;
}

// A mounted "archive:/" that serves files from memory and remembers every
// path it was asked to open.
class ArchiveStandIn final : public PrefixHandler
{
public:
    ArchiveStandIn() : PrefixHandler("archive:/") {}

    bool Open(FileEntryData& entry, uint32_t, uint32_t) override
    {
        // Noted before the lookup, so failed attempts are recorded too. That is how the tests see
        // the order in which the places are tried.
        opened.push_back(entry.GetPath());
        auto it = files.find(entry.GetPath());
        if (it == files.end())
        {
            entry.m_Error = kFileErrorNotFound;
            return false;
        }
        entry.m_Handler = this;
        entry.m_AccessorHandler = this;
        // Points straight at the vector inside the map. A std::map keeps its elements in place
        // when others are added, so open entries stay valid as long as their own file is not
        // erased.
        entry.m_File = &it->second;
        entry.m_Error = kFileErrorNone;
        ++openFiles;
        return true;
    }
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& read) override
    {
        const auto& bytes = *static_cast<std::vector<uint8_t>*>(entry.m_File);
        // The position is compared first because the subtraction is unsigned and would wrap behind
        // the end. Asking for 10 bytes at position 2 of a 3-byte file gives 1; at the end it gives
        // 0, still with a true result.
        read = position < bytes.size() ? std::min<uint64_t>(size, bytes.size() - position) : 0;
        if (read != 0)
            std::memcpy(buffer, bytes.data() + position, size_t(read));
        return true;
    }
    uint64_t Size(FileEntryData& entry) override
    {
        return entry.m_File != nullptr ? static_cast<std::vector<uint8_t>*>(entry.m_File)->size() : 0;
    }
    bool Close(FileEntryData& entry) override
    {
        // Counts down only while a file is attached, and then detaches it, so a second Close does
        // not count twice and openFiles stays exact.
        if (entry.m_File != nullptr)
            --openFiles;
        entry.m_File = nullptr;
        return true;
    }

    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> opened;
    int openFiles = 0;
};

class GIFileOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override { GetFileSystem()->Mount(&m_Archive); }
    void TearDown() override { GetFileSystem()->Unmount(&m_Archive); }

    // Declared before the archive so that the file system outlives it. SetUp mounts the archive
    // after both exist, and TearDown unmounts it before either is destroyed.
    StartupScope m_Startup{StartupStep::FileSystem};
    ArchiveStandIn m_Archive;
};

TEST_F(GIFileOpenerTest, ArchiveFoldersRetryInTheArchivesLightmapsFolder)
{
    m_Archive.files["archive:/Lightmaps/ab/file.vis"] = {1, 2, 3};
    {
        ReportCapture reports;
        FileAccessor file;
        EXPECT_TRUE(OpenGIFile(file, "archive:/a/b", "ab/file.vis", false));
        // The first try is the folder with the relative path behind it. The second drops the
        // folder "a/b" and looks below "Lightmaps" at the archive's root.
        EXPECT_EQ(m_Archive.opened,
                  (std::vector<std::string>{"archive:/a/b/ab/file.vis", "archive:/Lightmaps/ab/file.vis"}));
        EXPECT_TRUE(reports.Reports().empty());
        file.Close();
    }
    // Cleared so that the count below covers the next call alone.
    m_Archive.opened.clear();
    {
        ReportCapture reports;
        FileAccessor file;
        EXPECT_FALSE(OpenGIFile(file, "archive:/a/b", "cd/missing.vis", false));
        EXPECT_EQ(m_Archive.opened.size(), 2u);
        // Two places were tried, yet there is a single report, and it names the relative path and
        // neither of the full ones.
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Failed opening GI file: 'cd/missing.vis'.\n"});
    }
    {
        ReportCapture reports;
        FileAccessor file;
        EXPECT_FALSE(OpenGIFile(file, "archive:/a/b", "cd/missing.vis", true));
        EXPECT_TRUE(reports.Reports().empty());
    }
    m_Archive.opened.clear();
    {
        // Outside an archive there is no second place.
        ReportCapture reports;
        FileAccessor file;
        EXPECT_FALSE(OpenGIFile(file, "/nonexistent-gi-folder/a/b", "ab/file.vis", false));
        EXPECT_TRUE(m_Archive.opened.empty());
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Failed opening GI file: 'ab/file.vis'.\n"});
    }
    // The one file that was opened has been closed, and the failed attempts left nothing open.
    EXPECT_EQ(m_Archive.openFiles, 0);
}

TEST_F(GIFileOpenerTest, LoadersCloseTheFileOnEveryPath)
{
    Hash128 hash(1, 2);
    // The kind serves directly as the extension because vis files carry no platform name.
    const core::string relative = MakeGIFilePath(hash, "vis");
    // The file exists only in the fallback folder, while the loader is given "archive:/Scenes/GI".
    // It therefore opens through the second try before the damaged contents are reached.
    const std::string inLightmaps = std::string("archive:/Lightmaps/") + relative.c_str();
    m_Archive.files[inLightmaps] = {9, 0, 0, 0};  // a length beyond the file
    GIKitServicesScope kit;
    for (bool quiet : {false, true})
    {
        ReportCapture reports;
        // A non-null start value that is never dereferenced. It proves that the loader sets the
        // result to null itself when it refuses a file.
        Enlighten::PrecomputedVisibilityData* data = reinterpret_cast<Enlighten::PrecomputedVisibilityData*>(1);
        // The return value equals quiet: a refused file gives false normally and true in quiet
        // mode, with a null result both times.
        EXPECT_EQ(ReadVisibilityDataFile(data, "archive:/Scenes/GI", hash, -1, quiet), quiet);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(m_Archive.openFiles, 0);
        const std::vector<std::string> expected = {"Failed reading from: '" + std::string(relative.c_str()) + "'.\n"};
        EXPECT_EQ(reports.Messages(), quiet ? std::vector<std::string>{} : expected);
    }
}

TEST(GITexelMap, ValuesOnlyForAPositiveArea)
{
    struct Row
    {
        int32_t width, height;
        bool values;
    };
    // For -2 x -2 the product is 4, which is positive, so a check of the product alone would
    // allocate values. Each side has to be positive.
    for (const Row& row : {Row{4, 3, true}, Row{0, 5, false}, Row{-2, -2, false}, Row{5, 0, false}})
    {
        TexelMap* map = CreateTexelMap(row.width, row.height);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->values != nullptr, row.values);
        // The width is kept as given, even when there are no values to go with it.
        EXPECT_EQ(map->width, row.width);
        // Touches the last value, index 11 for 4 x 3, so that a block allocated too small can show
        // up under a memory checker.
        if (map->values != nullptr)
            map->values[row.width * row.height - 1] = 7;
        DestroyTexelMap(map);
    }
}

TEST(GIKitServices, KitMemoryAndErrorsGoToTheEngine)
{
    {
        GIKitServicesScope kit;
        // A second scope while the first is alive must be harmless. The inner one is destroyed
        // first, and the engine's allocator has to be gone only after both.
        GIKitServicesScope nested;
        EXPECT_NE(dynamic_cast<GIKitAllocator*>(&Geo::GetMemoryAllocator()), nullptr);
        void* block = Geo::AlignedMalloc(100, 64, "test");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        // Freed inside the scope, so the block goes back to the allocator it came from.
        Geo::AlignedFree(block, "test");
        ReportCapture reports;
        Geo::ReportError("ReadInputWorkspace failed : invalid data format");
        // The kit's text must arrive unchanged, with nothing added to it, as an error.
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{"ReadInputWorkspace failed : invalid data format"});
        EXPECT_EQ(reports.Reports()[0].type, kLogTypeError);
    }
    // With both scopes gone, the kit must no longer be using the engine's allocator.
    EXPECT_EQ(dynamic_cast<GIKitAllocator*>(&Geo::GetMemoryAllocator()), nullptr);
}
}  // namespace gi_system_texture_tests
