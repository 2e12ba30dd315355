/*
 * Takes a picture of the running game on request and hands it to the platform. A press merely sets
 * shareRequested; the next Update clears it and runs TakePicture, which notes what is visible,
 * hides it, builds the caption and calls Capture. Capture draws the first camera into a temporary
 * texture, reads it back and passes it to SaveScreenshot, whose result travels back up as the
 * success flag. The screen is put back before the notice and the flash, so neither of them lands
 * in its own picture.
 */
#include "Game/App/Screens/SnapshotPanel.h"

#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

using OmbraEngine::Camera;
using OmbraEngine::RenderTexture;
using OmbraEngine::Texture2D;
using quarn::New;
using quarn::Ref;

// The macros take no builder argument, so the parameter has to keep the name quarnBuilder. The
// fields are described as private although the C++ class declares them public.
void SnapshotPanel::QuarnDescribe(quarn::ClassBuilder<SnapshotPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(shareRequested, FieldFlags::Private);
    QUARN_FIELD(buttonPanel, FieldFlags::Private);
    QUARN_FIELD(button, FieldFlags::Private);
    QUARN_METHOD(RequestShare);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(Capture);
    QUARN_METHOD(Open, MethodFlags::Virtual);
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(MakeCaption);
    QUARN_METHOD(IsShareRequested);
    QUARN_METHOD(GetButton);
    QUARN_METHOD(TakePicture, MethodFlags::Private);
    QUARN_METHOD(OnButtonPressed, MethodFlags::Private);
}

namespace snapshot_panel
{
// Callers divide by this value, so a missing app and a scale of zero or less both give 1.
float UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// The view layers a picture leaves out: the markers through the first
// switch, the halos with the line meshes through the second.
void SetPictureLayersShown(const Ref<WorldController>& world, bool shown)
{
    // Both world and view may be missing, which makes this call harmless in the restoring step
    // too.
    if (!world || !world->GetView())
        return;
    world->SetLayerVisible(MapView::kMarkerLayer, shown);
    world->SetLayerVisible(MapView::kHaloLayer, shown);
}
}  // namespace snapshot_panel

SnapshotPanel::SnapshotPanel(Ref<GameController> owner) : ViewAnchoredPanel(owner)
{
    buttonPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kButtonIcon, UiPalette::Get(kButtonColour), false, 0, 0.0f);
    button = buttonPanel->AddIconButtonRow(
        icon, kButtonFlags, nullptr, quarn::MakeDelegate(Ref<SnapshotPanel>(this), &SnapshotPanel::OnButtonPressed),
        kButtonAnchor);
    buttonPanel->UpdateContentPosition(1.0f, 1.0f);
    // The screen's half sizes are divided by the UI scale to get panel units, with the origin at
    // the centre. With half sizes 512 and 384, a margin of 20 and a scale of 2 the button panel
    // stands at (246, -182), near the bottom right corner.
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float m = CornerMargin;
    const float scale = snapshot_panel::UiScale();
    if (screen)
        Front->AddPanelAt(buttonPanel, (screen->halfWidth - m) / scale, (m - screen->halfHeight) / scale);
    else
        Front->AddPanelAt(buttonPanel, 0.0f, 0.0f);
}

void SnapshotPanel::OnButtonPressed(Ref<Button>, Ref<SceneTouch>)
{
    RequestShare();
}

// Taking the picture is left to Update, so the press handler returns before anything on the screen
// is hidden.
void SnapshotPanel::RequestShare()
{
    shareRequested = true;
}

// ---- Opening and closing ----

void SnapshotPanel::Open(Ref<quarn::Object> previous)
{
    ViewAnchoredPanel::Open(previous);
    // The same d drives both overlay calls below, so tint and veil finish together.
    const float d = SkipTransitions() ? 0.0f : IsFromFirstPanel(previous) ? 1.0f : 2.0f;
    if (Ref<ScreenOverlay> overlay = Overlay())
    {
        overlay->FadeLevel(1.0f, d, 0.0f);
        overlay->FadeTo(2, 0.0f, 1.0f, d, 0.0f);
    }
    if (!OmbraEngine::Object::op_Equality(AnalyticsLog::instance, nullptr))
        AnalyticsLog::LogEvent(quarn::Str(kEventCategory), quarn::Str(kEventAction), quarn::Str(""), -1);
}

