#pragma once
// The kit's tests: a clock the test moves, the kit's own main queue drained
// by hand, and the paths of the test movies.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Platform/MediaKit/MediaKit.h"
#include "Platform/MediaKit/TestMovies.h"

namespace mediakit_tests
{

inline std::string MoviePath(const char* file)
{
    return std::string(OMBRA_TEST_MOVIES) + "/" + file;
}

inline media::AssetURL MovieURL(const char* file)
{
    return media::AssetURL::FileURL(MoviePath(file));
}

class MediaKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        media::InstallMainQueue(nullptr);
        media::SetTimeSource([this] { return m_Now; });
    }
    void TearDown() override
    {
        RunMainQueue();
        media::SetTimeSource({});
    }

    void Advance(double seconds)
    {
        m_Now += seconds;
        RunMainQueue();
    }
    static void RunMainQueue()
    {
        while (media::RunMainQueue() > 0)
        {
        }
    }
    // Drains the main queue until the condition holds (the worker thread
    // loads in the background); false after 10 s of real time.
    template <typename Condition>
    static bool RunUntil(Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            if (media::RunMainQueue() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

public:
    static std::shared_ptr<media::Asset> LoadedAsset(const media::AssetURL& url)
    {
        auto asset = media::Asset::Create(url);
        asset->LoadNow();
        return asset;
    }

protected:
    double m_Now = 100.0;
};

}  // namespace mediakit_tests
