// PNG, JPG and EXR encoders. The libpng and libjpeg calls that may long-jump
// run in *Glue functions holding only plain C state.

#include "Runtime/Textures/Image/ImageEncoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/Image.h"

// Encoders hand over many pieces, and the 1.5 times step keeps that from reallocating for each of
// them: with capacity 4096 and size 4000, adding 200 bytes needs 4200, so 6144 is reserved. The
// data must not point into output, because growing may move its storage.
void AppendBytes(dynamic_array<uint8_t>& output, const void* data, size_t size)
{
    // This also keeps a null data pointer with a zero size away from memcpy.
    if (size == 0)
        return;
    const size_t needed = output.size() + size;
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    // The old size is read before the resize, since it marks where the new bytes go.
    const size_t old = output.size();
    output.resize_uninitialized(needed);
    std::memcpy(output.data() + old, data, size);
}

namespace
{
// The image itself when it already has the format, else a converted copy.
class ConvertedImage
{
public:
    // When the format already matches, the view refers to the caller's pixels, so the source image
    // must outlive this object. Encoders test Get().IsValid() before using the result, because a
    // conversion may leave them without pixels.
    ConvertedImage(const ImageReference& image, int32_t format)
    {
        if (image.GetFormat() == format)
            m_View = image;
        else
        {
            m_Copy.ReformatImage(image.GetWidth(), image.GetHeight(), format, true);
            m_Copy.BlitImage(image, ImageBlitMode::Copy);
            m_View = m_Copy;
        }
    }
    const ImageReference& Get() const { return m_View; }

private:
    // Holds the converted pixels for as long as the view is in use; it stays unused when the
    // format already matched.
    Image m_Copy;
    ImageReference m_View;
};
}  // namespace

// --- PNG -----------------------------------------------------------------------

extern "C"
{
    // libpng requires that an error handler does not return. The jump lands at the setjmp in
    // PngWriteGlue, and the message is dropped.
    static void PngWriteErrorGlue(png_structp png, png_const_charp)
    {
        png_longjmp(png, 1);
    }
    // The empty handler silences warnings; given a null one, libpng would use its own, which
    // prints them.
    static void PngWriteWarningGlue(png_structp, png_const_charp) {}
    // The io pointer is the output array given to png_set_write_fn. The bytes are copied at once,
    // so libpng may reuse its buffer after the call.
    static void PngWriteDataGlue(png_structp png, png_bytep data, size_t length)
    {
        AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
    }
    // Memory needs no flush, but the function must exist: for a null one libpng falls back to a
    // flush that treats the io pointer as a FILE.
    static void PngFlushGlue(png_structp) {}
}

// Takes height row pointers, each to at least width times 3 bytes for RGB or 4 for RGBA, as the
// depth is fixed at 8 bits. The rows stay the caller's, so a jump out of libpng leaves nothing
// here to free but its own structs.
static bool PngWriteGlue(const uint8_t* const* rows, uint32_t width, uint32_t height, int colorType,
                         dynamic_array<uint8_t>* output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteErrorGlue, PngWriteWarningGlue);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must be armed before the first call that can raise an error. Neither png nor info changes
    // after this point, so both still hold their values when the jump returns here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, output, PngWriteDataGlue, PngFlushGlue);
    // Level 1 is zlib's fastest setting; it gives up some file size for speed.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The header has to be complete before this call, and this call has to come before the first
    // row.
    png_write_info(png, info);
    for (uint32_t k = 0; k < height; ++k)
        png_write_row(png, rows[k]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Row pointers from the last image row to the first (TempAlloc).
static const uint8_t** TopDownRows(const ImageReference& image)
{
    const int32_t height = image.GetHeight();
    // The caller frees the array with the same kMemTempAlloc label. For height 3 it points at rows
    // 2, 1 and 0; the pixels themselves are not copied, so the image must outlive it.
    const uint8_t** rows =
        static_cast<const uint8_t**>(AllocateMemory(sizeof(uint8_t*) * size_t(height), 16, kMemTempAlloc));
    if (rows != nullptr)
        for (int32_t k = 0; k < height; ++k)
            rows[k] = image.GetRowPtr(height - 1 - k);
    return rows;
}

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    if (!image.IsValid())
        return false;
    // The format decides this, not the pixel values: a fully opaque RGBA image still gets an alpha
    // channel.
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    const ConvertedImage converted(image, alpha ? kTexFormatRGBA32 : kTexFormatRGB24);
    if (!converted.Get().IsValid())
        return false;
    // Room for the first small chunks, so that they do not each grow the array.
    output.reserve(output.size() + 4096);
    const uint8_t** rows = TopDownRows(converted.Get());
    if (rows == nullptr)
        return false;
    PngWriteGlue(rows, uint32_t(image.GetWidth()), uint32_t(image.GetHeight()),
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, &output);
    // Reached on library errors too, because the jump ends inside PngWriteGlue.
    FreeMemory(rows, kMemTempAlloc);
    return !output.empty();
}

