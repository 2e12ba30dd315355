#pragma once
// ThemeCatalogue: every map theme of the game by id, the default theme and
// the override theme. The application's start-up loads it once, after the
// locale tables; maps, stations and panels then look their themes up here.
//
//   quarn::Ref<ThemeCatalogue> catalogue = ThemeCatalogue::GetInstance();
//   catalogue->Load();
//   quarn::Ref<MapTheme> theme = catalogue->Get(quarn::Str("riverside"));
//
// Contract:
// - One catalogue per process, empty until Load.
// - Load reads every resource of MapDataKeys::kThemeResourceNames through
//   JsonAccess::LoadResource, in that order, and files each theme under its
//   id; it returns true. A missing resource is logged by name (a warning);
//   a faulty one (bad JSON, not a JSON object, no line colours, no id, or an
//   id an earlier theme has) is skipped with one error report naming the
//   resource. Every other theme still loads. Loading again starts afresh.
// - The default theme is the one with MapDataKeys::kDefaultThemeId; when
//   there is none, the first theme loaded is the default, reported (null
//   when no theme loaded). The override theme is read from its own resource
//   (MapDataKeys::kOverrideThemeResource) with the same checks but no id
//   needed; it is not filed under an id.
// - Get (id): the theme filed under the id; an unknown id raises
//   KeyNotFoundException. Find (id): the theme, or null.
// Main thread only; themes are never reloaded.

#include <span>
#include <string>
#include <string_view>

#include "Game/App/Data/MapTheme.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ThemeCatalogue final : public quarn::Object
{
public:
    using ThemeTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<MapTheme>>;

    ThemeCatalogue() : themes(quarn::New<ThemeTable>()) {}

    quarn::Ref<ThemeTable> themes;
    quarn::Ref<MapTheme> defaultTheme;
    quarn::Ref<MapTheme> overrideTheme;

    static quarn::Ref<ThemeCatalogue> GetInstance();

    bool Load();
    // Load over the given resources instead of the game's.
    bool Load(std::span<const std::string_view> resourceNames, std::string_view overrideResource);

    quarn::Ref<MapTheme> Get(quarn::Ref<quarn::String> id);
    quarn::Ref<MapTheme> Find(quarn::Ref<quarn::String> id);
    quarn::Ref<MapTheme> GetDefaultTheme() { return defaultTheme; }
    quarn::Ref<MapTheme> GetOverrideTheme() { return overrideTheme; }

    // The theme of a theme document, or null with the reason in `problem`
    // (what the loading reports; the content tools check documents with it).
    // `needsId`: a theme filed under its id must have one.
    static quarn::Ref<MapTheme> ReadThemeDocument(const quarn::Ref<quarn::Object>& document, bool needsId,
                                                  std::string& problem);

    QUARN_CLASS("Game", ThemeCatalogue, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_FIELD(themes, quarn::FieldFlags::Private);
        QUARN_FIELD(defaultTheme, quarn::FieldFlags::Private);
        QUARN_FIELD(overrideTheme, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD_AS("Load", static_cast<bool (ThemeCatalogue::*)()>(&ThemeCatalogue::Load));
        QUARN_METHOD(Get);
        QUARN_METHOD(Find);
        QUARN_METHOD(GetDefaultTheme);
        QUARN_METHOD(GetOverrideTheme);
    }

private:
    // The theme of one resource, or null (logged or reported as above).
    static quarn::Ref<MapTheme> ReadTheme(std::string_view resource, bool needsId);

    static inline quarn::Ref<ThemeCatalogue> s_Instance;
};

}  // namespace Game
