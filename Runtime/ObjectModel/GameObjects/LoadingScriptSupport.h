#pragma once
// LoadingScriptSupport: what loading, activation and cloning ask of the
// scripting bridge -- the one set of scripting hooks of the awake queue
// (AwakeFromLoadQueue.h) and of object loading.
//
// The bridge lies above the object model and serialization; it installs its
// implementation here when the managed runtime starts and removes it when the
// runtime stops. While none is installed, objects behave as in a program
// without scripts, which is exactly what the free functions below answer:
// - no class has a load bucket of its own (kNoClassLoadBucket): the awake
//   queue's group rules decide alone;
// - every script component has execution order 0;
// - there is no per-thread construction context to clear;
// - script components are not prepared (without a bridge no class makes them).
//
// Contract:
// - Install and remove on the main thread while no load runs; the calls come
//   from the loading thread and the main thread, so an implementation answers
//   from both.
// - The construction context is per thread: the awake queue clears it around
//   every AwakeFromLoad call and puts the previous value back afterwards
//   (ScriptConstructionContextClearScope).

#include <cstdint>

class Object;
struct TypeRecord;

// The bucket value of the class load-order table that means "none" (the
// awake queue's group count).
inline constexpr int kNoClassLoadBucket = 16;

class LoadingScriptSupport
{
public:
    virtual ~LoadingScriptSupport() = default;

    // The class's bucket in the scripting layer's class load-order table;
    // kNoClassLoadBucket when it has none.
    virtual int GetClassLoadBucket(const TypeRecord& type) = 0;
    // The execution order of a script component (smaller runs first); for
    // other objects the order of their class.
    virtual int GetScriptExecutionOrder(int32_t instanceID) = 0;
    // Stores `context` as the calling thread's construction context and
    // returns the previous one.
    virtual void* ExchangeConstructionContext(void* context) = 0;
    // Called before a script component's data is read: its script's instance
    // id (0 when it names none) and the script object when it is a loaded or
    // pending script (null otherwise, and the component is prepared without
    // a class). Sets the component's script id and creates its managed side.
    virtual void PrepareScriptComponent(Object& component, int32_t scriptInstanceID, Object* script) = 0;
};

// Installs the bridge's support (null removes it); returns the previous one.
LoadingScriptSupport* SetLoadingScriptSupport(LoadingScriptSupport* support);
// The installed support; null while none is installed.
LoadingScriptSupport* GetLoadingScriptSupport();

// The answers loading uses, with the defaults above when nothing is installed.
int GetClassLoadBucket(const TypeRecord& type);
int GetScriptExecutionOrder(int32_t instanceID);
void PrepareScriptComponent(Object& component, int32_t scriptInstanceID, Object* script);

// Clears the calling thread's construction context for its lifetime.
class ScriptConstructionContextClearScope
{
public:
    ScriptConstructionContextClearScope();
    ~ScriptConstructionContextClearScope();
    ScriptConstructionContextClearScope(const ScriptConstructionContextClearScope&) = delete;
    ScriptConstructionContextClearScope& operator=(const ScriptConstructionContextClearScope&) = delete;

private:
    LoadingScriptSupport* m_Support;
    void* m_Previous;
};
