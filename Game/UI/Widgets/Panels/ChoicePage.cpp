/*
 * Asks a two-answer question on a single panel that is emptied and refilled for each Open. Build
 * creates the question and buttons, Enter places them once the page is entered, and a press
 * travels through OnLeft or OnRight to the page's own delegates. Those delegates belong to the
 * page, not the buttons, so subscribers survive a rebuild.
 */
#include "Game/UI/Widgets/Panels/ChoicePage.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Text/FontRegistry.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void ChoicePage::QuarnDescribe(quarn::ClassBuilder<ChoicePage>& quarnBuilder)
{
    QUARN_FIELD(Panel);
    QUARN_FIELD(Question);
    QUARN_FIELD(LeftButton);
    QUARN_FIELD(RightButton);
    QUARN_FIELD(LeftChosen, quarn::FieldFlags::Private);
    QUARN_FIELD(RightChosen, quarn::FieldFlags::Private);
    QUARN_METHOD(add_LeftChosen);
    QUARN_METHOD(remove_LeftChosen);
    QUARN_METHOD(add_RightChosen);
    QUARN_METHOD(remove_RightChosen);
    QUARN_METHOD(get_Panel);
    QUARN_METHOD(get_Question);
    QUARN_METHOD(get_LeftButton);
    QUARN_METHOD(get_RightButton);
}

ChoicePage::ChoicePage(Ref<MainMenu> menu, float scale) : TimedTwinLayerPanel(menu)
{
    Panel = New<ScrollPanel>(Theme, false, nullptr, kPanelWidth);
    // Fills the page with a default question, so Question and both buttons exist before LayOut can
    // use them.
    Build(StringKey::FromTextId(TextId::ResetProgress), kTickKind, kDefaultRightIcon);
    Front->AddPanel(Panel);
    SetScale(scale);
}

void ChoicePage::Build(StringKey question, std::int32_t leftIcon, std::int32_t rightIcon)
{
    // Replaces Question, LeftButton and RightButton; references taken before an Open point at the
    // old widgets.
    Panel->Clear();
    Panel->SetWidth(kPanelWidth);
    const float middle = kPanelWidth * 0.5f;
    Question = Panel->AddTextRow(question, FontSlots::Get(kQuestionFont), UiPalette::Get(2), 3, true, true, 4.0f, 4.0f);
    Question->set_AnchorX(0.5f);
    Question->set_X(middle);
    Ref<ChoicePage> self(this);
    LeftButton = Panel->AddTickButton(leftIcon, quarn::MakeDelegate(self, &ChoicePage::OnLeft), 0.0f);
    // 1.57 * 70 is 109.9, so around the middle at 262.5 the buttons stand at x 152.6 and 372.4.
    LeftButton->set_X(middle - kButtonSpread * kButtonOffset);
    RightButton = Panel->AddPopIconButton(rightIcon, quarn::MakeDelegate(self, &ChoicePage::OnRight), 0.0f);
    RightButton->set_X(middle + kButtonSpread * kButtonOffset);
    Panel->UpdateContentPosition(0.5f, 0.0f);
}

void ChoicePage::Open(TextId question, Ref<StringKey::Parameters> parameters, std::int32_t leftIcon,
                      std::int32_t rightIcon, float scale, Ref<MenuPage> previous)
{
    Build(StringKey(question, parameters), leftIcon, rightIcon);
    SetScale(scale);
    // The previous page's stack is adopted only when this page has none, and before the base Open
    // runs.
    if (previous && !Stack)
        Stack = previous->Stack;
    Open();
}

void ChoicePage::Enter(Ref<MenuPage> previous)
{
    TimedTwinLayerPanel::Enter(previous);
    Front->ClearToggleGroups(false);
    LayOut();
}

void ChoicePage::LayOut()
{
    // A question 40 high gives h = 152: buttons at -152, panel at 92. The two offsets add up to
    // -60 for every height.
    const float h = Question->GetTextRect().height + kQuestionGap;
    LeftButton->set_Y(-h);
    RightButton->set_Y(-h);
    Panel->SetPosition(0.0f, h - kPanelLift);
}

void ChoicePage::OnLeft(Ref<Button>, Ref<SceneTouch>)
{
    // Without a subscriber the press does nothing; the page is not closed here.
    if (LeftChosen)
        LeftChosen->Invoke();
}

void ChoicePage::OnRight(Ref<Button>, Ref<SceneTouch>)
{
    if (RightChosen)
        RightChosen->Invoke();
}

}  // namespace Game

QUARN_DEFINE(Game::ChoicePage);
