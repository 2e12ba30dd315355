// The sound-file readers: opening by extension, every malformed WAV header
// refused with its message, chunks skipped before the data, 16-bit values
// to floats, reads in passes that stop at the data's end, position and seek;
// an Ogg Vorbis file encoded here decoded back; disposal.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Audio/AudioFileReader.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/AudioFileTestSupport.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::toolkit
{
namespace
{

using Game::AudioFileReader;
using Game::WavFileReader;
namespace T = Game::ToolkitTexts;

// The message of the ToolkitException the action raises, or "" when it
// raises none.
template <class F>
std::string RefusalOf(F action)
{
    // The file's own message is compared, so a test fails when a reader refuses for the wrong
    // reason, not only when it fails to refuse.
    try
    {
        action();
    }
    catch (const quarn::ManagedException& e)
    {
        // As yields null for another exception type, which then becomes a fixed text that matches
        // none of the expected messages.
        if (auto refused = e.As<Game::ToolkitException>())
            return Utf8(refused->get_Message());
        return "another exception";
    }
    // A reader that wrongly accepts its input ends here, and the empty text then differs from the
    // message the caller expects.
    return "";
}

TEST(AudioFileReader, OpeningRefusesWhatItCannotRead)
{
    SoundFolder folder;
    WriteWav(folder / "fine.wav", 1, 48000, {1, 2, 3});
    WriteBytes(folder / "song.mp3", {1, 2, 3});
    // The extension is one the reader supports, so only the content can give this file away: 200
    // equal bytes are no Ogg stream.
    WriteBytes(folder / "fake.ogg", std::vector<std::uint8_t>(200, 7));
    // The refusal names the extension alone, while the one for a missing file further down ends
    // with the whole path.
    EXPECT_EQ(RefusalOf([&] { AudioFileReader::Open(quarn::Str(folder / "song.mp3")); }),
              std::string(T::kUnsupportedExtension) + ".mp3");
    EXPECT_EQ(RefusalOf([&] { AudioFileReader::Open(quarn::Str(folder / "none.wav")); }),
              std::string(T::kAudioFileMissing) + (folder / "none.wav"));
    EXPECT_EQ(RefusalOf([&] { AudioFileReader::Open(quarn::Str(folder / "fake.ogg")); }), T::kOggNotVorbis);
    WriteWav(folder / "UPPER.WAV", 1, 48000, {1, 2, 3});
    // Only the comparison of extensions ignores case. The name reported below keeps the capitals
    // of the file.
    Ref<AudioFileReader> upper = AudioFileReader::Open(quarn::Str(folder / "UPPER.WAV"));
    EXPECT_TRUE(quarn::Is<WavFileReader>(upper)) << "extensions compare in lower case";
    EXPECT_EQ(Utf8(upper->get_Name()), "UPPER.WAV");
    upper->Dispose();
    EXPECT_TRUE(AudioFileReader::IsSupportedExtension(quarn::Str(".Ogg")));
    EXPECT_FALSE(AudioFileReader::IsSupportedExtension(quarn::Str(".flac")));
}

TEST(AudioFileReader, MalformedWavHeadersAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::vector<std::int16_t> samples = {1, 2, 3, 4};
    // Builds a stereo file whose layout differs from a valid one in the single field that the row
    // changes.
    auto with = [&](auto change) {
        WavLayout layout;
        change(layout);
        return WavBytes(2, 48000, samples, layout);
    };
    // Overwrites four bytes of a valid file, for the identifiers that the layout has no field for.
    // Offset 0 holds RIFF, 8 holds WAVE and 12 holds the identifier of the format chunk.
    auto patched = [&](std::size_t at, const char* text) {
        std::vector<std::uint8_t> bytes = WavBytes(2, 48000, samples);
        std::copy(text, text + 4, bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    // With a 16-byte format chunk the header is 12 + 8 + 16 = 36 bytes long before the data chunk,
    // so offset 36 is where that chunk's identifier stands. Renamed, it is one more unknown chunk
    // to skip, and the search finds no data.
    std::vector<std::uint8_t> noData = WavBytes(2, 48000, samples);
    std::copy_n("junk", 4, noData.begin() + 36);
    std::vector<std::uint8_t> truncated = WavBytes(2, 48000, samples);
    // The format chunk's fields run from byte 20 to byte 35, so a file of 30 bytes ends in the
    // middle of them.
    truncated.resize(30);
    WavLayout listed;
    listed.listBytes = 4;
    std::vector<std::uint8_t> listPastEnd = WavBytes(2, 48000, samples, listed);
    // The LIST chunk takes the place at 36, which puts its size field at 40. A size of 100000
    // points far past the end of this small file, and the reader must report missing data instead
    // of following it.
    Put32(listPastEnd, 40, 100000);
    std::vector<std::uint8_t> blockAlign = WavBytes(2, 48000, samples);
    // Offset 32 is the block align field. Two channels of 16 bits make 4 bytes per frame, so 6
    // contradicts the other fields.
    Put16(blockAlign, 32, 6);
    const std::vector<Case> cases = {
        {"not RIFF", patched(0, "RIFX"), T::kWavNoRiff},
        {"not WAVE", patched(8, "AVI "), T::kWavNoWave},
        {"no format chunk", patched(12, "junk"), T::kWavNoFormat},
        {"format chunk of 20 bytes", with([](WavLayout& l) { l.formatSize = 20; }), T::kWavFormatSize},
        {"IEEE float", with([](WavLayout& l) { l.formatTag = 3; }), T::kWavNotPcm},
        {"8-bit", with([](WavLayout& l) { l.bitsPerSample = 8; }), T::kWavNot16Bit},
        {"24-bit", with([](WavLayout& l) { l.bitsPerSample = 24; }), T::kWavNot16Bit},
        {"no channels", with([](WavLayout& l) { l.channelField = 0; }), T::kWavChannels},
        {"nine channels", with([](WavLayout& l) { l.channelField = 9; }), T::kWavChannels},
        {"block align not 2 bytes per channel", blockAlign, T::kWavNot16Bit},
        {"a chunk before the data larger than the file", listPastEnd, T::kWavNoData},
        {"no data chunk", noData, T::kWavNoData},
        {"ends in the header", truncated, T::kWavTruncated},
    };
    SoundFolder folder;
    // Each row goes through both ways of opening, by path and by stream, and both must refuse with
    // the same message.
    for (const Case& row : cases)
    {
        WriteBytes(folder / "bad.wav", row.bytes);
        EXPECT_EQ(RefusalOf([&] { AudioFileReader::Open(quarn::Str(folder / "bad.wav")); }), row.message) << row.name;
        auto bytes = quarn::Array<std::uint8_t>::New(std::int32_t(row.bytes.size()));
        std::copy(row.bytes.begin(), row.bytes.end(), bytes->Data());
        auto stream = New<quarn::MemoryStream>(bytes, false);
        // A stream has no file name to take an extension from, so the caller names the format.
        EXPECT_EQ(RefusalOf([&] { AudioFileReader::Open(stream, quarn::Str(".wav")); }), row.message) << row.name;
    }
}

TEST(AudioFileReader, ChunksBeforeTheDataAreSkipped)
{
    SoundFolder folder;
    WavLayout layout;
    // A format chunk of 18 bytes is valid too and moves everything after it by 2 bytes, unlike the
    // 20 bytes refused in the table above.
    layout.formatSize = 18;
    layout.listBytes = 26;
    WriteWav(folder / "tagged.wav", 1, 22050, {-32768, 32767, 0, 16384}, layout);
    auto reader = quarn::Cast<WavFileReader>(AudioFileReader::Open(quarn::Str(folder / "tagged.wav")));
    // The plain header is 44 bytes, the longer format adds 2 and the LIST chunk adds 26 of content
    // and 8 of its own header, so the data starts at byte 80.
    EXPECT_EQ(reader->get_DataStart(), 44 + 2 + (26 + 8));
    EXPECT_EQ(reader->get_Channels(), 1);
    EXPECT_EQ(reader->get_SampleRate(), 22050);
    EXPECT_EQ(reader->get_FrameCount(), 4);
    Ref<Floats> out = Floats::New(6);
    // Ten frames from index 1 would not fit in six floats, but the request is cut to the four
    // frames left before the array's room matters.
    EXPECT_EQ(reader->ReadSamples(out, 1, 10), 4) << "a read stops at the data's end";
    // The divisor is 32767 for both signs, so the lowest 16-bit value lands slightly below -1.
    // Code that uses these floats cannot count on a strict range of -1 to 1.
    EXPECT_FLOAT_EQ((*out)[1], -32768.0f / 32767.0f);
    EXPECT_NEAR((*out)[1], -1.00003f, 1e-5f);
    EXPECT_EQ((*out)[2], 1.0f);
    EXPECT_EQ((*out)[3], 0.0f);
    EXPECT_FLOAT_EQ((*out)[4], 16384.0f / 32767.0f);
    EXPECT_EQ(reader->ReadSamples(out, 0, 10), 0);
    // Positions count frames from zero, so 3 is the last of the four and the read after it returns
    // 16384 again.
    reader->Seek(3);
    EXPECT_EQ(reader->get_Position(), 3);
    EXPECT_EQ(reader->ReadSamples(out, 0, 1), 1);
    EXPECT_FLOAT_EQ((*out)[0], 16384.0f / 32767.0f);
    reader->Dispose();
    // A second Dispose must do nothing, and the disposed mark can still be read afterwards.
    reader->Dispose();
    EXPECT_TRUE(reader->get_IsDisposed());
}

// RIFF pads a chunk of odd size with one byte: the data starts after it.
TEST(AudioFileReader, AnOddChunkIsFollowedByItsPadByte)
{
    struct Row
    {
        const char* name;
        std::uint32_t formatSize;
        std::int32_t listBytes;
        std::int32_t dataStart;
    };
    // The size field holds the unpadded length, so a LIST of 25 takes 26 bytes and the data starts
    // at 44 + 26 + 8 = 78, the same place as for a LIST of 26. An empty LIST still costs its
    // 8-byte header.
    const Row rows[] = {
        {"odd LIST", 16, 25, 44 + 26 + 8},
        {"odd LIST after an 18-byte format", 18, 3, 44 + 2 + 4 + 8},
        {"even LIST", 16, 26, 44 + 26 + 8},
        {"empty LIST", 16, 0, 44 + 8},
    };
    SoundFolder folder;
    for (const Row& row : rows)
    {
        WavLayout layout;
        layout.formatSize = row.formatSize;
        layout.listBytes = row.listBytes;
        WriteWav(folder / "padded.wav", 2, 48000, {100, -100, 32767, -32768}, layout);
        auto reader = quarn::Cast<WavFileReader>(AudioFileReader::Open(quarn::Str(folder / "padded.wav")));
        EXPECT_EQ(reader->get_DataStart(), row.dataStart) << row.name;
        EXPECT_EQ(reader->get_FrameCount(), 2) << row.name;
        Ref<Floats> out = Floats::New(4);
        EXPECT_EQ(reader->ReadSamples(out, 0, 2), 2) << row.name;
        // A start that is off by one byte would join halves of neighbouring samples, so exact
        // values prove the position as well as the conversion.
        EXPECT_EQ(SamplesOf(out),
                  (std::vector<float>{100.0f / 32767.0f, -100.0f / 32767.0f, 1.0f, -32768.0f / 32767.0f}))
            << row.name;
        reader->Dispose();
    }
}

// A file cut inside its data opens with a warning and reads the frames
// that are there; a frame cut in half is not read.
TEST(AudioFileReader, AFileCutInsideItsDataReadsWhatIsThere)
{
    SoundFolder folder;
    std::vector<std::uint8_t> bytes = WavBytes(2, 48000, {1, 2, 3, 4, 5, 6, 7, 8});
    // Keeps the header, three whole frames of 4 bytes and the left sample of the fourth, 58 bytes
    // in all. The header still announces 16 bytes of data.
    bytes.resize(44 + 3 * 4 + 2);
    WriteBytes(folder / "cut.wav", bytes);
    // The capture has to exist before Open, because the warning is logged while the header is
    // read.
    LogCapture log;
    Ref<AudioFileReader> reader = AudioFileReader::Open(quarn::Str(folder / "cut.wav"));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{T::kWavDataPastEnd});
    EXPECT_EQ(reader->get_FrameCount(), 3);
    Ref<Floats> out = Floats::New(8);
    EXPECT_EQ(reader->ReadSamples(out, 0, 4), 3) << "the short read";
    EXPECT_EQ((*out)[5], 6.0f / 32767.0f);
    // The left sample of the fourth frame is in the file, yet it is not handed out: only whole
    // frames count.
    EXPECT_EQ((*out)[6], 0.0f) << "nothing past the file";
    EXPECT_EQ(reader->ReadSamples(out, 0, 4), 0);
    reader->Dispose();
}

TEST(AudioFileReader, LongReadsGoInPassesAndContinueWhereTheyStopped)
{
    SoundFolder folder;
    // 12000 stereo frames: left k, right -k.
    std::vector<std::int16_t> samples;
    for (std::int32_t k = 0; k < 12000; ++k)
    {
        samples.push_back(static_cast<std::int16_t>(k));
        samples.push_back(static_cast<std::int16_t>(-k));
    }
    WriteWav(folder / "long.wav", 2, 48000, samples);
    Ref<AudioFileReader> reader = AudioFileReader::Open(quarn::Str(folder / "long.wav"));
    EXPECT_EQ(reader->get_FrameCount(), 12000);
    Ref<Floats> out = Floats::New(24000);
    // 10000 frames are 40000 bytes: one full pass of the byte buffer, then 7232.
    EXPECT_EQ(reader->ReadSamples(out, 0, 10000), 10000);
    EXPECT_EQ(reader->get_Position(), 10000);
    bool matches = true;
    // Equality is exact, and the loop runs across the border between the passes. The first pass
    // covers 40000 - 7232 = 32768 bytes, which is 8192 frames, so a sample lost or repeated there
    // would shift all that follow.
    for (std::int32_t k = 0; k < 10000 && matches; ++k)
        matches = (*out)[2 * k] == float(k) / 32767.0f && (*out)[2 * k + 1] == float(-k) / 32767.0f;
    EXPECT_TRUE(matches);
    // Only 2000 of the 12000 frames are left, and the first one written is frame 10000.
    EXPECT_EQ(reader->ReadSamples(out, 0, 5000), 2000);
    EXPECT_FLOAT_EQ((*out)[0], 10000.0f / 32767.0f);
    Ref<Floats> small = Floats::New(3);
    // The reader stands at the end, where a read returns 0 whatever the array holds. Going back to
    // the start makes two frames available, and their four floats do not fit in three.
    reader->Seek(0);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { reader->ReadSamples(small, 0, 2); }))
        << "a buffer without room for the frames asked";
    reader->Dispose();
}

TEST(AudioFileReader, OggVorbisFilesDecodeBack)
{
    SoundFolder folder;
    const std::int32_t frames = 24000;
    std::vector<float> interleaved;
    for (std::int32_t k = 0; k < frames; ++k)
    {
        // The left channel is a 440 Hz tone and the right one a constant, so swapped channels
        // would show up as a large error.
        interleaved.push_back(0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(k) / 48000.0f));
        interleaved.push_back(0.25f);
    }
    WriteOgg(folder / "tone.ogg", 2, 48000, interleaved);
    Ref<AudioFileReader> reader = AudioFileReader::Open(quarn::Str(folder / "tone.ogg"));
    EXPECT_TRUE(quarn::Is<Game::OggFileReader>(reader));
    EXPECT_EQ(reader->get_Channels(), 2);
    EXPECT_EQ(reader->get_SampleRate(), 48000);
    EXPECT_EQ(reader->get_FrameCount(), frames);
    // The two spare floats leave room for the start index of 2 used below. Without the cut at the
    // end of the data, the 100 extra frames would run past this array.
    Ref<Floats> out = Floats::New(frames * 2 + 2);
    EXPECT_EQ(reader->ReadSamples(out, 2, frames + 100), frames) << "a read stops at the end";
    EXPECT_EQ(reader->get_Position(), frames);
    double error = 0.0;
    float peak = 0.0f;
    // The first and last 1000 frames stay out of the comparison, so the tolerance does not cover
    // the abrupt start and stop of the tone.
    for (std::int32_t k = 1000; k < frames - 1000; ++k)
    {
        error = std::max(error, double(std::fabs((*out)[2 + 2 * k] - interleaved[std::size_t(2 * k)])));
        error = std::max(error, double(std::fabs((*out)[2 + 2 * k + 1] - 0.25f)));
        peak = std::max(peak, (*out)[2 + 2 * k]);
    }
    EXPECT_LT(error, 0.02) << "lossy, but the same sound";
    // The peak is checked apart from the error so that a silent or weakened tone cannot pass.
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    reader->Seek(12000);
    EXPECT_EQ(reader->get_Position(), 12000);
    EXPECT_EQ(reader->ReadSamples(out, 0, 10), 10);
    reader->Dispose();
    reader->Dispose();
    // Two calls to Dispose are harmless, but asking a disposed Ogg reader for its position raises.
    EXPECT_TRUE(Raises<quarn::ObjectDisposedException>([&] { reader->get_Position(); }));
}

}  // namespace
}  // namespace GameTests::toolkit
