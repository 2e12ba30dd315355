// Assets: a movie's keys, loaded on the kit's worker thread.
#include <condition_variable>
#include <deque>
#include <thread>

#include <pthread.h>

#include "Platform/MediaKit/MediaKit.h"
#include "Platform/MediaKit/MediaSource.h"

namespace media
{
namespace
{
// One worker for every asset's loading, in the order asked; joined when the
// process ends.
class LoadWorker
{
public:
    ~LoadWorker()
    {
        {
            // Set under the lock so the worker cannot miss it between testing its wait condition
            // and going to sleep.
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }

    void Post(std::function<void()> task)
    {
        std::lock_guard lock(m_Mutex);
        // The thread starts with the first task. The lock is held, so two first callers cannot
        // both start one.
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Tasks.push_back(std::move(task));
        m_Wake.notify_one();
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "OmbraMediaLoad");
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock lock(m_Mutex);
                m_Wake.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
                // Stop wins over waiting tasks: the one already running is finished, since the
                // destructor joins, and those still queued are dropped.
                if (m_Stop)
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            // Runs without the lock, so a long load does not hold up Post.
            task();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Tasks;
    std::thread m_Thread;
    bool m_Stop = false;
};

LoadWorker s_Worker;

bool IsKnownKey(const std::string& key)
{
    return key == "tracks" || key == "playable" || key == "duration";
}
}  // namespace

Asset::Asset(const AssetURL& url) : m_URL(url), m_Loader(std::make_shared<ResourceLoader>()) {}

Asset::~Asset()
{
    // A queued load holds a shared pointer to the asset, so the destructor is not reached while
    // one is pending.
    m_Loader->CancelAll();
}

std::shared_ptr<Asset> Asset::Create(const AssetURL& url)
{
    if (url.text.empty())
        return nullptr;
    return std::shared_ptr<Asset>(new Asset(url));
}

void Asset::LoadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion)
{
    {
        std::lock_guard lock(m_Mutex);
        // Set before the task is queued, so StatusOfValue no longer answers Unknown for a known
        // key once this call returns.
        m_Started = true;
    }
    (void)keys;  // every key loads with the one probe of the movie
    std::shared_ptr<Asset> self = shared_from_this();
    MainQueueWorkStarted();
    // The completion runs on the worker thread, and also when the load failed or had been done
    // before; StatusOfValue tells the outcome.
    s_Worker.Post([self, completion = std::move(completion)] {
        self->LoadNow();
        if (completion)
            completion();
        MainQueueWorkFinished();
    });
}

void Asset::LoadNow()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Started = true;
        // One probe settles the asset: a failed one sets m_Loaded as well, so it is not tried
        // again.
        if (m_Loaded)
            return;
    }
    Error error;
    std::unique_ptr<detail::MediaSource> source = detail::MediaSource::Open(m_URL, m_Loader, error);
    // Taken only after the open, so status calls can answer Loading meanwhile. Everything below is
    // published under this one hold, so no reader sees m_Loaded without the tracks or the error
    // that belong to it.
    std::lock_guard lock(m_Mutex);
    m_Loaded = true;
    if (source == nullptr)
    {
        m_LoadError = error;
        return;
    }
    m_Tracks = source->GetTracks();
    m_Duration = source->GetDuration();
    m_Playable = source->IsPlayable();
}

bool Asset::IsLoaded() const
{
    std::lock_guard lock(m_Mutex);
    return m_Loaded;
}

KeyValueStatus Asset::StatusOfValue(const std::string& key, Error* error) const
{
    std::lock_guard lock(m_Mutex);
    // An unknown key fails whatever the state. For "tracks" the answer goes from Unknown to
    // Loading once a load is asked for, then to Loaded or Failed; the error is written only with
    // Failed.
    if (!IsKnownKey(key))
    {
        if (error != nullptr)
            *error = Error{"OmbraMediaErrorDomain", kErrorUnknownKey, "The value could not be loaded.",
                           "\"" + key + "\" is not a key of an asset."};
        return KeyValueStatus::Failed;
    }
    if (!m_Loaded)
        return m_Started ? KeyValueStatus::Loading : KeyValueStatus::Unknown;
    if (m_LoadError)
    {
        if (error != nullptr)
            *error = *m_LoadError;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

bool Asset::IsPlayable() const
{
    std::lock_guard lock(m_Mutex);
    return m_Playable;
}

std::vector<AssetTrack> Asset::GetTracks() const
{
    // Returns a copy, since the lock ends with the call; it is empty until a load has succeeded.
    std::lock_guard lock(m_Mutex);
    return m_Tracks;
}

std::vector<AssetTrack> Asset::GetTracksWithMediaType(const std::string& mediaType) const
{
    std::lock_guard lock(m_Mutex);
    std::vector<AssetTrack> tracks;
    for (const AssetTrack& track : m_Tracks)
        if (track.mediaType == mediaType)
            tracks.push_back(track);
    return tracks;
}

Time Asset::GetDuration() const
{
    std::lock_guard lock(m_Mutex);
    return m_Duration;
}

}  // namespace media
