// ombra-texture: inspection and conversion of texture data.
//
//   ombra-texture formats     prints the texture format table (value, name,
//                             bytes per pixel, size rule, block size, minimum
//                             size, classes: C compressed, A alpha, H half,
//                             F float, R HDR)
//   ombra-texture info FILE   prints "<width> <height> <format>" of a PNG,
//                             JPEG or EXR file
//   ombra-texture convert IN OUT [--size WxH] [--quality N]
//                             reads PNG, JPEG or EXR and writes PNG, JPG or
//                             EXR (by OUT's extension), optionally resized
//                             with the filtered resize
//
// Exit status: 0 on success, 1 on a failed command, 2 on a usage error.

#include <tinyexr.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/System/ProgramOptions.h"
#include "Platform/System/StoredFiles.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Gives the short code for the rule column of PrintFormats. The switch has no default, so a
// compiler that checks enum switches can point out an enumerator added without a code; a value
// outside the listed ones falls through to "?".
const char* SizeRuleName(TextureSizeRule rule)
{
    switch (rule)
    {
    case TextureSizeRule::None: return "-";
    case TextureSizeRule::Plain: return "U";
    case TextureSizeRule::Block8: return "B8";
    case TextureSizeRule::Block16: return "B16";
    case TextureSizeRule::PVRTC2: return "P2";
    case TextureSizeRule::PVRTC4: return "P4";
    case TextureSizeRule::ETC4: return "ETC4";
    case TextureSizeRule::ETC8: return "ETC8";
    case TextureSizeRule::ASTC: return "ASTC";
    case TextureSizeRule::YUY2: return "Y";
    }
    return "?";
}

int PrintFormats()
{
    std::printf("%-5s %-16s %5s %-5s %5s %5s  %s\n", "value", "name", "bytes", "rule", "block", "min", "classes");
    // The index is the value printed in the first column. Entry 0 is not listed, and entries with
    // a null name are gaps in the table.
    for (int32_t format = 1; format < kTexFormatCount; ++format)
    {
        const TextureFormatInfo& info = kTextureFormatTable[format];
        if (info.name == nullptr)
            continue;
        // All five letters with four spaces and the terminator take 10 of the 16 bytes. Each
        // further class adds two, so eight one-letter classes would fill the buffer exactly.
        char classes[16] = "";
        const struct
        {
            uint8_t bit;
            const char* letter;
        } letters[] = {{kTexClassCompressed, "C"},
                       {kTexClassAlpha, "A"},
                       {kTexClassHalf, "H"},
                       {kTexClassFloat, "F"},
                       {kTexClassHDR, "R"}};
        for (const auto& entry : letters)
            if (info.classes & entry.bit)
            {
                // The space goes in front of every letter but the first, so C and A give "C A"
                // with no trailing space.
                if (classes[0] != '\0')
                    std::strcat(classes, " ");
                std::strcat(classes, entry.letter);
            }
        std::printf("%-5d %-16s %5d %-5s %5d %5d  %s\n", format, info.name, info.bytesPerPixel,
                    SizeRuleName(info.sizeRule), info.blockSize, info.minimumSize, classes);
    }
    return 0;
}

// The largest image file read.
constexpr size_t kMaxImageFileBytes = size_t(256) << 20;

// Compares without regard to case by lowering the text only, so the suffix must be passed in lower
// case: "Photo.PNG" matches ".png", but nothing matches ".PNG".
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The sizes are unsigned: without this test, text.size() - n would wrap around for a text
    // shorter than the suffix.
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Works for a decoder class with SetInput, IsFailed, GetWidth, GetHeight and Decode. The image
// takes its size from the decoder, its pixel format from the caller.
template <class Decoder>
bool DecodeFile(const std::vector<uint8_t>& bytes, int32_t format, Image& image)
{
    // The decoder is handed the address of this source, which points into the caller's bytes, so
    // it is declared before the decoder and outlives it.
    MemoryImageSource source{bytes.data(), bytes.size()};
    Decoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    // Failure is asked for twice: here before the width and height are used, and again after
    // Decode, whose pixels count only if the decoder has still not failed.
    if (decoder.IsFailed())
        return false;
    image.ReformatImage(decoder.GetWidth(), decoder.GetHeight(), format);
    if (!image.IsValid())
        return false;
    decoder.Decode(image.GetImageData(), image.GetRowBytes(), true, format);
    return !decoder.IsFailed();
}