void SnapshotPanel::Close()
{
    // The base class hands the game back to the mode it came from; the queue is emptied after
    // that, which also drops a picture notice still waiting.
    ViewAnchoredPanel::Close();
    NotificationManager::GetInstance()->Clear();
}

// ---- The picture ----

void SnapshotPanel::Update(Ref<TimeStep> step)
{
    // The base update comes first because it moves the panel with the view.
    ViewAnchoredPanel::Update(step);
    if (!shareRequested)
        return;
    // Cleared before the picture is taken, so a failed attempt is not repeated every frame.
    shareRequested = false;
    TakePicture();
}

// Missing parts become empty text instead of stopping the picture. A map named "Harbour", a mode
// text "Classic" and a score of 120 give "Harbour (Classic) 120"; without a locale table the same
// game gives "Harbour () 120".
Ref<quarn::String> SnapshotPanel::MakeCaption()
{
    Ref<WorldController> world = game->GetWorld();
    Ref<MapDefinition> map = world ? world->GetMap() : nullptr;
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    const std::string name = map && map->GetDisplayName().text ? map->GetDisplayName().text->ToUtf8() : std::string();
    // The mode texts must stand in the TextId order of the game modes, since the mode number is
    // simply added to the first key: mode 2 reads the key two after ModeClassic.
    const auto modeKey = static_cast<TextId>(static_cast<std::int32_t>(TextId::ModeClassic) + game->GetGameMode());
    Ref<quarn::String> mode = table ? table->Format(StringKey::FromTextId(modeKey)).text : nullptr;
    return quarn::Str(name + " (" + (mode ? mode->ToUtf8() : std::string()) + ") " + std::to_string(game->GetScore()));
}

void SnapshotPanel::TakePicture()
{
    // The HUD stands in the overlay stack as long as the game runs: it is
    // left out of the picture by its layers' visibility.
    Ref<HudScreen> hud = game->GetHud();
    // Visibility is read before anything is hidden; read later, it would be false and the
    // restoring step would leave the HUD hidden.
    const bool hudFrontShown = hud && hud->Front->get_IsVisible();
    const bool hudBackShown = hud && hud->Back->get_IsVisible();
    Ref<NotificationManager> notices = NotificationManager::GetInstance();
    const bool noticesShown = notices->get_IsVisible();
    Ref<WorldController> world = game->GetWorld();
    // The flash of the picture before stands on the overlay stage for its
    // fade: a picture taken then would be white.
    Ref<ScreenOverlay> overlayNow = Overlay();
    Ref<MeshNode> flash = overlayNow ? overlayNow->flashRectangle : nullptr;
    const bool flashShown = flash && flash->get_IsVisible();
    // Whatever happens while the picture is taken, the screen comes back.
    auto restore = [&] {
        if (flash)
            flash->set_IsVisible(flashShown);
        // The map layers and the front layer are simply switched on again, unlike the HUD, the
        // notices and the flash, which return to the state noted above.
        snapshot_panel::SetPictureLayersShown(world, true);
        if (hud)
        {
            hud->Front->set_IsVisible(hudFrontShown);
            hud->Back->set_IsVisible(hudBackShown);
        }
        notices->set_IsVisible(noticesShown);
        Front->set_IsVisible(true);
    };
    bool ok = false;
    try
    {
        Front->set_IsVisible(false);
        if (hud)
        {
            hud->Front->set_IsVisible(false);
            hud->Back->set_IsVisible(false);
        }
        notices->set_IsVisible(false);
        if (flash)
            flash->set_IsVisible(false);
        if (Ref<ScreenOverlay> overlay = Overlay())
        {
            // These are the values Open fades towards, set here with zero duration. A picture
            // taken while the opening fade still runs would otherwise carry a half-finished tint.
            // They need no restoring, as Open ends at the same values.
            overlay->FadeLevel(1.0f, 0.0f, 0.0f);
            overlay->FadeTo(2, 0.0f, 1.0f, 0.0f, 0.0f);
        }
        // Built inside the try block, so a managed exception from the caption counts as a failed
        // picture as well.
        Ref<quarn::String> caption = MakeCaption();
        snapshot_panel::SetPictureLayersShown(world, false);
        ok = Capture(caption);
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogError(quarn::Str(std::string("The picture could not be taken: ") + failure.what()));
        ok = false;
    }
    // Has to run before the notice is posted, because the notification layer is still hidden until
    // then.
    restore();
    if (Ref<Platform> platform = Platform::GetCurrent())
    {
        LocalizedString notice = platform->GetScreenshotSavedText();
        if (notice.locale)
        {
            // The failure text is formatted from the locale that came with the platform's own
            // text, so a notice without a locale posts nothing on failure either.
            if (!ok)
                notice = notice.locale->Format(StringKey::FromTextId(TextId::PictureFailed));
            // A platform that shows its own sheet has no text to say.
            if (notice.text)
                notices->Post(notice, NotificationManager::kTopCentre);
        }
    }
    if (Ref<ScreenOverlay> overlay = Overlay())
        overlay->Flash();
}

