#pragma once
// Yield instructions, coroutine and asynchronous-operation handles, and the
// static entries through which the engine steps coroutines and calls script
// methods by name.
//
// Contract:
// - Coroutine and AsyncOperation keep the address of their native record in
//   their first field (m_Ptr), as engine objects keep theirs.
// - WaitForSeconds keeps its duration in its first field.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class YieldInstruction : public quarn::Object
{
public:
    QUARN_CLASS("OmbraEngine", YieldInstruction, quarn::Object) {}
};

class WaitForEndOfFrame final : public YieldInstruction
{
public:
    QUARN_CLASS("OmbraEngine", WaitForEndOfFrame, YieldInstruction) {}
};

class WaitForFixedUpdate final : public YieldInstruction
{
public:
    QUARN_CLASS("OmbraEngine", WaitForFixedUpdate, YieldInstruction) {}
};

class WaitForSeconds final : public YieldInstruction
{
public:
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}

    float m_Seconds = 0.0f;

    QUARN_CLASS("OmbraEngine", WaitForSeconds, YieldInstruction) { QUARN_FIELD(m_Seconds, quarn::FieldFlags::Private); }
};

// What StartCoroutine returns: the handle of a running coroutine.
class Coroutine final : public YieldInstruction
{
public:
    void* m_Ptr = nullptr;

    // The finaliser releases the native coroutine it refers to.
    ~Coroutine();

    QUARN_CLASS("OmbraEngine", Coroutine, YieldInstruction) { QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private); }
};

// The handle of an engine operation that runs over several frames (scene and
// resource loads, unloading, user authorisation, asset-bundle loads in
// AssetBundleRequests.h). The engine makes these objects and fills m_Ptr; the
// finaliser releases the native operation.
class AsyncOperation : public YieldInstruction
{
public:
    void* m_Ptr = nullptr;

    ~AsyncOperation() noexcept(false);

    bool get_isDone();
    float get_progress();
    std::int32_t get_priority();
    void set_priority(std::int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);

    QUARN_CLASS("OmbraEngine", AsyncOperation, YieldInstruction)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_METHOD(get_isDone);
        QUARN_METHOD(get_progress);
        QUARN_METHOD(get_priority);
        QUARN_METHOD(set_priority);
        QUARN_METHOD(get_allowSceneActivation);
        QUARN_METHOD(set_allowSceneActivation);
    }
};

// The entries the engine calls to step a coroutine and to call a script
// method by name with one argument.
class SetupCoroutine final : public quarn::Object
{
public:
    // Steps the enumerator and stores whether it goes on (one byte, 1 or 0)
    // at the address; a zero address raises before the enumerator is touched.
    static void InvokeMoveNext(quarn::Ref<quarn::Object> enumerator, void* returnValueAddress);
    // Calls the behaviour's instance method of that name (public or not) with
    // the argument, or with none when it is null.
    static quarn::Ref<quarn::Object> InvokeMember(quarn::Ref<quarn::Object> behaviour, quarn::Ref<quarn::String> name,
                                                  quarn::Ref<quarn::Object> variable);

    QUARN_CLASS("OmbraEngine", SetupCoroutine, quarn::Object)
    {
        QUARN_METHOD(InvokeMoveNext);
        QUARN_METHOD(InvokeMember);
    }
};

}  // namespace OmbraEngine