// --- JPG -----------------------------------------------------------------------

namespace
{
// The size of the staging buffer between libjpeg and the output array. The init, empty and term
// callbacks all count with it, so it must equal the size allocated in EncodeImageToJPG.
constexpr size_t kJpegOutputBufferSize = 0xFFFF;

struct JpegDestination
{
    // Must stay the first member: the callbacks cast cinfo->dest back to the whole struct.
    jpeg_destination_mgr pub;
    dynamic_array<uint8_t>* output;
    JOCTET* buffer;
    // Set when compression finishes: how many bytes of the last, partly filled buffer are still to
    // be appended.
    size_t lastBytes;
};

struct JpegWriteError
{
    // Must stay first as well, for the cast from cinfo->err.
    jpeg_error_mgr pub;
    jmp_buf jump;
};
}  // namespace

extern "C"
{
    // Replaces libjpeg's default handler, which ends the process.
    static void JpegWriteErrorExitGlue(j_common_ptr cinfo)
    {
        longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1);
    }
    static void JpegWriteMessageGlue(j_common_ptr) {}

    static void JpegInitDestinationGlue(j_compress_ptr cinfo)
    {
        JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
        d->pub.next_output_byte = d->buffer;
        d->pub.free_in_buffer = kJpegOutputBufferSize;
    }

    static boolean JpegEmptyBufferGlue(j_compress_ptr cinfo)
    {
        JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
        // libjpeg calls this only when the buffer is full and expects all of it to be written,
        // whatever free_in_buffer says at that moment.
        AppendBytes(*d->output, d->buffer, kJpegOutputBufferSize);
        d->pub.next_output_byte = d->buffer;
        d->pub.free_in_buffer = kJpegOutputBufferSize;
        // TRUE means the buffer was emptied; FALSE would ask libjpeg to suspend.
        return TRUE;
    }

    static void JpegTermDestinationGlue(j_compress_ptr cinfo)
    {
        JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
        // With 65000 bytes still free, 535 are left over for JpegWriteGlue to append.
        d->lastBytes = kJpegOutputBufferSize - d->pub.free_in_buffer;
    }
}

static bool JpegWriteGlue(jpeg_compress_struct* cinfo, JpegWriteError* error, JpegDestination* destination,
                          const uint8_t* const* rows, uint32_t width, uint32_t height, int quality)
{
    // The error manager is installed before the setjmp and the create call, since creating can
    // already raise an error.
    cinfo->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = JpegWriteErrorExitGlue;
    error->pub.output_message = JpegWriteMessageGlue;
    if (setjmp(error->jump))
    {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    // Creation clears the struct except for a few fields such as err, so the destination and image
    // settings must come after it.
    jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    destination->pub.init_destination = JpegInitDestinationGlue;
    destination->pub.empty_output_buffer = JpegEmptyBufferGlue;
    destination->pub.term_destination = JpegTermDestinationGlue;
    cinfo->dest = &destination->pub;
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and also set a quality of their own, so this belongs
    // after the colour space and before jpeg_set_quality.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, FALSE);
    jpeg_start_compress(cinfo, TRUE);
    for (uint32_t k = 0; k < height; ++k)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rows[k]);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    // Finishing runs JpegTermDestinationGlue, so lastBytes is valid only from here on.
    jpeg_finish_compress(cinfo);
    AppendBytes(*destination->output, destination->buffer, destination->lastBytes);
    jpeg_destroy_compress(cinfo);
    return true;
}

bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality)
{
    if (!image.IsValid())
        return false;
    const ConvertedImage converted(image, kTexFormatRGB24);
    if (!converted.Get().IsValid())
        return false;
    const uint8_t** rows = TopDownRows(converted.Get());
    JOCTET* buffer = static_cast<JOCTET*>(AllocateMemory(kJpegOutputBufferSize, 16, kMemMallocFree));
    bool written = false;
    if (rows != nullptr && buffer != nullptr)
    {
        jpeg_compress_struct cinfo;
        JpegWriteError error;
        JpegDestination destination;
        // Zeroed so that jpeg_destroy_compress finds no memory manager if creation fails early.
        std::memset(&cinfo, 0, sizeof(cinfo));
        std::memset(&destination, 0, sizeof(destination));
        destination.output = &output;
        destination.buffer = buffer;
        written = JpegWriteGlue(&cinfo, &error, &destination, rows, uint32_t(image.GetWidth()),
                                uint32_t(image.GetHeight()), std::clamp(quality, 1, 100));
    }
    FreeMemory(buffer, kMemMallocFree);
    FreeMemory(rows, kMemTempAlloc);
    return written && !output.empty();
}

// --- EXR -----------------------------------------------------------------------

bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, uint32_t flags)
{
    if (!image.IsValid())
        return false;
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    const int32_t format = image.GetFormat() == kTexFormatRGBAFloat || image.GetFormat() == kTexFormatRGBFloat
                               ? image.GetFormat()
                               : (alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat);
    const ConvertedImage converted(image, format);
    const ImageReference& source = converted.Get();
    if (!source.IsValid())
        return false;

    const int32_t width = source.GetWidth(), height = source.GetHeight();
    // Components counts the floats per source pixel, while channels counts what the file gets.
    const int components = format == kTexFormatRGBAFloat ? 4 : 3;
    const int channels = alpha ? 4 : 3;
    const size_t planeFloats = size_t(width) * size_t(height);
    // Four planes are reserved even without alpha, because the loop below fills all four.
    float* planes = static_cast<float*>(AllocateMemory(planeFloats * sizeof(float) * 4, 16, kMemTempAlloc));
    if (planes == nullptr)
        return false;
    // Planes red, green, blue, alpha; plane row 0 is the top of the picture.
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* src = source.GetRowPtr(height - 1 - row);
        for (int32_t x = 0; x < width; ++x)
        {
            // Alpha starts at 1 and keeps it when the source has three components, as the copy
            // then covers only 12 bytes.
            float pixel[4] = {0, 0, 0, 1};
            std::memcpy(pixel, src + size_t(x) * size_t(components) * 4, size_t(components) * 4);
            for (int c = 0; c < 4; ++c)
                planes[size_t(c) * planeFloats + size_t(row) * size_t(width) + size_t(x)] = pixel[c];
        }
    }

    // Channel order A (when present), B, G, R.
    unsigned char* images[4];
    EXRChannelInfo infos[4];
    int pixelTypes[4], requestedTypes[4];
    std::memset(infos, 0, sizeof(infos));
    const int order[4] = {3, 2, 1, 0};
    const char* names[4] = {"A", "B", "G", "R"};
    int n = 0;
    // Without alpha, i runs from 1 while n starts at 0, so B, G and R fill slots 0 to 2 from
    // planes 2, 1 and 0.
    for (int i = alpha ? 0 : 1; i < 4; ++i, ++n)
    {
        images[n] = reinterpret_cast<unsigned char*>(planes + size_t(order[i]) * planeFloats);
        std::snprintf(infos[n].name, sizeof(infos[n].name), "%s", names[i]);
        pixelTypes[n] = TINYEXR_PIXELTYPE_FLOAT;
        requestedTypes[n] = (flags & kEXRFlagsOutputAsFloat) ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }
    EXRHeader header;
    InitEXRHeader(&header);
    EXRImage exrImage;
    InitEXRImage(&exrImage);
    // The image and header only borrow these local arrays, so tinyexr's own free functions must
    // not be run on them.
    exrImage.images = images;
    exrImage.width = width;
    exrImage.height = height;
    exrImage.num_channels = channels;
    header.num_channels = channels;
    header.channels = infos;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requestedTypes;
    header.compression_type = (flags & kEXRFlagsCompressZIP)   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & kEXRFlagsCompressRLE) ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & kEXRFlagsCompressPIZ) ? TINYEXR_COMPRESSIONTYPE_PIZ
                                                               : TINYEXR_COMPRESSIONTYPE_NONE;
    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exrImage, &header, &memory, &error);
    if (size > 0 && memory != nullptr)
    {
        output.reserve(output.size() + size);
        AppendBytes(output, memory, size);
    }
    // tinyexr allocates the result with malloc, so it goes back through free and not through the
    // engine's allocator.
    std::free(memory);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    FreeMemory(planes, kMemTempAlloc);
    return size > 0 && !output.empty();
}
