#pragma once
// The voice player's two mix events: the callback type of their subscribers
// (PlayerHook) and the subscription interface (MixEventSource) the player
// implements and pan gains and tracks hook into.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct PlayerHookName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "PlayerHook";
    static constexpr bool kGeneric = false;
};
// A subscriber of a mix event: no arguments, no result.
using PlayerHook = quarn::Delegate<void(), PlayerHookName>;

// The player's before-mix event (run on the audio thread before the voices
// are mixed) and after-mix event (after the buffer is complete). Adding and
// removing are safe from any thread.
class MixEventSource
{
public:
    virtual void add_BeforeMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void remove_BeforeMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void add_AfterMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void remove_AfterMix(quarn::Ref<PlayerHook> handler) = 0;

    QUARN_INTERFACE("Game", MixEventSource)
    {
        QUARN_METHOD(add_BeforeMix);
        QUARN_METHOD(remove_BeforeMix);
        QUARN_METHOD(add_AfterMix);
        QUARN_METHOD(remove_AfterMix);
    }

protected:
    ~MixEventSource() = default;
};

}  // namespace Game
