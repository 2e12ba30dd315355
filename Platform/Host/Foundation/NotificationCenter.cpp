/*
 * Keeps the observers in one list under a mutex and posts in two steps. The matches are first
 * copied under the lock, then each is looked up again by its token and called with the lock
 * released.
 */
#include "Platform/Host/Foundation/NotificationCenter.h"

#include <algorithm>

namespace host
{

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::AddObserver(std::string name, const void* sender, Callback callback)
{
    std::lock_guard lock(m_Mutex);
    const Token token = m_NextToken++;
    // The callback is shared so that a post holding a copy keeps it alive while it runs, even when
    // the observer is removed or the list reallocates.
    m_Observers.push_back({token, std::move(name), sender, std::make_shared<Callback>(std::move(callback))});
    return token;
}

void NotificationCenter::RemoveObserver(Token token)
{
    std::lock_guard lock(m_Mutex);
    // An unknown token erases nothing; 0 is such a token, as numbering starts at 1.
    std::erase_if(m_Observers, [token](const Observer& observer) { return observer.token == token; });
}

void NotificationCenter::Post(const std::string& name, const void* sender, Value userInfo)
{
    std::vector<std::pair<Token, std::shared_ptr<Callback>>> matching;
    {
        std::lock_guard lock(m_Mutex);
        for (const Observer& observer : m_Observers)
            if ((observer.name.empty() || observer.name == name) &&
                (observer.sender == nullptr || observer.sender == sender))
                matching.emplace_back(observer.token, observer.callback);
    }
    const Notification notification{name, sender, std::move(userInfo)};
    for (const auto& [token, callback] : matching)
    {
        // An observer removed by an earlier callback of this post is skipped.
        bool stillObserving;
        {
            std::lock_guard lock(m_Mutex);
            // Searches by token, not by position, because earlier callbacks may have added or
            // removed entries since the matches were copied.
            stillObserving = std::any_of(m_Observers.begin(), m_Observers.end(),
                                         [token = token](const Observer& observer) { return observer.token == token; });
        }
        if (stillObserving)
            (*callback)(notification);
    }
}

size_t NotificationCenter::GetObserverCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Observers.size();
}

}  // namespace host
