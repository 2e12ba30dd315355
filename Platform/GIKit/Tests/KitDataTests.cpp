// The kit's stored forms: every kind written by its writer reads back; wrong
// magic, wrong version, truncated files and lengths beyond the file are
// refused with the reader's message (or silently where the kind has none).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Platform/GIKit/GeoRGBXTexture.h"
#include "Platform/GIKit/Tests/KitTestSupport.h"

namespace gikit_data_test
{
using namespace gikit_test;
using Bytes = std::vector<uint8_t>;

const Geo::GeoGuid kId{0x1122334455667788ull, 0x99aabbccddeeff00ull};

// One kind: its writer's bytes of the test system and its reader (true
// when the reader produced an object, which it releases).
struct Kind
{
    const char* name;
    const char* reader;  // the message prefix; null for a kind without messages
    std::function<Bytes(const TestSystemData&)> write;
    std::function<bool(Geo::IGeoInputStream&)> read;
    // True when the bytes open with a magic word and a version word, four bytes each. The magic
    // and version tests apply only to these kinds.
    bool framed;
};

// Runs a writer against a memory stream and returns a copy of its bytes. A writer that returns
// false marks the test as failed, but the bytes written so far are still returned.
Bytes Written(const std::function<bool(Geo::IGeoStream&)>& write)
{
    Geo::GeoMemoryStream stream;
    EXPECT_TRUE(write(stream));
    return stream.GetBytes();
}

std::vector<Kind> Kinds()
{
    using namespace Enlighten;
    return {
        {"iws", "ReadInputWorkspace",
         [](const TestSystemData& d) {
             return Written([&](Geo::IGeoStream& s) { return WriteInputWorkspace(s, *d.workspace); });
         },
         [](Geo::IGeoInputStream& s) {
             InputWorkspace* w = ReadInputWorkspace(s, kAllSections);
             // Release is called before the result is known, so it also receives null whenever the
             // reader refuses the file. The other readers in this table rely on the same.
             ReleaseInputWorkspace(w);
             return w != nullptr;
         },
         true},
        {"rsc", "ReadRadSystemCore",
         [](const TestSystemData& d) {
             return Written([&](Geo::IGeoStream& s) { return WriteRadSystemCore(s, *d.core); });
         },
         [](Geo::IGeoInputStream& s) {
             // Mask 4 asks for the texel section alone. The truncation cases below therefore also
             // require a refusal when the missing bytes belong to a section that is not loaded.
             RadSystemCore* c = ReadRadSystemCore(s, 4);
             ReleaseRadSystemCore(c);
             return c != nullptr;
         },
         true},
        {"caw", "ReadClusterAlbedoWorkspaceMaterialData",
         [](const TestSystemData& d) {
             return Written(
                 [&](Geo::IGeoStream& s) { return WriteClusterAlbedoWorkspaceMaterialData(s, *d.materials); });
         },
         [](Geo::IGeoInputStream& s) {
             ClusterAlbedoWorkspaceMaterialData* m = ReadClusterAlbedoWorkspaceMaterialData(s);
             ReleaseClusterAlbedoWorkspaceMaterialData(m);
             return m != nullptr;
         },
         true},
        {"rpc", "ReadRadProbeSetCore",
         [](const TestSystemData&) {
             const float visibility[3] = {1, 0.5f, 0};
             RadProbeSetCore* core = CreateRadProbeSetCore(kId, 3, visibility);
             Bytes bytes = Written([&](Geo::IGeoStream& s) { return WriteRadProbeSetCore(s, *core); });
             ReleaseRadProbeSetCore(core);
             return bytes;
         },
         [](Geo::IGeoInputStream& s) {
             RadProbeSetCore* c = ReadRadProbeSetCore(s, kAllSections);
             ReleaseRadProbeSetCore(c);
             return c != nullptr;
         },
         true},
        {"vis", nullptr,
         [](const TestSystemData& d) {
             return Written([&](Geo::IGeoStream& s) { return WritePrecomputedVisibilityData(s, *d.visibility); });
         },
         [](Geo::IGeoInputStream& s) {
             PrecomputedVisibilityData* v = ReadPrecomputedVisibilityData(s);
             ReleasePrecomputedVisibilityData(v);
             return v != nullptr;
         },
         false},
    };
}

bool ReadBytes(const Kind& kind, const Bytes& bytes)
{
    Geo::GeoMemoryStream stream(bytes.data(), bytes.size());
    return kind.read(stream);
}

// Builds the full expected text, such as "ReadInputWorkspace failed : corrupt data". The kind must
// have a reader name, since a std::string cannot be made from null; callers test for that first.
std::string Message(const Kind& kind, const char* what)
{
    return std::string(kind.reader) + " failed : " + what;
}

TEST(GIKitData, EveryKindReadsBackWhatItsWriterWrote)
{
    TestSystemData data(kId, 8);
    // One capture spans the whole loop, so a message from any reader on a good file fails the test
    // at the end.
    ErrorCapture errors;
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(ReadBytes(kind, kind.write(data)));
    }
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(GIKitData, FramedKindsStartWithMagicAndTheirVersion)
{
    TestSystemData data(kId, 8);
    const std::vector<std::pair<const char*, uint32_t>> versions = {{"iws", 16}, {"rsc", 37}, {"caw", 12}, {"rpc", 40}};
    for (const Kind& kind : Kinds())
    {
        if (!kind.framed)
            continue;
        const Bytes bytes = kind.write(data);
        uint32_t head[2];
        // Copying the first eight bytes avoids reading a byte buffer through a uint32_t pointer.
        // The words are compared in the machine's own byte order.
        std::memcpy(head, bytes.data(), 8);
        EXPECT_EQ(head[0], 0xAD105174u) << kind.name;
        // Versions are matched by kind name. A framed kind without a row here has only its magic
        // checked, so a new kind needs a row, and a version change in a writer needs its number
        // changed here.
        for (const auto& [name, version] : versions)
        {
            if (std::string(name) == kind.name)
            {
                EXPECT_EQ(head[1], version) << kind.name;
            }
        }
    }
}

TEST(GIKitData, RefusedFilesGiveTheReadersMessages)
{
    TestSystemData data(kId, 8);
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        const Bytes good = kind.write(data);
        struct Case
        {
            const char* name;
            Bytes bytes;
            const char* message;  // null: refused silently
        };
        // The cuts leave an empty file, a file ending inside the first word, one ending inside the
        // second word (for framed kinds), one cut at half its size, and one lacking only its last
        // byte.
        std::vector<Case> cases;
        // Truncated anywhere: corrupt.
        for (size_t cut : {size_t(0), size_t(3), size_t(6), good.size() / 2, good.size() - 1})
            cases.push_back({"truncated", Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut)), "corrupt data"});
        if (kind.framed)
        {
            Bytes magic = good;
            magic[0] ^= 0xFF;
            cases.push_back({"wrong magic", magic, "invalid data format"});
            Bytes version = good;
            // Byte 4 is the first byte of the version word. On a little-endian machine this turns
            // version 16 into 17. The null message means the reader must refuse another version
            // without reporting an error.
            version[4] += 1;
            cases.push_back({"wrong version", version, nullptr});
        }
        // A stated length far beyond the file: refused before it is allocated.
        Bytes huge = good;
        // The offset of the first block's length: 8 bytes of magic and version, the kind's header,
        // then 4 bytes of tag and flags. That gives 8 + 16 + 4 = 28 for iws and caw, and 8 + 192 +
        // 4 = 204 for rpc. The unframed kind begins with the length itself, so its offset is 0.
        const size_t lengthAt = kind.framed ? (std::string(kind.name) == "rpc" ? 8 + 192 + 4 : 8 + 16 + 4) : 0;
        // This kind has a 48-byte header, so its first length lies at 8 + 48 + 4 = 60 and lengthAt
        // is not used. A change to any header size must be repeated in these offsets, or the case
        // overwrites some other field.
        if (std::string(kind.name) == "rsc")
        {
            const uint32_t length = 0x0FFFFFF0u;
            std::memcpy(&huge[8 + 48 + 4], &length, 4);
        }
        else
        {
            const uint32_t length = 0x0FFFFFF0u;
            std::memcpy(&huge[lengthAt], &length, 4);
        }
        cases.push_back({"length beyond the file", huge, "corrupt data"});

        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A fresh capture for each case clears the shared message list, so the comparison
            // below sees this case's messages only.
            ErrorCapture errors;
            EXPECT_FALSE(ReadBytes(kind, c.bytes));
            // Silence is expected from the kind without messages in every case, and from the
            // others for a wrong version. Otherwise exactly one message must arrive, so a reader
            // that reports the same failure twice also fails here.
            if (kind.reader == nullptr || c.message == nullptr)
            {
                EXPECT_TRUE(errors.Messages().empty());
            }
            else
            {
                EXPECT_EQ(errors.Messages(), std::vector<std::string>{Message(kind, c.message)});
            }
        }
    }
}

