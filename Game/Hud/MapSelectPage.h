#pragma once
// MapSelectPage: the main menu's page on which the player chooses a map and
// starts a game. It puts one MapCard over each listed map's anchor of the
// menu's preview map, slides along them with a SnapScroller (the preview
// pans with it), and shows two figures of the chosen map in the current
// game mode: the best score (the best secondary score in mode 1) and the
// time played. Its buttons start the game (Return), open the mode page
// (down arrow, page 3) and, while the map is open in a mode other than 1,
// the map's scores page (up arrow, page 4); its corner button (Escape)
// leads back to page 0.
//
// Contract:
// - The cards are built on the first Open, one per catalogue map not hidden,
//   in catalogue order, at MapToPanel of the preview's anchor for that map
//   on the back layer; later opens only re-mode them.
// - Selection follows the scroll: OnScrolled selects the card whose page
//   point lies nearest along x (the first on ties). With no card selected
//   StartGame and ShowMapDetails do nothing.
// - The arrow keys step to the neighbour card (nothing past either end)
//   with a 0.4 s snap and a UI event 0x8000 for it, only while the selected
//   card takes input.
// - Input is locked while the scroller moves (motion started until settle
//   ended) and while the page is hidden.
// - StartGame: nothing during a menu transition, without a selected card,
//   or for a map closed in the profile's mode; else every card is disabled,
//   a world on the map and a game controller for the mode are made and
//   handed to the menu, and the start event (kind 0x4000000000, values 0.5
//   and 1) is posted at the audio clock's time.
// - LayoutLabels: the narrow arrangement when the wider of the two
//   caption-and-value widths (the value's widest: 9999, and the minutes
//   texts of 119 and 5940 minutes) exceeds entry 10; a time caption wider
//   than 100 splits at the space nearest its middle (none: it stays whole).
// - One visible map gives the scroller one snap point (or two at one place),
//   which its own guards handle; no division in the page depends on the
//   card count.
// - Dispose takes the page and its cards off the localisation manager and
//   the profile, so a rebuilt menu does not call a dead page.
// Main thread only; needs a running application controller.

#include <cstdint>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Foundation/ProfileModeListener.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Widgets/Buttons/IconCircleButton.h"
#include "Game/UI/Widgets/Buttons/MapCard.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Controls/SnapScroller.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The page's layout: a desktop and a mobile value per entry (this build
// reads the mobile one); font entries hold a font slot in x.
struct MapSelectLayout
{
    enum Entry : std::int32_t
    {
        kPageOffset = 1,
        kCardOffset = 2,
        kBackdropScale = 3,
        kBackdropPosition = 4,
        kInfoPosition = 5,
        kCaptionFontWide = 6,
        kValueFontWide = 7,
        kCaptionFontNarrow = 8,
        kValueFontNarrow = 9,
        kWideLimit = 10,
        kValueGap = 11,
        kBestWide = 12,
        kBestNarrow = 13,
        kBestWideRtl = 14,
        kBestNarrowRtl = 15,
        kTimeWide = 16,
        kTimeNarrow = 17,
        kTimeWideRtl = 18,
        kTimeNarrowRtl = 19,
        kCornerScale = 20,
        kCornerPosition = 21,
        kCornerPositionRtl = 22,
        kCount = 23,
    };
    static constexpr PlatformPoint kEntries[kCount] = {
        {0, 0, 0, 0},              // 0 not used
        {109, -148, 109, -181},    // 1
        {0, 0, 0, 0},              // 2
        {118, 275, 140, 318},      // 3
        {0, 0, 0, 4},              // 4
        {-102, -215, -118, -245},  // 5
        {21, 0, 19, 0},            // 6
        {14, 0, 19, 0},            // 7
        {22, 0, 23, 0},            // 8
        {15, 0, 23, 0},            // 9
        {135, 0, 160, 0},          // 10
        {5, 0, 9, 0},              // 11
        {0, 0, 0, 0},              // 12
        {0, 0, 0, -5},             // 13
        {204, 0, 233, 0},          // 14
        {204, 0, 233, -5},         // 15
        {0, -22, 0, -27},          // 16
        {0, -22, 0, -22},          // 17
        {204, -22, 233, -27},      // 18
        {204, -22, 233, -22},      // 19
        {1.5f, 0, 1.8f, 0},        // 20
        {175, -10, 203, -8},       // 21
        {30, -10, 38, -8},         // 22
    };
    static OmbraEngine::Vector2 Point(std::int32_t entry) { return kEntries[entry].Get(); }
    static float Value(std::int32_t entry) { return Point(entry).x; }
};

