// The session event queue over a real scheduler with a listener that records
// the groups it is offered: when groups close, which buffer a group takes,
// the keys, the states that accept events, a full set of busy buffers, the
// final flush of Stop and the time-out flush.

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/CloudService/DataProducer.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace data_producer_tests
{
using namespace cloud_service_test;

// One offered group: the buffer's index, key and event texts.
struct Offer
{
    int index;
    std::string key;
    std::vector<std::string> texts;
};

class RecordingListener final : public IDataProducerListener
{
public:
    void OnSessionStarted(SessionBuffer* buffer) override { started.push_back(buffer->index); }
    void OnSessionFlushed(SessionBuffer* buffer) override
    {
        Offer offer{buffer->index, buffer->key.c_str(), {}};
        for (EventRecord* record : buffer->events)
            offer.texts.push_back(record->text.c_str());
        offers.push_back(offer);
        if (keep)
            buffer->beingDispatched = true;  // as the dispatcher does when it takes one
    }
    // Scheduler thread only; read after a drain.
    std::vector<int> started;
    std::vector<Offer> offers;
    bool keep = false;
};

class DataProducerTest : public CloudServiceTest
{
protected:
    void SetUp() override
    {
        CloudServiceTest::SetUp();
        m_Archive = Folder("ArchivedEvents");
        ASSERT_TRUE(m_Scheduler.Initialize());
        ASSERT_TRUE(m_Producer.Initialize(m_Archive.c_str(), &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
        m_Producer.SetClock(&EngineTime);
    }
    void TearDown() override
    {
        m_Producer.Shutdown();
        m_Scheduler.Shutdown();
        CloudServiceTest::TearDown();
    }
    bool Queue(const std::string& text, uint32_t flags = 0, int32_t kind = kEventKindPlain,
               const std::string& group = std::string())
    {
        EventRecord* record = Event(text, flags, kind, group);
        const bool accepted = m_Producer.QueueEvent(record);
        record->Release();
        return accepted;
    }
    void Drain() { DrainScheduler(m_Scheduler); }

    std::string m_Archive;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    RecordingListener m_Listener;
};

TEST_F(DataProducerTest, AFullGroupClosesAndTheNextTakesTheLowestFreeBuffer)
{
    ASSERT_TRUE(m_Producer.Start("{\"h\":1}", 3, 0));
    for (const char* text : {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}", "{\"a\":4}"})
        ASSERT_TRUE(Queue(text));
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 1u);
    EXPECT_EQ(m_Listener.offers[0].texts.size(), 3u);
    EXPECT_EQ(m_Producer.GetOpenGroup(), 0u) << "the buffer freed by the flush is the lowest free one";
    EXPECT_EQ(FolderNames(m_Archive).size(), 1u) << "the closed group was archived";

    // A buffer kept by the dispatcher is skipped.
    m_Listener.keep = true;
    ASSERT_TRUE(Queue("{\"a\":5}", kEventFlushGroup));
    ASSERT_TRUE(Queue("{\"a\":6}"));
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 2u);
    EXPECT_EQ(m_Listener.offers[1].texts, (std::vector<std::string>{"{\"a\":4}", "{\"a\":5}"}))
        << "flags bit 0 closes the group at once";
    EXPECT_EQ(m_Producer.GetOpenGroup(), 1u);
    EXPECT_EQ(m_Producer.GetPendingAppends(), 0);
}

TEST_F(DataProducerTest, KeysSplitGroups)
{
    ASSERT_TRUE(m_Producer.Start("{}", 10, 0));
    Queue("{\"p\":1}");
    Queue("{\"p\":2}");
    Queue("{\"v\":1}", 0, kEventKindVersioned);
    Queue("{\"v\":2}", 0, kEventKindVersioned);
    Queue("{\"s\":1}", 0, kEventKindAlone, "http://127.0.0.1/a");
    Queue("{\"s\":2}", 0, kEventKindAlone, "http://127.0.0.1/a");
    Queue("{\"p\":3}");
    m_Producer.RequestFlush();
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 5u);
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"", 2}, {"2", 2}, {"3|http://127.0.0.1/a", 1}, {"3|http://127.0.0.1/a", 1}, {"", 1}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(m_Listener.offers[i].key, expected[i].first) << i;
        EXPECT_EQ(m_Listener.offers[i].texts.size(), expected[i].second) << i;
    }
}

TEST_F(DataProducerTest, StatesThatAcceptEventsAndTheFinalFlush)
{
    EXPECT_FALSE(Queue("{}")) << "stopped after Initialize";
    ASSERT_TRUE(m_Producer.Start("{}", 100, 0));
    EXPECT_TRUE(m_Producer.Start("{}", 5, 0)) << "already running: no change";
    EXPECT_EQ(m_Producer.GetMaximumPerGroup(), 100u);
    ASSERT_TRUE(Queue("{\"n\":1}", kEventSaveGroup));
    Drain();
    ASSERT_TRUE(m_Producer.Pause(false));
    EXPECT_FALSE(m_Producer.Pause(false)) << "only from running";
    EXPECT_TRUE(Queue("{\"n\":2}")) << "accepted while paused";
    ASSERT_TRUE(m_Producer.Stop());
    // Stop returned after the final flush ran: the group is in the archive.
    EXPECT_EQ(m_Producer.GetOpenGroup(), DataProducer::kNoGroup);
    const std::set<std::string> folders = FolderNames(m_Archive);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadWhole(m_Archive + "/" + *folders.begin() + "/e"), "(2){\"n\":1}\n{\"n\":2}\n");
    EXPECT_EQ(m_Listener.started, std::vector<int>{0}) << "flags bit 1 saved the group at its first event";
    EXPECT_TRUE(m_Listener.offers.empty()) << "a stopped queue offers nothing";
    EXPECT_FALSE(Queue("{}")) << "refused after Stop";
    EXPECT_FALSE(m_Producer.Stop());
    EXPECT_TRUE(m_Producer.Shutdown());
    EXPECT_FALSE(m_Producer.Shutdown());
    EXPECT_FALSE(m_Producer.Start("{}", 1, 0));
}

TEST_F(DataProducerTest, EventsAreDroppedWhileEveryBufferIsBusy)
{
    m_Listener.keep = true;
    ASSERT_TRUE(m_Producer.Start("{}", 1, 0));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 4u) << "four buffers, then nothing";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_Listener.offers[size_t(i)].index, i);
    EXPECT_EQ(m_Producer.GetOpenGroup(), DataProducer::kNoGroup);
    // Freed again (as the dispatcher does when it is done), a buffer serves.
    struct Free
    {
        DataProducer* producer;
    } free{&m_Producer};
    m_Scheduler.ScheduleJob([](void* p) { static_cast<Free*>(p)->producer->GetBuffer(2).Clear(); }, &free);
    ASSERT_TRUE(Queue("{\"n\":9}"));
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 5u);
    EXPECT_EQ(m_Listener.offers[4].index, 2);
}

TEST_F(DataProducerTest, AGroupOpenForTheTimeoutIsFlushed)
{
    ASSERT_TRUE(m_Producer.Start("{}", 100, 30));
    ASSERT_TRUE(Queue("{\"n\":1}"));
    Drain();
    m_Producer.Update(EngineTime() + 29.0);
    Drain();
    EXPECT_TRUE(m_Listener.offers.empty());
    m_Producer.Update(EngineTime() + 30.0);
    Drain();
    ASSERT_EQ(m_Listener.offers.size(), 1u);
    EXPECT_EQ(m_Producer.GetOpenGroup(), DataProducer::kNoGroup);
}
}  // namespace data_producer_tests
