#pragma once
// WavFormat: the constants of 16-bit PCM RIFF WAVE files shared by the
// toolkit's WAV writer and reader, and the 44-byte header the writer puts at
// the start of a file when it closes it.
//
// Contract:
// - The four chunk tags and the header template are made once, on first use
//   (from any thread), and must not be changed by callers.
// - BuildHeader (channels, sample rate, total file length in bytes) copies
//   the template and writes the little-endian sizes and format fields: RIFF
//   size = length - 8, format size 16, PCM, channels, rate, bytes per second
//   = channels x rate x 2, bytes per frame = channels x 2, 16 bits, data
//   size = length - 44. Channels or rate below 1, a length below 44 or above
//   MaxFileLength (where the data size would no longer fit its 32-bit field)
//   raise ToolkitException.
// - BytesEqual compares two byte arrays of the same length; different
//   lengths raise ToolkitException, a null array NullReferenceException.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WavFormat final : public quarn::Object
{
public:
    using Bytes = quarn::Array<std::uint8_t>;

    static constexpr std::int32_t HeaderSize = 44;
    // The longest file the 32-bit size fields describe: 4 GiB of header and
    // data (the data size field then holds 4 GiB - 44).
    static constexpr std::int64_t MaxFileLength = std::int64_t{1} << 32;
    static constexpr std::int32_t MaxSample = 32767;
    // 16-bit to float: the single-precision value of 1/32767.
    static constexpr float SampleScale = 1.0f / 32767.0f;

    static quarn::Ref<Bytes> get_RiffTag();
    static quarn::Ref<Bytes> get_WaveTag();
    static quarn::Ref<Bytes> get_FormatTag();
    static quarn::Ref<Bytes> get_DataTag();
    static quarn::Ref<Bytes> get_HeaderTemplate();

    static quarn::Ref<Bytes> BuildHeader(std::int32_t channels, std::int32_t sampleRate, std::int64_t fileLength);
    static bool BytesEqual(quarn::Ref<Bytes> a, quarn::Ref<Bytes> b);

    QUARN_CLASS("Game", WavFormat, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_RiffTag, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_WaveTag, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_FormatTag, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_DataTag, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_HeaderTemplate, quarn::FieldFlags::Private);
        QUARN_METHOD(get_RiffTag);
        QUARN_METHOD(get_WaveTag);
        QUARN_METHOD(get_FormatTag);
        QUARN_METHOD(get_DataTag);
        QUARN_METHOD(get_HeaderTemplate);
        QUARN_METHOD(BuildHeader);
        QUARN_METHOD(BytesEqual);
    }

private:
    static void EnsureConstants();

    static inline quarn::Ref<Bytes> s_RiffTag;
    static inline quarn::Ref<Bytes> s_WaveTag;
    static inline quarn::Ref<Bytes> s_FormatTag;
    static inline quarn::Ref<Bytes> s_DataTag;
    static inline quarn::Ref<Bytes> s_HeaderTemplate;
};

}  // namespace Game
