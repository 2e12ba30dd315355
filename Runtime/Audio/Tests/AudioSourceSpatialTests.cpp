// The audio source's 3-D update and attenuation: the three rolloff modes, the
// room send of the reverb-zone mix, the Doppler pitch of a moving source, a
// 2-D source, the curves read at the distance to the first listener, one
// velocity for every channel of a pass, and the kit's rolloff callback.

#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"

using namespace audio_source_test;

namespace audio_source_spatial_tests
{
class SourceSpatial : public AudioSourceTest
{
protected:
    // A playing source at `position`, its clip long enough not to end.
    AudioSource& PlayingSource(const char* name, const Vector3f& position, bool reset = false)
    {
        AudioSource& source = AddSource(MakeGameObject(name, position), false, reset);
        source.SetAudioClip(WavClip(std::string(name) + ".wav", 48000));
        source.Play(0.0);
        Frame();
        return source;
    }
};

TEST_F(SourceSpatial, TheRolloffModesGiveTheirGains)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        float minDistance;
        float maxDistance;
        float rolloffScale;
        float distance;
        float gain;
    };
    const Case cases[] = {
        {"logarithmic inside MinDistance", kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 0.5f, 1.0f},
        {"logarithmic at 4", kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 4.0f, 0.25f},
        {"logarithmic beyond MaxDistance", kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 1000.0f, 0.001f},
        {"logarithmic, rolloff scale 2", kRolloffLogarithmic, 1.0f, 500.0f, 2.0f, 3.0f, 0.2f},
        {"logarithmic, MinDistance 0", kRolloffLogarithmic, 0.0f, 500.0f, 1.0f, 3.0f, 0.0f},
        {"linear halfway", kRolloffLinear, 1.0f, 11.0f, 1.0f, 6.0f, 0.5f},
        {"linear beyond", kRolloffLinear, 1.0f, 11.0f, 1.0f, 20.0f, 0.0f},
        {"linear, equal distances", kRolloffLinear, 5.0f, 5.0f, 1.0f, 2.0f, 1.0f},
        {"custom at half", kRolloffCustom, 1.0f, 10.0f, 1.0f, 5.0f, 0.5f},
        {"custom, MaxDistance 0", kRolloffCustom, 0.0f, 0.0f, 1.0f, 5.0f, 1.0f},
        {"unknown mode", 7, 1.0f, 10.0f, 1.0f, 5.0f, 1.0f},
    };
    for (const Case& row : cases)
    {
        AudioSource* source = Make<AudioSource>();
        source->CheckConsistency();
        source->rolloffMode = row.mode;
        source->MinDistance = row.minDistance;
        source->MaxDistance = row.maxDistance;
        manager->m_RolloffScale = row.rolloffScale;
        EXPECT_NEAR(source->Rolloff(row.distance), row.gain, 1e-6f) << row.name;
    }
    manager->m_RolloffScale = 1.0f;
}

TEST_F(SourceSpatial, TheReverbMixGivesTheRoomSendLevel)
{
    struct Case
    {
        float mix;
        int room;
    };
    const Case cases[] = {{1.0f, 0}, {0.5f, -602}, {1.0625f, 625}, {2.0f, 1000}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const Case& row : cases)
        EXPECT_EQ(AudioSource::RoomSendLevel(row.mix), row.room) << row.mix;

    AudioSource& source = PlayingSource("Reverb", Vector3f::zero);
    source.reverbZoneMixCustomCurve.GetKey(0).value = 0.5f;
    source.UpdateSpatialAll();
    EXPECT_EQ(MainInstance(source)->m_Buffer.reverbproperties.Room, -602);
    source.BypassReverbZones = true;
    source.UpdateSpatialAll();
    EXPECT_EQ(MainInstance(source)->m_Buffer.reverbproperties.Room, -10000);
}

TEST_F(SourceSpatial, ARecedingSourceSoundsLowerAndA2DOneDoesNot)
{
    struct Case
    {
        const char* name;
        bool reset;  // a 2-D source
        float doppler;
    };
    const Case cases[] = {{"3-D", false, 0.9f}, {"2-D", true, 1.0f}};
    AddListener(MakeGameObject("Ears", Vector3f::zero));
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        AudioSource& source = PlayingSource(row.name, Vector3f(10.0f, 0.0f, 0.0f), row.reset);
        source.Pan2D = 0.25f;
        // 34 units a second away from the listener: 0.68 in a step of 0.02 s.
        source.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(10.68f, 0.0f, 0.0f));
        Frame();
        SoundChannelInstance* instance = MainInstance(source);
        ASSERT_NE(instance, nullptr);
        if (row.reset)
            EXPECT_EQ(instance->m_DopplerPitch, 1.0f);
        else
            EXPECT_NEAR(instance->m_DopplerPitch, 0.9f, 1e-5f);
        EXPECT_NEAR(instance->m_Buffer.vel.x, 34.0f, 1e-3f);
        EXPECT_EQ(instance->m_Buffer.pan, 0.25f);
        EXPECT_EQ(instance->m_Buffer.panlevel, row.reset ? 0.0f : 1.0f);
        float frequency = 0.0f;
        ASSERT_EQ(instance->m_KitChannel->getFrequency(&frequency), OK);
        EXPECT_NEAR(frequency, kRate * row.doppler, 1.0f);
    }
}

