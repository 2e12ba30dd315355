#pragma once
// The kit's recording mode, for tests that check the exact sequence of what
// the engine asks of the kit.
//
// Contract:
// - While a KitRecorder exists (one at a time per process), every call of the
//   update manager is logged on the calling thread as
//   "<Operation>(<arguments>)" (ids as 32 hexadecimal digits), every posted
//   command as "post <command>" (queued) or "run <command>" (executed at
//   once), and every command the worker executes as "<command>" in
//   Executed(), in execution order.
// - The recorder must outlive every call and command in flight: flush or
//   stop the update manager before it goes.

#include <mutex>
#include <string>
#include <vector>

namespace Enlighten
{
class Command;

class KitRecorder
{
public:
    KitRecorder();
    ~KitRecorder();
    KitRecorder(const KitRecorder&) = delete;
    KitRecorder& operator=(const KitRecorder&) = delete;

    std::vector<std::string> Calls() const;
    std::vector<std::string> Executed() const;
    void Clear();

    void AddCall(std::string text);
    void AddExecuted(std::string text);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::vector<std::string> m_Executed;
};

// The installed recorder, or null.
KitRecorder* GetKitRecorder();
// Logs a manager call when a recorder is installed (printf-style).
void RecordCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordExecutedCommand(const Command& command);
}  // namespace Enlighten
