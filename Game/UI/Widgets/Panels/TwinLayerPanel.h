#pragma once
// TwinLayerPanel: the base of every screen, menu page and popup panel. A
// plain object (not a scene node) that owns two item list layers, the front
// one (most widgets) and the back one, always put on the same layer stack one
// after the other and moved, rotated and scaled together. It carries the map
// theme its widgets resolve their colours against, the stack it is shown on,
// and the placement of an optional corner panel in the top-left corner.
//
// Life cycle: made hidden with both layers locked (it shows nothing and takes
// no touch); attached (AttachToOverlay: Stack becomes the application's
// overlay stack; AttachToWorld, AttachToGame, ReattachToGame: the panel
// layer of a world's map view, where the panel follows the map); shown (SetShown true); activated (Activate: both layers
// locked, their groups cleared, SetActive(true)) and unlocked by the page's
// own activation when it is ready. Closing reverses this: SetShown(false) or
// RemoveLayers.
//
// Contract:
// - Attaching asks CanShow first; a refusal still records the new Stack and
//   leaves the layers where they are. Accepted, the front and then the back
//   layer leave their containers and are appended to Stack, so they end as
//   its last two children, the back layer after the front one.
// - Game is the game whose map view holds the layers: AttachToGame sets it
//   (also when CanShow refused), ReattachToGame attaches again to its
//   world's view (nothing without a game), AttachToOverlay clears it. The
//   game is held as a plain object and asked for its world through
//   GameControllerHooks.
// - SetShown is store-and-notify: an unchanged value does nothing and calls
//   no hook; otherwise the layers are added to Stack (true) or taken out of
//   their containers (false), then OnShownChanged(IsShown). Showing a panel
//   that was never attached (no Stack) is reported as an error and changes
//   nothing.
// - Positions, rotation and scale are read from the front layer and set on
//   both, except SetFrontPosition, which moves the front layer only.
// - SetTheme hands the theme to both layers and the corner panel; Theme
//   itself stays the one the panel was made with.
// - The corner button: SetCornerIcon(kind) rebuilds it for a new kind
//   (BuildCorner with Escape, key 27) and leaves the current kind alone; -1
//   removes it. BuildCorner drops the old corner panel (its group released,
//   out of its container) and, for a kind other than -1, makes a new one
//   holding one IconButton (UiPalette entry 2, touch margin 15, AudioTag 2,
//   touch priority 1000) whose activation, by touch or by its key, calls
//   OnCornerPressed. The panel is aligned by (0, 0.5) and added to the front
//   layer at GetCornerPosition, so it takes the front layer's input lock;
//   CornerVisible is not applied to it until the flag next changes.
// - The corner panel lies CornerMargin + 3 units right of the stage's left
//   edge plus its width, and its half height + CornerMargin - 2 below the
//   top edge, in overlay-stack units (divided by the UI scale, at which the
//   overlay stack is drawn). Operations that need the corner panel check it
//   exists; GetCornerPosition itself requires one.
// Needs AppMain's instance (stage layers, UI scale) to attach or place the
// corner, and the scene framework's screen manager for the stage size. Main
// thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Widgets/Panels/ItemListLayer.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class WorldController;

class TwinLayerPanel : public quarn::Object
{
public:
    // How far the corner panel keeps from the stage's top-left corner.
    static inline float CornerMargin = 15.0f;

    quarn::Ref<MapTheme> Theme;
    quarn::Ref<ItemListLayer> Front;
    quarn::Ref<ItemListLayer> Back;
    quarn::Ref<ScrollPanel> Corner;
    bool CornerVisible = true;
    std::int32_t CornerIcon = -1;  // -1: no corner button
    quarn::Ref<quarn::Object> Game;
    bool IsShown = false;
    quarn::Ref<SceneContainer> Stack;

    explicit TwinLayerPanel(quarn::Ref<MapTheme> theme);

    // ---- Virtual operations, in slot order ----
    // The admission test of the attach operations; false leaves the layers
    // where they are. Admits every panel here.
    virtual bool CanShow(bool /*flag*/) { return true; }
    // Switches the panel on or off; Activate calls it with true. Empty here.
    virtual void SetActive(bool /*active*/) {}
    // Called by SetShown after every change of IsShown. Empty here.
    virtual void OnShownChanged(bool /*shown*/) {}
    // The corner button's activation. Empty here.
    virtual void OnCornerPressed() {}
    // Both layers' panels, then the corner panel; screens call the base
    // first and recolour their own parts after it.
    virtual void SetTheme(quarn::Ref<MapTheme> theme);
    // The screen changed size: the corner panel is placed again.
    virtual void OnResize();
    // Per frame; screens override it and call the base first. Empty here.
    virtual void Update(quarn::Ref<TimeStep> /*step*/) {}

