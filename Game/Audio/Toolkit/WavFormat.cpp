/*
 * Builds the 44-byte header of a 16-bit PCM WAV file and hands out the chunk tags as byte arrays.
 * A constant template is copied once into shared arrays, and the getters and BuildHeader each
 * trigger that step before touching them. BuildHeader then patches a private copy of the template,
 * so the shared one keeps its values. The byte comparison stands apart and uses none of this
 * state.
 */
#include "Game/Audio/Toolkit/WavFormat.h"

#include <cstring>
#include <mutex>

#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"

namespace Game
{

namespace
{

using quarn::Ref;

// The canonical 44-byte PCM header: the tags in place and the fields of a
// mono 44100 Hz 16-bit file with no samples, which BuildHeader overwrites.
constexpr std::uint8_t kTemplate[WavFormat::HeaderSize] = {
    'R',  'I',  'F',  'F',  // 0: RIFF tag
    36,   0,    0,    0,    // 4: RIFF chunk size (file length - 8)
    'W',  'A',  'V',  'E',  // 8: WAVE tag
    'f',  'm',  't',  ' ',  // 12: format tag
    16,   0,    0,    0,    // 16: format chunk size
    1,    0,                // 20: PCM
    1,    0,                // 22: channels
    0x44, 0xAC, 0,    0,    // 24: sample rate (44100)
    0x88, 0x58, 0x01, 0,    // 28: bytes per second (88200)
    2,    0,                // 32: bytes per frame
    16,   0,                // 34: bits per sample
    'd',  'a',  't',  'a',  // 36: data tag
    0,    0,    0,    0,    // 40: data chunk size (file length - 44)
};

Ref<WavFormat::Bytes> BytesOf(const std::uint8_t* bytes, std::int32_t count)
{
    Ref<WavFormat::Bytes> array = WavFormat::Bytes::New(count);
    std::memcpy(array->Data(), bytes, static_cast<std::size_t>(count));
    return array;
}

// Stores the lowest byte first: 44100 (0xAC44) with width 4 becomes 44 AC 00 00. Bytes above width
// are dropped, and width must not exceed 4, as a shift by 32 bits or more is undefined.
void WriteLittleEndian(WavFormat::Bytes& header, std::int32_t offset, std::uint32_t value, std::int32_t width)
{
    for (std::int32_t i = 0; i < width; ++i)
        header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Until this has run the shared references are null. Threads arriving during the first call wait
// in call_once until the arrays are complete.
void WavFormat::EnsureConstants()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        s_RiffTag = BytesOf(kTemplate + 0, 4);
        s_WaveTag = BytesOf(kTemplate + 8, 4);
        s_FormatTag = BytesOf(kTemplate + 12, 4);
        s_DataTag = BytesOf(kTemplate + 36, 4);
        s_HeaderTemplate = BytesOf(kTemplate, HeaderSize);
    });
}

// Returns the shared array itself, not a copy, so a change by one caller would reach all the
// others.
Ref<WavFormat::Bytes> WavFormat::get_RiffTag()
{
    EnsureConstants();
    return s_RiffTag;
}

Ref<WavFormat::Bytes> WavFormat::get_WaveTag()
{
    EnsureConstants();
    return s_WaveTag;
}

Ref<WavFormat::Bytes> WavFormat::get_FormatTag()
{
    EnsureConstants();
    return s_FormatTag;
}

Ref<WavFormat::Bytes> WavFormat::get_DataTag()
{
    EnsureConstants();
    return s_DataTag;
}

Ref<WavFormat::Bytes> WavFormat::get_HeaderTemplate()
{
    EnsureConstants();
    return s_HeaderTemplate;
}

// For 2 channels, 48000 Hz and 4044 bytes the RIFF size is 4036, the rate 192000 bytes per second,
// the frame 4 bytes and the data size 4000.
Ref<WavFormat::Bytes> WavFormat::BuildHeader(std::int32_t channels, std::int32_t sampleRate, std::int64_t fileLength)
{
    // The lower bound keeps both size subtractions from going negative; at the upper bound the
    // RIFF size is 2^32 - 8, which still fits 32 bits.
    if (channels < 1 || sampleRate < 1 || fileLength < HeaderSize || fileLength > MaxFileLength)
        quarn::Throw<ToolkitException>(ToolkitTexts::kWavHeaderArguments);
    EnsureConstants();
    Ref<Bytes> header = BytesOf(s_HeaderTemplate->Data(), HeaderSize);
    const auto c = static_cast<std::uint32_t>(channels);
    const auto r = static_cast<std::uint32_t>(sampleRate);
    WriteLittleEndian(*header, 4, static_cast<std::uint32_t>(fileLength - 8), 4);
    WriteLittleEndian(*header, 16, 16, 4);
    WriteLittleEndian(*header, 20, 1, 2);
    WriteLittleEndian(*header, 22, c, 2);
    WriteLittleEndian(*header, 24, r, 4);
    WriteLittleEndian(*header, 28, c * r * 16 / 8, 4);
    WriteLittleEndian(*header, 32, c * 2, 2);
    WriteLittleEndian(*header, 34, 16, 2);
    WriteLittleEndian(*header, 40, static_cast<std::uint32_t>(fileLength - HeaderSize), 4);
    return header;
}

// Unequal lengths are treated as a caller's error, not as a false result, so compare slices of
// matching size.
bool WavFormat::BytesEqual(Ref<Bytes> a, Ref<Bytes> b)
{
    if (a->Length() != b->Length())
        quarn::Throw<ToolkitException>(ToolkitTexts::kBytesEqualLengths);
    return std::memcmp(a->Data(), b->Data(), static_cast<std::size_t>(a->Length())) == 0;
}

}  // namespace Game

QUARN_DEFINE(Game::WavFormat);
