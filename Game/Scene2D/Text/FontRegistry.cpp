/*
 * Builds the font specs from the slot table once, then replaces their faces and pages when the
 * asset suffix changes. LoadFonts keeps a fixed order: unload, load pages, free the decode buffer,
 * load specs. The specs themselves outlive each load, and FontSlots::specs shares the list of the
 * registry built last.
 */
#include "Game/Scene2D/Text/FontRegistry.h"

#include <string>

#include "Game/Foundation/NativeHelpers.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/FontFormat.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

namespace
{

static_assert(FontFormat::kFontSlots.size() == FontSlots::kCount);

Ref<FontSpec> MakeSpec(const FontFormat::FontSlot& slot)
{
    const std::int32_t bold = slot.bold ? 1 : 0;
    if (slot.kind == FontFormat::FontSlotKind::Fixed)
        return quarn::New<FontSpec>(quarn::Str(FontFormat::kFixedFontName), quarn::Str(FontFormat::kFixedFontResource),
                                    bold, slot.size);
    return quarn::New<FontSpec>(quarn::Str(FontFormat::FamilyText(slot.family)), bold, slot.size,
                                slot.kind == FontFormat::FontSlotKind::PerLocale);
}

}  // namespace

FontRegistry::FontRegistry()
{
    for (const FontFormat::FontSlot& slot : FontFormat::kFontSlots)
        AddSpec(MakeSpec(slot));
    FontSlots::specs = specs;
}

Ref<FontSpec> FontRegistry::AddSpec(Ref<FontSpec> spec)
{
    specs->Add(spec);
    return spec;
}

void FontRegistry::UnloadAll()
{
    for (const Ref<FontSpec>& spec : *specs)
        spec->Unload();
    // The recorded names are used because they contain the suffix of their own load, which may
    // differ from the current one.
    for (const Ref<String>& page : *pageNames)
        SceneFramework::Atlases->RemoveAtlas(page);
    pageNames->Clear();
}

void FontRegistry::LoadFonts()
{
    Ref<String> suffix = SceneFramework::assetSuffix;
    if (loadedSuffix && String::Equals(loadedSuffix.Get(), suffix.Get()))
        return;
    // Also what a load that raised half-way left registered: loading again
    // over it would meet its names.
    UnloadAll();
    // Cleared before the work starts, so that an exception below leaves no suffix and the next
    // call loads again.
    loadedSuffix = nullptr;

    const std::string prefix = g_ApplicationHooks.GetFontPathPrefix()->ToUtf8();
    const std::string level = suffix ? suffix->ToUtf8() : std::string();
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    // No page count is known beforehand: numbering starts at 0 and the first page that fails to
    // load ends it.
    for (int page = 0;; ++page)
    {
        Ref<String> pageName = quarn::Str(FontFormat::FontPageName(prefix, level, page));
        if (!atlases->LoadAtlasPage(pageName, AtlasRegistry::kRlePageMode))
            break;
        pageNames->Add(pageName);
    }
    NativeHelpers::FreeRleBuffer();
    // Comes after the pages, since bitmap faces need their regions on them.
    for (const Ref<FontSpec>& spec : *specs)
        spec->Load();
    loadedSuffix = suffix;
}

Ref<FontSpec> FontSlots::Get(std::int32_t slot)
{
    if (!specs || slot < 0 || slot >= specs->Count())
        quarn::Throw<quarn::ArgumentOutOfRangeException>("No font slot " + std::to_string(slot));
    return (*specs)[slot];
}

}  // namespace Game

QUARN_DEFINE(Game::FontRegistry);
QUARN_DEFINE(Game::FontSlots);