    // ---- Layers ----
    quarn::Ref<MapTheme> get_Theme() { return Theme; }
    quarn::Ref<ItemListLayer> get_Front() { return Front; }
    quarn::Ref<ItemListLayer> get_Root() { return Front; }
    quarn::Ref<ItemListLayer> get_Back() { return Back; }
    // Both layers out of their containers; IsShown is not changed.
    void RemoveLayers();

    // ---- Placement on a stack ----
    void AttachToWorld(quarn::Ref<WorldController> world, bool flag);
    void AttachToGame(quarn::Ref<quarn::Object> game, bool flag);
    void ReattachToGame(bool flag);
    void AttachToOverlay(bool flag);
    quarn::Ref<quarn::Object> get_Game() { return Game; }
    void SetShown(bool shown);
    bool get_IsShown() { return IsShown; }

    // ---- Activation and input ----
    // Both layers locked with their groups cleared (selections dropped too),
    // then SetActive(true). Input stays locked until the page unlocks it.
    void Activate();
    void LockInput();

    // ---- Position, rotation, scale ----
    OmbraEngine::Vector2 GetPosition();
    void SetPosition(float x, float y);
    void SetFrontPosition(float x, float y);
    float GetRotation();
    void SetRotation(float degrees);
    float GetScaleX();
    void SetScale(float scale);

    // ---- Corner panel ----
    bool get_CornerVisible() { return CornerVisible; }
    std::int32_t get_CornerIcon() { return CornerIcon; }
    // The corner button of an icon kind (IconWidget kinds), or none for -1;
    // the current kind again does nothing.
    void SetCornerIcon(std::int32_t kind);
    // Rebuilds the corner panel for the kind: the key on the button (0:
    // none), options bit 0 flips the icon (a kind-1 triangle points left),
    // a size of 0 or less leaves the icon to be sized by the button.
    void BuildCorner(std::int32_t kind, std::int32_t key, std::int32_t options, float size);
    // Stores a changed value and shows or hides the corner panel, when one
    // exists.
    void SetCornerVisible(bool visible);
    void RepositionCorner();
    OmbraEngine::Vector2 GetCornerPosition();

    QUARN_CLASS("Game", TwinLayerPanel, quarn::Object)
    {
        QUARN_STATIC_FIELD(CornerMargin);
        QUARN_FIELD(Theme, quarn::FieldFlags::Private);
        QUARN_FIELD(Front, quarn::FieldFlags::Private);
        QUARN_FIELD(Back, quarn::FieldFlags::Private);
        QUARN_FIELD(Corner, quarn::FieldFlags::Private);
        QUARN_FIELD(CornerVisible, quarn::FieldFlags::Private);
        QUARN_FIELD(CornerIcon, quarn::FieldFlags::Private);
        QUARN_FIELD(Game, quarn::FieldFlags::Private);
        QUARN_FIELD(IsShown, quarn::FieldFlags::Private);
        QUARN_FIELD(Stack, quarn::FieldFlags::Private);
        QUARN_METHOD(CanShow, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetActive, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnShownChanged, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnCornerPressed, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetTheme, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnResize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Update, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_Theme);
        QUARN_METHOD(get_Front);
        QUARN_METHOD(get_Root);
        QUARN_METHOD(get_Back);
        QUARN_METHOD(RemoveLayers);
        QUARN_METHOD(AttachToWorld);
        QUARN_METHOD(AttachToGame);
        QUARN_METHOD(ReattachToGame);
        QUARN_METHOD(AttachToOverlay);
        QUARN_METHOD(get_Game);
        QUARN_METHOD(SetShown);
        QUARN_METHOD(get_IsShown);
        QUARN_METHOD(Activate);
        QUARN_METHOD(LockInput);
        QUARN_METHOD(GetPosition);
        QUARN_METHOD(SetPosition);
        QUARN_METHOD(SetFrontPosition);
        QUARN_METHOD(GetRotation);
        QUARN_METHOD(SetRotation);
        QUARN_METHOD(GetScaleX);
        QUARN_METHOD(SetScale);
        QUARN_METHOD(get_CornerVisible);
        QUARN_METHOD(get_CornerIcon);
        QUARN_METHOD(SetCornerIcon);
        QUARN_METHOD(BuildCorner);
        QUARN_METHOD(SetCornerVisible);
        QUARN_METHOD(RepositionCorner);
        QUARN_METHOD(GetCornerPosition);
    }

protected:
    // The front and then the back layer out of their containers and
    // appended to Stack.
    void MoveLayersToStack();

private:
    // The corner button's Activated handler: OnCornerPressed.
    void OnCornerActivated(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
};

}  // namespace Game
