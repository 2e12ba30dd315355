// GI data streams: the 4 KiB window of OmbraGeoStream, the loaders of every
// kind over files the kit writes (and hand-cut ones), and the engine's
// readers of texel maps and probe positions; the engine's thread group
// drives the kit with the same bytes for any worker count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIKitServices.h"

namespace gi_data_stream_tests
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A temporary folder with the file system and the kit's services up.
class GIFolderTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the file system and the kit's services are
    // already up here. A failed ASSERT in SetUp makes gtest skip the test body.
    void SetUp() override
    {
        // mkdtemp writes the chosen letters over the six X's in place, so it needs a writable
        // buffer, and m_Folder may only be taken from pattern after the call.
        std::string pattern = "/tmp/ombra-gi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    // The folder goes while the services are still up, because the scopes below are destroyed
    // after TearDown. Tests close their accessors themselves.
    void TearDown() override { fs::remove_all(m_Folder); }

    // Creates the missing parent folders first, since GI paths put each file in a subfolder named
    // after the hash. The ofstream is a temporary that dies at the end of its statement, so the
    // bytes are flushed and the file is closed before the path is returned.
    std::string Write(const std::string& relative, const Bytes& bytes)
    {
        const fs::path path = fs::path(m_Folder) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    // Builds the name with the same two calls and the same platform index, -1, that MakeLoader's
    // loaders are given. With another index the platform-specific kinds would get another
    // extension and the loaders would miss the file.
    std::string WriteData(const Hash128& hash, const char* kind, const Bytes& bytes)
    {
        return Write(MakeGIFilePath(hash, MakeGIDataExtension(kind, -1)).c_str(), bytes);
    }

    // Declaration order matters: the file system starts before the kit's services and, as members
    // are destroyed in reverse, stops after them.
    StartupScope m_Startup{StartupStep::FileSystem};
    GIKitServicesScope m_Kit;
    std::string m_Folder;
};

// The i * 7 part alone repeats every 256 bytes, so all 4 KiB blocks would look the same. The i /
// 251 term breaks that: byte 0 is 0 and byte 4096 is 16, so a read served from the wrong block
// shows up in the comparison.
Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

using StreamTest = GIFolderTest;

// One stream runs through all the steps in order, so each row depends on the position, the window
// and the state that the rows before it left behind. Reordering the rows changes what they test.
TEST_F(StreamTest, ReadsThroughTheWindowAcrossBlocksAndPastTheEnd)
{
    const Bytes file = Pattern(10000);
    const std::string path = Write("stream.bin", file);
    struct Step
    {
        const char* name;
        int64_t seek;  // -1: keep the position
        size_t size, count;
        size_t expected;  // elements delivered
        bool okAfter;
        int64_t tellAfter;
    };
    // The numbers follow the 4096-byte blocks. Reading 10 bytes at 4090 ends at 4100, past block
    // 0. At 9995 only 5 of the 8 bytes asked for exist, which makes one whole element of 4, and
    // the position stays at 9995 instead of moving on. The last row shows that a bad stream still
    // seeks and delivers bytes, but IsOk stays false.
    const Step steps[] = {
        {"zero bytes", -1, 4, 0, 0, true, 0},
        {"small read fills the window", -1, 4, 3, 3, true, 12},
        {"inside the window", -1, 1, 100, 100, true, 112},
        {"ends beyond the window's block: straight from the file", 4090, 1, 10, 10, true, 4100},
        {"inside the next block: the window moves", -1, 2, 8, 8, true, 4116},
        {"longer than the window", 100, 1, 5000, 5000, true, 5100},
        {"up to the end", 9990, 1, 10, 10, true, 10000},
        {"past the end: short, the stream turns bad", 9995, 4, 2, 1, false, 9995},
        {"stays bad", 0, 1, 1, 1, false, 1},
    };
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    OmbraGeoStream stream(accessor);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.seek >= 0)
        {
            EXPECT_TRUE(stream.Seek(step.seek));
        }
        // Taken after the optional seek and before the read, because it is the file offset that
        // the delivered bytes are compared with below.
        const int64_t start = stream.Tell();
        // The extra byte keeps the buffer non-empty for the step that reads zero elements.
        Bytes out(step.size * step.count + 1, 0xEE);
        EXPECT_EQ(stream.Read(out.data(), step.size, step.count), step.expected);
        EXPECT_EQ(stream.IsOk(), step.okAfter);
        EXPECT_EQ(stream.Tell(), step.tellAfter);
        // Only whole delivered elements are compared. What a short read leaves behind them in the
        // buffer is not checked.
        const size_t bytes = step.expected * step.size;
        EXPECT_EQ(std::memcmp(out.data(), file.data() + start, bytes), 0);
    }
    accessor.Close();
}

