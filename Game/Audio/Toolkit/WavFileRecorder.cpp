// The WAV file recorder. Sections: construction and the main-thread calls;
// the audio thread's Write; the writer thread.
#include "Game/Audio/Toolkit/WavFileRecorder.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Rounds the room down to whole frames, so the limit never splits one. With 3 channels a frame is
// 6 bytes, and the 4294967252 bytes left after the header become 4294967250. Divides by the
// channel count, so channels must already be checked as at least 1.
std::int64_t LargestDataBytes(std::int32_t channels)
{
    const std::int64_t frameBytes = std::int64_t{channels} * 2;
    const std::int64_t room = WavFormat::MaxFileLength - WavFormat::HeaderSize;
    return room / frameBytes * frameBytes;
}

// For example 0.5 gives 16383.5 and so 16383, and -1.5 is clamped to -32767.
std::int16_t ToSample(float value)
{
    const float scaled = value * static_cast<float>(WavFormat::MaxSample);
    // Only NaN differs from itself. It has to be caught here because std::clamp would pass it
    // through, and converting NaN to an integer is undefined.
    if (scaled != scaled)
        return 0;
    const float limit = static_cast<float>(WavFormat::MaxSample);
    return static_cast<std::int16_t>(std::clamp(scaled, -limit, limit));
}

void Report(const char* text, const Ref<quarn::String>& path)
{
    OmbraEngine::Debug::LogError(quarn::Str(std::string(text) + path->ToUtf8()));
}

}  // namespace

// ---- Construction and the main-thread calls ------------------------------------------

WavFileRecorder::WavFileRecorder(Ref<quarn::String> filePath, std::int32_t channelCount)
{
    bufferSize = AudioOutputInfo::get_DspBufferSize();
    // Checked before the file is opened: FileMode::Create truncates, so rejected arguments leave
    // an existing file as it was.
    if (channelCount < 1 || bufferSize < 1)
        quarn::Throw<ToolkitException>(ToolkitTexts::kWavRecorderFormat);
    channels = channelCount;
    path = filePath;
    // Counted in samples, not frames: 2 channels and a 1024-frame DSP buffer give a ring of 8192
    // samples, a sample block of 2048 and a byte block of 4096.
    ringSize = kRingBuffers * channels * bufferSize;
    ring = quarn::Array<float>::New(ringSize);
    sampleBlock = quarn::Array<std::int16_t>::New(channels * bufferSize);
    byteBlock = quarn::Array<std::uint8_t>::New(channels * bufferSize * 2);
    dataByteLimit = LargestDataBytes(channels);
    file = quarn::New<quarn::FileStream>(path, quarn::FileMode::Create, quarn::FileAccess::Write,
                                         quarn::FileShare::None, 4096);
}

WavFileRecorder::~WavFileRecorder()
{
    // Destroying a std::thread that is still joinable terminates the program, hence the detach
    // below.
    writing.store(false);
    disposed = true;
    // The writer held the recorder until it had finished the file, so the
    // thread has nothing left to do with it.
    if (writerThread.joinable())
        writerThread.detach();
}

void WavFileRecorder::set_DataByteLimit(std::int64_t value)
{
    // The writer thread reads the limit without synchronisation, so it is fixed once that thread
    // may exist.
    if (started)
        return;
    const std::int64_t frameBytes = std::int64_t{channels} * 2;
    // With 2 channels, 1001 becomes 1000; a negative value becomes 0, which stops the recording at
    // the first block.
    dataByteLimit = std::clamp(value, std::int64_t{0}, LargestDataBytes(channels)) / frameBytes * frameBytes;
}

