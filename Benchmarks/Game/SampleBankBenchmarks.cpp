// Decoding a 160000-sample slice of the game's 24000 Hz bank (the first pad)
// through the sample bank, against libFLAC decoding the same stream straight
// from memory into a plain array in the same run: the bank's cost over the
// codec itself (pool lookup, pinning, the checked entry, the tail). Each
// iteration decodes anew into the buffer the last one gave back to the pool,
// as a slice evicted and read again does.

#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Audio/SampleBank.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace SampleBankBench
{

std::int32_t OutputRate()
{
    return 24000;
}

double DspTime()
{
    return 0.0;
}

quarn::String* StreamingAssets()
{
    return quarn::Str(OMBRA_SAMPLE_BANKS).Get();
}

quarn::String* Persistent()
{
    return quarn::Str("/nonexistent").Get();
}

// The loaded 24000 Hz bank with its first slice, pad_00 (160000 samples),
// registered from the bank's own first record.
quarn::Ref<Game::SampleBank> LoadedBank()
{
    static const bool s_Bound = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_outputSampleRate", &OutputRate);
        quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_dspTime", &DspTime);
        quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_streamingAssetsPath", &StreamingAssets);
        quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_persistentDataPath", &Persistent);
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        return true;
    }();
    (void)s_Bound;
    auto bank = quarn::New<Game::SampleBank>(quarn::Str("samples"), 24000);
    bank->RegisterSlice(quarn::Str("pad_00"), 4, 160000);
    if (!bank->Load())
        return nullptr;
    return bank;
}

void BankSliceDecode(benchmark::State& state)
{
    quarn::Ref<Game::SampleBank> bank = LoadedBank();
    if (!bank)
    {
        state.SkipWithError("the 24000 Hz bank is not built");
        return;
    }
    quarn::Ref<Game::SampleSlice> slice = bank->FindSlice(quarn::Str("pad_00"));
    for (auto _ : state)
    {
        Game::SampleBank::s_UsedSamples = 0;
        quarn::Ref<quarn::Array<std::int16_t>> buffer = bank->Decode(slice);
        benchmark::DoNotOptimize(buffer->Data()[80000]);
        Game::SampleBank::FreeBuffers()->Add(buffer);
    }
    state.SetItemsProcessed(state.iterations() * 160000);
}
BENCHMARK(BankSliceDecode)->Unit(benchmark::kMicrosecond);

// ---- The anchor: libFLAC over the same bytes -------------------------------------

struct Memory
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    std::int16_t* out;
};

FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    Memory& m = *static_cast<Memory*>(client);
    if (m.position >= m.size)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    *bytes = std::min(*bytes, m.size - m.position);
    std::memcpy(buffer, m.data + m.position, *bytes);
    m.position += *bytes;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                     const FLAC__int32* const channels[], void* client)
{
    Memory& m = *static_cast<Memory*>(client);
    for (unsigned k = 0; k < frame->header.blocksize; ++k)
        *m.out++ = static_cast<std::int16_t>(channels[0][k]);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void LibFlacSliceDecode(benchmark::State& state)
{
    quarn::Ref<Game::SampleBank> bank = LoadedBank();
    if (!bank)
    {
        state.SkipWithError("the 24000 Hz bank is not built");
        return;
    }
    const std::uint8_t* record = bank->data->Data() + 4;
    std::uint32_t length = 0;
    std::memcpy(&length, record, 4);
    std::vector<std::int16_t> out(160000 + 4096);
    for (auto _ : state)
    {
        Memory memory{record + 4, length, 0, out.data()};
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        FLAC__stream_decoder_init_stream(decoder, &Read, nullptr, nullptr, nullptr, nullptr, &Write, nullptr, &Error,
                                         &memory);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
        benchmark::DoNotOptimize(out[80000]);
    }
    state.SetItemsProcessed(state.iterations() * 160000);
}
BENCHMARK(LibFlacSliceDecode)->Unit(benchmark::kMicrosecond);

}  // namespace SampleBankBench