// tinyexr returns 0 on success and allocates four floats per pixel, 16 bytes, whatever channels
// the file has. The rows are copied in reverse: with a height of 4, source row 0 goes to image row
// 3 and source row 3 to image row 0.
bool DecodeEXR(const std::vector<uint8_t>& bytes, Image& image)
{
    float* rgba = nullptr;
    int width = 0, height = 0;
    const char* error = nullptr;
    const bool ok = LoadEXRFromMemory(&rgba, &width, &height, bytes.data(), bytes.size(), &error) == 0 && width > 0 &&
                    height > 0 && width <= kMaxDecodedImageSize && height <= kMaxDecodedImageSize;
    if (ok)
    {
        image.ReformatImage(width, height, kTexFormatRGBAFloat);
        // EXR rows run top-down; image row 0 is the bottom.
        for (int y = 0; y < height; ++y)
            std::memcpy(image.GetRowPtr(height - 1 - y), rgba + size_t(y) * size_t(width) * 4, size_t(width) * 16);
    }
    else if (error != nullptr)
        std::fprintf(stderr, "ombra-texture: %s\n", error);
    // The pixels come from malloc, hence free, which accepts the null left by a failed load. The
    // message has its own release function and is released only after it was printed.
    std::free(rgba);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    return ok;
}

// PNG (first byte 0x89), JPEG (0xFF) or EXR (magic 0x76 0x2F 0x31 0x01).
bool LoadImageFile(const char* path, Image& image)
{
    // Through the bounded reader: a regular file of at most the bound; a FIFO
    // or device is refused, never waited on.
    std::string text;
    std::string reason;
    switch (ReadFileBounded(path, kMaxImageFileBytes, text, reason))
    {
    case StoredFileRead::Read: break;
    // The reason is replaced here, then the case shares the message and the false return of the
    // two below.
    case StoredFileRead::Missing: reason = std::string(path) + ": there is no such file"; [[fallthrough]];
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: std::fprintf(stderr, "ombra-texture: cannot read %s\n", reason.c_str()); return false;
    }
    // The decoders take unsigned bytes, so the file's contents are copied; both copies live until
    // the function returns.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    // Stops an empty file before the signature tests, which look at the leading bytes.
    if (bytes.empty())
    {
        std::fprintf(stderr, "ombra-texture: cannot read %s: it is empty\n", path);
        return false;
    }
    if (LooksLikePNG(bytes.data(), bytes.size()))
        return DecodeFile<PngDecoder>(bytes, kTexFormatRGBA32, image);
    if (LooksLikeJPEG(bytes.data(), bytes.size()))
        return DecodeFile<JpegDecoder>(bytes, kTexFormatRGB24, image);
    if (bytes.size() >= 4 && bytes[0] == 0x76 && bytes[1] == 0x2F && bytes[2] == 0x31 && bytes[3] == 0x01)
        return DecodeEXR(bytes, image);
    std::fprintf(stderr, "ombra-texture: %s is not a PNG, JPEG or EXR file\n", path);
    return false;
}

// Decodes the whole image, so a damaged file gives 1 rather than a size. The format printed is
// that of the decoded image: a PNG is reported as RGBA32 and a JPEG as RGB24, even if the file is
// greyscale.
int PrintInfo(const char* path)
{
    Image image;
    if (!LoadImageFile(path, image))
        return 1;
    std::printf("%d %d %s\n", image.GetWidth(), image.GetHeight(), GetTextureFormatString(image.GetFormat()));
    return 0;
}

// Filled by the command line parser and by main. Width and height are either both positive or both
// 0, which means no resize; quality matters only for JPEG output.
struct ConvertOptions
{
    std::string in;
    std::string out;
    int width = 0;
    int height = 0;
    int quality = 75;
};

