// PNG and JPEG decoders.
//
// Every library call that may long-jump runs in a function of its own
// (Png*Glue, Jpeg*Glue) whose locals are plain C values; the C++ side only
// looks at the returned flag, then reports and releases.

#include "Runtime/Textures/Image/ImageDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/TextureFormat.h"

// Decodes PNG and JPEG data into the caller's pixel rows in two phases, pulling the bytes through
// a read callback. SetInput stores the callback and runs ReadHeader, which opens the library's
// decompressor, checks the size and publishes it in m_Width and m_Height. Decode then resumes from
// that same m_State, converts to the requested channel order and releases the state, so one header
// read serves one decode. Failures go through Fail, which sets m_Failed and makes later ReadHeader
// and Decode calls return at once. The callback and its user data must stay valid until Decode
// returns, because pixel data is still read then.
size_t MemoryImageSource::Read(void* userData, void* destination, size_t count)
{
    MemoryImageSource* source = static_cast<MemoryImageSource*>(userData);
    // Clamps to what is left: with 10 bytes remaining, a request for 16 copies 10 and returns 10,
    // and the next request returns 0. Callers recognise the end by the short count.
    const size_t n = count < source->remaining ? count : source->remaining;
    if (n > 0)
    {
        std::memcpy(destination, source->data, n);
        source->data += n;
        source->remaining -= n;
    }
    return n;
}

void ImageDecoder::SetInput(ImageReadCallback reader, void* userData)
{
    m_Reader = reader;
    m_ReaderData = userData;
    ReadHeader();
}

// Without a reader this looks like an empty input, which PNG turns into a read error and JPEG into
// an immediate end-of-image marker.
size_t ImageDecoder::ReadInput(void* destination, size_t count)
{
    return m_Reader != nullptr ? m_Reader(m_ReaderData, destination, count) : 0;
}

// Does not release the decoder's state. Callers pass messages stored inside that state, so they
// must call Release after Fail, not before.
void ImageDecoder::Fail(const char* kind, const char* reason)
{
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
    ErrorStringFormat("%s image could not be decoded: %s", kind, reason);
}

static bool IsTooLarge(uint32_t width, uint32_t height)
{
    // The comparison is unsigned and comes before the sizes are cast to int32_t, so a header value
    // such as 0x80000000 is refused here instead of turning into a negative size.
    return width > uint32_t(kMaxDecodedImageSize) || height > uint32_t(kMaxDecodedImageSize);
}

// Row pointers for `height` rows, flipped when asked (TempAlloc).
static uint8_t** MakeRowPointers(uint8_t* pixels, int32_t rowBytes, int32_t height, bool flip)
{
    // The flip lives only in this table; the decoders always write row 0 first. With height 3 and
    // flip, rows[0] is pixels + 2 * rowBytes and rows[2] is pixels. The caller frees the table.
    uint8_t** rows = static_cast<uint8_t**>(AllocateMemory(sizeof(uint8_t*) * size_t(height), 16, kMemTempAlloc));
    if (rows != nullptr)
        for (int32_t k = 0; k < height; ++k)
            rows[k] = pixels + ptrdiff_t(flip ? height - 1 - k : k) * rowBytes;
    return rows;
}

// --- PNG -----------------------------------------------------------------------

struct PngDecoder::State
{
    // ReadHeader zeroes the whole struct, so a null png or info means that object was never
    // created; Release depends on this.
    png_structp png;
    png_infop info;
    char message[256];
};

extern "C"
{
    static void PngErrorGlue(png_structp png, png_const_charp message)
    {
        // The text is copied into the state, cut to 255 characters, because the state outlives the
        // jump and the caller reports from it. libpng requires an error handler not to return,
        // hence the jump.
        PngDecoder::State* state = static_cast<PngDecoder::State*>(png_get_error_ptr(png));
        std::snprintf(state->message, sizeof(state->message), "%s", message != nullptr ? message : "error");
        png_longjmp(png, 1);
    }

    static void PngWarningGlue(png_structp, png_const_charp) {}

    static void PngReadGlue(png_structp png, png_bytep data, size_t length)
    {
        // libpng needs exactly the bytes it asks for, so a short read is fatal here, unlike in the
        // JPEG source, which closes the stream with a marker.
        ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
        if (decoder->ReadInput(data, length) != length)
            png_error(png, "Read Error");
    }
}

