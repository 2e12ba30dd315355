#pragma once
// DisplayLink: calls its target in step with the display's refresh
// (60 Hz), on the main thread, once every `frame interval` refreshes.
//
// Contract:
// - Nothing fires before AddToRunLoop; Invalidate stops it for good (and
//   drops the target). A paused link skips refreshes without counting them.
// - The frame interval is at least 1; a change applies from the next
//   refresh.
// - Main thread only. The link is shared: the run loop keeps an added link
//   alive until it is invalidated.

#include <functional>
#include <memory>

namespace host
{

class DisplayLink : public std::enable_shared_from_this<DisplayLink>
{
public:
    using Target = std::function<void(DisplayLink&)>;

    static std::shared_ptr<DisplayLink> Create(Target target);

    void AddToRunLoop();
    void Invalidate();
    bool IsValid() const { return m_Valid; }

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    // The clock time of the last refresh that fired, and of one refresh.
    double GetTimestamp() const { return m_Timestamp; }
    double GetDuration() const { return 1.0 / 60.0; }

    // --- the application loop: one display refresh ---------------------------------
    // True when the target was called.
    bool Refresh(double now);

    explicit DisplayLink(Target target) : m_Target(std::move(target)) {}

private:
    Target m_Target;
    int m_FrameInterval = 1;
    int m_RefreshesSinceFire = 0;
    double m_Timestamp = 0.0;
    bool m_Paused = false;
    bool m_Valid = true;
    bool m_Added = false;
};

}  // namespace host
