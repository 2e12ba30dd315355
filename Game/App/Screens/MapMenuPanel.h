#pragma once
// MapMenuPanel: the base of the game's menu panels that stand over the map
// while the game is paused. Its two layers hang in the map view's panel
// layer, so the panel lives in map coordinates; every frame it undoes the
// view's offset and zoom (FollowMap) to keep its place and size on the
// screen, unless StayPut is set, or it stands at an anchored station. It
// can slide over the map: the map is pushed up by kSlideDistance and the
// screen overlay's effect fades with the slide. It owns a vertical scroller
// over one screen height whose touches are ignored in the frame in which
// one of the panel's mode buttons switched the mode.
//
// Life cycle: a subclass is built once with the game's panels and entered
// and left as a mode of the controller (Enter, Leave and the profile
// refresh are the subclass's). Open shows it over the paused game;
// Activate runs with each entry (the first one also takes the map's offset
// and sets the scroller's pages); Resume returns to the running game;
// QuitToMainMenu ends the game and opens the main menu.
//
// Contract:
// - FollowMap: anchored, position = station + anchorOffset + slideOffset;
//   otherwise position = -o / z + slideOffset and scale 1 / z, o and z the
//   map view's offset and zoom.
// - Slide (x, y, c): content at (x, y); map offset = savedMapOffset +
//   (0, kSlideDistance c); slideOffset = (0, -kSlideDistance / z) turned by
//   the view's rotation, times c; the overlay's effect value 1 - min(2c, 1)
//   (its running effect tween ended first).
// - The scroller reports its moves to OnScrolled, which slides the content
//   with the scroll's fraction as the progress.
// - set_ScrollLimit with the stored value touches nothing; a new one sets
//   the scroller's range to (0, 0)..(0, screen height - v) / UI scale.
// - The mode buttons (OnModeButton 3, 4, 5) stamp the frame number into the
//   scroller before they switch the mode.
// - Resume and QuitToMainMenu discard the screen recording (a no-op when
//   none runs).
// Needs AppMain's instance (UI scale, overlay) and the scene framework's
// screen manager. Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/UI/Widgets/Controls/SnapScroller.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapMenuPanel : public TwinLayerPanel, public InteractionPanel
{
public:
    using Vector2 = OmbraEngine::Vector2;

    // How far the map is pushed up at the slide's end.
    static inline float kSlideDistance = 175.0f;
    // The scroller's pages after the first activation.
    static constexpr std::int32_t kScrollPages = 2;
    // The modes the three mode buttons switch to.
    static constexpr std::int32_t kFirstButtonMode = 3;
    static constexpr std::int32_t kLastButtonMode = 5;

    quarn::Ref<GameController> controller;
    // The station the panel stands at; none: it keeps its screen place.
    quarn::Ref<Station> anchorStation;
    Vector2 anchorOffset;
    quarn::Ref<SceneContainer> content;
    quarn::Ref<SnapScroller> scroller;
    float scrollLimit = 0.0f;
    Vector2 savedMapOffset;
    Vector2 slideOffset;
    bool stayPut = false;
    bool activated = false;

    explicit MapMenuPanel(quarn::Ref<GameController> game);

    quarn::Ref<SceneContainer> get_Content() { return content; }
    void set_Content(quarn::Ref<SceneContainer> value) { content = value; }
    bool get_StayPut() { return stayPut; }
    void set_StayPut(bool value) { stayPut = value; }
    float get_ScrollLimit() { return scrollLimit; }
    void set_ScrollLimit(float value);
    quarn::Ref<SnapScroller> get_Scroller() { return scroller; }
    void SetAnchor(quarn::Ref<Station> station, Vector2 offset);

    // Shows the panel over the paused game; a null request also returns the
    // scroller and the content to the start.
    void Open(quarn::Ref<quarn::Object> request);
    void Activate();
    void Update(quarn::Ref<TimeStep> step) override;
    void FollowMap();
    void Slide(float x, float y, float progress);
    void OnScrolled(bool fast, Vector2 point, float fraction);
    // The handlers of the three mode buttons.
    void OnModeButton(std::int32_t mode);
    void OnMode3Button(quarn::Ref<Button>, quarn::Ref<SceneTouch>) { OnModeButton(3); }
    void OnMode4Button(quarn::Ref<Button>, quarn::Ref<SceneTouch>) { OnModeButton(4); }
    void OnMode5Button(quarn::Ref<Button>, quarn::Ref<SceneTouch>) { OnModeButton(5); }
    void Resume();
    void QuitToMainMenu();

    QUARN_CLASS("Game", MapMenuPanel, TwinLayerPanel);

private:
    static float UiScale();
    static float ScreenHeight();
};

}  // namespace Game