TEST(GIKitData, RadiosityCoreLoadsOnlyTheTexelSection)
{
    TestSystemData data(kId, 8);
    const Bytes bytes = Written([&](Geo::IGeoStream& s) { return Enlighten::WriteRadSystemCore(s, *data.core); });
    Geo::GeoMemoryStream stream(bytes.data(), bytes.size());
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 4);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->m_Header.m_SystemId, kId);
    EXPECT_EQ(core->m_Sections[0].data, nullptr);  // mask 8, skipped
    EXPECT_NE(core->GetOutputTexels(), nullptr);   // mask 4
    EXPECT_EQ(core->m_Sections[2].data, nullptr);  // mask 1
    // 64 texels of 16 bytes: three floats of position and one packed 32-bit normal.
    EXPECT_EQ(std::memcmp(core->GetOutputTexels(), data.core->GetOutputTexels(), 64 * 16), 0);
    // Skipped sections must still be stepped over, leaving the stream at the end of the file, so
    // that data stored after the core could be read next.
    EXPECT_EQ(stream.Tell(), int64_t(bytes.size()));
    int32_t w = 0, h = 0;
    EXPECT_TRUE(Enlighten::GetTextureSize(core, 1, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    Enlighten::ReleaseRadSystemCore(core);
}

TEST(GIKitData, GuidsOrderByTheirFirstHalfThenTheSecondAsUnsignedNumbers)
{
    struct Row
    {
        Geo::GeoGuid a, b;
        bool less;
    };
    // The first half decides whenever the halves differ, so {1, 9} comes before {2, 0}. Equal ids
    // are not less than each other, which ordered containers need.
    const Row rows[] = {
        {{1, 9}, {2, 0}, true},     {{2, 0}, {1, 9}, false},
        {{1, 1}, {1, 2}, true},     {{~0ull, 0}, {1, 0}, false},  // unsigned: the top bit is large
        {{0, ~0ull}, {1, 0}, true}, {{3, 3}, {3, 3}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.a < row.b, row.less) << row.a.A << "," << row.a.B;
    // 32 hexadecimal digits and the terminator.
    char text[33];
    Geo::GeoGuidToString(Geo::GeoGuid{0x7766554433221100ull, 0xffeeddccbbaa9988ull}, text);
    // Each half is printed from its lowest byte upwards: 0x7766554433221100 gives
    // 0011223344556677.
    EXPECT_STREQ(text, "00112233445566778899aabbccddeeff");
}

TEST(GIKitData, RgbxTextureRoundTripsAndRefusesWhatItCannotHold)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(texture->Init(3, 2));
    for (int i = 0; i < 6; ++i)
        texture->GetPixels()[i] = 0x01020304u * uint32_t(i + 1);
    Geo::GeoMemoryStream out;
    ASSERT_TRUE(texture->Save(out));
    const Bytes bytes = out.GetBytes();
    // 12 bytes of header, then 3 x 2 texels of 4 bytes.
    EXPECT_EQ(bytes.size(), 12u + 24u);

    Geo::GeoRGBXTexture* loaded = Geo::GeoRGBXTexture::Create();
    Geo::GeoMemoryStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded->Load(in, -1));
    EXPECT_EQ(loaded->GetWidth(), 3);
    EXPECT_EQ(loaded->GetHeight(), 2);
    EXPECT_EQ(std::memcmp(loaded->GetPixels(), texture->GetPixels(), 24), 0);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int32_t maxSide;
    };
    Bytes magic = bytes;
    magic[0] = 0;
    Bytes huge = bytes;
    const uint32_t side = 4000;
    // Width and height are stored at bytes 4 and 8. Sides of 4000 claim 64,000,000 bytes of texels
    // where the file holds 24.
    std::memcpy(&huge[4], &side, 4);
    std::memcpy(&huge[8], &side, 4);
    const Case cases[] = {{"wrong magic", magic, -1},
                          {"short", Bytes(bytes.begin(), bytes.end() - 1), -1},
                          {"sides beyond the file", huge, -1},
                          {"above the caller's limit", bytes, 2}};
    // The same texture is reused and still holds the good 3 x 2 image when the first case runs. A
    // failed load must therefore drop the earlier image, not merely leave a new object empty. The
    // last case is a valid file refused because its width of 3 exceeds the limit of 2.
    for (const Case& c : cases)
    {
        Geo::GeoMemoryStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(loaded->Load(stream, c.maxSide)) << c.name;
        EXPECT_EQ(loaded->GetWidth(), 0) << c.name;
        EXPECT_EQ(loaded->GetPixels(), nullptr) << c.name;
    }
    loaded->Release();
    texture->Release();
}

TEST(GIKitData, EncodingsRoundTripWithinTheirPrecision)
{
    const float values[][3] = {{0, 0, 0}, {1, 0.5f, 0.25f}, {4.9f, 0.1f, 2}, {100, 50, 0.001f}};
    for (const auto& value : values)
    {
        float rgb[3];
        Enlighten::DecodeRgb9e5(Enlighten::EncodeRgb9e5(value), rgb);
        // The three channels share one exponent, so the permitted error follows the largest
        // channel. For {100, 50, 0.001} it is about 0.39, and the smallest channel may come back
        // as zero.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], value[c], std::max(value[0], std::max(value[1], value[2])) / 256.0f + 1e-6f);
        // The row with 100 and 50 is left out here; RGBM is tested only on channels up to 5, with
        // an error of about 0.02 allowed.
        if (value[0] <= 5 && value[1] <= 5 && value[2] <= 5)
        {
            Enlighten::DecodeRgbm(Enlighten::EncodeRgbm(value), rgb);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(rgb[c], value[c], 5.0f / 255.0f * 1.01f);
        }
    }
}
}  // namespace gikit_data_test