// The local handler below a folder, counting the positioned reads.
class CountingHandler : public LocalFileSystemPosix
{
public:
    // The added slash keeps the prefix test from matching a sibling folder whose name merely
    // starts with the same letters.
    explicit CountingHandler(const std::string& folder) : m_Folder(folder + "/") {}
    // rfind with start position 0 can only match at the front, so this is a plain "starts with"
    // test.
    bool CanHandlePath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    const char* GetName() const override { return "Counting"; }
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        // Counts before forwarding, so failed and short reads count too. The tests use this to
        // tell reads served from the stream's window from those that reach the file.
        ++reads;
        return LocalFileSystemPosix::ReadAt(entry, position, size, buffer, bytesRead);
    }
    int reads = 0;

private:
    std::string m_Folder;
};

// Small reads straight through a file cost one file read per 4 KiB block,
// also those that straddle two blocks; the bytes are the file's and the end
// of the file inside a straddling read turns the stream bad where it was.
TEST_F(StreamTest, SmallReadsThroughAFileCostOneFileReadABlock)
{
    constexpr size_t kPiece = 37;
    // Five full blocks and a short one of 100 bytes, 20580 in all. The piece size of 37 does not
    // divide 4096, so pieces regularly straddle a block border.
    constexpr size_t kSize = 5 * 4096 + 100;
    const Bytes file = Pattern(kSize);
    const std::string path = Write("pieces.bin", file);
    CountingHandler handler(m_Folder);
    // Mounted before the file is opened, so that the accessor's reads go through the counter. The
    // handler lives on the stack, so it has to be unmounted before this function ends.
    ASSERT_TRUE(GetFileSystem()->Mount(&handler));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    OmbraGeoStream stream(accessor);
    Bytes read;
    Bytes piece(kPiece);
    // 20580 / 37 gives 556 whole pieces, 20572 bytes. The 8 bytes left over are too few for
    // another piece, which makes the read after the loop come back with 0 elements.
    for (size_t i = 0; i < kSize / kPiece; ++i)
    {
        ASSERT_EQ(stream.Read(piece.data(), kPiece, 1), 1u) << "piece " << i;
        read.insert(read.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(handler.reads, 6);  // the six blocks, the last one short
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), int64_t(read.size()));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), file.begin()));
    EXPECT_EQ(stream.Read(piece.data(), kPiece, 1), 0u);  // past the end
    EXPECT_FALSE(stream.IsOk());

    // A straddling read delivers the elements the file still holds.
    OmbraGeoStream fresh(accessor);
    // A second stream on the same accessor is needed because the first one has turned bad and does
    // not recover. Offset 16394 lies inside block 4, which covers 16384 to 20479.
    EXPECT_TRUE(fresh.Seek(4 * 4096 + 10));
    ASSERT_EQ(fresh.Read(piece.data(), 1, 4), 4u);  // fills the window with block 4
    // Position 20472 leaves 8 bytes in the window, with the remaining 100 in the short last block.
    // The request for 400 bytes therefore has to join bytes from the window with bytes from the
    // file.
    EXPECT_TRUE(fresh.Seek(5 * 4096 - 8));
    Bytes tail(400, 0xEE);
    EXPECT_EQ(fresh.Read(tail.data(), 4, 100), 27u);  // 8 + 100 bytes held: 27 whole elements
    EXPECT_FALSE(fresh.IsOk());
    // The position stays at the start of the failed read even though 27 elements were delivered,
    // so a caller cannot use Tell to learn how much arrived. The return value is what says so.
    EXPECT_EQ(fresh.Tell(), int64_t(5 * 4096 - 8));
    EXPECT_EQ(std::memcmp(tail.data(), file.data() + 5 * 4096 - 8, 108), 0);
    accessor.Close();
    GetFileSystem()->Unmount(&handler);
}