void WavFileRecorder::Start()
{
    if (started || disposed)
        return;
    started = true;
    // Set before the thread exists: a writer that saw false would skip its polling loop and finish
    // the file at once.
    writing.store(true);
    // The thread's closure lives in memory the collector does not scan: it
    // holds the recorder through a handle, which the attached thread takes
    // over and frees when the file is finished.
    writerThread = std::thread([owner = quarn::Handle<WavFileRecorder>(Ref<WavFileRecorder>(this))]() mutable {
        // Declared before the handle, so it is destroyed after it: the handle is freed while the
        // thread is still attached.
        quarn::ThreadAttachment attached;
        quarn::Handle<WavFileRecorder> held = std::move(owner);
        held->RunWriter();
    });
}

// Returns without waiting, so the file may still be open afterwards; Dispose is the call that
// waits. started stays true, so a stopped recorder cannot be started again.
void WavFileRecorder::Stop()
{
    writing.store(false);
}

void WavFileRecorder::Dispose()
{
    if (disposed)
        return;
    // Must come before the join, since the writer polls until this is false.
    writing.store(false);
    disposed = true;
    // A started recorder has its file finished by RunWriter, so FinishFile is called here only
    // when no thread ever ran.
    if (writerThread.joinable())
        writerThread.join();
    else if (!started)
        FinishFile();
}

// ---- The audio thread -----------------------------------------------------------------

void WavFileRecorder::Write(Ref<quarn::Array<float>> data, std::int32_t offset, std::int32_t frames)
{
    if (!writing.load())
        return;
    if (frames == 0)
        return;
    // Computed in 64 bits so that a large frame count cannot overflow before the check. Passing
    // wanted <= ringSize also makes the narrowing to 32 bits below lossless.
    const std::int64_t wanted = std::int64_t{frames} * channels;
    if (offset < 0 || frames < 0 || wanted > ringSize || std::int64_t{data->Length()} < offset + wanted)
        quarn::Throw<ToolkitException>(ToolkitTexts::kWavRecorderShortData);
    // Room left behind the writer: frames are dropped rather than written
    // over samples it has not converted yet.
    const std::int64_t received = framesReceived.load(std::memory_order_relaxed);
    // The received count is this thread's own, so a relaxed load is enough; the written count
    // comes from the writer and tells which samples it has finished reading.
    const std::int64_t waiting = received - framesWritten.load();
    // A call is dropped whole, never in part: with 1024-frame buffers the ring holds 4096 frames,
    // so 3584 waiting plus 1024 new ones loses all 1024.
    if (waiting + frames > std::int64_t{kRingBuffers} * bufferSize)
    {
        framesLost.fetch_add(frames);
        return;
    }
    auto n = static_cast<std::int32_t>(wanted);
    const float* source = data->Data() + offset;
    float* target = ring->Data();
    // Splits the copy at the end of the ring. With 8192 samples, position 7680 and n = 1024, 512
    // go to the end and 512 to the start, leaving the position at 512. On an exact fit the second
    // copy is empty and the position is 0, so it always stays below ringSize.
    if (ringWritePosition + n >= ringSize)
    {
        const std::int32_t tail = ringSize - ringWritePosition;
        std::copy_n(source, tail, target + ringWritePosition);
        source += tail;
        n -= tail;
        ringWritePosition = 0;
    }
    std::copy_n(source, n, target + ringWritePosition);
    ringWritePosition += n;
    framesReceived.store(received + frames);
}

// ---- The writer thread ----------------------------------------------------------------

