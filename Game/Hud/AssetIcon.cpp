/*
 * Builds the two parts of an item notice, a symbol on a disc with an optional number, and a
 * wrapped title with an optional subtitle. Each constructor does the whole layout and adds its
 * children, so the owner only has to place the result. Sizes and font slots come from desktop and
 * mobile pairs held in statics, which are null until their getter first runs. Afterwards only the
 * caption's texts change, when Relocalise formats the keys its labels hold.
 */
#include "Game/Hud/AssetIcon.h"

#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Array;
using quarn::New;
using quarn::Ref;

// ---- AssetIcon ----

void AssetIcon::QuarnDescribe(quarn::ClassBuilder<AssetIcon>& quarnBuilder)
{
    QUARN_FIELD(Kind);
    QUARN_FIELD(CountLabel, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(DiscSize);
    QUARN_STATIC_FIELD(CountFont);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(GetDiscSize);
    QUARN_METHOD(GetCountFontSlot);
    QUARN_METHOD(get_CountLabel);
}

float AssetIcon::GetDiscSize()
{
    // Read the static through this getter only, since it is null before the first call. Later
    // calls reuse the same pair.
    if (!DiscSize)
        DiscSize = New<PlatformValue<float>>(Array<float>::From({85.0f, 142.0f}));
    return DiscSize->Get();
}

std::int32_t AssetIcon::GetCountFontSlot()
{
    if (!CountFont)
        CountFont = New<PlatformValue<std::int32_t>>(Array<std::int32_t>::From({11, 6}));
    return CountFont->Get();
}

AssetIcon::AssetIcon(Ref<WorldController> world, std::int32_t kind, std::int32_t count, bool kindColour, float size)
{
    // The check comes first, so a kind out of range raises before the world is read or a child is
    // built.
    KindButton::CheckKind(kind, "AssetIcon");
    Kind = kind;
    // With the desktop value of 85 the default is 42.5.
    if (size <= 0.0f)
        size = GetDiscSize() / 2.0f;
    Ref<MapTheme> theme = world->GetTheme();
    Ref<StageLayers> layers = ShapeLibrary::Layers();

    // Both conditions are needed: a special kind without kindColour keeps the ordinary disc
    // colour.
    const bool muted = kindColour && KindButton::IsSpecialKind(kind);
    // Resolved once and used twice, for the disc and as the background colour handed to the
    // symbol, so the two match.
    const Color32 discColour = UiPalette::Get(muted ? 6 : 2)->Resolve(theme);
    auto disc =
        New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleHighDetail(), layers->GetLayer20Index(), 1);
    disc->set_Scale(size);
    disc->set_Color(discColour);
    AddChild(disc);

    // A null container adds nothing and leaves the disc without a symbol.
    if (Ref<SceneContainer> symbol = ShapeLibrary::GetInstance()->BuildShapeContainer(
            KindButton::ShapeOfKind(world, kind), UiPalette::Get(0)->Resolve(theme), discColour,
            layers->GetLayer25Index(), 1, size))
        AddChild(symbol);

    // Zero and negative counts also skip the label, so CountLabel stays null and its users must
    // test for that.
    if (count >= 2)
    {
        Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
        CountLabel = New<LabelNode>(FontSlots::Get(GetCountFontSlot())->GetFont(locale),
                                    quarn::Str(std::to_string(count)), 0, layers->GetLayer25Index(), 0, nullptr);
        CountLabel->set_Color(UiPalette::Get(2)->Resolve(theme));
        // The offset follows the platform's disc size, not the size argument. A disc of 85 puts
        // the number at about (54.1, 19.3).
        const float x = GetDiscSize() / 2.0f * 14.0f / 11.0f;
        CountLabel->SetPosition(x, x * 5.0f / 14.0f);
        AddChild(CountLabel);
    }
}

// ---- KindCaption ----

void KindCaption::QuarnDescribe(quarn::ClassBuilder<KindCaption>& quarnBuilder)
{
    QUARN_FIELD(World);
    QUARN_FIELD(Kind);
    QUARN_FIELD(Count);
    QUARN_FIELD(Title);
    QUARN_FIELD(Subtitle);
    QUARN_STATIC_FIELD(TitleFont);
    QUARN_STATIC_FIELD(SubtitleFont);
    QUARN_STATIC_FIELD(WrapWidth);
    QUARN_METHOD(GetTitleKey);
    QUARN_METHOD(GetSubtitleKey);
    QUARN_METHOD(Relocalise);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(get_Title);
    QUARN_METHOD(get_Subtitle);
    QUARN_METHOD(GetTitleFontSlot);
    QUARN_METHOD(GetSubtitleFontSlot);
    QUARN_METHOD(GetWrapWidth);
}

