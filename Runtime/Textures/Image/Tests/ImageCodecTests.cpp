/*
 * Tests the PNG, JPEG and EXR encoders and the PNG and JPEG decoders on images built in memory. An
 * image is encoded to a byte vector, and DecodeInto feeds those bytes, intact or damaged on
 * purpose, through a decoder into a new image for comparison. A failed decode is seen as an
 * invalid image together with a captured error report. EXR output is read back with tinyexr, and a
 * last test lets ImageMagick read files of all three kinds. Image row 0 is the bottom of the
 * picture while the files start at the top, so many expected values depend on the flip.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <tinyexr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/ImageEncoding.h"

namespace image_codec_tests
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Decodes into an Image of the format (rows flipped: row 0 the bottom);
// an invalid image when the decoder failed.
template <class Decoder>
void DecodeInto(const std::vector<uint8_t>& bytes, int32_t format, Image& out, bool flip = true)
{
    // The source only points into the caller's bytes, and the decoder reads through the source. It
    // is declared before the decoder so that it is destroyed after it.
    MemoryImageSource source{bytes.data(), bytes.size()};
    Decoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    // The size comes from the file's header, so the input must be set first, and the image gets
    // its memory before any pixel is decoded.
    out.ReformatImage(decoder.GetWidth(), decoder.GetHeight(), format);
    // Catches a header that cannot be read as well as a size for which no image could be made; in
    // either case there is nothing to decode into.
    if (decoder.IsFailed() || !out.IsValid())
        return;
    decoder.Decode(out.GetImageData(), out.GetRowBytes(), flip, format);
    // A failure in the middle of the pixels leaves an image of the right size with partial
    // contents. Reformatting it to 0 x 0 makes it invalid, so callers need only check IsValid.
    if (decoder.IsFailed())
        out.ReformatImage(0, 0, format);
}

// A gradient with distinct rows and a varying alpha.
void FillGradient(Image& image)
{
    // Writes four bytes per pixel, so the image must use a 4-byte format. The values stay within a
    // byte up to 7 columns and 5 rows: 6 * 40 and 4 * 60 are both 240.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 60);
            p[2] = uint8_t(100 + x + y);
            p[3] = uint8_t(255 - x * 10);
        }
}

std::vector<uint8_t> EncodePNG(const ImageReference& image)
{
    dynamic_array<uint8_t> out;
    // A non-fatal check: on failure the test is marked as failed but goes on with whatever bytes
    // the encoder left.
    EXPECT_TRUE(EncodeImageToPNG(image, out));
    return Bytes(out);
}

// IHDR must be the first chunk of a PNG, so the colour type has a fixed offset: 8 + 4 + 4 + 4 + 4
// + 1 = 25. The type is 2 for RGB and 6 for RGBA; a file too short to hold it gives -1.
int PngColorType(const std::vector<uint8_t>& png)
{
    return png.size() > 25 ? png[25] : -1;  // signature (8), IHDR length and type (8), width, height, depth
}

TEST(ImageCodecs, PNGRoundTripIsLossless)
{
    Image image(5, 3, kTexFormatRGBA32);
    FillGradient(image);
    const std::vector<uint8_t> png = EncodePNG(image);
    EXPECT_EQ(PngColorType(png), 6);
    Image decoded;
    DecodeInto<PngDecoder>(png, kTexFormatRGBA32, decoded);
    ASSERT_TRUE(decoded.IsValid());
    // 60 bytes are 5 x 3 pixels of 4 bytes, the whole image, compared exactly because PNG loses
    // nothing.
    EXPECT_EQ(std::memcmp(decoded.GetImageData(), image.GetImageData(), 60), 0);

    // Without flipping, the file's first row (the image's last) comes first.
    Image unflipped;
    DecodeInto<PngDecoder>(png, kTexFormatRGBA32, unflipped, false);
    // One row is 5 * 4 = 20 bytes, so this compares the first decoded row with image row 2, the
    // top of the picture.
    EXPECT_EQ(std::memcmp(unflipped.GetImageData(), image.GetRowPtr(2), 20), 0);
}

TEST(ImageCodecs, PNGOutputLayouts)
{
    Image image(2, 1, kTexFormatRGBA32);
    // All eight values differ, so a swapped channel or pixel cannot go unnoticed.
    const uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::memcpy(image.GetImageData(), pixels, 8);
    const std::vector<uint8_t> png = EncodePNG(image);
    struct Row
    {
        int32_t format;
        std::vector<uint8_t> expected;
    };
    const Row rows[] = {
        {kTexFormatBGRA32, {30, 20, 10, 40, 70, 60, 50, 80}},
        {kTexFormatARGB32, {40, 10, 20, 30, 80, 50, 60, 70}},
    };
    for (const Row& row : rows)
    {
        Image decoded;
        DecodeInto<PngDecoder>(png, row.format, decoded);
        ASSERT_TRUE(decoded.IsValid());
        EXPECT_EQ(std::vector<uint8_t>(decoded.GetImageData(), decoded.GetImageData() + 8), row.expected);
    }
    // RGB24 is not a PNG output format: the decoder fails without writing.
    ReportCapture capture;
    // The decoder is driven by hand here because the test needs its own output buffer, to see that
    // a refused format leaves it alone.
    MemoryImageSource source{png.data(), png.size()};
    PngDecoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    // 6 bytes hold the file's two pixels in RGB24, the layout being asked for.
    uint8_t untouched[6] = {1, 1, 1, 1, 1, 1};
    decoder.Decode(untouched, 6, true, kTexFormatRGB24);
    EXPECT_TRUE(decoder.IsFailed());
    EXPECT_EQ(untouched[0], 1);
    EXPECT_TRUE(capture.Contains("PNG image could not be decoded: unsupported output format"));
}

TEST(ImageCodecs, PNGEncodingConvertsFormats)
{
    // RGB565 writes an 8-bit RGB file; ARGB4444 an RGBA file with alpha x 17.
    Image rgb565(1, 1, kTexFormatRGB565);
    // All five red bits set and nothing else, which must come back as exactly 255 after widening.
    const uint16_t red = 0xF800;
    std::memcpy(rgb565.GetImageData(), &red, 2);
    const std::vector<uint8_t> rgbFile = EncodePNG(rgb565);
    EXPECT_EQ(PngColorType(rgbFile), 2);
    Image decoded;
    DecodeInto<PngDecoder>(rgbFile, kTexFormatRGBA32, decoded);
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_EQ(std::vector<uint8_t>(decoded.GetImageData(), decoded.GetImageData() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));

    Image argb4444(1, 1, kTexFormatARGB4444);
    const uint16_t value = 0x5F00;  // alpha 5, red 15
    std::memcpy(argb4444.GetImageData(), &value, 2);
    const std::vector<uint8_t> rgbaFile = EncodePNG(argb4444);
    EXPECT_EQ(PngColorType(rgbaFile), 6);
    DecodeInto<PngDecoder>(rgbaFile, kTexFormatRGBA32, decoded);
    ASSERT_TRUE(decoded.IsValid());
    // 5 * 17 = 85, which is the 4-bit value 0x5 repeated as 0x55.
    EXPECT_EQ(decoded.GetImageData()[3], 85);
}

// A 1-bit grey PNG (4 pixels: 1, 0, 1, 1) written with libpng directly.
std::vector<uint8_t> GreyOneBitPNG()
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vector is registered as the I/O pointer, and the callback appends each piece libpng
    // hands over, so the pieces end up in file order.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, size_t length) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, 4, 1, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The header chunks have to be written before the first row, and png_write_end closes the file
    // after the last.
    png_write_info(png, info);
    // 0xB0 is 1011 0000 in binary. The leftmost pixel is the highest bit, so the upper four bits
    // are the pixels and the lower four only pad the byte.
    uint8_t row[1] = {0xB0};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

TEST(ImageCodecs, PNGGreyOneBitExpandsToOpaqueGrey)
{
    Image decoded;
    DecodeInto<PngDecoder>(GreyOneBitPNG(), kTexFormatARGB32, decoded);
    ASSERT_TRUE(decoded.IsValid());
    // ARGB32 puts alpha first. A 1 bit expands to 255, not to 1, and the single black pixel is the
    // second group, 255, 0, 0, 0.
    const uint8_t expected[16] = {255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(decoded.GetImageData(), expected, 16), 0);
}

TEST(ImageCodecs, DamagedPNGFiles)
{
    Image image(4, 4, kTexFormatRGBA32);
    FillGradient(image);
    const std::vector<uint8_t> good = EncodePNG(image);

    // A bad CRC on the last chunk is ignored and the image decodes.
    std::vector<uint8_t> badCrc = good;
    // A PNG ends with the CRC of its IEND chunk, so flipping the last byte damages that checksum
    // and no pixel data.
    badCrc.back() ^= 0xFF;
    Image decoded;
    DecodeInto<PngDecoder>(badCrc, kTexFormatRGBA32, decoded);
    EXPECT_TRUE(decoded.IsValid());

    struct Row
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> huge = good;
    const uint8_t size[8] = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0};  // 100000 x 100000
    // Width and height follow the signature (8), the chunk length (4) and the type (4), so they
    // start at offset 16. They are big-endian: 0x000186A0 is 100000.
    std::memcpy(huge.data() + 16, size, 8);
    // Signature and header, then a text chunk that claims 32 MiB and ends
    // after 4 bytes: skipped (never sized from its length), then cut short.
    std::vector<uint8_t> hugeText(good.begin(), good.begin() + 33);
    // The first four bytes are the claimed length, 0x02000025, which is 32 MiB plus 37 bytes; only
    // the last four bytes here are chunk data.
    const uint8_t text[12] = {0x02, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'a', 'b', 'c', 0};
    hugeText.insert(hugeText.end(), text, text + 12);
    const Row rows[] = {
        {"a text chunk claiming 32 MiB", hugeText, "Read Error"},
        {"truncated in the data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "Read Error"},
        {"truncated in the header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "Read Error"},
        {"0x89 then garbage", {0x89, 'X', 'Y', 'Z', 1, 2, 3, 4, 5, 6, 7, 8}, "PNG image could not be decoded"},
        {"a 100000 x 100000 header", huge, "PNG image could not be decoded"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReportCapture capture;
        // The same image is reused for each row. DecodeInto always reformats it, so a valid result
        // from an earlier decode cannot be mistaken for this one's.
        DecodeInto<PngDecoder>(row.bytes, kTexFormatRGBA32, decoded);
        EXPECT_FALSE(decoded.IsValid());
        // A damaged file must produce one error and not a series, even though DecodeInto asks the
        // decoder for the width, the height and its state several times.
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find(row.message), std::string::npos) << capture.Reports()[0].message;
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
}

std::vector<uint8_t> EncodeJPG(const ImageReference& image, int quality)
{
    dynamic_array<uint8_t> out;
    EXPECT_TRUE(EncodeImageToJPG(image, out, quality));
    return Bytes(out);
}

TEST(ImageCodecs, JPEGRoundTripWithinTolerance)
{
    Image image(32, 24, kTexFormatRGB24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 10);
            p[2] = 128;
        }
    const std::vector<uint8_t> jpg = EncodeJPG(image, 95);
    ASSERT_GE(jpg.size(), 4u);
    // 0xFF 0xD8 is the marker that opens a JPEG file.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    for (int32_t format : {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatBGR24})
    {
        Image decoded;
        DecodeInto<JpegDecoder>(jpg, format, decoded);
        ASSERT_TRUE(decoded.IsValid());
        Image back(32, 24, kTexFormatRGB24);
        // Converting each result back to RGB24 lets one comparison serve the three formats, and a
        // decoder that mixed up red and blue would show as a large error.
        back.BlitImage(decoded, ImageBlitMode::Copy);
        int worst = 0;
        for (int i = 0; i < 32 * 24 * 3; ++i)
            worst = std::max(worst, std::abs(int(back.GetImageData()[i]) - int(image.GetImageData()[i])));
        // JPEG is lossy, so the largest difference over all channels is bounded instead of
        // expecting equal bytes.
        EXPECT_LE(worst, 8) << GetTextureFormatString(format);
    }
}

TEST(ImageCodecs, DamagedJPEGFiles)
{
    // Noisy enough that the scan data is most of the file.
    Image image(128, 128, kTexFormatRGB24);
    for (int i = 0; i < 128 * 128 * 3; ++i)
        image.GetImageData()[i] = uint8_t((i * 7919) >> 3);
    // Row 127 is the top of the picture and so the first row in the file. Its flat 200 is decoded
    // before the cut and gives a known value to look for.
    for (int x = 0; x < 128 * 3; ++x)
        image.GetRowPtr(127)[x] = 200;
    const std::vector<uint8_t> good = EncodeJPG(image, 75);

    // Cut in the middle: the header reads and the available part decodes.
    {
        ReportCapture capture;
        Image decoded;
        DecodeInto<JpegDecoder>(std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3), kTexFormatRGB24,
                                decoded);
        ASSERT_TRUE(decoded.IsValid()) << (capture.Reports().empty() ? "" : capture.Reports()[0].message);
        // The tolerance is wide because JPEG codes blocks of at least 8 rows, so the flat row
        // shares its blocks with the noisy rows below it.
        EXPECT_NEAR(decoded.GetRowPtr(127)[0], 200, 24);  // the first file row is the top row
    }

    std::vector<uint8_t> huge = good;
    // Looks for the start-of-frame marker 0xFF 0xC0. Two length bytes and one precision byte
    // follow it, which puts the height at i + 5, high byte first: 0x4E20 is 20000. Stopping at the
    // first match keeps the scan data unchanged.
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            huge[i + 5] = 0x4E;  // height 20000
            huge[i + 6] = 0x20;
            break;
        }
    struct Row
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"0xFF then garbage", {0xFF, 0x00, 0x12, 0x34, 0x56}},
        {"a 20000-row header", huge},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReportCapture capture;
        Image decoded;
        DecodeInto<JpegDecoder>(row.bytes, kTexFormatRGB24, decoded);
        EXPECT_FALSE(decoded.IsValid());
        ASSERT_EQ(capture.Reports().size(), 1u);
        // Searching backwards from position 0 can match only at position 0, so this checks that
        // the message starts with the text.
        EXPECT_EQ(capture.Reports()[0].message.rfind("JPEG image could not be decoded: ", 0), 0u);
    }
}

struct LoadedEXR
{
    int width = 0, height = 0;
    std::vector<float> rgba;
};

// Decodes with tinyexr to four floats per pixel. If loading fails, rgba stays empty, so callers
// check the size before they index it.
LoadedEXR LoadEXR(const std::vector<uint8_t>& bytes)
{
    LoadedEXR result;
    float* rgba = nullptr;
    const char* error = nullptr;
    if (LoadEXRFromMemory(&rgba, &result.width, &result.height, bytes.data(), bytes.size(), &error) == 0)
        result.rgba.assign(rgba, rgba + size_t(result.width * result.height * 4));
    // The pixels were copied into the vector above, so tinyexr's buffer can go. It is null when
    // nothing was loaded, which free accepts.
    std::free(rgba);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    return result;
}

TEST(ImageCodecs, EXREncoding)
{
    struct Row
    {
        const char* name;
        int32_t format;
        uint32_t flags;
        int channels;
        int compression;
    };
    // Flag 1 selects float channels instead of half, and 2, 4 and 8 ask for ZIP, RLE and PIZ,
    // which tinyexr numbers 3, 1 and 4. Flags 6 is 2 | 4, so both are requested and ZIP must win.
    // Without flag 1 even an RGBAFloat image is written as half.
    const Row rows[] = {
        {"RGBAHalf, half channels, no compression", kTexFormatRGBAHalf, 0, 4, 0},
        {"RGBAFloat as float, no compression", kTexFormatRGBAFloat, 1, 4, 0},
        {"flags 6 pick ZIP before RLE", kTexFormatRGBAFloat, 6, 4, 3},
        {"RLE", kTexFormatRGBAFloat, 4, 4, 1},
        {"PIZ", kTexFormatRGBAFloat, 8, 4, 4},
        {"RHalf has three channels", kTexFormatRHalf, 0, 3, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Image image(3, 2, row.format);
        Image source(3, 2, kTexFormatRGBAFloat);
        float* f = reinterpret_cast<float*>(source.GetImageData());
        // These values are all exact as half floats, so the checks below can expect equality for
        // half and float files alike.
        for (int i = 0; i < 6; ++i)
        {
            f[i * 4 + 0] = 0.5f * float(i);
            f[i * 4 + 1] = 0.25f;
            f[i * 4 + 2] = 2.0f;
            f[i * 4 + 3] = 0.75f;
        }
        image.BlitImage(source, ImageBlitMode::Copy);
        dynamic_array<uint8_t> out;
        ASSERT_TRUE(EncodeImageToEXR(image, out, row.flags));
        const std::vector<uint8_t> bytes = Bytes(out);
        ASSERT_GE(bytes.size(), 4u);
        // 0x76 0x2F are the first two bytes of the EXR magic number.
        EXPECT_EQ(bytes[0], 0x76);
        EXPECT_EQ(bytes[1], 0x2F);

        EXRVersion version;
        ASSERT_EQ(ParseEXRVersionFromMemory(&version, bytes.data(), bytes.size()), 0);
        EXRHeader header;
        InitEXRHeader(&header);
        const char* error = nullptr;
        ASSERT_EQ(ParseEXRHeaderFromMemory(&header, &version, bytes.data(), bytes.size(), &error), 0);
        EXPECT_EQ(header.num_channels, row.channels);
        EXPECT_EQ(header.compression_type, row.compression);
        EXPECT_EQ(header.pixel_types[0], (row.flags & 1) ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF);
        FreeEXRHeader(&header);

        const LoadedEXR loaded = LoadEXR(bytes);
        ASSERT_EQ(loaded.width, 3);
        ASSERT_EQ(loaded.height, 2);
        // Plane row 0 is the top of the picture: image row 1.
        EXPECT_FLOAT_EQ(loaded.rgba[0], 1.5f);
        if (row.format == kTexFormatRHalf)
        {
            EXPECT_FLOAT_EQ(loaded.rgba[1], 1.0f);  // green and blue the source lacked
            EXPECT_FLOAT_EQ(loaded.rgba[2], 1.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(loaded.rgba[1], 0.25f);
            EXPECT_FLOAT_EQ(loaded.rgba[3], 0.75f);
        }
    }
}

// Files our encoders write, as another reader sees them (where ImageMagick is
// installed).
TEST(ImageCodecs, IdentifyReadsOurFiles)
{
    OMBRA_REQUIRE_PROGRAMS("identify");
    Image rgba(7, 5, kTexFormatRGBA32);
    FillGradient(rgba);
    Image rgb(9, 4, kTexFormatRGB24);
    std::memset(rgb.GetImageData(), 90, 9 * 4 * 3);
    struct Row
    {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    dynamic_array<uint8_t> exr;
    EncodeImageToEXR(rgba, exr, kEXRFlagsCompressZIP);
    // The gradient has varying alpha and must be reported with an alpha channel, while the RGB24
    // image must be reported without one in both PNG and JPEG.
    const Row rows[] = {
        {"ombra-codec-test.png", EncodePNG(rgba), "7 5 srgba"},
        {"ombra-codec-test-rgb.png", EncodePNG(rgb), "9 4 srgb"},
        {"ombra-codec-test.jpg", EncodeJPG(rgb, 80), "9 4 srgb"},
        {"ombra-codec-test.exr", Bytes(exr), "7 5 rgba"},
    };
    // ImageMagick reads EXR only when built with OpenEXR.
    const bool readsEXR = std::system("identify -list format 2>/dev/null | grep -q '^ *EXR'") == 0;
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/ombra-codec-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        if (!readsEXR && std::string(row.file).ends_with(".exr"))
            continue;
        const std::string path = std::string(folder) + "/" + row.file;
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(row.bytes.data(), 1, row.bytes.size(), file);
        // Closing flushes the buffered bytes to disk, which must happen before identify opens the
        // file.
        std::fclose(file);
        const std::string command = "identify -format '%w %h %[channels]' '" + path + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        // Reads at most 127 bytes, and the comparison takes exactly the n bytes received, so extra
        // output would fail it too.
        const size_t n = std::fread(line, 1, sizeof(line) - 1, pipe);
        pclose(pipe);
        EXPECT_EQ(std::string(line, n), row.expected);
        // rmdir removes only an empty folder, so each file is deleted as soon as it has been
        // checked.
        std::remove(path.c_str());
    }
    rmdir(folder);
}
}  // namespace image_codec_tests
