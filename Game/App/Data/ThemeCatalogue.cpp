/*
 * Loads the map themes into a table by id and answers lookups from it. For each resource, Load
 * calls ReadTheme, which fetches the document and hands it to ReadThemeDocument for checking and
 * conversion. A null theme means the resource was already logged, so Load just moves on. The
 * default theme is chosen only after the table is filled, since it is looked up there.
 */
#include "Game/App/Data/ThemeCatalogue.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

void ReportSkipped(std::string_view resource, const std::string& problem)
{
    OmbraEngine::Debug::LogError(quarn::Str("The map theme \"" + std::string(resource) + "\" is skipped: " + problem));
}

}  // namespace

// Creates the catalogue on the first call without any locking; later calls return the same object.
Ref<ThemeCatalogue> ThemeCatalogue::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<ThemeCatalogue>();
    return s_Instance;
}

// Sets the problem text only when it returns null. It catches nothing itself, so an exception
// raised during conversion reaches the caller.
Ref<MapTheme> ThemeCatalogue::ReadThemeDocument(const Ref<quarn::Object>& document, bool needsId, std::string& problem)
{
    Ref<JsonDict> dict = quarn::As<JsonDict>(document);
    if (!dict)
    {
        problem = "it is not a JSON object";
        return nullptr;
    }
    // Tested here, so that the theme's own report does not come on top.
    if (!dict->GetList(quarn::Str(MapDataKeys::kThemeLineColours)))
    {
        problem = "it has no line colours";
        return nullptr;
    }
    Ref<MapTheme> theme = MapTheme::FromJson(dict);
    if (needsId && !theme->GetId())
    {
        problem = "it has no id";
        return nullptr;
    }
    return theme;
}

Ref<MapTheme> ThemeCatalogue::ReadTheme(std::string_view resource, bool needsId)
{
    std::string problem;
    // Covers both loading and conversion, so an exception from one resource becomes its skip
    // report and does not end the whole load.
    try
    {
        Ref<quarn::Object> document = JsonAccess::LoadResource(quarn::Str(resource));
        if (!document)
        {
            // Returns at once, so a missing resource gets this warning and no skip report as well.
            OmbraEngine::Debug::LogWarning(quarn::Str("The map theme \"" + std::string(resource) + "\" is missing"));
            return nullptr;
        }
        if (Ref<MapTheme> theme = ReadThemeDocument(document, needsId, problem))
            return theme;
    }
    catch (const quarn::ManagedException& e)
    {
        problem = e.what();
    }
    // Reached after a refused document or a caught exception; in both cases the problem text is
    // set by then.
    ReportSkipped(resource, problem);
    return nullptr;
}

bool ThemeCatalogue::Load()
{
    return Load(MapDataKeys::kThemeResourceNames, MapDataKeys::kOverrideThemeResource);
}

bool ThemeCatalogue::Load(std::span<const std::string_view> resourceNames, std::string_view overrideResource)
{
    themes->Clear();
    Ref<MapTheme> first;
    for (std::string_view resource : resourceNames)
    {
        Ref<MapTheme> theme = ReadTheme(resource, true);
        if (!theme)
            continue;
        // The earlier theme wins: if the first and third resources share an id, the third is
        // reported and dropped. The id is not null here, because ReadTheme was told to require
        // one.
        if (themes->ContainsKey(theme->GetId()))
        {
            ReportSkipped(resource, "its id \"" + theme->GetId()->ToUtf8() + "\" is an earlier theme's");
            continue;
        }
        themes->Add(theme->GetId(), theme);
        // Remembers the first theme in resource order, as the fallback default below.
        if (!first)
            first = theme;
    }
    defaultTheme = Find(quarn::Str(MapDataKeys::kDefaultThemeId));
    if (!defaultTheme)
    {
        defaultTheme = first;
        OmbraEngine::Debug::LogError(quarn::Str(
            "The default map theme \"" + std::string(MapDataKeys::kDefaultThemeId) + "\" is not among the themes: " +
            (first ? "the first theme, \"" + first->GetId()->ToUtf8() + "\", is the default" : "there is none")));
    }
    overrideTheme = ReadTheme(overrideResource, false);
    return true;
}

// A null id counts as unknown and raises the same exception, with an empty name in the message.
Ref<MapTheme> ThemeCatalogue::Get(Ref<quarn::String> id)
{
    Ref<MapTheme>* found = id ? themes->Find(id) : nullptr;
    if (!found)
        quarn::Throw<quarn::KeyNotFoundException>("The map theme \"" + (id ? id->ToUtf8() : std::string()) +
                                                  "\" is not in the catalogue");
    return *found;
}

Ref<MapTheme> ThemeCatalogue::Find(Ref<quarn::String> id)
{
    // The table's Find gives a pointer to the stored reference, or null when the id is absent; a
    // null id is not looked up.
    Ref<MapTheme>* found = id ? themes->Find(id) : nullptr;
    return found ? *found : nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::ThemeCatalogue);
