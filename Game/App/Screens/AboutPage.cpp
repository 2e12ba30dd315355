/*
 * Builds the about page in its constructor: a centred column of title, names and back button, the
 * links in one top corner and the build and status lines in the other. The status line starts with
 * the platform's class name, then shows the player name and follows it through a platform event.
 * Show and Hide only fade the screen overlay and switch the page's input. Close takes the layers
 * down and ends the subscription, so it has to run when the page is finished with.
 */
#include "Game/App/Screens/AboutPage.h"

#include <cstdio>
#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace about_page
{
// Wraps text that is already final, such as a formatted line, in the LocalizedString that labels
// take. The table is the one current at the time of the call.
LocalizedString Fixed(Ref<quarn::String> text)
{
    return LocalizedString(LocalisationManager::GetInstance()->GetCurrentTable(), text);
}

// Hands the same label back, so an AddLabel call can be wrapped in place and its result still
// stored.
Ref<TextLabel> Snapped(Ref<TextLabel> label)
{
    label->set_PixelSnap(true);
    return label;
}
}  // namespace about_page

void AboutPage::QuarnDescribe(quarn::ClassBuilder<AboutPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(StatusLabel, FieldFlags::Private);
    QUARN_FIELD(StatusText, FieldFlags::Private);
    QUARN_FIELD(TitlePanel, FieldFlags::Private);
    QUARN_FIELD(NamesPanel, FieldFlags::Private);
    QUARN_FIELD(BackPanel, FieldFlags::Private);
    QUARN_FIELD(BackButton, FieldFlags::Private);
    QUARN_FIELD(LinksPanel, FieldFlags::Private);
    QUARN_FIELD(InfoPanel, FieldFlags::Private);
    QUARN_FIELD(StatusHandler, FieldFlags::Private);
    QUARN_METHOD(Show, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Hide, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Close);
    QUARN_METHOD(get_StatusText);
    QUARN_METHOD(set_StatusText);
    QUARN_METHOD(OnStatusChanged);
    QUARN_METHOD(GoBack);
    QUARN_METHOD(OpenLinkA);
    QUARN_METHOD(OpenLinkB);
    QUARN_METHOD(OpenLinkC);
    QUARN_METHOD(GetStatusLabel);
    QUARN_METHOD(GetBackButton);
    QUARN_METHOD(GetLinksPanel);
    QUARN_METHOD(NamesText);
    QUARN_METHOD(StatusLine);
}

// BuildInfo has to run before set_StatusText, which writes to the StatusLabel created there.
// Without a platform there is no subscription and the line keeps its first text.
AboutPage::AboutPage(Ref<MainMenu> menu) : MenuPage(menu)
{
    BuildTitleAndNames();
    BuildLinks();
    BuildInfo();
    Ref<Platform> platform = Platform::GetCurrent();
    if (platform)
    {
        set_StatusText(platform->get_PlayerName());
        // Kept in a field because Close must hand the same delegate back to remove it.
        StatusHandler = quarn::MakeDelegate(Ref<AboutPage>(this), &AboutPage::OnStatusChanged);
        platform->add_PlayerNameChanged(StatusHandler);
    }
    SetScale(kPageScale);
    SetPosition(kPageX, kPageY);
}

Ref<quarn::String> AboutPage::NamesText()
{
    std::string text;
    for (const char* name : kNames)
    {
        // The break goes before each name but the first, so the label gets no empty last line:
        // names A and B give two lines with one break between them.
        if (!text.empty())
            text += '\n';
        text += kNamePrefix;
        text += name;
    }
    return quarn::Str(text);
}

// A null text is formatted as an empty one. The buffer limits the whole line, fixed words
// included, to 255 bytes.
Ref<quarn::String> AboutPage::StatusLine(Ref<quarn::String> text)
{
    const std::string value = text ? text->ToUtf8() : std::string();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, kStatusFormat, value.c_str());
    return quarn::Str(buffer);
}