// Seeking does not check against the file's length: the end itself and any place behind it are
// accepted and leave the stream good. A position of 50000 in a 100-byte file is noticed only by
// the read, which delivers nothing, turns the stream bad and leaves the position alone.
TEST_F(StreamTest, SeekBeyondTheEndSucceedsAndTheNextReadFails)
{
    const std::string path = Write("short.bin", Pattern(100));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    OmbraGeoStream stream(accessor);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_TRUE(stream.Seek(100));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_TRUE(stream.Seek(50000));
    EXPECT_TRUE(stream.IsOk());
    uint32_t value = 0;
    EXPECT_EQ(stream.Read(&value, 4, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 50000);
    accessor.Close();
}

// Covers the three ways a write can go: into the window, around it when the data is longer than
// the window, and into the window again with bytes that only the destructor writes out.
TEST_F(StreamTest, AWrittenStreamFlushesItsWindowWhenItGoes)
{
    const std::string path = (fs::path(m_Folder) / "written.bin").string();
    const Bytes data = Pattern(9000);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenWrite));
        {
            // The inner scope ends the stream before the accessor is closed. The stream flushes
            // its window on destruction, so closing first would leave it no open file to flush to.
            OmbraGeoStream stream(accessor);
            EXPECT_EQ(stream.Write(data.data(), 1, 10), 10u);           // buffered
            EXPECT_EQ(stream.Write(data.data() + 10, 1, 5000), 5000u);  // flush, then straight to the file
            // 1995 elements of 2 bytes are 3990 bytes, which brings the total to 9000. They fit
            // the window, so they reach the file only when the stream is destroyed.
            EXPECT_EQ(stream.Write(data.data() + 5010, 2, 1995), 1995u);
        }
        accessor.Close();
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
}

// --- loaders ---------------------------------------------------------------------------------

// A small system written by the kit's writers.
struct KitFiles
{
    Bytes iws, rsc, caw, vis, rgb, rpc;

    // Builds one object of each kind, writes each into its own buffer and releases them all, so
    // only plain bytes remain for the tests to copy and damage. It has to run while the kit's
    // services are up, as it does inside a fixture's test body.
    KitFiles()
    {
        using namespace Enlighten;
        const Geo::GeoGuid id{0x1234, 5};
        const InputPoint point{{0, 0, 0}, {0, 0, 1}, 0};
        InputWorkspace* workspace = CreateInputWorkspace(id, 1, &point, 1, nullptr);
        RadSystemCoreHeader header;
        header.m_SystemId = id;
        // The sides are 2 x 2, so the cluster and texel arrays below need 4 entries each. The
        // counts in the header have to agree with the arrays and with the single cluster and point
        // of the workspace.
        header.m_OutputWidth = header.m_OutputHeight = header.m_AlbedoWidth = header.m_AlbedoHeight = 2;
        header.m_ClusterCount = header.m_PointCount = 1;
        // Every one of the four texels belongs to cluster 0, the only one there is. The same map
        // is handed to the core and to the materials.
        const uint32_t clusters[4] = {0, 0, 0, 0};
        OutputTexel texels[4] = {};
        RadSystemCore* core = CreateRadSystemCore(header, clusters, texels, nullptr);
        const ClusterMaterial material{{1, 1}, {2, 2}};
        ClusterAlbedoWorkspaceMaterialData* materials =
            CreateClusterAlbedoWorkspaceMaterialData(id, 1, 2, 2, clusters, &material);
        const uint8_t open[4] = {255, 255, 255, 255};
        PrecomputedVisibilityData* visibility = CreatePrecomputedVisibilityData(4, open);
        RadProbeSetCore* probes = CreateRadProbeSetCore(id, 2, nullptr);
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        texture->Init(2, 2);
        iws = Write([&](Geo::IGeoStream& s) { return WriteInputWorkspace(s, *workspace); });
        rsc = Write([&](Geo::IGeoStream& s) { return WriteRadSystemCore(s, *core); });
        caw = Write([&](Geo::IGeoStream& s) { return WriteClusterAlbedoWorkspaceMaterialData(s, *materials); });
        vis = Write([&](Geo::IGeoStream& s) { return WritePrecomputedVisibilityData(s, *visibility); });
        rpc = Write([&](Geo::IGeoStream& s) { return WriteRadProbeSetCore(s, *probes); });
        rgb = Write([&](Geo::IGeoStream& s) { return texture->Save(s); });
        ReleaseInputWorkspace(workspace);
        ReleaseRadSystemCore(core);
        ReleaseClusterAlbedoWorkspaceMaterialData(materials);
        ReleasePrecomputedVisibilityData(visibility);
        ReleaseRadProbeSetCore(probes);
        texture->Release();
    }
    // Returns a copy of the bytes, as the memory stream dies with this call. A writer that reports
    // failure fails the test here, before a half-written buffer could confuse the loader tests.
    static Bytes Write(const std::function<bool(Geo::IGeoStream&)>& write)
    {
        Geo::GeoMemoryStream stream;
        EXPECT_TRUE(write(stream));
        return stream.GetBytes();
    }
};

