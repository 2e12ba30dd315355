#pragma once
// AboutPage: a page of the main menu with fixed information: the game's
// title, the people who made it, a button back to the menu's first page,
// three links to the game's web pages, the build's version line and the
// game service's status line, which follows the service while the page
// lives. While the page shows, the map behind it is veiled.
//
// Contract:
// - Built (menu): the title (one wrapped label, font slot 21, 700 wide,
//   centred at (0, 250)); below it by 15 the names (heading font slot 19,
//   then one wrapped label of kNames, one per line after kNamePrefix;
//   top-left at (-350, 250 - c - 15), c the title's height); below them by
//   30 the back button (text 4000, key Enter with Escape as its second key:
//   the menu shows page 0); the three link buttons (texts 4008-4010,
//   flags 9, anchored right) in the screen's upper-right corner and the
//   version and status lines in its upper-left corner, each kept
//   TwinLayerPanel::CornerMargin from the edges; every label row pixel
//   snapped. The page is then scaled by 0.7 and placed at (440, 480).
// - The status line: kStatusFormat applied to the platform's status text
//   (Platform::PlayerName); with no text it keeps the platform class's
//   name. set_StatusText with the text already held touches nothing.
//   Platform::PlayerNameChanged reaches it until Close.
// - Show (animate): activated; the veil fades in (mode 1, strength 1,
//   divisor 1) over 1 s when animating and the profile does not skip
//   transitions, else at once. Hide: both layers locked; the veil fades out
//   (mode 2, strength 0, divisor 1) over 1 s, at once when transitions are
//   skipped. The menu's Enter and Leave show (animated) and hide it.
// - OpenLinkA..C hand their own address (kLinks, http or https) to the
//   host's URL opener (OpenAddress: Application::OpenURL, which spawns the
//   desktop's opener without a shell).
// - Close: both layers leave their stack and the status handler is removed.
// Needs AppMain's instance (UI scale, screen overlay) and the scene
// framework's screen manager. Main thread only.

#include <array>
#include <cstdint>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Services/Platform.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AboutPage final : public MenuPage
{
public:
    static constexpr float kPanelWidth = 700.0f;
    static constexpr float kTop = 250.0f;
    static constexpr float kTitleGap = 15.0f;
    static constexpr float kBackGap = 30.0f;
    static constexpr float kPageScale = 0.7f;
    static constexpr float kPageX = 440.0f;
    static constexpr float kPageY = 480.0f;
    static constexpr std::int32_t kTitleFont = 21;
    static constexpr std::int32_t kHeadingFont = 19;
    static constexpr std::int32_t kNamesFont = 21;
    static constexpr std::int32_t kButtonIcon = 2;
    static constexpr std::int32_t kLinkFlags = 9;
    static constexpr std::int32_t kEnterKey = 13;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr float kVeilSeconds = 1.0f;

    // The page's fixed texts.
    static constexpr const char* kTitle = "Ombra Metro";
    static constexpr const char* kHeading = "Made by";
    static constexpr std::array<const char*, 6> kNames = {"Ada Lindqvist",   "Bruno Carrel",  "Chiara Monti",
                                                          "Dario Velasquez", "Elin Nakamura", "Farid Osei"};
    static constexpr const char* kNamePrefix = "\xE2\x80\x94 ";
    // The version line: the build stamp, then the version text.
    static constexpr const char* kVersionFormat = "Build %lld, version %s";
    static constexpr const char* kStatusFormat = "Game service: %s";
    static constexpr std::array<const char*, 3> kLinks = {
        "https://ombra-metro.example/", "https://ombra-metro.example/privacy", "https://ombra-metro.example/licences"};

    // Where the links go (tests put a recorder here).
    static inline void (*OpenAddress)(quarn::Ref<quarn::String> address) = nullptr;

    quarn::Ref<TextLabel> StatusLabel;
    quarn::Ref<quarn::String> StatusText;
    quarn::Ref<ScrollPanel> TitlePanel;
    quarn::Ref<ScrollPanel> NamesPanel;
    quarn::Ref<ScrollPanel> BackPanel;
    quarn::Ref<TextButton> BackButton;
    quarn::Ref<ScrollPanel> LinksPanel;
    quarn::Ref<ScrollPanel> InfoPanel;
    quarn::Ref<PlayerNameHandler> StatusHandler;

    explicit AboutPage(quarn::Ref<MainMenu> menu);

    virtual void Show(bool animate);
    virtual void Hide();
    void Close();
    void Enter(quarn::Ref<MenuPage> previous) override { Show(true); }
    void Leave(quarn::Ref<MenuPage> next) override { Hide(); }

    quarn::Ref<quarn::String> get_StatusText() { return StatusText; }
    void set_StatusText(quarn::Ref<quarn::String> text);
    void OnStatusChanged(quarn::Ref<Platform> sender, quarn::Ref<quarn::String> text);
    void GoBack(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OpenLinkA(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OpenLinkB(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OpenLinkC(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    quarn::Ref<TextLabel> GetStatusLabel() { return StatusLabel; }
    quarn::Ref<TextButton> GetBackButton() { return BackButton; }
    quarn::Ref<ScrollPanel> GetLinksPanel() { return LinksPanel; }

    // The names' text: each name on its own line after the prefix.
    static quarn::Ref<quarn::String> NamesText();
    static quarn::Ref<quarn::String> StatusLine(quarn::Ref<quarn::String> text);

    QUARN_CLASS("Game", AboutPage, MenuPage);

private:
    void BuildTitleAndNames();
    void BuildBackButton();
    void BuildLinks();
    void BuildInfo();
    void Veil(std::int32_t mode, float strength, float duration);
    static void OpenLink(std::size_t which);
};

}  // namespace Game
