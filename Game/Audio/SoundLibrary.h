#pragma once
// SoundLibrary: what the generative soundtrack plays from. This is its bank
// side: the sample banks of every rate, registered at construction by the
// generated bank index (SampleBankIndex, written by Tools/SampleBankBuilder
// with the banks themselves, so the two always agree), the banks whose file
// was loaded, and finding slices by name; and its clocks: a 12-step master
// pulse, a one-step second master pulse and sub-pulses of either by step
// count.
//
// Contract:
// - Construction registers every bank and slice; no file is read. It then
//   makes the two master pulses on game objects of their own (period
//   kPulsePeriod, every step on) and sub-pulses of the main one for 1, 2, 3,
//   4, 5, 6, 8, 9, 12 and 16 steps, keyed by their step count except the
//   16-step one, kept under key 0; both master pulses start at once (the
//   clock + the toolkit's latency), with audio or without.
// - GetPulse / GetAltPulse (n): the kept sub-pulse of key n; else null for
//   n <= 0; else a new n-step sub-pulse of the main / second pulse, kept
//   under n (so 16 makes a second 16-step sub-pulse beside key 0's).
// - LoadBank loads the first registered bank of that name and rate; only
//   loaded banks are searched by FindSlice, so before a load every lookup is
//   null. A bank whose file cannot be read stays unloaded (false).
// - ChooseSampleRate: 24000 on the phone platforms (engine codes 8 and 11);
//   elsewhere the first bank rate not below the output rate, or the highest.
// - Init: the bank component at the chosen rate: the built-in resource
//   SoundNames::kBankListPattern of that rate (a SoundFileList of the bank's
//   slices) and the bank's file loaded, then a SampleLibrary on a game
//   object of the resource's name holding the list, selected for the output
//   rate. A missing resource or bank file leaves bankComponent null (false).
// - LoadGraphs reads the definitions of SoundGraphResources in order (the
//   reduced build's first kReducedCount only) and keeps each graph under its
//   own name; a missing resource, a root that is no table and a definition
//   without a name are passed over. A definition that cannot be read (not
//   JSON, cut short, a value of the wrong type, an unknown kind or member
//   name) is reported with its resource name through the engine's error log
//   and skipped; the others load. Always true.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/SampleBank.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SoundLibrary final : public quarn::Object
{
public:
    using Banks = quarn::List<quarn::Ref<SampleBank>>;
    using SubPulses = quarn::Dictionary<std::int32_t, quarn::Ref<SubPulse>>;
    using Graphs = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<SoundGraph>>;

    // The period of both master pulses at the normal speed, seconds.
    static constexpr double kPulsePeriod = 0.8333333333333334;
    static constexpr std::int32_t kMainPulseSteps = 12;

    // The toolkit's bank component at the chosen rate; null until Init
    // succeeded.
    quarn::Ref<SampleLibrary> bankComponent;
    quarn::Ref<MasterPulse> mainPulse;
    quarn::Ref<MasterPulse> secondPulse;
    // Sub-pulses of mainPulse and of secondPulse by step count.
    quarn::Ref<SubPulses> pulses;
    quarn::Ref<SubPulses> altPulses;
    // The graphs read so far, by their own names.
    quarn::Ref<Graphs> graphs;
    // Every registered bank, in registration order.
    quarn::Ref<Banks> banks;
    // The banks whose file was read, in loading order.
    quarn::Ref<Banks> loadedBanks;

    SoundLibrary();
    // The bank side alone, without the clocks' game objects: for code that
    // runs without an engine scene to make them in.
    struct BanksOnly
    {
    };
    explicit SoundLibrary(BanksOnly);

    bool Init();
    quarn::Ref<SampleLibrary> CreateBankComponent();
    bool LoadGraphs();
    // Reads one definition resource (LoadGraphs' step); the graph kept, or
    // null when it was passed over or skipped.
    quarn::Ref<SoundGraph> LoadGraph(quarn::Ref<quarn::String> resource);
    // How many of the definition resources a build reads.
    static std::int32_t GraphResourceCount(bool reducedBuild);

    // A new bank, appended to banks (the bank index's call).
    quarn::Ref<SampleBank> OpenBank(quarn::Ref<quarn::String> name, std::int32_t sampleRate);
    bool LoadBank(quarn::Ref<quarn::String> name, std::int32_t sampleRate);
    // The first loaded bank's slice of that name, or null.
    quarn::Ref<SampleSlice> FindSlice(quarn::Ref<quarn::String> name);

    // The graph read under that name, or null.
    quarn::Ref<SoundGraph> GetGraph(quarn::Ref<quarn::String> name);
    quarn::Ref<SampleLibrary> GetBankComponent() { return bankComponent; }
    quarn::Ref<MasterPulse> GetMainPulse() { return mainPulse; }
    quarn::Ref<MasterPulse> GetSecondPulse() { return secondPulse; }
    quarn::Ref<SubPulse> GetPulse(std::int32_t steps);
    quarn::Ref<SubPulse> GetAltPulse(std::int32_t steps);
    void CreatePulses();
    quarn::Ref<SubPulse> CreateSubPulse(quarn::Ref<quarn::String> name, std::int32_t steps);
    quarn::Ref<SubPulse> CreateAltSubPulse(quarn::Ref<quarn::String> name, std::int32_t steps);

    // The rate the library plays at on this platform and output.
    static std::int32_t ChooseSampleRate();
    static std::int32_t ChooseSampleRateFor(std::int32_t platform, std::int32_t outputRate);

    // Registers every bank and slice with the library (generated).
    static void SampleBankIndex(quarn::Ref<SoundLibrary> library);

    QUARN_CLASS("Game", SoundLibrary, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(bankComponent, FieldFlags::Private);
        QUARN_FIELD(mainPulse, FieldFlags::Private);
        QUARN_FIELD(secondPulse, FieldFlags::Private);
        QUARN_FIELD(pulses, FieldFlags::Private);
        QUARN_FIELD(altPulses, FieldFlags::Private);
        QUARN_FIELD(graphs, FieldFlags::Private);
        QUARN_FIELD(banks, FieldFlags::Private);
        QUARN_FIELD(loadedBanks, FieldFlags::Private);
        QUARN_METHOD(Init);
        QUARN_METHOD(CreateBankComponent);
        QUARN_METHOD(LoadGraphs);
        QUARN_METHOD(LoadGraph);
        QUARN_METHOD(GraphResourceCount);
        QUARN_METHOD(OpenBank);
        QUARN_METHOD(LoadBank);
        QUARN_METHOD(FindSlice);
        QUARN_METHOD(GetGraph);
        QUARN_METHOD(GetBankComponent);
        QUARN_METHOD(GetMainPulse);
        QUARN_METHOD(GetSecondPulse);
        QUARN_METHOD(GetPulse);
        QUARN_METHOD(GetAltPulse);
        QUARN_METHOD(CreatePulses);
        QUARN_METHOD(CreateSubPulse);
        QUARN_METHOD(CreateAltSubPulse);
        QUARN_METHOD(ChooseSampleRate);
        QUARN_METHOD(ChooseSampleRateFor);
        QUARN_METHOD(SampleBankIndex);
    }

private:
    quarn::Ref<MasterPulse> CreateMasterPulse(const char* name, std::int32_t steps);
    quarn::Ref<SubPulse> AttachSubPulse(quarn::Ref<quarn::String> name, std::int32_t steps, quarn::Ref<Pulse> parent);
    quarn::Ref<SubPulse> FindOrMake(quarn::Ref<SubPulses> kept, std::int32_t steps, bool alt);
};

}  // namespace Game
