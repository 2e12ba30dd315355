/*
 * Shows a countdown as text and, in the full form, as a pie sector over a disc. The constructor
 * builds the fixed nodes hidden, then Update drives everything: it writes the text, replaces the
 * sector when its fraction changes and calls Show for a positive value. Visibility and Fraction
 * are the state that links the calls. SlideOut leaves the badge counted as visible, so Update will
 * not bring it back down until Hide has run.
 */
#include "Game/UI/Widgets/Panels/CountdownBadge.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{

Ref<StageLayers> Layers()
{
    return g_ApplicationHooks.GetStageLayers();
}

Ref<SceneScreenManager> ScreenManager()
{
    return SceneFramework::ScreenManager;
}

// ceil(value), saturated to the int32 range; a NaN counts as 0.
std::int32_t WholeUnits(float value)
{
    return value != value ? 0 : OmbraEngine::Mathf::CeilToInt(value);
}

std::string Decimal(std::int32_t number)
{
    // The longest int32, -2147483648, takes 11 characters, so the conversion always fits. to_chars
    // writes no terminator, hence the explicit end.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, result.ptr);
}

// The badge's y driven to `y` by a new tween.
void TweenY(const Ref<CountdownBadge>& badge, float y, std::int32_t easeType, float duration)
{
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kY), false, y)->SetEaseType(easeType);
    TweenManager::To(badge, duration, config);
}

}  // namespace

// Size 1 gives a radius of 19.2 and a sector radius of 16.2, which leaves a rim of the disc 3 wide
// around the sector.
CountdownBadge::CountdownBadge(Ref<MapTheme> theme, bool compact, float rightMargin, float size)
    : SectorRadius(size * kRadiusPerSize - kSectorInset), Radius(size * kRadiusPerSize)
{
    Compact = compact;
    Ref<StageLayers> layers = Layers();

    const std::int32_t entry =
        g_ApplicationHooks.GetLayoutMode() == LayoutModes::kPhone ? kPhoneFontEntry : kOtherFontEntry;
    Ref<FontFace> face = FontSlots::Get(entry)->GetFont(LocalisationManager::GetInstance()->GetCurrentTable());
    Label = New<LabelNode>(face, quarn::Str(""), 0, layers->GetLayer25Index(), 0, nullptr);
    // Puts the label 8 left of the disc's edge: x is -27.2 for size 1.
    Label->set_X(-kLabelGap - Radius);
    Label->set_Y(compact ? 0.0f : kFullLabelY);
    Label->SetAnchor(1.0f, compact ? kCompactAnchorY : kFullAnchorY);
    AddChild(Label);

    Symbol = New<SceneContainer>();
    AddChild(Symbol);
    // In the compact form Disc and Sector stay null, so code that touches them has to check first.
    if (!compact)
    {
        Disc = New<MeshNode>(ShapeLibrary::GetInstance()->GetUnitCircle(), layers->GetLayer21Index(), 0, nullptr);
        Disc->set_Scale(Radius);
        Symbol->AddChild(Disc);
    }

    // Measured while the label is still empty and not updated later, so ShownOffset does not move
    // with the text. For size 1, and a label no taller than 38.4, the full form's offset is 19.2 +
    // 19 = 38.2.
    Height = std::max(2.0f * Radius, Label->GetTextRect().height);
    set_X(ScreenManager()->halfWidth - (rightMargin + kRightMarginExtra));
    ShownOffset = compact ? kCompactShownOffset : Height * 0.5f + kShownMargin;
    if (compact)
        Symbol->set_X(kCompactSymbolX);

    set_IsVisible(false);
    // Comes after the nodes are built, since it colours Label and Disc directly.
    ApplyTheme(theme);
}

void CountdownBadge::ApplyTheme(Ref<MapTheme> theme)
{
    // Kept because BuildSector colours later sectors from it.
    Theme = theme;
    const OmbraEngine::Color32 ink = UiPalette::Get(kInkEntry)->Resolve(theme);
    Label->set_Color(ink);
    if (Disc)
        Disc->set_Color(ink);
    if (Sector)
        Sector->set_Color(UiPalette::Get(kSectorEntry)->Resolve(theme));
}

void CountdownBadge::SetX(float badgeX, float labelX)
{
    set_X(badgeX);
    Label->set_X(labelX);
}