// On failure the objects made so far stay in the state for the caller's Release. On success libpng
// stands just before the pixel data, where PngDecodeGlue continues.
static bool PngReadHeaderGlue(PngDecoder::State* s, ImageDecoder* decoder, uint32_t* width, uint32_t* height)
{
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngErrorGlue, PngWarningGlue);
    if (s->png == nullptr)
        return false;
    s->info = png_create_info_struct(s->png);
    if (s->info == nullptr)
        return false;
    // Needs the png struct, since the jump buffer lives inside it. The calls below report errors
    // by jumping back here.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    // Refused inside libpng before any row memory is sized.
    png_set_user_limits(s->png, kMaxDecodedImageSize, kMaxDecodedImageSize);
    // Metadata chunks the decoder never uses are skipped unread. libpng
    // reads such a chunk whole into a zero-filled block sized from its
    // stored length before the bytes arrive (its own size limit only warns),
    // so a 100-byte file claiming a 32 MiB text chunk cost a 32 MiB block.
    static const png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
    // The count must match the list: six names, each four letters and a zero byte.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, 6);
    // Chunks with a wrong checksum are used without a warning, critical and ancillary alike, so a
    // bad checksum alone does not stop the decode.
    png_set_crc_action(s->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(s->png, decoder, PngReadGlue);
    png_read_info(s->png, s->info);
    *width = png_get_image_width(s->png, s->info);
    *height = png_get_image_height(s->png, s->info);
    return true;
}

static bool PngDecodeGlue(PngDecoder::State* s, uint8_t** rows, int32_t rowBytes, int32_t format)
{
    // The jump target has to be set again: the one from PngReadHeaderGlue refers to a stack frame
    // that has already returned.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_structp png = s->png;
    png_infop info = s->info;
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk counts as alpha because it is expanded into a real alpha channel below; a
    // filler is added only when neither source exists.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    // The transformations down to the filler bring every colour type and bit depth to four 8-bit
    // channels, so a decoded row takes width * 4 bytes.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // libpng corrects by the product of the two values: a file gamma of 0.5 gives 2.0 * 0.5 = 1
    // and leaves the samples alone. Files without a gAMA chunk are not corrected.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);

    if (format == kTexFormatBGRA32)
        png_set_bgr(png);
    // libpng puts alpha last by default. For ARGB32 an existing alpha is moved to the front, or an
    // opaque 0xFF is inserted there.
    if (format == kTexFormatARGB32)
    {
        if (hasAlpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    else if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);

    // Makes png_read_image run all passes of an interlaced file. Like the other transformations it
    // must be requested before png_read_update_info, which computes the final row size.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Checked before any pixel is written: a 100-pixel row needs 400 bytes, so a rowBytes of 396
    // ends in the error path.
    if (png_get_rowbytes(png, info) > size_t(rowBytes))
        png_error(png, "decoded rows are longer than the destination rows");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Can be called repeatedly, as the pointer is cleared. It runs on each failure after allocation,
// at the end of Decode and from the destructor.
void PngDecoder::Release()
{
    if (m_State == nullptr)
        return;
    if (m_State->png != nullptr)
        png_destroy_read_struct(&m_State->png, m_State->info != nullptr ? &m_State->info : nullptr, nullptr);
    FreeMemory(m_State, kMemTempAlloc);
    m_State = nullptr;
}

PngDecoder::~PngDecoder()
{
    Release();
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    // Drops the state of an earlier input that was never decoded, so SetInput can be called again.
    Release();
    m_State = static_cast<State*>(AllocateMemory(sizeof(State), 16, kMemTempAlloc));
    if (m_State == nullptr)
    {
        Fail("PNG", "out of memory");
        return;
    }
    std::memset(m_State, 0, sizeof(State));
    // Default reason for failures that never reach PngErrorGlue: a create call returning null
    // here, or a failed row table in Decode.
    std::strcpy(m_State->message, "out of memory");
    uint32_t width = 0, height = 0;
    if (!PngReadHeaderGlue(m_State, this, &width, &height))
    {
        Fail("PNG", m_State->message);
        Release();
        return;
    }
    if (IsTooLarge(width, height) || width == 0 || height == 0)
    {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "size %u x %u is out of range", width, height);
        Fail("PNG", reason);
        Release();
        return;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
}

// Uses up the state whether it succeeds or fails, so a second call returns silently until SetInput
// reads a header again. A null pixels pointer returns earlier and keeps the state.
void PngDecoder::Decode(uint8_t* pixels, int32_t rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed || m_State == nullptr || pixels == nullptr)
        return;
    if (format != kTexFormatRGBA32 && format != kTexFormatBGRA32 && format != kTexFormatARGB32)
    {
        Fail("PNG", "unsupported output format");
        Release();
        return;
    }
    uint8_t** rows = MakeRowPointers(pixels, rowBytes, m_Height, flipVertically);
    const bool decoded = rows != nullptr && PngDecodeGlue(m_State, rows, rowBytes, format);
    FreeMemory(rows, kMemTempAlloc);
    if (!decoded)
        Fail("PNG", m_State->message);
    Release();
}

// --- JPEG ----------------------------------------------------------------------

namespace
{
constexpr size_t kJpegInputBufferSize = 65536;
// Working memory a decompressor may claim for its whole-image buffers
// (progressive files); beyond it the file is refused instead of allocated.
constexpr long kJpegMaxMemory = 256L * 1024 * 1024;

struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows the jpeg_error_mgr, and JpegErrorExitGlue
    // casts that pointer back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegSource
{
    // First member for the same reason: cinfo->src is cast back to JpegSource.
    jpeg_source_mgr pub;
    ImageDecoder* decoder;
    JOCTET* buffer;  // kJpegInputBufferSize bytes plus room for an end marker
};
}  // namespace

struct JpegDecoder::State
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    // Set once jpeg_CreateDecompress has returned. Release skips the destroy call while it is
    // false.
    bool created;
};