// Works on whatever is visible at the time of the call; hiding the HUD and the layers is
// TakePicture's part.
bool SnapshotPanel::Capture(Ref<quarn::String> caption)
{
    Ref<SceneFramework> framework = SceneFramework::instance;
    Ref<Camera> camera;
    if (framework && framework->cameras && framework->cameras->Length() > 0)
        camera = (*framework->cameras)[0];
    Ref<WorldController> world = game->GetWorld();
    Ref<MapDefinition> map = world ? world->GetMap() : nullptr;
    Ref<Platform> platform = Platform::GetCurrent();
    if (OmbraEngine::Object::op_Equality(camera, nullptr) || !map || !platform)
    {
        OmbraEngine::Debug::LogError(quarn::Str("The picture could not be taken: no camera, map or platform"));
        return false;
    }
    const std::int32_t width = OmbraEngine::Screen::get_width();
    const std::int32_t height = OmbraEngine::Screen::get_height();
    Ref<RenderTexture> target = RenderTexture::GetTemporary(width, height);
    // The previous active texture and camera target are kept because both are redirected below;
    // either may be null and is put back as such.
    Ref<RenderTexture> activeBefore = RenderTexture::get_active();
    Ref<RenderTexture> targetBefore = camera->get_targetTexture();
    Ref<Texture2D> picture;
    // The camera and the active slot let go of the temporary texture before it is released. The
    // picture is still null when drawing fails before it is created, hence the check.
    auto restore = [&] {
        camera->set_targetTexture(targetBefore);
        RenderTexture::set_active(activeBefore);
        RenderTexture::ReleaseTemporary(target);
        if (!OmbraEngine::Object::op_Equality(picture, nullptr))
            OmbraEngine::Object::Destroy(picture);
    };
    bool saved = false;
    try
    {
        // The texture is both the active one and the camera's target: the camera draws into its
        // target, while ReadPixels names no source and takes the active texture.
        RenderTexture::set_active(target);
        camera->set_targetTexture(target);
        // The stages are redrawn before the render so that the visibility just changed by
        // TakePicture shows in this picture and not a frame later.
        framework->RedrawAllStages();
        camera->Render();
        const std::int32_t w = target->get_width();
        const std::int32_t h = target->get_height();
        picture = New<Texture2D>(w, h, OmbraEngine::TextureFormat::RGBA32, true);
        picture->ReadPixels(OmbraEngine::Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        picture->Apply();
        // The picture is destroyed right after this call returns, so the platform cannot rely on
        // the texture beyond it.
        saved = platform->SaveScreenshot(picture, map, caption);
    }
    catch (...)
    {
        // Cleans up and passes the exception on; TakePicture turns a managed one into a failed
        // picture.
        restore();
        throw;
    }
    restore();
    return saved;
}

}  // namespace Game

QUARN_DEFINE(Game::SnapshotPanel);
