#pragma once
// MainMenuRootPage: page 0 of the main menu, the column of large buttons the
// player sees first (play: page 2, the map selection; the challenge: page 5;
// the settings: page 1) and the game service's small button in the top-right
// corner; its own corner button leads to page 7.
//
// It keeps two buttons in step with outside state:
// - UpdateExtraBadge: the challenge button's badge shows exactly when the
//   remote fetch is in its new-content state (6); while the platform
//   services are in state 0 the badge keeps whatever it showed.
// - UpdateServiceButton: the service button shows only in platform state 5
//   while the player is signed in.
// Both run once at construction and then on the fetch's and the platform
// object's notifications, until Unsubscribe takes those listeners off.
// - AlignForDirection: only when the reading direction changed since the
//   last alignment (left-to-right after construction) every button is
//   re-anchored: right-to-left anchors them at x 1 and moves them right by
//   the widest button's width; left-to-right anchors them at x 0 at x 0.
// - Dispose (the menu lets the page go): Unsubscribe and off the
//   localisation manager, so a rebuilt menu never calls a dead page.
// Main thread only; needs a running application controller.

#include <cstdint>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MainMenuRootPage final : public MenuPage, public LocaleChangeListener
{
public:
    using ButtonList = quarn::List<quarn::Ref<TextButton>>;

    // The column's place on the page {desktop, mobile}; this build reads the
    // mobile one.
    static constexpr PlatformPoint kColumnPosition = {50.0f, 40.0f, -60.0f, 40.0f};
    static constexpr std::int32_t kPlayPage = 2;
    static constexpr std::int32_t kExtraPage = 5;
    static constexpr std::int32_t kThirdPage = 1;
    static constexpr std::int32_t kCornerPage = 7;
    static constexpr std::int32_t kCornerIconKind = 6;
    static constexpr std::int32_t kPlayIcon = 2;
    static constexpr std::int32_t kExtraIcon = 3;
    static constexpr std::int32_t kThirdIcon = 4;
    static constexpr std::int32_t kServiceIcon = 14;
    static constexpr std::int32_t kPlayKey = 13;
    static constexpr std::int32_t kButtonFlags = 256;
    static constexpr std::int32_t kServiceFlags = 128;
    static constexpr float kColumnTopSpace = 40.0f;
    static constexpr float kTabletScale = 0.36f;
    static constexpr float kPhoneScale = 0.35f;
    static constexpr std::int32_t kSignedInState = 5;

    quarn::Ref<ButtonList> Buttons;
    quarn::Ref<ScrollPanel> Column;
    quarn::Ref<TextButton> ExtraButton;
    quarn::Ref<TextButton> ServiceButton;
    std::int32_t LastLayoutRtl = 0;
    quarn::Ref<ScrollPanel> ServicePanel;
    // The listeners as they were added, for their removal.
    quarn::Ref<RemoteFetchHandler> FetchListener;
    quarn::Ref<PlatformListenerHandler> PlatformListener;
    quarn::Ref<quarn::Object> ListenedPlatform;

    explicit MainMenuRootPage(quarn::Ref<MainMenu> menu);

    static OmbraEngine::Vector2 ColumnPosition();
    StringKey ExtraCaptionKey();
    void UpdateExtraBadge();
    void UpdateServiceButton();
    void AlignForDirection();
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;
    void Unsubscribe();
    void Dispose() override;

    quarn::Ref<ButtonList> get_Buttons() { return Buttons; }
    quarn::Ref<ScrollPanel> get_Column() { return Column; }
    quarn::Ref<TextButton> get_ExtraButton() { return ExtraButton; }
    quarn::Ref<TextButton> get_ServiceButton() { return ServiceButton; }
    std::int32_t get_LastLayoutRtl() { return LastLayoutRtl; }

    QUARN_CLASS("Game", MainMenuRootPage, MenuPage);

private:
    quarn::Ref<TextButton> AddColumnButton(StringKey caption, std::int32_t icon, std::int32_t key, std::int32_t page);
    void OnFetchChanged(quarn::Ref<RemoteFetch> fetch) { UpdateExtraBadge(); }
    void OnServicePressed(quarn::Ref<Button>, quarn::Ref<SceneTouch>);
};

}  // namespace Game