void WavFileRecorder::RunWriter()
{
    try
    {
        // Leaves the first 44 bytes free for the header, whose sizes are known only at the end.
        file->Seek(WavFormat::HeaderSize, quarn::SeekOrigin::Begin);
        // A 1024-frame buffer at 48000 Hz lasts about 21.3 ms, giving 14 ms. The minimum of 1
        // keeps very short buffers from turning the wait into a busy loop.
        const auto interval = std::chrono::milliseconds(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(AudioOutputInfo::get_DspBufferDuration() * 2000.0 / 3.0)));
        bool open = true;
        while (open && writing.load())
        {
            if (framesReceived.load() < framesWritten.load(std::memory_order_relaxed) + bufferSize)
                std::this_thread::sleep_for(interval);
            else
                open = WriteFrames(bufferSize);
        }
        // Drains the rest after writing is cleared: 2500 frames left with 1024-frame buffers go
        // out as 1024, 1024 and 452. Skipped when the data limit has closed the recording.
        while (open)
        {
            const std::int64_t left = framesReceived.load() - framesWritten.load(std::memory_order_relaxed);
            if (left <= 0)
                break;
            open = WriteFrames(std::min<std::int64_t>(left, bufferSize));
        }
    }
    catch (...)
    {
        Report(ToolkitTexts::kWavRecorderWriteFailed, path);
    }
    // After an error or the limit nobody empties the ring any more, so Write must stop filling it.
    // The header is still attempted after an error, covering the frames counted so far.
    writing.store(false);
    FinishFile();
}

// n must not exceed bufferSize, the size of both conversion blocks.
bool WavFileRecorder::WriteFrames(std::int64_t n)
{
    const std::int64_t frameBytes = std::int64_t{channels} * 2;
    const std::int64_t written = framesWritten.load(std::memory_order_relaxed);
    // With a limit of 4000 bytes, 2 channels and 512 frames written, 488 fit: a request for 1024
    // writes those and returns false. A request that fits exactly returns true, and the next one
    // finds no room.
    const std::int64_t room = (dataByteLimit - written * frameBytes) / frameBytes;
    const bool fits = n <= room;
    if (!fits)
        n = room;
    const auto m = static_cast<std::int32_t>(n * channels);
    const float* source = ring->Data();
    std::int16_t* samples = sampleBlock->Data();
    std::uint8_t* bytes = byteBlock->Data();
    std::int32_t read = ringReadPosition;
    for (std::int32_t i = 0; i < m; ++i)
    {
        const std::int16_t sample = ToSample(source[read]);
        samples[i] = sample;
        // The unsigned copy gives the two's complement bits, stored low byte first as WAV
        // requires: -2 is 0xFFFE, written as FE FF.
        const auto bits = static_cast<std::uint16_t>(sample);
        bytes[2 * i] = static_cast<std::uint8_t>(bits);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
        if (++read == ringSize)
            read = 0;
    }
    // If this throws, framesWritten is not advanced, so the header does not count the block.
    if (m > 0)
        file->Write(byteBlock, 0, 2 * m);
    ringReadPosition = read;
    // Published after the samples were read: the audio thread may then fill
    // their room again.
    framesWritten.store(written + n);
    if (!fits)
    {
        writing.store(false);
        Report(ToolkitTexts::kWavRecorderLimit, path);
    }
    return fits;
}

void WavFileRecorder::FinishFile()
{
    if (finished)
        return;
    finished = true;
    try
    {
        // Built from the frames written, not those received: 1000 stereo frames give 44 + 4000 =
        // 4044 bytes.
        const std::int64_t length =
            WavFormat::HeaderSize + framesWritten.load(std::memory_order_relaxed) * std::int64_t{channels} * 2;
        Ref<WavFormat::Bytes> header =
            WavFormat::BuildHeader(channels, AudioOutputInfo::get_OutputSampleRate(), length);
        file->Seek(0, quarn::SeekOrigin::Begin);
        file->Write(header, 0, header->Length());
    }
    catch (...)
    {
        Report(ToolkitTexts::kWavRecorderWriteFailed, path);
    }
    // A separate try, so the file is closed even when the header could not be written.
    try
    {
        file->Close();
    }
    catch (...)
    {
        Report(ToolkitTexts::kWavRecorderWriteFailed, path);
    }
    if (const std::int64_t lost = framesLost.load(); lost > 0)
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string(ToolkitTexts::kWavRecorderLostPrefix) + path->ToUtf8() +
                                                  ": " + std::to_string(lost) + ToolkitTexts::kWavRecorderLostSuffix));
}

}  // namespace Game

QUARN_DEFINE(Game::WavFileRecorder);
