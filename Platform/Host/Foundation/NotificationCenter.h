#pragma once
// NotificationCenter: named notifications with a sender and user info,
// delivered synchronously to every observer of that name (and sender).
//
// Contract:
// - Post calls the matching observers on the posting thread, in the order
//   they were added, before it returns. An observer added during a post sees
//   the next post; one removed during a post is not called again, not even
//   in that post.
// - An observer with a null sender filter sees every sender of its name; an
//   observer with an empty name sees every name.
// - AddObserver returns a token; RemoveObserver with it stops delivery.
//   Tokens are never reused.
// - Any thread may post, add and remove; callbacks run without the centre's
//   lock held, so they may post in turn.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Value.h"

namespace host
{

struct Notification
{
    std::string name;
    const void* sender = nullptr;
    Value userInfo;  // null, or a dictionary
};

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = uint64_t;

    static NotificationCenter& Default();

    Token AddObserver(std::string name, const void* sender, Callback callback);
    void RemoveObserver(Token token);
    void Post(const std::string& name, const void* sender, Value userInfo = {});

    size_t GetObserverCount() const;

private:
    struct Observer
    {
        Token token;
        std::string name;
        const void* sender;
        std::shared_ptr<Callback> callback;
    };

    mutable std::mutex m_Mutex;
    std::vector<Observer> m_Observers;
    Token m_NextToken = 1;
};

}  // namespace host