class MapSelectPage final : public MenuPage, public LocaleChangeListener, public ProfileModeListener
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using CardList = quarn::List<quarn::Ref<MapCard>>;

    static constexpr float kPageScale = 0.65f;
    static constexpr float kPageRotation = 45.0f;
    static constexpr std::int32_t kBackPage = 0;
    static constexpr std::int32_t kModePage = 3;
    static constexpr std::int32_t kCornerIconKind = 6;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr std::int32_t kEnterKey = 13;
    static constexpr std::int32_t kDownKey = 274;
    static constexpr std::int32_t kUpKey = 273;
    static constexpr std::int32_t kLeftKey = 276;
    static constexpr std::int32_t kRightKey = 275;
    static constexpr std::int32_t kScoresIconKind = 5;
    static constexpr std::int32_t kPlayIconKind = 2;
    static constexpr std::int32_t kModeIconKind = 4;
    static constexpr std::int32_t kRowFlags = 64;
    static constexpr std::int32_t kNarrowRowFlags = 16;
    static constexpr std::int32_t kPlayAudioTag = 0x20000;
    static constexpr std::int32_t kRowTouchPriority = 1000;
    static constexpr float kSnapSeconds = 0.4f;
    static constexpr float kFarDistance = 1000.0f;
    static constexpr std::int32_t kCardEvent = 0x8000;
    static constexpr std::uint64_t kStartEvent = 0x4000000000ull;
    static constexpr float kSplitWidth = 100.0f;
    static constexpr std::int32_t kAltScoreMode = 1;
    // The preview world's station the page stands beside (the menu map's
    // station of this id).
    static constexpr std::int32_t kAnchorStationId = 1;
    static constexpr std::int32_t kModes = 3;

    quarn::Ref<Station> AnchorStation;
    Vector2 PagePosition;
    quarn::Ref<FocusGroup> Group;
    quarn::Ref<ScrollPanel> MapPanel;
    quarn::Ref<TextButton> PlayButton;
    quarn::Ref<TextButton> ModeButton;
    quarn::Ref<CardList> MapButtons;
    quarn::Ref<MapCard> SelectedButton;
    quarn::Ref<SceneContainer> InfoBlock;
    quarn::Ref<TextLabel> BestCaption;
    quarn::Ref<TextLabel> BestValue;
    quarn::Ref<TextLabel> TimeCaption;
    quarn::Ref<TextLabel> TimeValue;
    quarn::Ref<IconCircleButton> CornerButton;
    quarn::Ref<ScrollPanel> ButtonRow;
    quarn::Ref<SnapScroller> Scroller;
    quarn::Ref<MeshObjectNode> Backdrop;
    quarn::Ref<FontSpec> CaptionFont;
    quarn::Ref<FontSpec> ValueFont;
    bool Narrow = false;

    explicit MapSelectPage(quarn::Ref<MainMenu> menu);

    // ---- The menu's calls ----
    void Enter(quarn::Ref<MenuPage> previous) override { Open(); }
    void Dispose() override;
    void Update(quarn::Ref<TimeStep> step) override;
    void OnShownChanged(bool shown) override;
    void OnResize() override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;
    void OnModeChanged(std::int32_t mode) override { Refresh(); }

    void Open();
    void OnShown();
    void OnHidden();
    void Refresh();
    void GoToButton(quarn::Ref<MapCard> card, bool animate);
    void GoToMap(quarn::Ref<MapDefinition> map, bool animate);
    void OnScrolled(bool fast, Vector2 point);
    void SelectButton(quarn::Ref<MapCard> card);
    void SetMode(std::int32_t mode);
    void UpdateInfoFade();
    void UpdateValueLabels();
    void LayoutLabels();
    std::int32_t GetButtonRowFlags(std::int32_t flags);
    void PlaceButtonRow();
    Vector2 MapToPage(Vector2 point);
    Vector2 MapToPanel(Vector2 point);
    void StartGame();
    void ShowMapDetails();
    void OnMapButton(quarn::Ref<MapCard> card);
    void LockInput();
    void UnlockInput(bool flag);
    void PulseButton(std::int32_t index);
    // The page point that shows card i (the preview's offset at rest on it).
    Vector2 CardPagePoint(std::int32_t index);
    Vector2 GetBestValuePosition();
    Vector2 GetTimeValuePosition();
    // The menu's release of pressed widgets, handed to the scroller.
    void ForwardToScroller()
    {
        if (Scroller)
            Scroller->Release();
    }
    // Whether the map can be started in the mode.
    static bool IsOpenInMode(const quarn::Ref<MapDefinition>& map, std::int32_t mode);
    // The text split at the space nearest its middle (the text itself when
    // it has no space).
    static quarn::Ref<quarn::String> SplitNearMiddle(const quarn::Ref<quarn::String>& text);

    quarn::Ref<CardList> get_MapButtons() { return MapButtons; }
    quarn::Ref<MapCard> get_SelectedButton() { return SelectedButton; }

    QUARN_CLASS("Game", MapSelectPage, MenuPage);

private:
    quarn::Ref<MapProgress> ProgressOf(const quarn::Ref<MapDefinition>& map);
    quarn::Ref<TextLabel> NewLabel(StringKey key, const quarn::Ref<FontSpec>& font);
    void ApplyAlignment(const quarn::Ref<TextLabel>& label);
    void PostCardEvent(const quarn::Ref<MapCard>& card);
    void OnPlay(quarn::Ref<Button>, quarn::Ref<SceneTouch>) { StartGame(); }
    void OnMode(quarn::Ref<Button>, quarn::Ref<SceneTouch>);
    void OnCorner(quarn::Ref<Button>, quarn::Ref<SceneTouch>) { ShowMapDetails(); }
    void OnHoverStarted(quarn::Ref<Button>, quarn::Ref<SceneTouch>);
    void OnHoverEnded(quarn::Ref<Button>, quarn::Ref<SceneTouch>);
    void OnCard(quarn::Ref<Button> button, quarn::Ref<SceneTouch>);
    void AddHoverHandlers(const quarn::Ref<Button>& button);
    bool IsRtl();
};

}  // namespace Game