extern "C"
{
    // libjpeg's default handler would exit the process. The message is formatted before the jump,
    // while cinfo still holds the error's parameters.
    static void JpegErrorExitGlue(j_common_ptr cinfo)
    {
        JpegErrorManager* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, error->message);
        longjmp(error->jump, 1);
    }

    // Warnings about damaged data stay quiet; the decode goes on with what is there.
    static void JpegOutputMessageGlue(j_common_ptr) {}

    // Empty because JpegReadHeaderGlue has already filled the buffer by the time libjpeg calls
    // this.
    static void JpegInitSourceGlue(j_decompress_ptr) {}

    static boolean JpegFillInputGlue(j_decompress_ptr cinfo)
    {
        JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
        // Overwrites the whole buffer, so it may run only when the old bytes are used up or being
        // skipped. With 100 bytes left, the marker goes to positions 100 and 101 and 102 bytes are
        // offered. A read of exactly 65536 adds no marker; the next call does.
        size_t got = source->decoder->ReadInput(source->buffer, kJpegInputBufferSize);
        if (got < kJpegInputBufferSize)
        {
            // A short read ends the stream cleanly with an end-of-image marker.
            source->buffer[got] = 0xFF;
            source->buffer[got + 1] = JPEG_EOI;
            got += 2;
        }
        source->pub.next_input_byte = source->buffer;
        source->pub.bytes_in_buffer = got;
        return TRUE;
    }

    static void JpegSkipInputGlue(j_decompress_ptr cinfo, long count)
    {
        if (count <= 0)
            return;
        jpeg_source_mgr* source = cinfo->src;
        // Skipping 70000 with 1000 buffered leaves 69000, then 3464 after one full refill, and the
        // last step moves inside the second. Past the end of input each refill still supplies the
        // two marker bytes, so the loop ends.
        while (size_t(count) > source->bytes_in_buffer)
        {
            count -= long(source->bytes_in_buffer);
            JpegFillInputGlue(cinfo);
        }
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }

    static void JpegTermSourceGlue(j_decompress_ptr) {}
}

