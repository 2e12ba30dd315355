#pragma once
// InteractionPanel: what the game controller asks of the panels in its nine
// slots (GameController::SetActiveMode and the relays). Entering and
// leaving name the panel that was open before or opens next (null: none,
// or a slot without a panel); a profile change makes a panel show the
// profile's new state; every panel hears when the game pauses and resumes
// and when a station's overflow ends the game, before the game-over panel
// opens (nothing by default). A panel that is a scene node is shown and hidden
// with the others. Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class InteractionPanel
{
public:
    virtual void Enter(quarn::Ref<quarn::Object> previous) = 0;
    virtual void Leave(quarn::Ref<quarn::Object> next) = 0;
    virtual void OnProfileChanged() = 0;
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnGameOver() {}

    QUARN_INTERFACE("Game", InteractionPanel)
    {
        QUARN_METHOD(Enter);
        QUARN_METHOD(Leave);
        QUARN_METHOD(OnProfileChanged);
        QUARN_METHOD(OnPause);
        QUARN_METHOD(OnGameOver);
    }

protected:
    ~InteractionPanel() = default;
};

}  // namespace Game
