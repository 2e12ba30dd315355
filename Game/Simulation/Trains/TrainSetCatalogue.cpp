/*
 * Loads the named train set resources into one shared table and looks sets up by name. The first
 * GetInstance runs Load, which sends each resource name through LoadResource to AddFromJson. A
 * resource that fails is logged and control returns to the loop, so the next one is still tried.
 * The table and the default set change only at the end of AddFromJson, once all its checks have
 * passed.
 */
#include "Game/Simulation/Trains/TrainSetCatalogue.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

void Report(const Ref<quarn::String>& resource, const std::string& what)
{
    OmbraEngine::Debug::LogError(
        quarn::Str("Train set resource '" + resource->ToUtf8() + "' " + what + "; it is skipped"));
}

}  // namespace

void TrainSetCatalogue::QuarnDescribe(quarn::ClassBuilder<TrainSetCatalogue>& quarnBuilder)
{
    QUARN_FIELD(sets);
    QUARN_FIELD(defaultSet);
    QUARN_STATIC_FIELD(instance, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(ResetInstance);
    QUARN_METHOD(Load);
    QUARN_METHOD(AddFromJson);
    QUARN_METHOD(Find);
    QUARN_METHOD(GetDefaultSet);
    QUARN_METHOD(GetSetCount);
}

Ref<TrainSetCatalogue> TrainSetCatalogue::GetInstance()
{
    if (!instance)
    {
        // The instance is stored before Load runs, so a GetInstance call made during loading would
        // get this same, partly filled catalogue and not start a second load.
        instance = quarn::New<TrainSetCatalogue>();
        instance->Load();
    }
    return instance;
}

void TrainSetCatalogue::Load()
{
    for (std::string_view name : MapDataKeys::kTrainSetResourceNames)
        LoadResource(quarn::Str(name));
}

void TrainSetCatalogue::LoadResource(const Ref<quarn::String>& resource)
{
    Ref<quarn::Object> json;
    try
    {
        json = JsonAccess::LoadResource(resource);
    }
    catch (const quarn::ManagedException& e)
    {
        Report(resource, "cannot be read (" + e.GetException()->get_Message()->ToUtf8() + ")");
        return;
    }
    if (!json)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str("Train set resource '" + resource->ToUtf8() + "' is missing"));
        return;
    }
    AddFromJson(json, resource);
}

bool TrainSetCatalogue::AddFromJson(Ref<quarn::Object> json, Ref<quarn::String> resource)
{
    Ref<TrainSet> set;
    try
    {
        set = TrainSet::FromJson(json);
    }
    catch (const quarn::ManagedException& e)
    {
        Report(resource, "is not a train set (" + e.GetException()->get_Message()->ToUtf8() + ")");
        return false;
    }
    if (!set)
    {
        OmbraEngine::Debug::LogWarning(
            quarn::Str("Train set resource '" + resource->ToUtf8() + "' is not a train set object"));
        return false;
    }
    // The name becomes the table key, so it must be present before the lookup below uses it.
    if (!set->name)
    {
        Report(resource, "names no train set");
        return false;
    }
    // The set loaded first keeps the name; the later one is dropped, not merged.
    if (sets->Find(set->name))
    {
        Report(resource, "repeats the train set name '" + set->name->ToUtf8() + "'");
        return false;
    }
    sets->Set(set->name, set);
    // If the first resource fails and the second loads, the second becomes the default.
    if (!defaultSet)
        defaultSet = set;
    return true;
}

Ref<TrainSet> TrainSetCatalogue::Find(Ref<quarn::String> name)
{
    if (!name)
        return nullptr;
    Ref<TrainSet>* found = sets->Find(name);
    return found ? *found : nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::TrainSetCatalogue);