static bool JpegReadHeaderGlue(JpegDecoder::State* s, ImageDecoder* decoder, uint32_t* width, uint32_t* height)
{
    // The error manager and the jump target must be ready before jpeg_CreateDecompress, which can
    // already fail through error_exit.
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = JpegErrorExitGlue;
    s->error.pub.output_message = JpegOutputMessageGlue;
    if (setjmp(s->error.jump))
        return false;
    jpeg_CreateDecompress(&s->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    s->created = true;
    s->cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    // The source and its buffer come from the permanent pool: they last from the header read
    // through Decode, and jpeg_destroy_decompress frees them.
    JpegSource* source = static_cast<JpegSource*>(
        (*s->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
    source->buffer = static_cast<JOCTET*>((*s->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&s->cinfo),
                                                                       JPOOL_PERMANENT, kJpegInputBufferSize + 2));
    source->decoder = decoder;
    source->pub.init_source = JpegInitSourceGlue;
    source->pub.fill_input_buffer = JpegFillInputGlue;
    source->pub.skip_input_data = JpegSkipInputGlue;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = JpegTermSourceGlue;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    s->cinfo.src = &source->pub;
    JpegFillInputGlue(&s->cinfo);
    if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK || s->cinfo.image_height == 0)
    {
        std::snprintf(s->error.message, sizeof(s->error.message), "no image in the data");
        return false;
    }
    *width = s->cinfo.image_width;
    *height = s->cinfo.image_height;
    return true;
}

static bool JpegDecodeGlue(JpegDecoder::State* s, uint8_t** rows, int32_t rowBytes, int32_t height, J_COLOR_SPACE space)
{
    // Set again because the target from JpegReadHeaderGlue belongs to a function that has
    // returned.
    if (setjmp(s->error.jump))
        return false;
    // Has to come after jpeg_read_header, which fills in a default colour space, and before
    // jpeg_start_decompress, which fixes the output layout.
    s->cinfo.out_color_space = space;
    if (!jpeg_start_decompress(&s->cinfo))
        return false;
    // The width check keeps each scanline inside its row; the height check keeps output_scanline
    // inside the row table, which has `height` entries.
    if (size_t(s->cinfo.output_width) * size_t(s->cinfo.output_components) > size_t(rowBytes) ||
        s->cinfo.output_height > JDIMENSION(height))
    {
        std::snprintf(s->error.message, sizeof(s->error.message), "decoded size does not match the header");
        return false;
    }
    while (s->cinfo.output_scanline < s->cinfo.output_height)
    {
        // libjpeg advances output_scanline itself after each row, so it serves as both loop
        // counter and table index.
        JSAMPROW row = rows[s->cinfo.output_scanline];
        if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&s->cinfo);
    return true;
}

void JpegDecoder::Release()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->cinfo);
    FreeMemory(m_State, kMemTempAlloc);
    m_State = nullptr;
}

JpegDecoder::~JpegDecoder()
{
    Release();
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    Release();
    m_State = static_cast<State*>(AllocateMemory(sizeof(State), 16, kMemTempAlloc));
    if (m_State == nullptr)
    {
        Fail("JPEG", "out of memory");
        return;
    }
    std::memset(m_State, 0, sizeof(State));
    uint32_t width = 0, height = 0;
    if (!JpegReadHeaderGlue(m_State, this, &width, &height))
    {
        // The message lives inside m_State, so it is reported before Release frees it.
        Fail("JPEG", m_State->error.message);
        Release();
        return;
    }
    if (IsTooLarge(width, height))
    {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "size %u x %u is out of range", width, height);
        Fail("JPEG", reason);
        Release();
        return;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
}

void JpegDecoder::Decode(uint8_t* pixels, int32_t rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed || m_State == nullptr || pixels == nullptr)
        return;
    J_COLOR_SPACE space;
    // Three- and four-byte layouts are both accepted, and rowBytes must fit the chosen one: 100
    // pixels take 300 bytes as RGB24 and 400 as RGBA32. The JCS_EXT values are libjpeg-turbo
    // extensions.
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; break;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; break;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; break;
    case kTexFormatBGR24: space = JCS_EXT_BGR; break;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; break;
    default:
        Fail("JPEG", "unsupported output format");
        Release();
        return;
    }
    uint8_t** rows = MakeRowPointers(pixels, rowBytes, m_Height, flipVertically);
    const bool decoded = rows != nullptr && JpegDecodeGlue(m_State, rows, rowBytes, m_Height, space);
    FreeMemory(rows, kMemTempAlloc);
    if (!decoded)
        Fail("JPEG", m_State->error.message);
    Release();
}
