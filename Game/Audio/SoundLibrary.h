#pragma once
// SoundLibrary: what the generative soundtrack plays from. This is its bank
// side: the sample banks of every rate, registered at construction by the
// generated bank index (SampleBankIndex, written by Tools/SampleBankBuilder
// with the banks themselves, so the two always agree), the banks whose file
// was loaded, and finding slices by name.
//
// Contract:
// - Construction registers every bank and slice; no file is read.
// - LoadBank loads the first registered bank of that name and rate; only
//   loaded banks are searched by FindSlice, so before a load every lookup is
//   null. A bank whose file cannot be read stays unloaded (false).
// - ChooseSampleRate: 24000 on the phone platforms (engine codes 8 and 11);
//   elsewhere the first bank rate not below the output rate, or the highest.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/SampleBank.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SoundLibrary final : public quarn::Object
{
public:
    using Banks = quarn::List<quarn::Ref<SampleBank>>;

    // Every registered bank, in registration order.
    quarn::Ref<Banks> banks;
    // The banks whose file was read, in loading order.
    quarn::Ref<Banks> loadedBanks;

    SoundLibrary();

    // A new bank, appended to banks (the bank index's call).
    quarn::Ref<SampleBank> OpenBank(quarn::Ref<quarn::String> name, std::int32_t sampleRate);
    bool LoadBank(quarn::Ref<quarn::String> name, std::int32_t sampleRate);
    // The first loaded bank's slice of that name, or null.
    quarn::Ref<SampleSlice> FindSlice(quarn::Ref<quarn::String> name);

    // The rate the library plays at on this platform and output.
    static std::int32_t ChooseSampleRate();
    static std::int32_t ChooseSampleRateFor(std::int32_t platform, std::int32_t outputRate);

    // Registers every bank and slice with the library (generated).
    static void SampleBankIndex(quarn::Ref<SoundLibrary> library);

    QUARN_CLASS("Game", SoundLibrary, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(banks, FieldFlags::Private);
        QUARN_FIELD(loadedBanks, FieldFlags::Private);
        QUARN_METHOD(OpenBank);
        QUARN_METHOD(LoadBank);
        QUARN_METHOD(FindSlice);
        QUARN_METHOD(ChooseSampleRate);
        QUARN_METHOD(ChooseSampleRateFor);
        QUARN_METHOD(SampleBankIndex);
    }
};

}  // namespace Game
