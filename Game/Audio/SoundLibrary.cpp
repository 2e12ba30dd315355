#include "Game/Audio/SoundLibrary.h"

#include "Game/Audio/SoundNames.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

SoundLibrary::SoundLibrary() : banks(quarn::New<Banks>()), loadedBanks(quarn::New<Banks>())
{
    SampleBankIndex(Ref<SoundLibrary>(this));
}

Ref<SampleBank> SoundLibrary::OpenBank(Ref<String> name, std::int32_t sampleRate)
{
    Ref<SampleBank> bank = quarn::New<SampleBank>(name, sampleRate);
    banks->Add(bank);
    return bank;
}

bool SoundLibrary::LoadBank(Ref<String> name, std::int32_t sampleRate)
{
    for (std::int32_t i = 0; i < banks->get_Count(); ++i)
    {
        Ref<SampleBank> bank = (*banks)[i];
        if (!String::Equals(bank->name.Get(), name.Get()) || bank->sampleRate != sampleRate)
            continue;
        if (!bank->Load())
            return false;
        loadedBanks->Add(bank);
        return true;
    }
    return false;
}

std::int32_t SoundLibrary::ChooseSampleRate()
{
    return ChooseSampleRateFor(OmbraEngine::Application::get_platform(),
                               OmbraEngine::AudioSettings::get_outputSampleRate());
}

std::int32_t SoundLibrary::ChooseSampleRateFor(std::int32_t platform, std::int32_t outputRate)
{
    // Phones play the smallest bank whatever their output runs at.
    constexpr std::int32_t kIPhonePlatform = 8;
    constexpr std::int32_t kAndroidPlatform = 11;
    if (platform == kIPhonePlatform || platform == kAndroidPlatform)
        return SoundNames::kBankRates.front();
    for (std::int32_t rate : SoundNames::kBankRates)
    {
        if (rate >= outputRate)
            return rate;
    }
    return SoundNames::kBankRates.back();
}

Ref<SampleSlice> SoundLibrary::FindSlice(Ref<String> name)
{
    for (std::int32_t i = 0; i < loadedBanks->get_Count(); ++i)
        if (Ref<SampleSlice> slice = (*loadedBanks)[i]->FindSlice(name))
            return slice;
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SoundLibrary);