void AboutPage::BuildTitleAndNames()
{
    using about_page::Fixed;
    using about_page::Snapped;
    TitlePanel = New<ScrollPanel>(Theme, false, nullptr, kPanelWidth);
    Snapped(TitlePanel->AddLabel(Fixed(quarn::Str(kTitle)), FontSlots::Get(kTitleFont), true, 4.0f, 4.0f));
    TitlePanel->UpdateContentPosition(0.5f, 0.0f);
    Front->AddPanelAt(TitlePanel, 0.0f, kTop);
    // Heights are read only after UpdateContentPosition, and each one moves the next panel down.
    // With a title 60 high and a gap of 20, the names would start 80 below kTop.
    const float c = TitlePanel->get_Bounds().height;

    NamesPanel = New<ScrollPanel>(Theme, false, nullptr, kPanelWidth);
    Snapped(NamesPanel->AddLabel(Fixed(quarn::Str(kHeading)), FontSlots::Get(kHeadingFont), false, 4.0f, 4.0f));
    Snapped(NamesPanel->AddLabel(Fixed(NamesText()), FontSlots::Get(kNamesFont), true, 4.0f, 4.0f));
    NamesPanel->UpdateContentPosition(0.0f, 0.0f);
    // This panel is anchored at its left edge (0.0, not 0.5), so half the width is subtracted to
    // line it up under the centred title.
    Front->AddPanelAt(NamesPanel, -kPanelWidth * 0.5f, kTop - c - kTitleGap);
    const float h = NamesPanel->get_Bounds().height;

    BackPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kButtonIcon, UiPalette::Get(2), false, 0, 0.0f);
    BackButton =
        BackPanel->AddButton(StringKey::FromTextId(TextId::Play), 0, icon,
                             quarn::MakeDelegate(Ref<AboutPage>(this), &AboutPage::GoBack), kEnterKey, 1, 0.0f);
    // The second key reaches the same GoBack handler as the first.
    BackButton->set_AltKey(kEscapeKey);
    BackPanel->UpdateContentPosition(0.5f, 0.0f);
    Front->AddPanelAt(BackPanel, 0.0f, kTop - c - kTitleGap - h - kBackGap);
}