// Lays the words out in the machine's byte order, followed by extraBytes zeros. Words({2}, 32) is
// a count of 2 and room for two 16-byte positions, 36 bytes in all.
Bytes Words(std::initializer_list<uint32_t> words, size_t extraBytes = 0)
{
    Bytes bytes(words.size() * 4 + extraBytes, 0);
    size_t i = 0;
    for (uint32_t word : words)
        std::memcpy(&bytes[4 * i++], &word, 4);
    return bytes;
}

// One loader, by kind: true with a result (released here).
using Loader = std::function<bool(const core::string& folder, const Hash128& hash, bool quiet, bool& gotResult)>;

// Hides the differing result types behind one signature so that the rows can share a table. The
// release runs after refused loads as well, when the result is null, so every release passed in
// has to accept null.
template <class T, class Release>
Loader MakeLoader(bool (*load)(T*&, const core::string&, const Hash128&, int32_t, bool), Release release)
{
    return [load, release](const core::string& folder, const Hash128& hash, bool quiet, bool& gotResult) {
        T* result = nullptr;
        const bool ok = load(result, folder, hash, -1, quiet);
        gotResult = result != nullptr;
        release(result);
        return ok;
    };
}

using LoaderTest = GIFolderTest;

TEST_F(LoaderTest, EveryKindLoadsBuilderFilesAndRefusesHandCutOnes)
{
    const KitFiles kit;
    struct Row
    {
        const char* name;
        const char* kind;
        Bytes bytes;
        Loader load;
        bool accepted;
        const char* kitMessage;  // before "Failed reading from"
    };
    // Each damaged copy differs from a good file in one place, so the refusal can be put down to
    // that place: one bit of the first byte, byte 4, the last three bytes, or byte 3.
    Bytes badMagic = kit.iws;
    badMagic[0] ^= 1;
    Bytes badVersion = kit.rsc;
    badVersion[4] = 99;
    Bytes truncated = kit.rpc;
    truncated.resize(truncated.size() - 3);
    Bytes cawMagic = kit.caw;
    cawMagic[3] = 0;
    const auto releaseWorkspace = [](Enlighten::InputWorkspace* p) { Enlighten::ReleaseInputWorkspace(p); };
    const auto releaseVisibility = [](Enlighten::PrecomputedVisibilityData* p) {
        Enlighten::ReleasePrecomputedVisibilityData(p);
    };
    const auto releaseMaterials = [](Enlighten::ClusterAlbedoWorkspaceMaterialData* p) {
        Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(p);
    };
    const auto releaseCore = [](Enlighten::RadSystemCore* p) { Enlighten::ReleaseRadSystemCore(p); };
    // A texture is released through its own method and not a free function, so the null that a
    // refused load leaves has to be caught here.
    const auto releaseTexture = [](Geo::GeoRGBXTexture* p) {
        if (p != nullptr)
            p->Release();
    };
    const auto releaseProbes = [](Enlighten::RadProbeSetCore* p) { Enlighten::ReleaseRadProbeSetCore(p); };
    const Loader iws = MakeLoader(&ReadInputWorkspaceFile, releaseWorkspace);
    const Loader vis = MakeLoader(&ReadVisibilityDataFile, releaseVisibility);
    const Loader caw = MakeLoader(&ReadClusterAlbedoWorkspaceFile, releaseMaterials);
    const Loader rsc = MakeLoader(&ReadRadSystemCoreFile, releaseCore);
    const Loader rgb = MakeLoader(&ReadRGBXTextureFile, releaseTexture);
    const Loader ecm = MakeLoader(&ReadTexelMapFile, &DestroyTexelMap);
    const Loader rpc = MakeLoader(&ReadRadProbeSetCoreFile, releaseProbes);
    const Loader pos = MakeLoader(&ReadProbeSetPositionsFile, &ProbeSetPositions::Destroy);
    // The refused sizes sit just beyond the limit or far past it. A 4 x 4 map needs 64 bytes of
    // values and gets 60; 3 positions need 48 bytes and get 32. The side 0x7FFFFFFF squared wraps
    // to 1 in 32-bit arithmetic, so a size check done in 32 bits would take it for a tiny map.
    // Empty maps and a count of 0 are valid and still give a result.
    const std::vector<Row> rows = {
        {"iws", "iws", kit.iws, iws, true, nullptr},
        {"vis", "vis", kit.vis, vis, true, nullptr},
        {"caw", "caw", kit.caw, caw, true, nullptr},
        {"rsc", "rsc", kit.rsc, rsc, true, nullptr},
        {"rgb", "rgb", kit.rgb, rgb, true, nullptr},
        {"rpc", "rpc", kit.rpc, rpc, true, nullptr},
        {"ecm of width 0", "ecm", Words({0, 7}), ecm, true, nullptr},
        {"ecm 2x2", "ecm", Words({2, 2, 1, 2, 3, 4}), ecm, true, nullptr},
        {"ecm 4x4 with 60 bytes", "ecm", Words({4, 4}, 60), ecm, false, nullptr},
        {"ecm of a huge size", "ecm", Words({0x7FFFFFFF, 0x7FFFFFFF}), ecm, false, nullptr},
        {"ecm without its height", "ecm", Words({4}), ecm, false, nullptr},
        {"pos of count 0", "pos", Words({0}), pos, true, nullptr},
        {"pos of 2", "pos", Words({2}, 32), pos, true, nullptr},
        {"pos shorter than its count", "pos", Words({3}, 32), pos, false, nullptr},
        {"pos of a huge count", "pos", Words({0xFFFFFFFF}), pos, false, nullptr},
        {"iws of another magic", "iws", badMagic, iws, false, "ReadInputWorkspace failed : invalid data format"},
        {"caw of another magic", "caw", cawMagic, caw, false,
         "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
        {"rsc of another version", "rsc", badVersion, rsc, false, nullptr},
        {"truncated rpc", "rpc", truncated, rpc, false, "ReadRadProbeSetCore failed : corrupt data"},
        {"rgb without pixels", "rgb", Bytes(kit.rgb.begin(), kit.rgb.begin() + 12), rgb, false, nullptr},
    };
    Hash128 hash;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new hash per row gives each row a file of its own, so no row can load what an earlier
        // one of the same kind wrote.
        ++hash.u64[0];
        WriteData(hash, row.kind, row.bytes);
        // Error messages name the path relative to the GI folder, so the expected text is built
        // from this and not from the full path that WriteData returns.
        const std::string relative = MakeGIFilePath(hash, MakeGIDataExtension(row.kind, -1)).c_str();
        {
            ReportCapture reports;
            bool got = false;
            EXPECT_EQ(row.load(m_Folder.c_str(), hash, false, got), row.accepted);
            EXPECT_EQ(got, row.accepted);
            std::vector<std::string> expected;
            if (row.kitMessage != nullptr)
                expected.push_back(row.kitMessage);
            if (!row.accepted)
                expected.push_back("Failed reading from: '" + relative + "'.\n");
            // The whole list is compared, so the order counts: the kit's own message comes first,
            // then the loader's. Accepted rows must report nothing at all.
            EXPECT_EQ(reports.Messages(), expected);
        }
        if (!row.accepted)
        {
            // Quiet: true with a null result, and no report of the loader's own.
            ReportCapture reports;
            // Starts as the opposite of what is expected, so the check below proves that the
            // loader call really set it.
            bool got = true;
            EXPECT_TRUE(row.load(m_Folder.c_str(), hash, true, got));
            EXPECT_FALSE(got);
            // Only the loader's line is counted, not the whole list, because the kit may still
            // report its own message for damaged data in quiet mode.
            EXPECT_EQ(reports.Count("Failed reading from"), 0);
        }
    }
    // A file that is not there: false, quiet or not; reported unless quiet.
    for (bool quiet : {false, true})
    {
        ReportCapture reports;
        bool got = true;
        // No row used this hash, so the file does not exist. Quiet does not turn this into true as
        // it does for a refused file: a caller can tell "missing" from "unreadable" by the return
        // value.
        EXPECT_FALSE(rsc(m_Folder.c_str(), Hash128(77, 77), quiet, got));
        EXPECT_FALSE(got);
        // 77 is 0x4d, and the folder part of the path is the first byte of the hash in hex.
        EXPECT_EQ(reports.Count("Failed opening GI file: '4d/"), quiet ? 0 : 1);
    }
}

