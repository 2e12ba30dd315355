// The sound library's clocks in the running player: the two master pulses and
// the sub-pulses it makes at construction on game objects of their own, the
// sub-pulses it finds or makes by step count, and the director's start-up
// that makes the library.

#include <cstdint>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace sound_library_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

constexpr double kPeriod = 0.8333333333333334;

class SoundLibraryInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The pulses' game objects would outlive the test in the scene.
        for (const quarn::Handle<Game::SoundLibrary>& held : m_Libraries)
        {
            Ref<Game::SoundLibrary> library = held.Get();
            std::vector<quarn::Handle<OE::GameObject>> holders;
            holders.emplace_back(library->GetMainPulse()->get_gameObject());
            holders.emplace_back(library->GetSecondPulse()->get_gameObject());
            for (auto table : {library->pulses, library->altPulses})
                for (auto entry : *table)
                    holders.emplace_back(entry.value->get_gameObject());
            for (const quarn::Handle<OE::GameObject>& holder : holders)
                if (OE::Object::op_Implicit(holder.Get()))
                    OE::Object::DestroyImmediate(holder.Get());
        }
        m_Libraries.clear();
        GamePlayerTest::TearDown();
    }

    Ref<Game::SoundLibrary> Keep(Ref<Game::SoundLibrary> library)
    {
        m_Libraries.emplace_back(library);
        return library;
    }

    static std::int32_t Steps(const Ref<Game::Pulse>& pulse) { return pulse->get_StepMask()->Length(); }
    static bool AllOn(const Ref<Game::Pulse>& pulse)
    {
        for (bool on : *pulse->get_StepMask())
            if (!on)
                return false;
        return true;
    }

private:
    std::vector<quarn::Handle<Game::SoundLibrary>> m_Libraries;
};

TEST_F(SoundLibraryInPlayer, ConstructionMakesTwoRunningMasterPulsesAndTenSubPulses)
{
    Ref<Game::SoundLibrary> library = Keep(quarn::New<Game::SoundLibrary>());
    struct Master
    {
        const char* name;
        Ref<Game::MasterPulse> pulse;
        std::int32_t steps;
    };
    const Master masters[] = {{"main", library->GetMainPulse(), 12}, {"second", library->GetSecondPulse(), 1}};
    for (const Master& m : masters)
    {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(OE::Object::op_Implicit(m.pulse));
        EXPECT_EQ(Steps(m.pulse), m.steps);
        EXPECT_TRUE(AllOn(m.pulse));
        EXPECT_EQ(m.pulse->get_Period(), kPeriod);
        EXPECT_TRUE(m.pulse->get_Running());
    }
    EXPECT_NE(library->GetMainPulse()->get_gameObject(), library->GetSecondPulse()->get_gameObject());
    EXPECT_EQ(library->pulses->Count(), 10);
    EXPECT_EQ(library->altPulses->Count(), 0);
    for (auto entry : *library->pulses)
    {
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(Steps(entry.value), entry.key == 0 ? 16 : entry.key);
        EXPECT_TRUE(AllOn(entry.value));
        EXPECT_EQ(entry.value->GetParent(), library->GetMainPulse());
        EXPECT_EQ(entry.value->get_Mode(), Game::SubPulse::kDivideBySteps);
    }
}

TEST_F(SoundLibraryInPlayer, SubPulsesByStepCount)
{
    Ref<Game::SoundLibrary> library = Keep(quarn::New<Game::SoundLibrary>());
    struct Case
    {
        const char* name;
        bool alt;
        std::int32_t steps;
        // The steps of the answer (0: null), and whether it was made anew.
        std::int32_t expectedSteps;
        bool made;
    };
    const Case cases[] = {
        {"0: the pre-made 16-step sub-pulse", false, 0, 16, false},
        {"a pre-made count", false, 9, 9, false},
        {"a negative count", false, -3, 0, false},
        {"7, not pre-made", false, 7, 7, true},
        {"7 again", false, 7, 7, false},
        {"16 makes a second 16-step sub-pulse", false, 16, 16, true},
        {"the second pulse has none pre-made", true, 0, 0, false},
        {"a second pulse sub-pulse", true, 3, 3, true},
        {"the same one again", true, 3, 3, false},
        {"a negative count of the second pulse", true, -1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto kept = c.alt ? library->altPulses : library->pulses;
        const std::int32_t before = kept->Count();
        Ref<Game::SubPulse> had;
        kept->TryGetValue(c.steps, had);
        Ref<Game::SubPulse> pulse = c.alt ? library->GetAltPulse(c.steps) : library->GetPulse(c.steps);
        EXPECT_EQ(kept->Count(), before + (c.made ? 1 : 0));
        if (c.expectedSteps == 0)
        {
            EXPECT_FALSE(pulse);
            continue;
        }
        ASSERT_TRUE(pulse);
        EXPECT_EQ(Steps(pulse), c.expectedSteps);
        EXPECT_EQ(pulse->GetParent(),
                  c.alt ? Ref<Game::Pulse>(library->GetSecondPulse()) : Ref<Game::Pulse>(library->GetMainPulse()));
        if (!c.made)
        {
            EXPECT_EQ(pulse, had);
        }
    }
    EXPECT_NE(library->GetPulse(16), library->GetPulse(0));
}

TEST_F(SoundLibraryInPlayer, AStartWithoutAudioKeepsTheSimulatedClockWithItsLeadTime)
{
    for (bool audioRunning : {false, true})
    {
        SCOPED_TRACE(audioRunning);
        auto director = quarn::New<Game::SoundDirector>();
        EXPECT_EQ(director->GetLeadTime(), 0.0f);
        director->Start(audioRunning);
        ASSERT_TRUE(director->GetLibrary());
        Keep(director->GetLibrary());
        EXPECT_EQ(director->GetLeadTime(), 0.15f);
        director->Update(0.25f);
        EXPECT_EQ(director->GetDspTime(), 0.25);
    }
}

}  // namespace sound_library_player_tests
