#pragma once
// SnapshotPanel: the picture mode of a game (slot 3 of its panels), a
// view-anchored panel with one camera button in the screen's bottom-right
// corner. A press asks for a picture; the next frame's update takes it: the
// map without the HUD, the panel, three of the view's layers and the
// overlay's tint, drawn into a texture of the screen's size and handed with
// a caption to the platform's screenshot operation. Then what was hidden
// comes back, a notice says how it went and the screen flashes.
//
// Contract:
// - RequestShare only sets shareRequested: any number of presses in one
//   frame make one picture, taken by the next Update.
// - The caption is "<map's display name> (<text of key 4011 + game mode>)
//   <delivered passengers>";
//   the platform makes it a file name under the export-name rules (no
//   "/", "\", control characters or leading dots).
// - The picture is taken with the HUD's layers hidden (each shown again
//   only when it was shown), the notifications and the front layer hidden, the view's marker layer and its
//   halo and line-mesh layers hidden, the overlay's tint level at 1, its
//   veil cleared and the flash of a picture before still fading hidden,
//   all at once.
// - Capture (caption): false, with an error report, when there is no
//   camera, world, map or platform; whatever it changed (the camera's
//   target, the active render texture, the temporary render texture) is
//   restored and returned on every path, an exception's too. The update
//   restores the HUD, the layers, the front layer and the notifications on
//   every path as well.
// - When the platform's saved-picture text has a locale, the notice posted
//   (top centre) is that text on success and key 4125's on failure. The
//   overlay flashes after every attempt.
// - Open (previous): the view-anchored opening, then the overlay's tint
//   level to 1 and its veil cleared over d (0 with skipped transitions, 1
//   from the first panel's class, else 2); an analytics event when the log
//   exists. Close: the view-anchored close and the notification queue
//   emptied.
// Needs AppMain's instance and the scene framework (its camera, stages).
// Main thread only.

#include <cstdint>

#include "Game/App/Screens/ViewAnchoredPanel.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SnapshotPanel : public ViewAnchoredPanel
{
public:
    static constexpr std::int32_t kButtonIcon = 9;
    static constexpr std::int32_t kButtonColour = 1;
    static constexpr std::int32_t kButtonFlags = 128;
    static constexpr float kButtonAnchor = 0.5f;
    static constexpr const char* kEventCategory = "Snapshot";
    static constexpr const char* kEventAction = "Opened";

    bool shareRequested = false;
    quarn::Ref<ScrollPanel> buttonPanel;
    quarn::Ref<TextButton> button;

    explicit SnapshotPanel(quarn::Ref<GameController> owner);

    void RequestShare();
    void Update(quarn::Ref<TimeStep> step) override;
    // The map drawn into a texture and saved by the platform with the
    // caption; whether it was saved.
    bool Capture(quarn::Ref<quarn::String> caption);
    void Open(quarn::Ref<quarn::Object> previous) override;
    void Close() override;

    // The caption of a picture of the game as it stands.
    quarn::Ref<quarn::String> MakeCaption();
    bool IsShareRequested() { return shareRequested; }
    quarn::Ref<TextButton> GetButton() { return button; }

    QUARN_CLASS("Game", SnapshotPanel, ViewAnchoredPanel);

private:
    void TakePicture();
    void OnButtonPressed(quarn::Ref<Button> pressed, quarn::Ref<SceneTouch> touch);
};

}  // namespace Game