TEST_F(LoaderTest, TexelMapsAndPositionsHoldWhatTheFilesSay)
{
    Hash128 hash(5, 6);
    // The file is width, height, then width * height values. For 2 x 3 that is six values, and
    // values[5] below is the last one, 15.
    WriteData(hash, "ecm", Words({2, 3, 10, 11, 12, 13, 14, 15}));
    TexelMap* map = nullptr;
    ASSERT_TRUE(ReadTexelMapFile(map, m_Folder.c_str(), hash, -1, false));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, 2);
    EXPECT_EQ(map->height, 3);
    EXPECT_EQ(map->values[5], 15u);
    DestroyTexelMap(map);

    Bytes positions = Words({2}, 32);
    const float values[8] = {1, 2, 3, 0, -4, 5.5f, 6, 1};
    // The four bytes skipped are the count. Each position takes four floats, so the y of position
    // 1 is values[5], which is 5.5.
    std::memcpy(&positions[4], values, 32);
    WriteData(hash, "pos", positions);
    ProbeSetPositions* probes = nullptr;
    ASSERT_TRUE(ReadProbeSetPositionsFile(probes, m_Folder.c_str(), hash, -1, false));
    ASSERT_EQ(probes->m_Positions.size(), 2u);
    EXPECT_EQ(probes->m_Positions[1].y, 5.5f);
    ProbeSetPositions::Destroy(probes);
}

