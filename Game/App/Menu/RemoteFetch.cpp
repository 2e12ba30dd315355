/*
 * Creates the shared instance on first use and tells subscribers when its state number changes.
 */
#include "Game/App/Menu/RemoteFetch.h"

namespace Game
{

using quarn::Ref;

void RemoteFetch::QuarnDescribe(quarn::ClassBuilder<RemoteFetch>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_STATIC_FIELD(s_Instance, FieldFlags::Private);
    QUARN_FIELD(StateChanged, FieldFlags::Private);
    QUARN_FIELD(State, FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(GetState);
    QUARN_METHOD(set_State);
    QUARN_METHOD(add_StateChanged);
    QUARN_METHOD(remove_StateChanged);
}

Ref<RemoteFetch> RemoteFetch::GetInstance()
{
    // After ResetInstance the next call builds a new object here, and handlers added to the old
    // one do not carry over.
    if (!s_Instance)
        s_Instance = quarn::New<RemoteFetch>();
    return s_Instance;
}

void RemoteFetch::set_State(std::int32_t state)
{
    if (state == State)
        return;
    // Stored before the event, so a handler that calls GetState reads the new value.
    State = state;
    if (Ref<RemoteFetchHandler> handlers = StateChanged)
        handlers->Invoke(Ref<RemoteFetch>(this));
}

}  // namespace Game

QUARN_DEFINE(Game::RemoteFetch);
