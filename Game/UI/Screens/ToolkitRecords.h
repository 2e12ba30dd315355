#pragma once
// Small records of the toolkit: the build information, the registry of
// handle lists with their purge, an empty behaviour and a pair record.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class BuildInfo final : public quarn::Object
{
public:
    // The version shown by menus and written into saved data.
    static constexpr std::string_view kVersionText = "1.0.0";
    // Year, month, day, hour and minute of the build as decimal digits.
    static constexpr std::int64_t kBuildStamp = 201709041638;

    static quarn::Ref<quarn::String> GetVersionText() { return quarn::Str(kVersionText); }
    static std::int64_t GetBuildStamp() { return kBuildStamp; }

    QUARN_CLASS("Game", BuildInfo, quarn::Object)
    {
        QUARN_METHOD(GetVersionText);
        QUARN_METHOD(GetBuildStamp);
    }
};

// An entry of a HandleRegistry list: it says whether it is still valid.
class HandleEntry : public quarn::Object
{
public:
    virtual bool IsValid() { return true; }

    QUARN_CLASS("Game", HandleEntry, quarn::Object) { QUARN_METHOD(IsValid, quarn::MethodFlags::Virtual); }
};

// Lists of entries by name, created empty on first use. Purge walks every
// list from its last entry to its first and drops the entries that are no
// longer valid.
class HandleRegistry final : public quarn::Object
{
public:
    using EntryList = quarn::List<quarn::Ref<HandleEntry>>;
    using Table = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<EntryList>>;

    static quarn::Ref<Table> GetTable();
    static void Purge();

    QUARN_CLASS("Game", HandleRegistry, quarn::Object)
    {
        QUARN_METHOD(GetTable);
        QUARN_METHOD(Purge);
    }

private:
    static inline quarn::Ref<Table> s_Table;
};

// A behaviour that does nothing.
class EmptyBehaviour final : public OmbraEngine::QuarnBehaviour
{
public:
    void Awake() {}
    void Start() {}
    void OnDestroy() {}

    QUARN_CLASS("Game", EmptyBehaviour, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(Start);
        QUARN_METHOD(OnDestroy);
    }
};

class PairRecord final : public quarn::Object
{
public:
    PairRecord(std::int32_t first, std::int32_t second) : first(first), second(second) {}

    std::int32_t first;
    std::int32_t second;
    bool flag = false;

    std::int32_t GetFirst() { return first; }
    void SetFirst(std::int32_t value) { first = value; }
    std::int32_t GetSecond() { return second; }
    void SetSecond(std::int32_t value) { second = value; }
    bool GetFlag() { return flag; }
    void SetFlag(bool value) { flag = value; }

    QUARN_CLASS("Game", PairRecord, quarn::Object)
    {
        QUARN_FIELD(first);
        QUARN_FIELD(second);
        QUARN_FIELD(flag);
        QUARN_METHOD(GetFirst);
        QUARN_METHOD(SetFirst);
        QUARN_METHOD(GetSecond);
        QUARN_METHOD(SetSecond);
        QUARN_METHOD(GetFlag);
        QUARN_METHOD(SetFlag);
    }
};

}  // namespace Game
