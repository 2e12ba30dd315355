/*
 * Shows the player's options as switches and writes each change straight to the profile store,
 * which holds the state the switches mirror. The constructor builds the option list, then the
 * reset question, then the corner buttons. After that, taps run from a switch through its handler
 * to the store, while SyncToggles carries the store's values back to the switches. Leaving the
 * page goes through Close, which saves. The tutorial button instead builds a world and a game and
 * hands them to the menu.
 */
#include "Game/App/Screens/SettingsPage.h"

#include <algorithm>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace settings_page
{
// Falls back to 1 without an AppMain and for a scale of 0, because the layout code divides by the
// result.
float UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return scale != 0.0f ? scale : 1.0f;
}
}  // namespace settings_page

void SettingsPage::QuarnDescribe(quarn::ClassBuilder<SettingsPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(options, FieldFlags::Private);
    QUARN_FIELD(buttons, FieldFlags::Private);
    QUARN_FIELD(paletteToggle, FieldFlags::Private);
    QUARN_FIELD(themeToggle, FieldFlags::Private);
    QUARN_FIELD(transitionsToggle, FieldFlags::Private);
    QUARN_FIELD(soundToggle, FieldFlags::Private);
    QUARN_FIELD(confirmation, FieldFlags::Private);
    QUARN_METHOD(SyncToggles);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(OnPaletteToggle);
    QUARN_METHOD(OnThemeToggle);
    QUARN_METHOD(OnTransitionsToggle);
    QUARN_METHOD(OnSoundToggle);
    QUARN_METHOD(RunTutorial);
    QUARN_METHOD(AskReset);
    QUARN_METHOD(OnResetConfirmed);
    QUARN_METHOD(OnResetCancelled);
    QUARN_METHOD(GetConfirmation);
    QUARN_METHOD(ListX);
    QUARN_METHOD(GetOptions);
    QUARN_METHOD(GetButtons);
}

SettingsPage::SettingsPage(Ref<MainMenu> menu, float x, float y, float scale) : MenuPage(menu)
{
    Selection = 0;
    BuildOptions();
    SetScale(scale);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    SetPosition(x, y + std::min(screen->height / scale, kPageDrop));
    // Created after SetScale, so that GetScaleX already returns the page's own scale.
    confirmation = New<ChoicePage>(menu, GetScaleX());
    Ref<SettingsPage> self(this);
    // The left answer is the one that resets, matching the tick AskReset puts on that side;
    // swapping only the icons or only the handlers would make the tick cancel. Both are subscribed
    // once, here, because the same question page is reused: subscribing on each opening would run
    // the reset several times for one tap.
    confirmation->add_LeftChosen(quarn::MakeDelegate(self, &SettingsPage::OnResetConfirmed));
    confirmation->add_RightChosen(quarn::MakeDelegate(self, &SettingsPage::OnResetCancelled));
    BuildButtons();
}

// The scale must not be 0. On a screen 2000 wide at scale 2 the list's share w is 1000 x 0.45 =
// 450: content 400 wide stays at 80, content 500 wide moves by the excess of 50 to 130.
float SettingsPage::ListX(float contentWidth, float screenWidth, float uiScale)
{
    const float w = screenWidth / uiScale * kListShare;
    return contentWidth > w ? kListX + (contentWidth - w) : kListX;
}