// --- the engine's thread group -----------------------------------------------------------------

std::vector<std::string> WorkerThreadNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "GIWorker")
            names.push_back(name);
    }
    return names;
}

// The irradiance bytes of a 64 x 64 system lit by one directional light,
// solved with the given number of GIWorker threads.
std::vector<uint32_t> SolveWithWorkers(int workers, std::string& console, size_t& namedThreads)
{
    using namespace Enlighten;
    const int side = 64;
    const Geo::GeoGuid id{0x42, 1};
    std::vector<uint32_t> clusters(side * side);
    std::vector<OutputTexel> texels(clusters.size());
    for (int i = 0; i < side * side; ++i)
    {
        clusters[size_t(i)] = 0;
        // The x part of the normal runs from -0.5 to about 0.48 across a row, so texels in
        // different columns face the light differently. With equal normals, a texel solved in the
        // wrong place would go unnoticed.
        const float normal[3] = {float(i % side) / side - 0.5f, 0.2f, 1.0f};
        // The integer division gives the row: texel 130 sits at x 2, y 2.
        texels[size_t(i)] = {{float(i % side), float(i / side), 0}, EncodeRgbxNormal(normal)};
    }
    const InputPoint point{{0, 0, 0}, {0, 0, 1}, 0};
    InputWorkspace* workspace = CreateInputWorkspace(id, 1, &point, 1, nullptr);
    RadSystemCoreHeader header;
    header.m_SystemId = id;
    header.m_OutputWidth = header.m_OutputHeight = header.m_AlbedoWidth = header.m_AlbedoHeight = side;
    header.m_ClusterCount = header.m_PointCount = 1;
    RadSystemCore* core = CreateRadSystemCore(header, clusters.data(), texels.data(), nullptr);

    // Has to exist before the thread group is created, since the group's set-up lines are part of
    // the console text handed back.
    ReportCapture reports;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(workers);
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    auto* manager = Geo::GeoNew<MultithreadCpuUpdateManager>("test", properties, nullptr);
    BaseSystem* system = manager->AllocateSystem(workspace, nullptr, 1);
    manager->AddSystem(system);
    SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(core, nullptr, kIrradianceOutputRgb9e5);
    // The cast holds because the manager created above is the CPU one. The solution space has to
    // be attached before the update, as it is where the irradiance read below ends up.
    static_cast<CpuSystem*>(system)->SetSolutionSpaces(&space, 1);
    UpdateManagerWorkerProperties worker;
    worker.m_MaxQueuedUpdates = 2;
    manager->SetWorkerProperties(worker);
    manager->SetUpdateCounters(-1);
    DirectionalLight light;
    light.m_Direction[0] = 0.3f;
    light.m_Direction[2] = -1.0f;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.5f;
    PostCommand<UpdateLightCommandGeneric<DirectionalLight>>(*manager->GetWorker(), light, Geo::GeoGuid{9, 9},
                                                             uint8_t(1), uint8_t(1), 0, 1);
    // The light was only posted as a command. Update and FlushCommands have to run, in this order,
    // before the irradiance is read.
    manager->Update();
    manager->FlushCommands();
    // Every worker has run its task by now, so it has named itself.
    namedThreads = WorkerThreadNames().size();
    std::vector<uint32_t> bytes(clusters.size());
    // The irradiance holds four floats per texel, hence the step of 4. The texels are copied out
    // before the solution space is released, because the pointer leads into it.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = EncodeRgb9e5(space->GetIrradiance() + i * 4);
    manager->ReleaseSystemSolutionSpaces(&space, 1);
    // Teardown runs from user to used: the manager stops and goes first, then the thread group it
    // ran on, then the workspace and the core that its system and solution space were made from.
    manager->Stop();
    manager->Release();
    group->Release();
    ReleaseInputWorkspace(workspace);
    ReleaseRadSystemCore(core);
    console = reports.Console();
    return bytes;
}

