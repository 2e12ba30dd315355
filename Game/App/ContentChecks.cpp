/*
 * Runs a document's text through the matching loader and turns the outcome into null or a reason.
 * Each check parses first, calls its loader only on a parsed document, and collects the reason in
 * one string that Verdict converts at the end.
 */
#include "Game/App/ContentChecks.h"

#include <string>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/AchievementDataKeys.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/GameTuning.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The document of a text, or null with the reason in `problem`.
Ref<quarn::Object> ParseDocument(const Ref<quarn::String>& text, std::string& problem)
{
    // Parse errors arrive as managed exceptions and become the reason; other exception types pass
    // through to the caller.
    try
    {
        if (Ref<quarn::Object> document = JsonAccess::Wrap(JsonAccess::Parse(text)))
            return document;
        problem = "it holds no JSON value";
    }
    catch (const quarn::ManagedException& e)
    {
        problem = e.what();
    }
    return nullptr;
}

// An empty reason is the sole sign of success, so each failure has to leave text in it.
Ref<quarn::String> Verdict(const std::string& problem)
{
    return problem.empty() ? nullptr : quarn::Str(problem);
}

Ref<quarn::String> CheckTheme(const Ref<quarn::String>& text, bool needsId)
{
    std::string problem;
    // The loader's result is not looked at; the verdict rests on what it writes to problem.
    if (Ref<quarn::Object> document = ParseDocument(text, problem))
        ThemeCatalogue::ReadThemeDocument(document, needsId, problem);
    return Verdict(problem);
}

}  // namespace

Ref<quarn::String> ContentChecks::CheckLocaleTable(Ref<quarn::String> text)
{
    std::string problem;
    if (Ref<quarn::Object> document = ParseDocument(text, problem))
    {
        // Supplies a reason when the loader refuses the table silently; without it Verdict would
        // report success. A reason the loader gave is kept.
        if (!LocalisationManager::ReadTableDocument(document, problem) && problem.empty())
            problem = "it has no text \"id\" or no \"texts\" object";
    }
    return Verdict(problem);
}

Ref<quarn::String> ContentChecks::CheckMapTheme(Ref<quarn::String> text)
{
    return CheckTheme(text, true);
}

Ref<quarn::String> ContentChecks::CheckOverrideTheme(Ref<quarn::String> text)
{
    return CheckTheme(text, false);
}

Ref<quarn::String> ContentChecks::CheckGameTuning(Ref<quarn::String> text)
{
    std::string problem;
    if (Ref<quarn::Object> document = ParseDocument(text, problem))
        GameTuning::ReadRewardThresholds(document, problem);
    return Verdict(problem);
}

Ref<quarn::String> ContentChecks::CheckAchievementCatalogue(Ref<quarn::String> text)
{
    std::string problem;
    if (Ref<quarn::Object> document = ParseDocument(text, problem))
    {
        // Receives the definitions read and is discarded on return.
        auto scratch = quarn::New<AchievementCatalogue::DefinitionList>();
        std::vector<std::string> skipped;
        std::vector<std::string> warnings;
        // Null when the document is no JsonDict, so root is used only after ReadDocument has
        // accepted the document. The tests run in order and the first that fails gives the reason,
        // a skipped definition before a warning.
        Ref<JsonDict> root = quarn::As<JsonDict>(document);
        if (!AchievementCatalogue::ReadDocument(document, scratch, skipped, warnings))
            problem = "it is not a JSON object";
        else if (!root->GetList(quarn::Str(AchievementDataKeys::kDefinitions)))
            problem = "it has no list \"" + std::string(AchievementDataKeys::kDefinitions) + "\"";
        else if (!skipped.empty())
            problem = skipped.front();
        else if (!warnings.empty())
            problem = warnings.front();
    }
    return Verdict(problem);
}

}  // namespace Game

QUARN_DEFINE(Game::ContentChecks);
