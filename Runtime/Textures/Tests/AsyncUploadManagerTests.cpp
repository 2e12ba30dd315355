/*
 * Follows streamed texture pixels from a file through the asynchronous upload manager to a
 * recording device. Some tests drive a manager of their own through AcquireRequest, Queue, Process
 * and Sync, while others let textures do it through the process-wide manager:
 * AwakeFromLoadThreaded queues the read and AwakeFromLoad waits for it. A request is tracked by
 * its pointer together with the sequence number Queue returned. The fixture points the bundle path
 * at a temporary folder holding a file of computable bytes, so uploads can be compared with the
 * file range they came from. Tear-down undoes this in the reverse sense, closing the cached file
 * before deleting the folder.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

namespace async_upload_manager_tests
{
using render_texture_test_support::RenderTextureTest;

// A data file of known bytes in the data folder of a bundle of its own;
// requests read from it.
class AsyncUploadTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The runtime's start-up registry is not run here: the textures'
        // requests need the process-wide manager all the same.
        m_OwnsManager = GetAsyncUploadManager() == nullptr;
        // Whether a manager existed is noted before this call, since afterwards there is one
        // either way. An existing manager is kept by the call and must then survive the tear-down.
        CreateAsyncResourceUploadManager();
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-async-upload-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so pattern holds the real folder
        // name from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_PreviousBundle = GetBundlePath();
        // Stream paths are resolved against the data folder of the current bundle, so the bundle
        // has to change before the textures load. The old path is saved first for the tear-down.
        SetBundlePath(pattern);
        m_Folder = pattern + "/Data";
        std::filesystem::create_directories(m_Folder);
        m_Path = m_Folder + "/data.resS";
        // 3 MB covers the largest range read here, the 640 * 640 * 4 = 1638400 bytes of the
        // oversized request.
        m_Bytes.resize(3 << 20);
        // The value follows from the index alone: byte 0 is 3, byte 1 is 10, and byte 64 is 451
        // modulo 256 = 195. The pattern repeats every 256 bytes.
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = uint8_t(i * 7 + 3);
        FILE* file = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file);
        std::fclose(file);
    }
    void TearDown() override
    {
        // The reader keeps the last file open between requests, so its handle is closed before the
        // folder goes away.
        AsyncReadCloseCachedFile(core::string(m_Path.c_str()));
        // m_Folder is the Data folder inside the temporary one, so its parent is what has to be
        // removed.
        std::filesystem::remove_all(std::filesystem::path(m_Folder).parent_path());
        SetBundlePath(m_PreviousBundle);
        // Only a manager this fixture created is destroyed.
        if (m_OwnsManager)
            DestroyAsyncResourceUploadManager();
        RenderTextureTest::TearDown();
    }

    // A 2-D RGBA32 request of `side` x `side` pixels at `offset` of the file.
    AsyncUploadOperation* Request2D(AsyncUploadManager& manager, TextureID id, int side, uint64_t offset,
                                    const char* path = nullptr)
    {
        AsyncUploadOperation* request = manager.AcquireRequest();
        request->textureID = id;
        request->name = "streamed";
        request->path = path != nullptr ? path : m_Path.c_str();
        request->offset = offset;
        request->width = request->height = side;
        request->format = kTexFormatRGBA32;
        // Widened before multiplying, so the product is computed in 64 bits. A side of 4 gives 64
        // bytes, the size most tests expect.
        request->imageSize = uint64_t(side) * side * 4;
        // Several small fields share this word; the dimension and the filter are moved to their
        // places by the shifts.
        request->settings = 1u | (uint32_t(kTexDim2D) << kAsyncUploadDimensionShift) | (1u << kAsyncUploadFilterShift);
        return request;
    }

    // True when SetUp found no process-wide manager and made one.
    bool m_OwnsManager = false;
    std::string m_PreviousBundle;
    std::string m_Folder;  // the data folder
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

// The process-wide manager exists between the runtime's registry initialisers
// and its clean-ups: one entry of order 0 without user data.
TEST(AsyncUploadManagerLifetime, IsAnEntryOfOrderZeroOfTheStartupRegistry)
{
    // Uses no fixture, because it creates and destroys the process-wide manager itself.
    const StaticInitCleanupRegistry& registry = StaticInitCleanupRegistry::Get();
    int found = 0;
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        const StaticInitCleanupRegistry::Entry& entry = registry.GetEntry(i);
        // The entry is recognised by its init function. Counting instead of stopping at the first
        // match also catches a double registration.
        if (entry.init != &CreateAsyncResourceUploadManager)
            continue;
        ++found;
        EXPECT_EQ(entry.cleanup, &DestroyAsyncResourceUploadManager);
        EXPECT_EQ(entry.order, 0);
        EXPECT_EQ(entry.userData, nullptr);
    }
    EXPECT_EQ(found, 1);

    // Remembered so the manager is there again at the end for whatever ran with it before.
    const bool existed = GetAsyncUploadManager() != nullptr;
    DestroyAsyncResourceUploadManager();
    CreateAsyncResourceUploadManager();
    AsyncUploadManager* created = GetAsyncUploadManager();
    ASSERT_NE(created, nullptr);
    CreateAsyncResourceUploadManager();
    EXPECT_EQ(GetAsyncUploadManager(), created) << "a second creation keeps the first manager";
    DestroyAsyncResourceUploadManager();
    EXPECT_EQ(GetAsyncUploadManager(), nullptr);
    // Destroying without a manager has to be harmless, so the call is made twice.
    DestroyAsyncResourceUploadManager();
    EXPECT_EQ(GetAsyncUploadManager(), nullptr);
    if (existed)
        CreateAsyncResourceUploadManager();
}

TEST_F(AsyncUploadTest, ZeroTimeSliceUploadsNothingButSyncFinishesTheRequest)
{
    AsyncUploadManager manager;
    AsyncUploadOperation* request = Request2D(manager, 77, 4, 64);
    const uint32_t sequence = manager.Queue(request);
    // A time slice of 0 still sets up the ring and lets the read begin, but leaves no time for
    // uploads.
    manager.Process(m_Device, 0, 1);
    EXPECT_TRUE(manager.HasRing());
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
    EXPECT_FALSE(AsyncUploadManager::IsDone(request, sequence));

    // Sync ignores the time slice and returns only when this request is finished.
    manager.Sync(m_Device, request, sequence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(request, sequence));
    ASSERT_EQ(m_Device.CountCalls("UploadTexture2D"), 1);
    const std::vector<uint8_t> uploaded = m_Device.GetTextureContents(77);
    ASSERT_EQ(uploaded.size(), 64u);
    // The request started at offset 64, so the 64 uploaded bytes must equal bytes 64 to 127 of the
    // file.
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), m_Bytes.begin() + 64));
    EXPECT_EQ(m_Device.CountCalls("SetTextureName"), 1);

    // Every request finished: the next step gives the ring back.
    manager.Process(m_Device, 2, 1);
    EXPECT_FALSE(manager.HasRing());
}

TEST_F(AsyncUploadTest, UnreadableFileReportsOnceAndTheWaitReturns)
{
    AsyncUploadManager manager;
    const std::string missing = m_Folder + "/missing.resS";
    // The path lies inside the data folder, so the failure comes from the missing file and not
    // from a refused location.
    AsyncUploadOperation* request = Request2D(manager, 78, 4, 0, missing.c_str());
    const uint32_t sequence = manager.Queue(request);
    ReportCapture capture;
    manager.Sync(m_Device, request, sequence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(request, sequence));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
    // The failure is looked for among the console lines. Each full match adds 1, so a repeated
    // report would give 2.
    int failures = 0;
    for (const std::string& line : capture.ConsoleLines())
        failures += line == "async texture load: failed to load streamed from " + missing + "\n";
    EXPECT_EQ(failures, 1);
}

TEST_F(AsyncUploadTest, CancelledRequestsUploadNothing)
{
    AsyncUploadManager manager;
    AsyncUploadOperation* early = Request2D(manager, 80, 4, 0);
    const uint32_t earlySequence = manager.Queue(early);
    manager.Cancel(early, earlySequence);  // before its read starts
    AsyncUploadOperation* late = Request2D(manager, 81, 4, 0);
    const uint32_t lateSequence = manager.Queue(late);
    manager.Process(m_Device, 0, 1);  // starts the read
    manager.Cancel(late, lateSequence);
    manager.Sync(m_Device, late, lateSequence, 1);
    // A cancelled request counts as done, whether or not its read had started, so waiting for it
    // returns.
    EXPECT_TRUE(AsyncUploadManager::IsDone(early, earlySequence));
    EXPECT_TRUE(AsyncUploadManager::IsDone(late, lateSequence));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
    // Cancelling a request does not touch the device texture its id names.
    EXPECT_EQ(m_Device.CountCalls("DeleteTexture"), 0);
}

TEST_F(AsyncUploadTest, OversizedRequestWaitsAndTheRingGrows)
{
    AsyncUploadManager manager;
    // 1.5 MB of pixels with a 1 MB buffer size: held over, then a 2 MB ring.
    AsyncUploadOperation* request = Request2D(manager, 82, 640, 0);
    const uint32_t sequence = manager.Queue(request);
    // This step creates the ring at its starting size, which cannot take the request yet.
    manager.Process(m_Device, 0, 1);
    EXPECT_EQ(manager.GetRingSize(), 1u << 20);
    manager.Sync(m_Device, request, sequence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(request, sequence));
    EXPECT_EQ(manager.GetNeededSize(), 640u * 640u * 4u + 4u);  // the pixels and one spare pixel
    // The 1638404 bytes needed do not fit into 1 MB, and doubling it once is enough.
    EXPECT_EQ(manager.GetLargestRingSize(), 2u << 20);
    EXPECT_EQ(m_Device.GetTextureContents(82).size(), 640u * 640u * 4u);
}

TEST_F(AsyncUploadTest, RequestTooLargeForAnyRingFailsAndTheOthersGoOn)
{
    AsyncUploadManager manager;
    // Stored sizes that claim a terabyte: no ring can hold them.
    AsyncUploadOperation* huge = Request2D(manager, 83, 4, 0);
    // Only the claimed size is changed; width and height still describe a 4x4 image.
    huge->imageSize = uint64_t(1) << 40;
    const uint32_t hugeSequence = manager.Queue(huge);
    AsyncUploadOperation* small = Request2D(manager, 84, 4, 64);
    const uint32_t smallSequence = manager.Queue(small);
    ReportCapture capture;
    // Waits for the later request alone, which can finish only if the failed one ahead of it does
    // not block the queue.
    manager.Sync(m_Device, small, smallSequence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(huge, hugeSequence));
    EXPECT_TRUE(AsyncUploadManager::IsDone(small, smallSequence));
    // The figure is 2 to the power of 40 plus the 4 bytes of the spare pixel.
    EXPECT_EQ(capture.Count("async texture load: no memory to read streamed (1099511627780 bytes)"), 1);
    EXPECT_EQ(m_Device.GetTextureContents(83).size(), 0u);
    EXPECT_EQ(m_Device.GetTextureContents(84).size(), 64u);
}

TEST_F(AsyncUploadTest, UnsupportedDimensionReportsAndFinishes)
{
    GetGraphicsCaps().has3DTextures = false;
    AsyncUploadManager manager;
    AsyncUploadOperation* request = Request2D(manager, 83, 4, 0);
    // Replaces the whole word, so the dimension changes to a volume and the filter bits become
    // zero. A depth of 1 keeps the 64 bytes of imageSize fitting.
    request->settings = 1u | (uint32_t(kTexDim3D) << kAsyncUploadDimensionShift);
    request->depth = 1;
    const uint32_t sequence = manager.Queue(request);
    ReportCapture capture;
    manager.Sync(m_Device, request, sequence, 1);
    // The failure is reported, but the request still has to end, otherwise a waiting texture would
    // hang.
    EXPECT_TRUE(AsyncUploadManager::IsDone(request, sequence));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"AsyncResourceUpload failed."});
}

// A 2-D texture whose pixels live in the stream file: queued while loading,
// finished through the device when it wakes, or cancelled when released.
TEST_F(AsyncUploadTest, TexturesUploadTheirStreamDataAndCancelWhenReleased)
{
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().npotSupport = 2;
    // Checks inside use EXPECT because ASSERT returns without a value, which a lambda that returns
    // a texture cannot do.
    auto make = [&](uint32_t offset) {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        texture->SetReadable(false);
        texture->GetStreamData().path = m_Path.c_str();
        texture->GetStreamData().offset = offset;
        texture->GetStreamData().size = 64;
        texture->AwakeFromLoadThreaded();
        return texture;
    };
    Texture2D* streamed = make(128);
    EXPECT_TRUE(streamed->HasPendingUploadRequest());
    // Waking the texture waits for its own request, so nothing is pending afterwards and the
    // pixels are on the device.
    streamed->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_FALSE(streamed->HasPendingUploadRequest());
    // The texture is unreadable and its pixels went from the file to the device, so no CPU copy
    // remains.
    EXPECT_FALSE(streamed->HasCPUData());
    const std::vector<uint8_t> uploaded = m_Device.GetTextureContents(streamed->GetTextureID());
    ASSERT_EQ(uploaded.size(), 64u);
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), m_Bytes.begin() + 128));
    EXPECT_EQ(Texture::FindTextureByID(streamed->GetTextureID()), streamed);

    Texture2D* released = make(0);
    // The request, its sequence and the texture id are fetched now because the texture is gone
    // after the destroy call.
    AsyncUploadOperation* request = released->GetUploadRequest();
    const uint32_t sequence = released->GetUploadSequence();
    const TextureID id = released->GetTextureID();
    DestroySingleObject(released);
    // Clears what creation and destruction logged, so the count below covers only what happens
    // after the release.
    m_Device.ClearLog();
    GetAsyncUploadManager()->Sync(m_Device, request, sequence, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(request, sequence));
    // Finishing the cancelled request must not bring the deleted texture id back to life on the
    // device.
    EXPECT_FALSE(m_Device.HasTexture(id));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
}
// Keeps the bytes of array and volume uploads (the recording device keeps
// only 2-D contents).
class PlainUploadDevice final : public RecordingGfxDevice
{
public:
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormatValue format, int mipCount, std::uint32_t uploadFlags) override
    {
        // dataSize covers the whole volume. The bytes are copied so they can be compared after the
        // call has returned.
        contents[texture].assign(data, data + dataSize);
        RecordingGfxDevice::UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                            uploadFlags);
    }
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize, int width,
                              int height, int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                              int colorSpace) override
    {
        // elementSize is the size of one slice, so 3 slices of 16 bytes give 48.
        contents[texture].assign(data, data + elementSize * uint64_t(depth));
        RecordingGfxDevice::UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount,
                                                 uploadFlags, colorSpace);
    }
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize, int size,
                                int cubeCount, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                int colorSpace) override
    {
        // faceSize counts one face and each cube has six: 16 * 1 * 6 = 96.
        contents[texture].assign(data, data + faceSize * uint64_t(cubeCount) * 6);
        RecordingGfxDevice::UploadTextureCubeArray(texture, data, faceSize, size, cubeCount, format, mipCount,
                                                   uploadFlags, colorSpace);
    }
    // A texture without an upload has no key here, which is what the refused rows check with
    // count.
    std::map<TextureID, std::vector<uint8_t>> contents;
};

// Arrays, volumes and cube arrays whose pixels live in the stream file: the request reads
// exactly the bytes their fields describe; a stream shorter than that is
// reported and nothing is read or uploaded.
TEST_F(AsyncUploadTest, ArraysVolumesAndCubeArraysUploadTheirStreamData)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = caps.has3DTextures = caps.hasCubemapArrays = true;
    caps.maxTextureSize = 64;
    caps.maxTextureArraySlices = 8;
    PlainUploadDevice device;
    // Replaces the fixture's device for this test, so every texture made below gets its id from
    // the local one.
    GfxDevice* previous = SetGfxDevice(&device);
    enum Kind
    {
        kArray,
        kVolume,
        kCubeArray,
    };
    struct Row
    {
        Kind kind;
        uint32_t offset, streamSize;
        size_t expectedBytes;  // 0: refused
        const char* message;
    };
    // The accepted streams have exactly the size the fields describe. The refused ones offer one
    // slice out of three, or a single byte too few.
    const Row rows[] = {
        {kArray, 256, 48, 48, nullptr},       // 2x2, 3 slices, RGBA32
        {kVolume, 512, 32, 32, nullptr},      // 2x2x2, RGBA32
        {kCubeArray, 1024, 96, 96, nullptr},  // one cube of 2x2 RGBA32 faces
        {kArray, 0, 16, 0, "Texture 'streamed' has inconsistent image data (size 16, expected 48)"},
        {kVolume, 0, 31, 0, "Texture 'streamed' has inconsistent image data (size 31, expected 32)"},
        {kCubeArray, 0, 95, 0, "Texture 'streamed' has inconsistent image data (size 95, expected 96)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " at " + std::to_string(row.offset));
        Texture* texture = nullptr;
        if (row.kind == kArray)
        {
            auto* array = static_cast<Texture2DArray*>(
                Object::Produce(TypeOf<Texture2DArray>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
            texture = array;
        }
        else if (row.kind == kVolume)
        {
            auto* volume = static_cast<Texture3D*>(
                Object::Produce(TypeOf<Texture3D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
            texture = volume;
        }
        else
        {
            auto* cubes = static_cast<CubemapArray*>(
                Object::Produce(TypeOf<CubemapArray>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(cubes->InitTexture(2, 2, 1, kTexFormatRGBA32, false));
            texture = cubes;
        }
        texture->SetName("streamed");
        texture->GetStreamData().path = m_Path.c_str();
        texture->GetStreamData().offset = row.offset;
        texture->GetStreamData().size = row.streamSize;
        ReportCapture capture;
        // Loads in the two stages of a stored object: this call queues the read and the next one
        // waits for it. The capture is already open, so reports from both stages are seen.
        texture->AwakeFromLoadThreaded();
        texture->AwakeFromLoad(kAwakeFromStoredFile);
        EXPECT_FALSE(texture->HasPendingUploadRequest());
        if (row.message != nullptr)
        {
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.message});
            EXPECT_EQ(device.contents.count(texture->GetTextureID()), 0u);
            continue;
        }
        EXPECT_TRUE(capture.Messages().empty());
        // The lookup inserts an empty vector when nothing was uploaded, which then fails the size
        // check below.
        const std::vector<uint8_t>& uploaded = device.contents[texture->GetTextureID()];
        ASSERT_EQ(uploaded.size(), row.expectedBytes);
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), m_Bytes.begin() + row.offset));
        EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    }
    // The textures hold ids of the local device, so they are destroyed while it is still current
    // and before it leaves the scope.
    object_test_support::DestroyEveryLiveObject();
    SetGfxDevice(previous);
}
// Non-power-of-two stream data on a device without NPOT support is fitted by
// jobs into the scaled and the unscaled copy; several requests in flight at
// once each get their own pixels.
TEST_F(AsyncUploadTest, FittedStreamDataIsFilledByJobsBeforeUpload)
{
    GetGraphicsCaps().maxTextureSize = 4096;
    // Without this setting the 6x4 images would be uploaded as they are and no fitting job would
    // run.
    GetGraphicsCaps().npotSupport = 0;
    constexpr int kTextures = 8;
    // Each texture reads 96 bytes and the offsets lie 1000 apart, so the ranges do not overlap.
    // Since 1000 is no multiple of 256, each of the eight ranges also starts at a different place
    // in the byte pattern.
    constexpr uint32_t kBytes = 6 * 4 * 4;  // 6x4 RGBA32
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kTextures; ++i)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        ASSERT_TRUE(texture->InitTexture(6, 4, kTexFormatRGBA32, 0));
        texture->SetReadable(false);
        texture->GetStreamData().path = m_Path.c_str();
        texture->GetStreamData().offset = uint32_t(i) * 1000;
        texture->GetStreamData().size = kBytes;
        texture->AwakeFromLoadThreaded();
        // Nothing has been waited for yet, so all eight requests are outstanding together when the
        // loop ends.
        ASSERT_TRUE(texture->HasPendingUploadRequest());
        textures.push_back(texture);
    }
    // Waking the last one first finishes every request before it, in order.
    m_Device.ClearLog();
    for (int i = kTextures - 1; i >= 0; --i)
        textures[i]->AwakeFromLoad(kAwakeFromStoredFile);
    for (int i = 0; i < kTextures; ++i)
    {
        SCOPED_TRACE(i);
        Texture2D* texture = textures[i];
        EXPECT_FALSE(texture->HasPendingUploadRequest());
        const uint8_t* file = m_Bytes.data() + i * 1000;
        // The unscaled copy: the pixels at their place in an 8x4 texture,
        // the last column repeated to the right.
        const std::vector<uint8_t> unscaled = m_Device.GetTextureContents(texture->GetUnscaledTextureID());
        // The width of 6 is raised to 8 while the height of 4 already fits, giving 8 * 4 * 4 = 128
        // bytes.
        ASSERT_EQ(unscaled.size(), size_t(8 * 4 * 4));
        for (int y = 0; y < 4; ++y)
        {
            // A row takes 24 bytes in the file and 32 in the padded texture, so row 1 starts at 24
            // in one and at 32 in the other.
            EXPECT_TRUE(std::equal(file + y * 24, file + y * 24 + 24, unscaled.begin() + y * 32)) << "row " << y;
            // Bytes 20 to 23 are the row's last pixel, column 5. They must appear again at bytes
            // 28 to 31, which is column 7.
            EXPECT_TRUE(std::equal(file + y * 24 + 20, file + y * 24 + 24, unscaled.begin() + y * 32 + 28))
                << "row " << y;
        }
    }
    // Each texture's scaled and unscaled copy.
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 2 * kTextures);
}

// Local files, with the path of every open recorded (it claims every
// absolute path, so every local open of the test goes through it).
class OpenRecordingHandler final : public LocalFileSystemPosix
{
public:
    // Relative paths are left to other handlers; null is refused before its first character is
    // read.
    bool CanHandlePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    const char* GetName() const override { return "OpenRecording"; }
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override
    {
        {
            // Opens can come from the reading thread while the test looks at the list, hence the
            // lock. Its scope ends before the real open, so file access does not hold it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Opened.push_back(entry.GetPath());
        }
        return LocalFileSystemPosix::Open(entry, mode, flags);
    }
    std::vector<std::string> Opened()
    {
        // Hands out a copy made under the lock, so the caller never iterates over a list that is
        // still growing.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Opened;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Opened;
};

// A stream path is data: whatever it names, the texture reads only below the
// data folder (or from a mounted archive). Names that climb out, absolute
// paths elsewhere and home-folder forms are refused with a report; names
// that merely look odd stay inside. Textures, cube maps and the plain-buffer
// kinds (arrays) all go through the same reader.
TEST_F(AsyncUploadTest, StreamPathsFromDataNeverOpenAFileOutsideTheDataFolder)
{
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().npotSupport = 2;
    GetGraphicsCaps().has2DArrayTextures = true;
    GetGraphicsCaps().maxTextureArraySlices = 8;
    OpenRecordingHandler recorder;
    // Mounted before any texture loads, so no open of this test goes unrecorded.
    ASSERT_TRUE(GetFileSystem()->Mount(&recorder));
    const std::string data = m_Folder;
    // A sibling of the data folder whose name starts like it.
    const std::string sibling = data + "-outside";
    // Its name begins with the full data folder path, so a prefix comparison without the closing
    // slash would accept it. It lies in the temporary bundle folder and is removed with it.
    std::filesystem::create_directories(sibling);
    {
        std::ofstream(sibling + "/data.resS") << std::string(4096, 'x');
    }

    enum Kind
    {
        k2D,
        kCube,
        kArray,
    };
    struct Row
    {
        std::string path;
        bool refused;  // else it stays inside (and may simply not exist)
        // Rows that leave the kind out use a plain 2-D texture.
        Kind kind = k2D;
    };
    // What counts is where a path ends up, not whether it contains dots: "a/../data.resS" returns
    // to the data folder, while "a/../../x" goes down one level and up two. Backslashes act as
    // separators in the climbing rows, and a drive letter is just part of a relative name. In the
    // row with a zero character the climb comes after it, so the text has to be judged at its full
    // length.
    const Row rows[] = {
        {"..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", true},
        {"../../../../../../../../etc/passwd", true},
        {"../x", true},
        {"..", true},
        {"../", true},
        {"./../x", true},
        {"a/../../x", true},
        {"a/./../../x", true},
        {"a\\..\\..\\x", true},
        {"/", true},
        {"/abs", true},
        {"/etc/passwd", true},
        {"//etc/passwd", true},
        {"\\etc\\passwd", true},
        {"\\\\server\\share\\x", true},
        {"/proc/self/environ", true},
        {"/dev/zero", true},
        {"~", true},
        {"~/x", true},
        {"~root/.ssh/id_rsa", true},
        {"~/../../etc/passwd", true},
        {std::string("data.resS") + '\0' + "/../../../etc/passwd", true},
        {data + "/../outside", true},
        {data + "/a/../../outside", true},
        {sibling + "/data.resS", true},
        {"mem:/../../x", true},
        {"archive:/../x", true},
        {"res:../x", true},
        {"../x", true, kCube},
        {"/etc/passwd", true, kArray},
        {"~/x", true, kArray},
        // Odd, but inside: these read (or fail to find) files of the data
        // folder. An empty path means no stream at all.
        {"", false},
        {"C:\\Windows\\win.ini", false},
        {"...", false},
        {"%2e%2e/x", false},
        {"$HOME/x", false},
        {"a/../data.resS", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("'" + row.path + "'");
        Texture* texture = nullptr;
        if (row.kind == kCube)
        {
            auto* cube = static_cast<Cubemap*>(
                Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
            texture = cube;
        }
        else if (row.kind == kArray)
        {
            auto* array = static_cast<Texture2DArray*>(
                Object::Produce(TypeOf<Texture2DArray>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
            texture = array;
        }
        else
        {
            auto* plain = static_cast<Texture2D*>(
                Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            ASSERT_TRUE(plain->InitTexture(4, 4, kTexFormatRGBA32, 0));
            plain->SetReadable(false);
            texture = plain;
        }
        texture->SetName("streamed");
        // The length is passed explicitly, because a plain C string would end at the zero
        // character and hide the rest of that path.
        texture->GetStreamData().path = core::string(row.path.data(), row.path.size());
        // More than any of the kinds needs (64, 384 and 48 bytes), so no row is turned down for a
        // short stream before its path is looked at.
        texture->GetStreamData().size = 4096;
        ReportCapture capture;
        texture->AwakeFromLoadThreaded();
        texture->AwakeFromLoad(kAwakeFromStoredFile);
        // A refused path must not leave a request behind that nobody would finish.
        EXPECT_FALSE(texture->HasPendingUploadRequest());
        bool reportedRefusal = false;
        for (const std::string& message : capture.Messages())
            reportedRefusal |= message.find("lies outside the data folder") != std::string::npos;
        // Checks both directions: the odd names inside the folder must not produce this report,
        // even when their file does not exist.
        EXPECT_EQ(reportedRefusal, row.refused);
        DestroySingleObject(texture);
    }
    // A result of 0 from rfind at position 0 means the path starts with the prefix. The slash at
    // its end is what excludes the sibling folder.
    for (const std::string& opened : recorder.Opened())
        EXPECT_EQ(opened.rfind(data + "/", 0), 0u) << "opened outside the data folder: " << opened;
    // The one name that leads to the data file was read.
    EXPECT_NE(std::find(recorder.Opened().begin(), recorder.Opened().end(), m_Path), recorder.Opened().end());
    // The cached file was opened through the recorder, so it is closed before the handler is
    // unmounted. The recorder is a local object and must be unmounted before it goes out of scope.
    AsyncReadCloseCachedFile(core::string(m_Path.c_str()));
    GetFileSystem()->Unmount(&recorder);
}
}  // namespace async_upload_manager_tests