// Returns the exit status. The extension of the output is looked at after the input was read, so
// an unreadable input gives 1 even when the extension is wrong too.
int Convert(const ConvertOptions& options)
{
    const char* in = options.in.c_str();
    const std::string& out = options.out;
    const int width = options.width, height = options.height, quality = options.quality;
    Image image;
    if (!LoadImageFile(in, image))
        return 1;
    if (width > 0)
    {
        // The copy keeps the source's pixel format, so resizing does not change what the encoder
        // receives.
        Image resized(width, height, image.GetFormat());
        resized.BlitImage(image, ImageBlitMode::FilteredResize);
        image.SetImage(resized);
    }
    dynamic_array<uint8_t> bytes;
    bool encoded;
    if (EndsWith(out, ".png"))
        encoded = EncodeImageToPNG(image, bytes);
    else if (EndsWith(out, ".jpg") || EndsWith(out, ".jpeg"))
        encoded = EncodeImageToJPG(image, bytes, quality);
    else if (EndsWith(out, ".exr"))
        encoded = EncodeImageToEXR(image, bytes, kEXRFlagsCompressZIP);
    else
    {
        std::fprintf(stderr, "ombra-texture: %s: write .png, .jpg or .exr\n", out.c_str());
        return kUsageExitCode;
    }
    // Opening with "wb" empties an existing file, so it waits until encoding has succeeded. A
    // failed encoding leaves the file null and ends in the same message as a failed write.
    FILE* file = encoded ? std::fopen(out.c_str(), "wb") : nullptr;
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may reach the disk only at fclose, so a full disk can show up here. The file
    // is closed after a short write as well.
    if (file != nullptr)
        written &= std::fclose(file) == 0;
    if (!written)
    {
        std::fprintf(stderr, "ombra-texture: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-texture", "Inspects and converts texture data.\nExit status: 0 done, 1 a "
                                                "command failed, 2 usage.");
    CLI::App& app = commandLine.App();
    // Exactly one subcommand is accepted, so once formats and info are ruled out below, convert is
    // what remains.
    app.require_subcommand(1);
    CLI::App* formats = app.add_subcommand("formats", "Print the texture format table");
    // The options are bound to these variables by reference and filled during Parse, so they must
    // stay in scope until then.
    std::string infoFile;
    CLI::App* info = app.add_subcommand("info", "Print \"<width> <height> <format>\" of a PNG, JPEG or EXR file");
    info->add_option("file", infoFile, "The image")->type_name("FILE")->required();
    ConvertOptions convert;
    std::string size;
    CLI::App* convertCommand =
        app.add_subcommand("convert", "Read PNG, JPEG or EXR and write PNG, JPG or EXR (by OUT's extension)");
    convertCommand->add_option("in", convert.in, "The image to read")->type_name("IN")->required();
    convertCommand->add_option("out", convert.out, "The image to write")->type_name("OUT")->required();
    convertCommand->add_option("--size", size, "Resize to WxH with the filtered resize")->type_name("WxH");
    convertCommand->add_option("--quality", convert.quality, "JPEG quality")->type_name("N")->check(CLI::Range(1, 100));
    // A negative result means carry on; anything else is the exit status to end with.
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;

    if (*formats)
        return PrintFormats();
    if (*info)
        return PrintInfo(infoFile.c_str());
    if (!size.empty())
    {
        // Catches anything after the height: "640x480" converts two fields and passes, "640x480px"
        // converts three and "640" only one, and both are refused. Numbers may already be stored
        // in convert by then, but the return keeps them from being used.
        char tail = 0;
        if (std::sscanf(size.c_str(), "%dx%d%c", &convert.width, &convert.height, &tail) != 2 || convert.width <= 0 ||
            convert.height <= 0 || convert.width > kMaxDecodedImageSize || convert.height > kMaxDecodedImageSize)
            return commandLine.Fail("--size needs WxH, each from 1 to " + std::to_string(kMaxDecodedImageSize));
    }
    return Convert(convert);
}