void AboutPage::BuildLinks()
{
    Ref<AboutPage> self(this);
    LinksPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    // Each row pairs a text with its handler, and the handler alone decides which address opens.
    // Reordering rows moves the buttons without changing their targets.
    const struct
    {
        TextId text;
        void (AboutPage::*handler)(Ref<Button>, Ref<SceneTouch>);
    } links[] = {{TextId::LinkWebsite, &AboutPage::OpenLinkA},
                 {TextId::LinkPrivacy, &AboutPage::OpenLinkB},
                 {TextId::LinkLicences, &AboutPage::OpenLinkC}};
    for (const auto& link : links)
    {
        auto icon = New<IconWidget>(Theme, kButtonIcon, UiPalette::Get(2), false, 0, 0.0f);
        LinksPanel->AddButton(StringKey::FromTextId(link.text), kLinkFlags, icon,
                              quarn::MakeDelegate(self, link.handler), 0, 1, 1.0f);
    }
    LinksPanel->UpdateContentPosition(0.5f, 0.5f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float m = TwinLayerPanel::CornerMargin;
    const float s = g_ApplicationHooks.GetUiScale();
    const OmbraEngine::Rect bounds = LinksPanel->get_Bounds();
    // The panel is anchored at its centre, so half its size and the margin come off the half
    // screen, and the division turns the result into UI units. With half width 960, panel width
    // 200, margin 20 and scale 2, x is (960 - 100 - 20) / 2 = 420.
    Front->AddPanelAt(LinksPanel, (screen->halfWidth - bounds.width * 0.5f - m) / s,
                      (screen->halfHeight - bounds.height * 0.5f - m) / s);
}

void AboutPage::BuildInfo()
{
    using about_page::Fixed;
    using about_page::Snapped;
    InfoPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    char version[128];
    // Before "::" only types and namespaces are looked up, so BuildInfo means the class here, not
    // this method. The cast fixes the width of a variadic argument, which must agree with
    // kVersionFormat.
    std::snprintf(version, sizeof version, kVersionFormat, static_cast<long long>(BuildInfo::GetBuildStamp()),
                  BuildInfo::GetVersionText()->ToUtf8().c_str());
    Snapped(InfoPanel->AddLabel(Fixed(quarn::Str(version)), nullptr, false, 4.0f, 4.0f));
    Ref<Platform> platform = Platform::GetCurrent();
    // A first text for the line, replaced once set_StatusText receives a different value from the
    // one stored.
    Ref<quarn::String> type = quarn::Str(platform ? quarn::ScriptingClassGetName(platform->GetClass()) : "Platform");
    StatusLabel = Snapped(InfoPanel->AddLabel(Fixed(StatusLine(type)), nullptr, false, 4.0f, 4.0f));
    InfoPanel->UpdateContentPosition(0.5f, 0.5f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float m = TwinLayerPanel::CornerMargin;
    const float s = g_ApplicationHooks.GetUiScale();
    const OmbraEngine::Rect bounds = InfoPanel->get_Bounds();
    // Same sum as for the links with x negated, which puts this panel in the opposite corner at
    // the same margin.
    Front->AddPanelAt(InfoPanel, -(screen->halfWidth - bounds.width * 0.5f - m) / s,
                      (screen->halfHeight - bounds.height * 0.5f - m) / s);
}

// Compares contents, not references, so an equal name in a new string does not rebuild the label.
// StatusText holds the bare name; only the label gets the formatted line.
void AboutPage::set_StatusText(Ref<quarn::String> text)
{
    if (quarn::String::Equals(text.Get(), StatusText.Get()))
        return;
    StatusText = text;
    StatusLabel->SetText(about_page::Fixed(StatusLine(text)));
}

void AboutPage::OnStatusChanged(Ref<Platform>, Ref<quarn::String> text)
{
    set_StatusText(text);
}

// Does nothing while the app or its overlay does not exist, so Show and Hide need no checks of
// their own.
void AboutPage::Veil(std::int32_t mode, float strength, float duration)
{
    Ref<AppMain> app = AppMain::GetInstance();
    if (Ref<ScreenOverlay> overlay = app ? app->GetScreenOverlay() : nullptr)
        overlay->FadeTo(mode, strength, 1.0f, duration, 0.0f);
}

void AboutPage::Show(bool animate)
{
    Activate();
    const bool instant = ProfileStore::GetInstance()->GetSkipTransitions();
    // A duration of 0 applies when the caller wants no animation or the profile skips transitions;
    // either one is enough.
    Veil(1, 1.0f, animate && !instant ? kVeilSeconds : 0.0f);
}

void AboutPage::Hide()
{
    // Input is locked before the fade starts, so the buttons cannot be pressed while the page is
    // going. The layers stay until Close.
    LockInput();
    const bool instant = ProfileStore::GetInstance()->GetSkipTransitions();
    Veil(2, 0.0f, instant ? 0.0f : kVeilSeconds);
}

void AboutPage::Close()
{
    RemoveLayers();
    // The delegate is bound to this page, so leaving it registered would let a later name change
    // call into a closed page. Clearing the field makes a second Close skip the removal.
    if (Ref<Platform> platform = Platform::GetCurrent(); platform && StatusHandler)
        platform->remove_PlayerNameChanged(StatusHandler);
    StatusHandler = nullptr;
}

void AboutPage::GoBack(Ref<Button>, Ref<SceneTouch>)
{
    if (Menu)
        Menu->ShowPageAnimated(MainMenu::kRootPage);
}

// The index is not checked, so it must lie within kLinks; the three handlers below pass 0, 1 and
// 2. When OpenAddress is set it takes the address in place of the system call.
void AboutPage::OpenLink(std::size_t which)
{
    Ref<quarn::String> address = quarn::Str(kLinks[which]);
    if (OpenAddress)
        OpenAddress(address);
    else
        OmbraEngine::Application::OpenURL(address);
}

void AboutPage::OpenLinkA(Ref<Button>, Ref<SceneTouch>)
{
    OpenLink(0);
}

void AboutPage::OpenLinkB(Ref<Button>, Ref<SceneTouch>)
{
    OpenLink(1);
}

void AboutPage::OpenLinkC(Ref<Button>, Ref<SceneTouch>)
{
    OpenLink(2);
}

}  // namespace Game

QUARN_DEFINE(Game::AboutPage);
