#include "Game/Audio/SoundLibrary.h"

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

Ref<SampleSlice> SoundLibrary::FindSlice(Ref<String> name)
{
    for (std::int32_t i = 0; i < loadedBanks->get_Count(); ++i)
        if (Ref<SampleSlice> slice = (*loadedBanks)[i]->FindSlice(name))
            return slice;
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SoundLibrary);
