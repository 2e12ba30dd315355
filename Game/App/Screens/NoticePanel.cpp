/*
 * Shows and hides a veiled panel of fixed text by running two fades side by side: the overlay's
 * veil and the alpha of the front layer. Build resets the state and starts the fade in, Close
 * starts the fade out, and the end of each front fade calls OnShowDone or OnHideDone to finish the
 * change. The Closing flag ties them together: it refuses a second Close and keeps a late show
 * callback from unlocking the input.
 */
#include "Game/App/Screens/NoticePanel.h"

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void NoticePanel::QuarnDescribe(quarn::ClassBuilder<NoticePanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Owner, FieldFlags::Private);
    QUARN_FIELD(Content, FieldFlags::Private);
    QUARN_FIELD(CloseButton, FieldFlags::Private);
    QUARN_FIELD(Closing, FieldFlags::Private);
    QUARN_METHOD(Build, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Close, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetHideDuration, quarn::MethodFlags::Virtual);
    QUARN_METHOD(SetTheme, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetContent);
    QUARN_METHOD(GetCloseButton);
    QUARN_METHOD(IsClosing);
    QUARN_METHOD(OnShowDone);
    QUARN_METHOD(OnHideDone);
    QUARN_METHOD(OnClosePressed);
}

NoticePanel::NoticePanel(Ref<quarn::Object> owner, Ref<MapTheme> theme) : TwinLayerPanel(theme), Owner(owner) {}

void NoticePanel::Veil(std::int32_t mode, float strength, float divisor, float duration)
{
    Ref<AppMain> app = AppMain::GetInstance();
    if (Ref<ScreenOverlay> overlay = app ? app->GetScreenOverlay() : nullptr)
        overlay->FadeTo(mode, strength, divisor, duration, 0.0f);
}

void NoticePanel::FadeFront(std::int32_t to, float duration, Ref<TweenCallback> done)
{
    // Both directions fade the same alpha, so the running tween goes first; otherwise a Close
    // during the fade in would leave two tweens writing against each other.
    TweenManager::KillTweensOf(Front);
    // A zero duration makes no tween: the callback runs before this method returns and gets a null
    // tween, so the callbacks must not read their argument.
    if (duration <= 0.0f)
    {
        Front->set_Alpha(to);
        done->Invoke(nullptr);
        return;
    }
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), to, false)->SetOnComplete(done);
    TweenManager::To(Front, duration, config);
}

void NoticePanel::Build(Ref<quarn::Object>)
{
    const bool instant = ProfileStore::GetInstance()->GetSkipTransitions();
    // Cleared before FadeFront, because with skipped transitions OnShowDone runs inside that call
    // and would leave both layers locked if the flag were still set.
    Closing = false;
    AttachToOverlay(true);
    SetShown(true);
    Activate();
    Veil(1, 1.0f, kVeilDivisor, instant ? 0.0f : kVeilSeconds);
    Front->set_Alpha(0);
    FadeFront(255, instant ? 0.0f : kFadeSeconds,
              quarn::MakeDelegate(Ref<NoticePanel>(this), &NoticePanel::OnShowDone));
    if (!OmbraEngine::Object::op_Equality(AnalyticsLog::instance, nullptr))
        AnalyticsLog::LogEvent(quarn::Str(kEventCategory), quarn::Str(kEventAction), quarn::Str(""), -1);
    if (!Content)
        BuildContent();
}

void NoticePanel::BuildContent()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    auto row = [&](const std::string& text, std::int32_t font, float before, float after, float x) {
        Ref<TextLabel> label =
            Content->AddLabel(LocalizedString(locale, quarn::Str(text)), FontSlots::Get(font), true, before, after);
        label->set_PixelSnap(true);
        label->set_X(x);
    };
    // The lambda above reads Content when it is called, not when it is written, so the panel must
    // exist before the first row is added.
    Content = New<ScrollPanel>(Theme, false, nullptr, kPanelWidth);
    row(kTitle, kTitleFont, 10.0f, 30.0f, 0.0f);
    for (const char* line : kLines)
        row(std::string(kLinePrefix) + line, kLineFont, 10.0f, 10.0f, kLineX);
    row(kClosing, kClosingFont, 30.0f, 40.0f, 0.0f);
    Content->AddSpace(kButtonSpace);
    auto icon = New<IconWidget>(Theme, kButtonIcon, UiPalette::Get(2), false, 0, 0.0f);
    CloseButton = Content->AddButton(StringKey::FromTextId(TextId::Continue), kButtonFlags, icon,
                                     quarn::MakeDelegate(Ref<NoticePanel>(this), &NoticePanel::OnClosePressed),
                                     kEnterKey, 1, 0.5f);
    CloseButton->set_X(kPanelWidth * 0.5f);
    Front->AddPanelAt(Content, 0.0f, 0.0f);
}

void NoticePanel::OnShowDone(Ref<TweenBase>)
{
    if (Closing)
        return;
    Front->set_InputLocked(false);
    Back->set_InputLocked(false);
}

void NoticePanel::Close()
{
    if (Closing || !get_IsShown())
        return;
    Closing = true;
    LockInput();
    // The setting is read again here, so a change made while the panel was open counts. Otherwise
    // the fade lasts 1.0 * 0.5 = 0.5 seconds.
    const float duration = ProfileStore::GetInstance()->GetSkipTransitions() ? 0.0f : GetHideDuration();
    Veil(2, 0.0f, 1.0f, duration);
    FadeFront(0, duration, quarn::MakeDelegate(Ref<NoticePanel>(this), &NoticePanel::OnHideDone));
}

void NoticePanel::OnHideDone(Ref<TweenBase>)
{
    // The flag falls last: until then it refuses another Close, afterwards the hidden state does.
    SetShown(false);
    SetActive(false);
    Closing = false;
}

void NoticePanel::OnClosePressed(Ref<Button>, Ref<SceneTouch>)
{
    Close();
}

}  // namespace Game

QUARN_DEFINE(Game::NoticePanel);