TEST_F(SourceSpatial, TheCurvesAreReadAtTheDistanceToTheFirstListener)
{
    AddListener(MakeGameObject("Ears", Vector3f(0.0f, 0.0f, 0.0f)));
    AudioSource& source = PlayingSource("Far", Vector3f(0.0f, 30.0f, 40.0f));
    source.MaxDistance = 100.0f;
    source.spreadCustomCurve.AddKey(Keyframe(1.0f, 1.0f));
    source.panLevelCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    // Linear keys: at half of MaxDistance the curves are halfway.
    for (AnimationCurve* curve : {&source.spreadCustomCurve, &source.panLevelCustomCurve})
    {
        const float slope = curve->GetKey(1).value - curve->GetKey(0).value;
        for (int i = 0; i < 2; ++i)
            curve->GetKey(i).inSlope = curve->GetKey(i).outSlope = slope;
        curve->InvalidateCache();
    }
    source.UpdateSpatialAll();
    SoundChannelInstance* instance = MainInstance(source);
    EXPECT_NEAR(instance->m_Buffer.spread, 180.0f, 1e-3f);
    EXPECT_NEAR(instance->m_Buffer.panlevel, 0.5f, 1e-5f);
    source.rolloffMode = kRolloffLinear;
    source.MinDistance = 0.0f;
    EXPECT_NEAR(source.GetAttenuation(), 0.5f, 1e-6f);
}

TEST_F(SourceSpatial, WithoutAListenerTheDistanceIsZero)
{
    AudioSource& source = PlayingSource("Alone", Vector3f(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(source.GetAttenuation(), 1.0f);
    source.rolloffMode = kRolloffLinear;
    source.MinDistance = 1.0f;
    source.MaxDistance = 11.0f;
    EXPECT_EQ(source.GetAttenuation(), 1.0f);
}

TEST_F(SourceSpatial, EveryChannelOfAPassSeesTheSameVelocity)
{
    AudioSource& source = PlayingSource("Moving", Vector3f::zero);
    AudioClip* shot = WavClip("shot.wav", 48000);
    source.PlayOneShot(*shot, 1.0f);
    source.PlayOneShot(*shot, 1.0f);
    Frame();
    source.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
    Frame();
    std::vector<SoundChannelInstance*> channels{MainInstance(source)};
    for (ListNode<AudioSource::OneShot>* node = source.GetOneShots().first(); node != nullptr;
         node = source.GetOneShots().next(node))
        channels.push_back(node->GetData()->channel.GetInstance());
    ASSERT_EQ(channels.size(), 3u);
    for (SoundChannelInstance* channel : channels)
    {
        ASSERT_NE(channel, nullptr);
        EXPECT_FLOAT_EQ(channel->m_Buffer.vel.z, 50.0f);
        EXPECT_FLOAT_EQ(channel->m_Buffer.pos.z, 1.0f);
    }
    EXPECT_EQ(source.GetLastPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

TEST_F(SourceSpatial, TheKitsRolloffCallbackAsksTheOwnerSource)
{
    AddListener(MakeGameObject("Ears", Vector3f::zero));
    AudioSource& source = PlayingSource("Asked", Vector3f(4.0f, 0.0f, 0.0f));
    Channel* kitChannel = MainInstance(source)->m_KitChannel;
    ASSERT_NE(kitChannel, nullptr);
    EXPECT_FLOAT_EQ(AudioSource::KitRolloffCallback(kitChannel, 123.0f), 0.25f);

    // Without an owner, with foreign user data, without user data: 1.
    MainInstance(source)->m_Owner = nullptr;
    EXPECT_EQ(AudioSource::KitRolloffCallback(kitChannel, 4.0f), 1.0f);
    MainInstance(source)->m_Owner = &source;
    struct Foreign
    {
        std::uint32_t tag = 0x12345678;
        void* owner = nullptr;
    } foreign;
    void* own = nullptr;
    ASSERT_EQ(kitChannel->getUserData(&own), OK);
    ASSERT_EQ(kitChannel->setUserData(&foreign), OK);
    EXPECT_EQ(AudioSource::KitRolloffCallback(kitChannel, 4.0f), 1.0f);
    ASSERT_EQ(kitChannel->setUserData(nullptr), OK);
    EXPECT_EQ(AudioSource::KitRolloffCallback(kitChannel, 4.0f), 1.0f);
    ASSERT_EQ(kitChannel->setUserData(own), OK);
    EXPECT_EQ(AudioSource::KitRolloffCallback(nullptr, 4.0f), 1.0f);
}

TEST_F(SourceSpatial, TheKitAttenuatesA3DChannelByTheSourcesRolloff)
{
    // A constant clip heard at the listener's place and at 4 units: the kit
    // takes the source's gain (1 / 4 at 4) for the 3-D channel.
    AddListener(MakeGameObject("Ears", Vector3f::zero));
    std::vector<std::int32_t> values(4800, 16384);
    WriteDataFile("flat.wav", sound_test::WavFile(16, 1, kRate, values));
    AudioClip* clip = Make<AudioClip>();
    clip->m_Resource.m_Source = "flat.wav";
    clip->m_Resource.m_Size = std::uint64_t(std::filesystem::file_size(DataPath("flat.wav")));
    clip->m_Channels = 1;
    clip->m_Frequency = kRate;
    clip->m_Length = 0.1f;
    float peaks[2] = {0.0f, 0.0f};
    const float distances[2] = {0.0f, 4.0f};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& gameObject = MakeGameObject("Flat", Vector3f(0.0f, 0.0f, distances[i]));
        AudioSource& source = AddSource(gameObject);
        source.SetAudioClip(clip);
        source.Play(0.0);
        Frame();
        const std::vector<float> mix = Mix(*manager, 1);
        for (float sample : mix)
            peaks[i] = std::max(peaks[i], std::fabs(sample));
        source.Stop(true);
        Frame();
    }
    ASSERT_GT(peaks[0], 0.1f);
    EXPECT_NEAR(peaks[1] / peaks[0], 0.25f, 0.01f);
}
}  // namespace audio_source_spatial_tests