std::int32_t KindCaption::GetTitleFontSlot()
{
    if (!TitleFont)
        TitleFont = New<PlatformValue<std::int32_t>>(Array<std::int32_t>::From({11, 9}));
    return TitleFont->Get();
}

std::int32_t KindCaption::GetSubtitleFontSlot()
{
    // Both entries are 21, so the slot is the same on either platform.
    if (!SubtitleFont)
        SubtitleFont = New<PlatformValue<std::int32_t>>(Array<std::int32_t>::From({21, 21}));
    return SubtitleFont->Get();
}

float KindCaption::GetWrapWidth()
{
    if (!WrapWidth)
        WrapWidth = New<PlatformValue<float>>(Array<float>::From({180.0f, 230.0f}));
    return WrapWidth->Get();
}

KindCaption::KindCaption(Ref<WorldController> world, std::int32_t kind, bool withSubtitle, std::int32_t count)
{
    // World and Kind must be set before the keys are asked for below: GetTitleKey switches on Kind
    // and reads the map through World for kind 7.
    World = world;
    Kind = kind;
    Count = count;
    Ref<MapTheme> theme = world->GetTheme();
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer25Index();

    Ref<FontSpec> titleFont = FontSlots::Get(GetTitleFontSlot());
    // The title's font size is the unit for all vertical spacing here, the subtitle's included.
    const float f = static_cast<float>(titleFont->get_Size());
    Title = New<TextLabel>(theme, GetTitleKey(count), titleFont, UiPalette::Get(2), true, layer, 1, GetWrapWidth(),
                           nullptr);
    Title->set_AnchorY(1.0f);
    Title->set_Y(-0.5f * f);
    AddChild(Title);

    if (withSubtitle)
    {
        Subtitle = New<TextLabel>(theme, GetSubtitleKey(), FontSlots::Get(GetSubtitleFontSlot()), UiPalette::Get(2),
                                  true, layer, 1, GetWrapWidth(), nullptr);
        Subtitle->set_AnchorY(1.0f);
        // The title must already exist, as its measured height is part of the offset. With a font
        // size of 20 and a title 24 high, the subtitle hangs from -10 - (4 + 24) = -38.
        Subtitle->set_Y(-0.5f * f - (0.2f * f + Title->GetTextRect().height));
        AddChild(Subtitle);
    }
}

// Kinds 6 and 8 and the fallback ignore the count, while the others pass it into the key.
StringKey KindCaption::GetTitleKey(std::int32_t count)
{
    auto counted = [count](TextId id) { return StringKey::StringKeyCounted(id, count, nullptr); };
    switch (Kind)
    {
    case 2: return counted(TextId::ItemLocomotive);
    case 3: return counted(TextId::ItemLongTrain);
    case 4: return counted(TextId::ItemFastTrain);
    case 5: return counted(TextId::ItemShuttle);
    case 6: return StringKey::FromTextId(TextId::ItemCarriage);
    // Only the title depends on the item style. The subtitle for kind 7 is the same under either.
    case 7: return counted(World->GetMap()->GetItemStyle() != 0 ? TextId::ItemBridge : TextId::ItemTunnel);
    case 8: return StringKey::FromTextId(TextId::ItemInterchange);
    default: return StringKey::FromTextId(TextId::ItemOther);
    }
}

StringKey KindCaption::GetSubtitleKey()
{
    switch (Kind)
    {
    case 2: return StringKey::FromTextId(TextId::ItemLocomotiveInfo);
    case 3: return StringKey::FromTextId(TextId::ItemLongTrainInfo);
    case 4: return StringKey::FromTextId(TextId::ItemFastTrainInfo);
    case 5: return StringKey::FromTextId(TextId::ItemShuttleInfo);
    case 6: return StringKey::FromTextId(TextId::ItemCarriageInfo);
    case 7: return StringKey::FromTextId(TextId::ItemCrossingInfo);
    case 8: return StringKey::FromTextId(TextId::ItemInterchangeInfo);
    default: return StringKey::FromTextId(TextId::ItemOtherInfo);
    }
}

void KindCaption::Relocalise(Ref<LocaleInfo> locale)
{
    // The constructor always makes the title, so it needs no test, but the subtitle is null when
    // it was not asked for. The keys come from the labels, so Kind and Count are not consulted
    // again.
    Title->SetText(locale->Format(Title->GetKey()));
    if (Subtitle)
        Subtitle->SetText(locale->Format(Subtitle->GetKey()));
}

}  // namespace Game

QUARN_DEFINE(Game::AssetIcon);
QUARN_DEFINE(Game::KindCaption);
