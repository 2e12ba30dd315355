#pragma once
// LocaleChangeListener: what an object that shows localised text implements
// to be laid out again when the current locale changes. Listeners register
// with LocalisationManager::AddListener, which keeps only a weak reference:
// registering never keeps a listener alive, and a collected one is dropped.
// Main thread only.

#include "Game/App/Localisation/LocaleInfo.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LocaleChangeListener
{
public:
    // The new current locale.
    virtual void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) = 0;

    QUARN_INTERFACE("Game", LocaleChangeListener) { QUARN_METHOD(OnLocaleChanged); }

protected:
    ~LocaleChangeListener() = default;
};

}  // namespace Game