void SettingsPage::BuildOptions()
{
    // The store must exist before the page is built, since each switch takes its starting state
    // from it.
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<SettingsPage> self(this);
    options = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto add = [&](TextId caption, bool on, void (SettingsPage::*handler)(Ref<SwitchButton>)) {
        return options->AddSwitchRow(caption, false, on, quarn::MakeDelegate(self, handler), true, 0, -1.0f);
    };
    paletteToggle = add(TextId::OptionNightMode, store->GetAlternatePalette(), &SettingsPage::OnPaletteToggle);
    themeToggle = add(TextId::OptionLineColours, store->GetThemeOverride(), &SettingsPage::OnThemeToggle);
    transitionsToggle =
        add(TextId::OptionSkipTransitions, store->GetSkipTransitions(), &SettingsPage::OnTransitionsToggle);
    soundToggle = add(TextId::Sound, store->GetSoundOn(), &SettingsPage::OnSoundToggle);
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->AddSettingsItems(options);
    options->UpdateContentPosition(0.0f, 0.5f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    // The width is read only now, after the platform's rows, so the position answers to the
    // finished list.
    Front->AddPanelAt(options, ListX(options->get_Width(), screen->width, settings_page::UiScale()), 0.0f);
}

void SettingsPage::BuildButtons()
{
    Ref<SettingsPage> self(this);
    buttons = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    buttons->AddButton(StringKey::FromTextId(TextId::Tutorial), 0, nullptr,
                       quarn::MakeDelegate(self, &SettingsPage::RunTutorial), 0, 1, 0.5f);
    // With no platform, or one without review support, the list holds the tutorial button alone
    // and nothing leads to AskReset. The bounds are therefore measured further down, once the
    // number of buttons is settled.
    Ref<Platform> platform = Platform::GetCurrent();
    if (platform && platform->IsReviewSupported())
        buttons->AddButton(StringKey::FromTextId(TextId::ResetProgress), 0, nullptr,
                           quarn::MakeDelegate(self, &SettingsPage::AskReset), 0, 1, 0.5f);
    buttons->UpdateContentPosition(0.5f, 0.5f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float margin = TwinLayerPanel::CornerMargin;
    const float scale = settings_page::UiScale();
    const OmbraEngine::Rect bounds = buttons->get_Bounds();
    Front->AddPanelAt(buttons, (screen->halfWidth - 0.5f * bounds.width - margin) / scale,
                      -((screen->halfHeight - margin) / scale - 0.5f * bounds.height));
}

// Called from OnProfileChanged, so the switches also follow changes that did not start with a tap
// on them. Rows added by the platform are not touched here.
void SettingsPage::SyncToggles()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    paletteToggle->set_IsOn(store->GetAlternatePalette());
    themeToggle->set_IsOn(store->GetThemeOverride());
    transitionsToggle->set_IsOn(store->GetSkipTransitions());
    soundToggle->set_IsOn(store->GetSoundOn());
}

void SettingsPage::Open()
{
    Activate();
}

void SettingsPage::Close()
{
    // Both layers are unlocked whatever locked them, so no input lock outlasts the visit.
    Front->set_InputLocked(false);
    Back->set_InputLocked(false);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->SaveProfile();
    store->SavePreferences();
}

// ---- Handlers ----

void SettingsPage::OnPaletteToggle(Ref<SwitchButton> toggle)
{
    ProfileStore::GetInstance()->SetAlternatePalette(toggle->get_IsOn());
}

void SettingsPage::OnThemeToggle(Ref<SwitchButton> toggle)
{
    ProfileStore::GetInstance()->SetThemeOverride(toggle->get_IsOn());
}

void SettingsPage::OnTransitionsToggle(Ref<SwitchButton> toggle)
{
    const bool on = toggle->get_IsOn();
    // Stored before the early return, so switching off is recorded as well; only switching on has
    // further work to do.
    ProfileStore::GetInstance()->SetSkipTransitions(on);
    if (!on)
        return;
    if (Ref<MenuPage> first = Menu ? Menu->GetFirstPage() : nullptr)
        first->Front->ClearToggleGroups(false);
}

void SettingsPage::OnSoundToggle(Ref<SwitchButton> toggle)
{
    const bool on = toggle->get_IsOn();
    ProfileStore::GetInstance()->SetSoundOn(on);
    // The reverse of the transitions switch: the extra step belongs to switching off. A menu
    // without a preview, or a preview without a world, leaves just the stored setting.
    if (on || !Menu || !Menu->GetPreview())
        return;
    if (Ref<WorldController> world = Menu->GetPreview()->World)
        world->ResetLineWeights();
}

void SettingsPage::AskReset(Ref<Button>, Ref<SceneTouch>)
{
    // The scale is read again at each opening, so the question matches the page even if its scale
    // has changed since construction.
    confirmation->Open(TextId::ResetProgress, nullptr, ChoicePage::kTickKind, ChoicePage::kDefaultRightIcon,
                       GetScaleX(), Ref<MenuPage>(this));
    Front->ClearToggleGroups(true);
}

void SettingsPage::OnResetConfirmed()
{
    // Only this answer touches the profile; both answers close the question.
    ProfileStore::GetInstance()->ResetProgress();
    confirmation->Close();
}

void SettingsPage::OnResetCancelled()
{
    confirmation->Close();
}

void SettingsPage::RunTutorial(Ref<Button>, Ref<SceneTouch>)
{
    // The hints are cleared before the map is looked up, so they are gone even when the map is
    // missing and the player stays in the menu.
    ProfileStore::GetInstance()->ClearHints();
    const Ref<quarn::String> id = quarn::Str(MapDataKeys::kTutorialMapId);
    Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(id);
    if (!map)
    {
        OmbraEngine::Debug::LogError(quarn::Str("SettingsPage: the map catalogue has no tutorial map \"" +
                                                std::string(MapDataKeys::kTutorialMapId) + "\"; no tutorial starts."));
        return;
    }
    auto world = New<WorldController>(map, nullptr, 0, false);
    auto game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
    // The map's id also finds its sequence. Without one the game still starts, just with no
    // script; the runner has to be attached before StartGame takes the game over.
    if (Ref<ScriptSequence> sequence = ScriptCatalog::GetInstance()->Find(id))
        game->script = New<ScriptRunner>(sequence);
    Menu->StartGame(game);
}

}  // namespace Game

QUARN_DEFINE(Game::SettingsPage);
