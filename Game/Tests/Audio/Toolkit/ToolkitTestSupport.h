#pragma once
// What the audio toolkit's tests share: an output format set through
// AudioOutputInfo's setters for one test (restored afterwards), stand-ins of
// the engine's audio settings, small float arrays, and test doubles of the
// voice (VoiceView), of the voice player's mix events (MixEventSource) and of
// a sample-bank slice (SliceView).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoiceView.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace GameTests::toolkit
{

using quarn::New;
using quarn::Ref;
using Floats = quarn::Array<float>;

// What a command prints on its standard output, without the final line end
// (soxi and sox reading back the toolkit's files).
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe))
            output += chunk;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// What OmbraEngine.AudioSettings reports while a test runs.
struct AudioSettingsDouble
{
    static inline std::int32_t s_SpeakerMode = 2;
    static inline std::int32_t s_BufferLength = 1024;
    static inline std::int32_t s_BufferCount = 4;
    static inline std::int32_t s_SampleRate = 48000;
    // Atomic: the threaded tests move the clock on their audio thread.
    static inline std::atomic<double> s_DspTime{0.0};

    static std::int32_t SpeakerMode() { return s_SpeakerMode; }
    static double DspTime() { return s_DspTime; }
    static std::int32_t SampleRate() { return s_SampleRate; }
    static void BufferSize(std::int32_t* length, std::int32_t* count)
    {
        *length = s_BufferLength;
        *count = s_BufferCount;
    }

    // Registers the stand-ins (once per process) and restores the defaults.
    static void Install()
    {
        static const bool s_Registered = [] {
            quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_speakerMode", &SpeakerMode);
            quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_dspTime", &DspTime);
            quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_outputSampleRate", &SampleRate);
            quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::GetDSPBufferSize", &BufferSize);
            return true;
        }();
        (void)s_Registered;
        s_SpeakerMode = 2;
        s_BufferLength = 1024;
        s_BufferCount = 4;
        s_SampleRate = 48000;
        s_DspTime = 0.0;
    }
};

// The engine calls the toolkit's object life cycle goes through: whether the
// application plays (Destroy or DestroyImmediate), the two destroy calls
// (the object's native twin goes, as in the engine) and the debug-build flag.
struct EngineLifeDouble
{
    static inline bool s_IsPlaying = true;
    static inline bool s_DebugBuild = true;
    static inline int s_Destroyed = 0;
    static inline int s_DestroyedImmediately = 0;

    static ScriptingBool IsPlaying() { return s_IsPlaying ? 1 : 0; }
    static ScriptingBool DebugBuild() { return s_DebugBuild ? 1 : 0; }
    static void Forget(quarn::Object* object)
    {
        if (auto* engineObject = dynamic_cast<OmbraEngine::Object*>(object))
            engineObject->m_NativeObjectAddress = nullptr;
    }
    static void Destroy(quarn::Object* object, float)
    {
        ++s_Destroyed;
        Forget(object);
    }
    static void DestroyImmediate(quarn::Object* object, ScriptingBool)
    {
        ++s_DestroyedImmediately;
        Forget(object);
    }

    // Registers the stand-ins (once per process) and restores the defaults.
    static void Install()
    {
        static const bool s_Registered = [] {
            quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_isPlaying", &IsPlaying);
            quarn::ScriptingAddInternalCall("OmbraEngine.Debug::get_isDebugBuild", &DebugBuild);
            quarn::ScriptingAddInternalCall("OmbraEngine.Object::Destroy", &Destroy);
            quarn::ScriptingAddInternalCall("OmbraEngine.Object::DestroyImmediate", &DestroyImmediate);
            return true;
        }();
        (void)s_Registered;
        s_IsPlaying = true;
        s_DebugBuild = true;
        s_Destroyed = 0;
        s_DestroyedImmediately = 0;
    }
};

