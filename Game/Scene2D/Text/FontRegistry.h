#pragma once
// FontRegistry: the game's font specs and the pages their bitmap
// faces are drawn from. The application controller makes one at start-up
// and calls LoadFonts whenever the screen size changed; FontSlots is the
// game's way to its font specs.
//
//   Ref<FontFace> face = FontSlots::Get(12)->GetFont(locale);
//
// Contract:
// - The constructor makes the 31 font specs of FontFormat::kFontSlots,
//   in table order (AddSpec each), loads nothing, and makes them the
//   FontSlots table.
// - LoadFonts for the asset suffix of the framework's resolution level
//   (SceneFramework::assetSuffix): nothing when the last completed load was
//   for the same suffix. Otherwise it first unloads whatever an earlier load
//   registered (every font spec's faces, every page it loaded, also
//   after a load that raised half-way), then loads the run-length pages
//   FontFormat::FontPageName(prefix, suffix, 0, 1, 2, …) until one is not
//   there, frees the decode buffer, and loads every font spec in order
//   (FontSpec.h: missing regions are skipped and reported, a missing
//   description raises). The suffix is kept only when everything loaded.
// - UseFixedFonts is false: label builders take their own table's
//   font spec.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Text/FontSpec.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FontRegistry final : public quarn::Object
{
public:
    using SpecList = quarn::List<quarn::Ref<FontSpec>>;
    using NameList = quarn::List<quarn::Ref<quarn::String>>;

    quarn::Ref<SpecList> specs = quarn::New<SpecList>();
    quarn::Ref<NameList> pageNames = quarn::New<NameList>();
    // The suffix of the last completed load; null before.
    quarn::Ref<quarn::String> loadedSuffix;

    FontRegistry();

    // Appends the font spec; returns it.
    quarn::Ref<FontSpec> AddSpec(quarn::Ref<FontSpec> spec);
    void LoadFonts();
    static bool UseFixedFonts() { return false; }

    QUARN_CLASS("Game", FontRegistry, quarn::Object)
    {
        QUARN_FIELD(specs);
        QUARN_FIELD(pageNames);
        QUARN_FIELD(loadedSuffix);
        QUARN_METHOD(AddSpec);
        QUARN_METHOD(LoadFonts);
        QUARN_METHOD(UseFixedFonts);
    }

private:
    void UnloadAll();
};

// The game's 31 font specs by slot (FontFormat::kFontSlots), as the
// last FontRegistry made them.
class FontSlots final : public quarn::Object
{
public:
    static constexpr std::int32_t kCount = 31;

    static inline quarn::Ref<FontRegistry::SpecList> specs;

    // The font spec of the slot; before a registry exists, or outside
    // 0-30, ArgumentOutOfRangeException.
    static quarn::Ref<FontSpec> Get(std::int32_t slot);

    QUARN_CLASS("Game", FontSlots, quarn::Object)
    {
        QUARN_STATIC_FIELD(specs);
        QUARN_METHOD(Get);
    }
};

}  // namespace Game
