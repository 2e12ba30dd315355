#pragma once
// RemoteFetch: the weekly challenge service, one per process (GetInstance
// makes it on first use). What stands here is what the menu's first page
// reads of it: its state and the notification of its changes; the download
// of the schedule, the daily boards and the results come with the challenge.
//
// States: 0 fetching the schedule, 1 today's board loading, 2 it could not
// load, 3 failure, 4 the challenge map is unknown, 5 ready with today's
// result, 6 ready without one (new content to show).
// - set_State stores a different value and raises StateChanged with the
//   service once; an equal value raises nothing. Handlers are added and
//   removed with compare-and-swap and run in the order they were added.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class RemoteFetch;
using RemoteFetchHandler = quarn::Delegate<void(quarn::Ref<RemoteFetch>)>;

class RemoteFetch final : public quarn::Object
{
public:
    static constexpr std::int32_t kNewContentState = 6;

    quarn::Ref<RemoteFetchHandler> StateChanged;
    std::int32_t State = 0;

    static quarn::Ref<RemoteFetch> GetInstance();
    static void ResetInstance() { s_Instance = nullptr; }

    std::int32_t GetState() { return State; }
    void set_State(std::int32_t state);
    void add_StateChanged(quarn::Ref<RemoteFetchHandler> handler) { quarn::InterlockedCombine(StateChanged, handler); }
    void remove_StateChanged(quarn::Ref<RemoteFetchHandler> handler)
    {
        quarn::InterlockedRemove(StateChanged, handler);
    }

    QUARN_CLASS("Game", RemoteFetch, quarn::Object);

private:
    static inline quarn::Ref<RemoteFetch> s_Instance;
};

}  // namespace Game