// The output format of one test: every static of AudioOutputInfo is saved,
// set through its setters (no instance), and put back at the end.
class OutputFormat
{
public:
    explicit OutputFormat(std::int32_t channels = 2, std::int32_t bufferSize = 1024, std::int32_t sampleRate = 48000)
        : m_Instance(Game::AudioOutputInfo::get_Instance()), m_Channels(Game::AudioOutputInfo::get_ChannelCount()),
          m_BufferSize(Game::AudioOutputInfo::get_DspBufferSize()),
          m_Duration(Game::AudioOutputInfo::get_DspBufferDuration()),
          m_Rate(Game::AudioOutputInfo::get_OutputSampleRate()),
          m_Threshold(Game::AudioOutputInfo::get_GainChangeThreshold()),
          m_Start(Game::AudioOutputInfo::get_StartDspTime()), m_Latency(Game::AudioOutputInfo::get_SchedulingLatency()),
          m_Required(Game::AudioOutputInfo::get_RequiredSampleRate()),
          m_Blocks(Game::AudioOutputInfo::get_StreamCacheBlocks())
    {
        AudioSettingsDouble::Install();
        Game::AudioOutputInfo::set_Instance(nullptr);
        Game::AudioOutputInfo::set_ChannelCount(channels);
        Game::AudioOutputInfo::set_DspBufferSize(bufferSize);
        Game::AudioOutputInfo::set_DspBufferDuration(static_cast<double>(bufferSize) / sampleRate);
        Game::AudioOutputInfo::set_OutputSampleRate(sampleRate);
        Game::AudioOutputInfo::set_GainChangeThreshold(0.005f);
        Game::AudioOutputInfo::set_StartDspTime(0.0);
        Game::AudioOutputInfo::set_SchedulingLatency(0.1);
        Game::AudioOutputInfo::set_RequiredSampleRate(0);
        Game::AudioOutputInfo::set_StreamCacheBlocks(2);
    }
    ~OutputFormat()
    {
        Game::AudioOutputInfo::set_Instance(m_Instance.Get());
        Game::AudioOutputInfo::set_ChannelCount(m_Channels);
        Game::AudioOutputInfo::set_DspBufferSize(m_BufferSize);
        Game::AudioOutputInfo::set_DspBufferDuration(m_Duration);
        Game::AudioOutputInfo::set_OutputSampleRate(m_Rate);
        Game::AudioOutputInfo::set_GainChangeThreshold(m_Threshold);
        Game::AudioOutputInfo::set_StartDspTime(m_Start);
        Game::AudioOutputInfo::set_SchedulingLatency(m_Latency);
        Game::AudioOutputInfo::set_RequiredSampleRate(m_Required);
        Game::AudioOutputInfo::set_StreamCacheBlocks(m_Blocks);
    }
    OutputFormat(const OutputFormat&) = delete;
    OutputFormat& operator=(const OutputFormat&) = delete;

private:
    quarn::Handle<Game::AudioOutputInfo> m_Instance;
    std::int32_t m_Channels;
    std::int32_t m_BufferSize;
    double m_Duration;
    std::int32_t m_Rate;
    float m_Threshold;
    double m_Start;
    double m_Latency;
    std::int32_t m_Required;
    std::int32_t m_Blocks;
};

inline Ref<Floats> FloatsOf(std::initializer_list<float> values)
{
    return Floats::From(values);
}

inline std::vector<float> Values(const Ref<Floats>& array)
{
    return std::vector<float>(array->begin(), array->end());
}
// The same, under a name no test file's own alias hides.
inline std::vector<float> SamplesOf(const Ref<Floats>& array)
{
    return std::vector<float>(array->begin(), array->end());
}

// A playing voice as the pan gains see it.
class VoiceDouble final : public quarn::Object, public Game::VoiceView
{
public:
    Ref<Game::SampleBuffer> buffer;
    std::int32_t position = 0;
    std::int32_t startOffset = 0;
    Ref<Game::SampleBuffer> scratch;

    Ref<Game::SampleBuffer> Buffer() override { return buffer; }
    std::int32_t Position() override { return position; }
    std::int32_t StartOffset() override { return startOffset; }
    Ref<Game::SampleBuffer> Scratch() override { return scratch; }
    bool IsFirstChunk() override { return false; }
    bool IsLastChunk() override { return false; }
    void SetLastChunk(bool) override {}
    Ref<quarn::Object> PanTarget() override { return nullptr; }
    void SetPosition(std::int32_t frames) override { position = frames; }
    Ref<Game::MixTrack> Track() override { return nullptr; }
    float Gain() override { return 1.0f; }

    QUARN_CLASS("GameTests", VoiceDouble, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::VoiceView);
        QUARN_FIELD(buffer);
        QUARN_FIELD(scratch);
    }
};

// The voice player's two mix events; RunBuffer raises them around a mix as
// the player does for every output buffer.
class PlayerDouble final : public quarn::Object, public Game::MixEventSource
{
public:
    Ref<Game::PlayerHook> beforeMix;
    Ref<Game::PlayerHook> afterMix;

    void add_BeforeMix(Ref<Game::PlayerHook> handler) override { quarn::InterlockedCombine(beforeMix, handler); }
    void remove_BeforeMix(Ref<Game::PlayerHook> handler) override { quarn::InterlockedRemove(beforeMix, handler); }
    void add_AfterMix(Ref<Game::PlayerHook> handler) override { quarn::InterlockedCombine(afterMix, handler); }
    void remove_AfterMix(Ref<Game::PlayerHook> handler) override { quarn::InterlockedRemove(afterMix, handler); }

    template <class MixStep>
    void RunBuffer(MixStep mix)
    {
        if (beforeMix)
            beforeMix->Invoke();
        mix();
        if (afterMix)
            afterMix->Invoke();
    }

    QUARN_CLASS("GameTests", PlayerDouble, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::MixEventSource);
        QUARN_FIELD(beforeMix);
        QUARN_FIELD(afterMix);
    }
};

// A sample-bank slice: its 16-bit samples, "decoded" on the first request,
// and how often it was asked.
class SliceDouble final : public quarn::Object, public Game::SliceView
{
public:
    Ref<quarn::Array<std::int16_t>> stored;
    Ref<quarn::Array<std::int16_t>> decoded;
    std::int32_t decodes = 0;
    std::int32_t requests = 0;

    std::int32_t GetSampleCount() override { return stored->Length(); }
    Ref<quarn::Array<std::int16_t>> GetSamples() override
    {
        ++requests;
        if (!decoded)
        {
            ++decodes;
            decoded = stored;
        }
        return decoded;
    }

    QUARN_CLASS("GameTests", SliceDouble, quarn::Object)
    {
        QUARN_IMPLEMENTS(Game::SliceView);
        QUARN_FIELD(stored);
        QUARN_FIELD(decoded);
    }
};

}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::VoiceDouble);
QUARN_DEFINE_INLINE(GameTests::toolkit::PlayerDouble);
QUARN_DEFINE_INLINE(GameTests::toolkit::SliceDouble);
