#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Player/Preload/Tests/PreloadTestSupport.h"

namespace async_operation_tests
{
// Keeps every default of the base.
class PlainOperation : public AsyncOperation
{
public:
    explicit PlainOperation(std::atomic<int>* destroyedOn = nullptr) : m_DestroyedOn(destroyedOn) {}
    ~PlainOperation() override
    {
        if (m_DestroyedOn != nullptr)
            m_DestroyedOn->store(CurrentThread::IsMainThread() ? 1 : 2);
    }
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.5f; }

private:
    std::atomic<int>* m_DestroyedOn;
};

struct CoroutineRecord
{
    std::vector<std::string> calls;
    Object* resumedOn = nullptr;
};

void Resume(Object* object, void* userData)
{
    auto* record = static_cast<CoroutineRecord*>(userData);
    record->calls.push_back("resume");
    record->resumedOn = object;
}

void Cleanup(void* userData)
{
    static_cast<CoroutineRecord*>(userData)->calls.push_back("cleanup");
}

class AsyncOperationTest : public preload_test::ObjectUnitTest
{
protected:
    GameObject* MakeGameObject()
    {
        return static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
};

TEST_F(AsyncOperationTest, DefaultsIgnoreWhatIsSet)
{
    PlainOperation* operation = new PlainOperation();
    operation->SetPriority(7);
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(AsyncOperationTest, InvokeCoroutineResumesOnTheLiveObjectThenCleansUpOnce)
{
    GameObject* owner = MakeGameObject();
    PlainOperation* operation = new PlainOperation();
    CoroutineRecord record;
    operation->SetCoroutineCallback(&Resume, owner, &record, &Cleanup);
    EXPECT_EQ(operation->GetCoroutineObjectInstanceID(), owner->GetInstanceID());

    operation->InvokeCoroutine();
    operation->InvokeCoroutine();
    operation->CleanupCoroutine();

    EXPECT_EQ(record.calls, (std::vector<std::string>{"resume", "cleanup"}));
    EXPECT_EQ(record.resumedOn, owner);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->Release();
}

TEST_F(AsyncOperationTest, InvokeCoroutineOnADestroyedObjectOnlyCleansUp)
{
    GameObject* owner = MakeGameObject();
    PlainOperation* operation = new PlainOperation();
    CoroutineRecord record;
    operation->SetCoroutineCallback(&Resume, owner, &record, &Cleanup);
    DestroySingleObject(owner);

    operation->InvokeCoroutine();

    EXPECT_EQ(record.calls, (std::vector<std::string>{"cleanup"}));
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->Release();
}

TEST_F(AsyncOperationTest, CleanupCoroutineNeverResumesAndRunsOnce)
{
    GameObject* owner = MakeGameObject();
    PlainOperation* operation = new PlainOperation();
    CoroutineRecord record;
    operation->SetCoroutineCallback(&Resume, owner, &record, &Cleanup);

    operation->CleanupCoroutine();
    operation->CleanupCoroutine();
    operation->InvokeCoroutine();

    EXPECT_EQ(record.calls, (std::vector<std::string>{"cleanup"}));
    operation->Release();
}

TEST_F(AsyncOperationTest, NullObjectAndNoCleanupAreAccepted)
{
    PlainOperation* operation = new PlainOperation();
    CoroutineRecord record;
    operation->SetCoroutineCallback(&Resume, nullptr, &record, nullptr);
    EXPECT_EQ(operation->GetCoroutineObjectInstanceID(), 0);
    operation->InvokeCoroutine();
    EXPECT_TRUE(record.calls.empty());  // id 0 resolves to no object
    EXPECT_FALSE(operation->HasCoroutineCallback());

    // Detaching with all null leaves nothing to invoke.
    operation->SetCoroutineCallback(&Resume, nullptr, &record, &Cleanup);
    operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    operation->InvokeCoroutine();
    EXPECT_TRUE(record.calls.empty());
    operation->Release();
}

TEST_F(AsyncOperationTest, TheLastReleaseDestroysOnItsOwnThread)
{
    std::atomic<int> destroyedOn{0};
    PlainOperation* operation = new PlainOperation(&destroyedOn);
    operation->AddRef();  // a second holder on another thread
    operation->Release();
    EXPECT_EQ(destroyedOn.load(), 0);

    std::thread other([operation] { operation->Release(); });
    other.join();
    EXPECT_EQ(destroyedOn.load(), 2);
}
}  // namespace async_operation_tests
