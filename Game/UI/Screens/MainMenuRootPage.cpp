/*
 * Assembles the menu's first page and keeps it in step with the remote fetch, the platform
 * services and the language. The constructor builds the column and the corner panel, brings the
 * badge and the service button up to date, then subscribes to later changes. Those notifications
 * lead back into the same Update methods, while a language change goes through OnLocaleChanged to
 * AlignForDirection. Dispose undoes the subscriptions, and Unsubscribe alone covers only the fetch
 * and the platform.
 */
#include "Game/UI/Screens/MainMenuRootPage.h"

#include <algorithm>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void MainMenuRootPage::QuarnDescribe(quarn::ClassBuilder<MainMenuRootPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_FIELD(Buttons, FieldFlags::Private);
    QUARN_FIELD(Column, FieldFlags::Private);
    QUARN_FIELD(ExtraButton, FieldFlags::Private);
    QUARN_FIELD(ServiceButton, FieldFlags::Private);
    QUARN_FIELD(LastLayoutRtl, FieldFlags::Private);
    QUARN_FIELD(ServicePanel, FieldFlags::Private);
    QUARN_FIELD(FetchListener, FieldFlags::Private);
    QUARN_FIELD(PlatformListener, FieldFlags::Private);
    QUARN_FIELD(ListenedPlatform, FieldFlags::Private);
    QUARN_METHOD(ColumnPosition);
    QUARN_METHOD(ExtraCaptionKey);
    QUARN_METHOD(UpdateExtraBadge);
    QUARN_METHOD(UpdateServiceButton);
    QUARN_METHOD(AlignForDirection);
    QUARN_METHOD(Unsubscribe);
    QUARN_METHOD(get_Buttons);
    QUARN_METHOD(get_Column);
    QUARN_METHOD(get_ExtraButton);
    QUARN_METHOD(get_ServiceButton);
    QUARN_METHOD(get_LastLayoutRtl);
}

Vector2 MainMenuRootPage::ColumnPosition()
{
    return kColumnPosition.Get();
}