// Maps value linearly, empty at start - 1 and full at total - 1. With total 10 and start 3, s is 2
// and span is 7, so value 5 gives 3/7, about 0.43; values of 9 or more are full and values of 2 or
// less are empty.
float CountdownBadge::SectorFraction(std::int32_t total, std::int32_t start, float value)
{
    if (total <= 0)
        return 1.0f;
    const float s = start <= 0 ? 0.0f : static_cast<float>(start - 1);
    // With no room between the start and the total (a total of 1 counted
    // from 0, or a start at or past the total) the quotient would be a NaN
    // or of the wrong sign: the countdown counts as full.
    const float span = static_cast<float>(total) - s - 1.0f;
    if (!(span > 0.0f))
        return 1.0f;
    const float fraction = (value - s) / span;
    // A NaN value draws nothing rather than a sector rebuilt every frame.
    if (fraction != fraction)
        return 0.0f;
    return std::clamp(fraction, 0.0f, 1.0f);
}

Ref<quarn::String> CountdownBadge::ValueText(float value)
{
    return quarn::Str(Decimal(WholeUnits(value)));
}

float CountdownBadge::get_ShownY()
{
    // Read from the screen manager on each call, so a changed stage height counts from the next
    // Show.
    return ScreenManager()->halfHeight - ShownOffset;
}

void CountdownBadge::Update(std::int32_t total, std::int32_t start, float value)
{
    if (Compact)
    {
        std::string text = Decimal(WholeUnits(value));
        // A value of 1.2 with total 3 reads "2/3"; without a total only "2" is shown.
        if (total > 0)
            text += kSeparator + Decimal(total);
        Label->set_Text(quarn::Str(text), 0);
    }
    else
    {
        Label->set_Text(ValueText(value), 0);
        // The sector follows the raw value while the text rounds up: 4.2 of 10 from start 0 reads
        // "5" with a fraction of about 0.47.
        const float fraction = SectorFraction(total, start, value);
        if (fraction != Fraction)
        {
            Fraction = fraction;
            // The old sector leaves the scene before its reference is dropped. At fraction 0
            // Sector stays null and only the disc remains.
            if (Sector)
                Sector->RemoveFromContainer();
            Sector = nullptr;
            if (fraction > 0.0f)
                BuildSector(fraction);
        }
    }
    if (value > 0.0f && !get_IsVisible())
        Show();
}

void CountdownBadge::BuildSector(float fraction)
{
    auto path = New<PointPath>(true);
    // The centre has to be the first point, because the fill fans out from it; that also keeps
    // sectors larger than half a turn correct. The arc starts at a quarter turn and sweeps a
    // negative angle, half a turn for 0.5.
    path->AddPoint(0.0f, 0.0f);
    path->AddArc(false, 0.0f, 0.0f, SectorRadius, ShapeLibrary::kQuarterTurn, -ShapeLibrary::kFullTurn * fraction,
                 1.0f);
    Ref<MeshData> mesh = path->CreateFill(PointPath::kFillFanFromFirst, nullptr, true);
    mesh->Refresh();
    Sector = New<MeshNode>(mesh, Layers()->GetLayer25Index(), 0, nullptr);
    Sector->set_Color(UiPalette::Get(kSectorEntry)->Resolve(Theme));
    Symbol->AddChild(Sector);
}

void CountdownBadge::Show()
{
    // Keeps a repeated call from restarting the entrance.
    if (get_IsVisible())
        return;
    set_IsVisible(true);
    const float shownY = get_ShownY();
    // The start height is set before the tween is made, so the badge drops in from above wherever
    // it was last left.
    set_Y(shownY + kShowRise);
    TweenY(this, shownY, EaseType::BackInOut, kShowDuration);
}

void CountdownBadge::SlideOut()
{
    if (!get_IsVisible())
        return;
    // Ends a Show tween that may still be running, so that two tweens do not both drive y.
    TweenManager::KillTweensOf(this);
    TweenY(this, ScreenManager()->height + kSlideOutAbove, EaseType::QuadIn, kSlideOutDuration);
}

void CountdownBadge::Hide()
{
    set_IsVisible(false);
    // SectorFraction never returns a negative number, so the next full-form Update sees a change
    // and rebuilds the sector.
    Fraction = -1.0f;
}

}  // namespace Game

QUARN_DEFINE(Game::CountdownBadge);
