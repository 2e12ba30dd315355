/*
 * Switches between its two states by visibility alone: the three activation handlers all go
 * through ShowMain, so once one has run, the main button and the confirm and cancel pair are not
 * shown together.
 */
#include "Game/UI/Widgets/Buttons/ConfirmStep.h"

namespace Game
{

using quarn::Ref;

ConfirmStep::ConfirmStep(Ref<Button> main, Ref<Button> confirm, Ref<Button> cancel)
{
    MainButton = main;
    ConfirmButton = confirm;
    CancelButton = cancel;
    const Ref<ConfirmStep> self(this);
    AddChild(MainButton);
    MainButton->add_Activated(quarn::MakeDelegate(self, &ConfirmStep::OnMainActivated));
    AddChild(ConfirmButton);
    ConfirmButton->add_Activated(quarn::MakeDelegate(self, &ConfirmStep::OnConfirmActivated));
    AddChild(CancelButton);
    CancelButton->add_Activated(quarn::MakeDelegate(self, &ConfirmStep::OnCancelActivated));
    ConfirmButton->set_IsVisible(false);
    CancelButton->set_IsVisible(false);
}

void ConfirmStep::ShowMain(bool main)
{
    MainButton->set_IsVisible(main);
    ConfirmButton->set_IsVisible(!main);
    CancelButton->set_IsVisible(!main);
}

void ConfirmStep::OnMainActivated(Ref<Button>, Ref<SceneTouch>)
{
    ShowMain(false);
}

void ConfirmStep::OnConfirmActivated(Ref<Button>, Ref<SceneTouch>)
{
    // Confirmed is null while no handler is added. It is raised before ShowMain, so the handlers
    // run with the confirm and cancel buttons still on show.
    if (Confirmed)
        Confirmed->Invoke();
    ShowMain(true);
}

void ConfirmStep::OnCancelActivated(Ref<Button>, Ref<SceneTouch>)
{
    ShowMain(true);
}

}  // namespace Game

QUARN_DEFINE(Game::ConfirmStep);