MainMenuRootPage::MainMenuRootPage(Ref<MainMenu> menu) : MenuPage(menu), Buttons(New<ButtonList>())
{
    SetCornerTarget(kCornerPage, kCornerIconKind, 0);
    Column = New<ScrollPanel>(Theme, false, nullptr, -1.0f);
    Column->AddSpace(kColumnTopSpace);
    SetScale(g_ApplicationHooks.GetLayoutMode() == LayoutModes::kTablet ? kTabletScale : kPhoneScale);

    AddColumnButton(StringKey::FromTextId(TextId::Play), kPlayIcon, kPlayKey, kPlayPage);
    // Kept in a field, unlike its neighbours, because its badge and caption are changed later.
    ExtraButton = AddColumnButton(ExtraCaptionKey(), kExtraIcon, 0, kExtraPage);
    AddColumnButton(StringKey::FromTextId(TextId::Options), kThirdIcon, 0, kThirdPage);
    const Vector2 column = ColumnPosition();
    Front->AddPanelAt(Column, column.x, column.y);

    ServicePanel = New<ScrollPanel>(Theme, false, nullptr, -1.0f);
    auto icon = New<IconWidget>(Theme, kServiceIcon, UiPalette::Get(1), false, 0, 0.0f);
    ServiceButton = ServicePanel->AddIconButtonRow(
        icon, kServiceFlags, nullptr,
        quarn::MakeDelegate(Ref<MainMenuRootPage>(this), &MainMenuRootPage::OnServicePressed), 0.5f);
    ServicePanel->UpdateContentPosition(1.0f, 1.0f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float scale = g_ApplicationHooks.GetUiScale();
    // Half extents less the margin are divided by the UI scale: a half width of 960, a margin of
    // 20 and a scale of 0.5 give x 1880. The negated y puts the panel at the top.
    Front->AddPanelAt(ServicePanel, (screen->halfWidth - CornerMargin) / scale,
                      -(screen->halfHeight - CornerMargin) / scale);

    UpdateExtraBadge();
    Ref<MainMenuRootPage> self(this);
    FetchListener = quarn::MakeDelegate(self, &MainMenuRootPage::OnFetchChanged);
    RemoteFetch::GetInstance()->add_StateChanged(FetchListener);
    UpdateServiceButton();
    PlatformListener = quarn::MakeDelegate<void()>([self]() { self->UpdateServiceButton(); });
    // Without this hook ListenedPlatform stays null, which later tells Unsubscribe that there is
    // nothing to remove.
    if (g_MenuHooks.AddPlatformListener)
        ListenedPlatform = g_MenuHooks.AddPlatformListener(PlatformListener);
    // The buttons start out in the left-to-right layout, so 0 lets AlignForDirection return at
    // once for such a language. The call has to follow the last AddColumnButton, as it measures
    // and moves what is in Buttons.
    LastLayoutRtl = 0;
    AlignForDirection();
    // Registered last, so that a language change finds ExtraButton set; OnLocaleChanged uses it
    // without a null check.
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

Ref<TextButton> MainMenuRootPage::AddColumnButton(StringKey caption, std::int32_t icon, std::int32_t key,
                                                  std::int32_t page)
{
    auto side = New<IconWidget>(Theme, icon, ScrollPanel::ButtonTextColour(kButtonFlags), false, 0, 0.0f);
    Ref<MainMenu> menu = Menu;
    // The handler captures the menu and the page number by value, so it does not depend on this
    // function's locals.
    auto handler = quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [menu, page](Ref<Button>, Ref<SceneTouch>) { menu->GoToPage(page); });
    Ref<TextButton> button = Column->AddButton(caption, kButtonFlags, side, handler, key, 1, 0.0f);
    // AlignForDirection walks this list, so a column button left out of it would keep its place
    // when the direction changes.
    Buttons->Add(button);
    return button;
}

StringKey MainMenuRootPage::ExtraCaptionKey()
{
    // The long caption is for the desktop configuration's wider column.
    return StringKey::FromTextId(TextId::ChallengeShort);
}

void MainMenuRootPage::UpdateExtraBadge()
{
    if (!ExtraButton || MenuQueries::PlatformState() == 0)
        return;
    ExtraButton->SetBadge(RemoteFetch::GetInstance()->GetState() == RemoteFetch::kNewContentState);
}

void MainMenuRootPage::UpdateServiceButton()
{
    if (!ServiceButton)
        return;
    // With no platform hooks installed the state reads 0 and the button stays hidden.
    ServiceButton->set_IsVisible(MenuQueries::PlatformState() == kSignedInState && MenuQueries::IsSignedIn());
}

void MainMenuRootPage::AlignForDirection()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    // A missing locale table counts as left-to-right.
    const std::int32_t rtl = locale && locale->IsRightToLeft() ? 1 : 0;
    if (rtl == LastLayoutRtl)
        return;
    // Stays 0 for left-to-right, which puts the buttons back at x 0. For right-to-left, widths of
    // 300, 420 and 360 give 420, and anchoring all three at x 420 by their right edges lines those
    // edges up.
    float width = 0.0f;
    if (rtl)
        for (const Ref<TextButton>& button : *Buttons)
            width = std::max(width, button->GetBounds().width);
    for (const Ref<TextButton>& button : *Buttons)
    {
        button->SetAnchorX(rtl ? 1.0f : 0.0f);
        button->set_X(width);
    }
    LastLayoutRtl = rtl;
}

void MainMenuRootPage::OnLocaleChanged(Ref<LocaleInfo>)
{
    // The caption changes before the alignment, because a right-to-left layout measures the
    // button's bounds.
    ExtraButton->SetCaption(ExtraCaptionKey());
    AlignForDirection();
}

void MainMenuRootPage::OnServicePressed(Ref<Button>, Ref<SceneTouch>)
{
    if (g_MenuHooks.ShowServiceScreen)
        g_MenuHooks.ShowServiceScreen();
}

void MainMenuRootPage::Unsubscribe()
{
    if (FetchListener)
        RemoteFetch::GetInstance()->remove_StateChanged(FetchListener);
    // Uses the platform object remembered at subscription, since the current one may be different
    // by now.
    if (ListenedPlatform && g_MenuHooks.RemovePlatformListener)
        g_MenuHooks.RemovePlatformListener(ListenedPlatform, PlatformListener);
    // Clearing both makes a repeated call do nothing, so Dispose may follow an earlier
    // Unsubscribe.
    FetchListener = nullptr;
    ListenedPlatform = nullptr;
}

void MainMenuRootPage::Dispose()
{
    Unsubscribe();
    LocalisationManager::GetInstance()->RemoveListener(Ref<quarn::Object>(this));
}

}  // namespace Game

QUARN_DEFINE(Game::MainMenuRootPage);
