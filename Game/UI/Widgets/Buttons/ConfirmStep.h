#pragma once
// ConfirmStep: three buttons that guard an action behind a second press. The
// main button shows first; activating it hides it and reveals the confirm
// and cancel buttons in its place. Confirming raises Confirmed and brings
// the main button back; cancelling only brings it back and raises nothing.
//
// The buttons are the caller's (any Button, already built and placed); the
// step makes them its children and adds one Activated handler to each. The
// confirm and cancel buttons start hidden, and a hidden button takes no
// touch, so only the buttons on show can be pressed. Confirmed's handlers
// run in the order they were added; adding and removing replace the list
// through a compare-and-swap loop. Main thread only.

#include "Game/UI/Widgets/Core/Button.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ConfirmStep final : public Widget
{
public:
    using ConfirmedHandler = quarn::Delegate<void()>;

    quarn::Ref<Button> MainButton;
    quarn::Ref<Button> ConfirmButton;
    quarn::Ref<Button> CancelButton;
    quarn::Ref<ConfirmedHandler> Confirmed;

    ConfirmStep(quarn::Ref<Button> main, quarn::Ref<Button> confirm, quarn::Ref<Button> cancel);

    void add_Confirmed(quarn::Ref<ConfirmedHandler> handler) { quarn::InterlockedCombine(Confirmed, handler); }
    void remove_Confirmed(quarn::Ref<ConfirmedHandler> handler) { quarn::InterlockedRemove(Confirmed, handler); }

    QUARN_CLASS("Game", ConfirmStep, Widget)
    {
        QUARN_FIELD(MainButton, quarn::FieldFlags::Private);
        QUARN_FIELD(ConfirmButton, quarn::FieldFlags::Private);
        QUARN_FIELD(CancelButton, quarn::FieldFlags::Private);
        QUARN_FIELD(Confirmed, quarn::FieldFlags::Private);
        QUARN_METHOD(add_Confirmed);
        QUARN_METHOD(remove_Confirmed);
    }

private:
    void OnMainActivated(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnConfirmActivated(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnCancelActivated(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    // The main button alone (true) or the confirm and cancel buttons.
    void ShowMain(bool main);
};

}  // namespace Game