// The single-worker result is the reference, and 2 and 4 workers must match it word for word, not
// just closely. It also checks that each group starts exactly as many named threads as asked for.
TEST_F(GIFolderTest, TheThreadGroupsWorkersGiveTheSameBytesForAnyCount)
{
    std::string console;
    size_t named = 0;
    const std::vector<uint32_t> one = SolveWithWorkers(1, console, named);
    EXPECT_NE(console.find("Setting up 1 worker threads for the GI kit.\n"), std::string::npos);
    EXPECT_EQ(named, 1u);
    for (int workers : {2, 4})
    {
        EXPECT_EQ(SolveWithWorkers(workers, console, named), one) << workers;
        EXPECT_NE(console.find("Setting up " + std::to_string(workers) + " worker threads for the GI kit.\n"),
                  std::string::npos);
        size_t lines = 0;
        // Counts the lines by searching on from one character behind the last hit; starting at the
        // hit itself would find it again forever.
        for (size_t at = console.find("  Thread -> id: "); at != std::string::npos;
             at = console.find("  Thread -> id: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(workers));
        EXPECT_EQ(named, size_t(workers));
    }
    // Every group has been released by now, and its threads must have ended with it.
    EXPECT_TRUE(WorkerThreadNames().empty());
}
}  // namespace gi_data_stream_tests
