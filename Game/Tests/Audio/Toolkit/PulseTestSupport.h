#pragma once
// What the tests of the pulses and their clients share: the engine's random
// value and random int drawn from a seeded generator (the same xorshift128
// the engine uses, seeded as the engine seeds it), pulses made as the engine
// makes components (Awake, OnEnable, a live native twin), a frame loop that
// moves the fake audio clock and updates the pulses, a listener that
// records what a pulse hands it, and the seeded fixture of the pulse tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace GameTests::toolkit
{

// OmbraEngine.Random's value and int range over a seeded generator.
struct SeededRandomDouble
{
    static inline std::uint32_t s_State[4] = {1, 2, 3, 4};

    static std::uint32_t Next()
    {
        std::uint32_t t = s_State[0] ^ (s_State[0] << 11);
        s_State[0] = s_State[1];
        s_State[1] = s_State[2];
        s_State[2] = s_State[3];
        s_State[3] = s_State[3] ^ (s_State[3] >> 19) ^ t ^ (t >> 8);
        return s_State[3];
    }
    // [0, 1], both ends included.
    static float Value() { return float(Next() & 0x7fffff) / float(0x7fffff); }
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max)
    {
        if (min == max)
            return min;
        const std::int64_t span = std::int64_t(max) - min;
        const std::int64_t step = std::int64_t(Next() % std::uint64_t(span < 0 ? -span : span));
        return std::int32_t(span < 0 ? min - step : min + step);
    }

    // Registers the stand-ins (once per process) and seeds the generator.
    static void Install(std::uint32_t seed)
    {
        static const bool s_Registered = [] {
            quarn::ScriptingAddInternalCall("OmbraEngine.Random::get_value", &Value);
            quarn::ScriptingAddInternalCall("OmbraEngine.Random::RandomRangeInt", &RangeInt);
            return true;
        }();
        (void)s_Registered;
        s_State[0] = seed;
        for (int i = 1; i < 4; ++i)
            s_State[i] = s_State[i - 1] * 1812433253u + 1u;
    }
};

// Makes a component count as a live engine object, as AddComponent does.
inline void MakeLive(OmbraEngine::Object* object)
{
    static int s_LiveComponent = 0;
    object->m_NativeObjectAddress = &s_LiveComponent;
}

inline Ref<quarn::Array<bool>> Mask(std::initializer_list<bool> flags)
{
    return quarn::Array<bool>::From(flags);
}

inline Ref<quarn::Array<bool>> AllOn(std::int32_t count)
{
    auto mask = quarn::Array<bool>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*mask)[i] = true;
    return mask;
}

inline std::vector<bool> FlagsOf(const Ref<quarn::Array<bool>>& mask)
{
    return std::vector<bool>(mask->begin(), mask->end());
}

// A master pulse as the engine brings it up: its mask set, Awake, OnEnable.
inline Ref<Game::MasterPulse> MakeMaster(double period, Ref<quarn::Array<bool>> mask)
{
    auto pulse = New<Game::MasterPulse>();
    pulse->stepMask = mask;
    pulse->period = period;
    pulse->startOnAwake = false;
    MakeLive(pulse.Get());
    pulse->Awake();
    pulse->OnEnable();
    return pulse;
}

inline Ref<Game::SubPulse> MakeSub(Ref<Game::Pulse> parent, std::int32_t mode, Ref<quarn::Array<bool>> mask)
{
    auto pulse = New<Game::SubPulse>();
    pulse->stepMask = mask;
    pulse->mode = mode;
    MakeLive(pulse.Get());
    pulse->Awake();
    pulse->OnEnable();
    pulse->SetParent(parent);
    return pulse;
}

// The engine's frames on the fake audio clock: each frame sets the clock,
// then updates the pulses in the given order (parents first, as their
// components were added).
class PulseFrames
{
public:
    PulseFrames(quarn::GcVector<Ref<Game::Pulse>> pulses, double frameSeconds = 1.0 / 60.0)
        : m_Pulses(std::move(pulses)), m_Frame(frameSeconds)
    {
    }

    void At(double clock)
    {
        AudioSettingsDouble::s_DspTime = clock;
        for (const Ref<Game::Pulse>& pulse : m_Pulses)
        {
            if (auto master = quarn::As<Game::MasterPulse>(pulse))
                master->Update();
            else if (auto sub = quarn::As<Game::SubPulse>(pulse))
                sub->Update();
        }
    }
    // Frames from `from` up to (not including) `to`.
    void Run(double from, double to)
    {
        for (std::int64_t i = 0;; ++i)
        {
            const double clock = from + double(i) * m_Frame;
            if (clock >= to)
                return;
            At(clock);
        }
    }

private:
    quarn::GcVector<Ref<Game::Pulse>> m_Pulses;
    double m_Frame;
};

// What a pulse hands its listener: each step's time and index, the clock at
// which it came, and the masks of its step-count changes.
class StepRecorder final : public quarn::Object, public Game::PulseListener
{
public:
    std::vector<double> times;
    std::vector<std::int32_t> steps;
    std::vector<double> clocks;
    std::vector<std::int32_t> maskLengths;

    void OnPulse(Ref<Game::PulseInfo> info) override
    {
        times.push_back(info->GetStepTime());
        steps.push_back(info->GetStep());
        clocks.push_back(AudioSettingsDouble::s_DspTime);
    }
    void OnStepsChanged(Ref<quarn::Array<bool>> mask) override { maskLengths.push_back(mask->Length()); }

    QUARN_CLASS("GameTests", StepRecorder, quarn::Object) { QUARN_IMPLEMENTS(Game::PulseListener); }
};

inline Ref<StepRecorder> ListenTo(const Ref<Game::Pulse>& pulse)
{
    auto recorder = New<StepRecorder>();
    pulse->Subscribe(recorder);
    return recorder;
}

// A pulse test: the engine stand-ins reset, the random generator seeded
// with the fixture's seed, the output format of the toolkit's tests.
template <std::uint32_t Seed>
class SeededPulseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineDouble::Reset();
        SeededRandomDouble::Install(Seed);
    }

    OutputFormat m_Format;
};

}  // namespace GameTests::toolkit

QUARN_DEFINE_INLINE(GameTests::toolkit::StepRecorder);
