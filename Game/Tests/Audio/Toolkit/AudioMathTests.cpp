// Audio math (scans, clamping, pitch and note conversions, note names, the
// prime test) and the sound-file paths with their refusal of names that
// would leave their folder.

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/AudioMath.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::AudioFilePaths;
using Game::AudioMath;
using Game::AudioToolkitUtils;

// Each row is scanned over its whole length. The range always includes zero: {0.2, 0.4} gives a
// minimum of 0 rather than 0.2, and {-0.2, -0.4} a maximum of 0. The peak is the larger distance
// from zero, so -0.8 beside 0.5 gives 0.8. An empty block gives 0 for all three.
TEST(AudioMath, RangeScansAndPeaks)
{
    struct Row
    {
        const char* name;
        Ref<Floats> samples;
        float min;
        float max;
        float peak;
    };
    const Row rows[] = {
        {"negative peak", FloatsOf({-0.8f, 0.5f}), -0.8f, 0.5f, 0.8f},
        {"positive peak", FloatsOf({0.3f, -0.1f}), -0.1f, 0.3f, 0.3f},
        {"all positive", FloatsOf({0.2f, 0.4f}), 0.0f, 0.4f, 0.4f},
        {"all negative", FloatsOf({-0.2f, -0.4f}), -0.4f, 0.0f, 0.4f},
        {"empty", FloatsOf({}), 0.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        // The outputs start at 1 and -1, values no row expects, so a scan that left them
        // unwritten, even for the empty block, would fail.
        float min = 1.0f;
        float max = -1.0f;
        AudioMath::RangeMinMax(row.samples, 0, row.samples->Length(), min, max);
        EXPECT_EQ(min, row.min) << row.name;
        EXPECT_EQ(max, row.max) << row.name;
        EXPECT_EQ(AudioMath::Peak(row.samples, 0, row.samples->Length()), row.peak) << row.name;
    }
    // Strided: channel 1 of a stereo block of three frames.
    Ref<Floats> stereo = FloatsOf({0.9f, -0.2f, -0.9f, 0.6f, 0.1f, -0.7f});
    float min = 0.0f;
    float max = 0.0f;
    // Start, length, channel and stride: indexes 1, 3 and 5 are visited, holding -0.2, 0.6 and
    // -0.7. The length counts interleaved samples, not frames.
    AudioMath::RangeMinMaxStrided(stereo, 0, 6, 1, 2, min, max);
    EXPECT_EQ(min, -0.7f);
    EXPECT_EQ(max, 0.6f);
    EXPECT_EQ(AudioMath::PeakStrided(stereo, 0, 6, 0, 2), 0.9f);
    // Starting at 2 with channel 1 visits indexes 3 and 5 (0.6 and -0.7), so the channel offset is
    // added to the start.
    EXPECT_EQ(AudioMath::PeakStrided(stereo, 2, 4, 1, 2), 0.7f);
    // Three samples from index 4 would reach index 6, one past the end of the six, and that raises
    // instead of being cut short.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { AudioMath::Peak(stereo, 4, 3); }));
}

// Only samples that really move are counted: -2 becomes -1 and 1.5 becomes 1, while the -1 already
// on the limit is not counted. The count starts at -1 to show that the call sets it rather than
// adding to it.
TEST(AudioMath, ClampCountsWhatChanged)
{
    Ref<Floats> samples = FloatsOf({-2.0f, -1.0f, 0.0f, 1.5f, 0.5f});
    std::int32_t count = -1;
    AudioMath::Clamp(samples, -1.0f, 1.0f, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Values(samples), (std::vector<float>{-1, -1, 0, 1, 0.5f}));
}

// Of two equal maxima the first wins, so 0.7 at indexes 1 and 3 gives 1. A block with nothing
// above zero gives 0, even though -0.1 at index 1 is its largest value, and so does an empty
// block; a result of 0 therefore does not prove that sample 0 is the loudest.
TEST(AudioMath, IndexOfMaximum)
{
    EXPECT_EQ(AudioMath::IndexOfMaximum(FloatsOf({0.1f, 0.7f, 0.3f, 0.7f})), 1);
    EXPECT_EQ(AudioMath::IndexOfMaximum(FloatsOf({-0.5f, -0.1f, -0.3f})), 0);
    EXPECT_EQ(AudioMath::IndexOfMaximum(FloatsOf({})), 0);
}

// Both lengths divide by the ratio. 100 source samples at ratio 2 fill 50 places; 200 would fill
// 100 and are capped at the 80 available; 160 meets the cap exactly. For the scaled length, 100 /
// 3 = 33.33 becomes 33, and a ratio below 1 lengthens: 100 / 0.5 = 200.
TEST(AudioMath, Lengths)
{
    EXPECT_EQ(AudioMath::SamplesThatFit(100, 80, 2.0f), 50);
    EXPECT_EQ(AudioMath::SamplesThatFit(200, 80, 2.0f), 80);
    EXPECT_EQ(AudioMath::SamplesThatFit(160, 80, 2.0f), 80);
    EXPECT_EQ(AudioMath::ScaledLength(100, 3.0f), 33);
    EXPECT_EQ(AudioMath::ScaledLength(100, 0.5f), 200);
}

// Whole octaves must come out exact, hence the plain equality; the other intervals are compared
// within float rounding. Note 69 stands for the reference frequency and twelve notes double it, so
// 81 gives 880, and 60, nine below, gives 440 * 2^(-9/12) = 261.63.
TEST(AudioMath, PitchAndNoteConversions)
{
    EXPECT_EQ(AudioMath::SemitonesToRatio(0.0f), 1.0f);
    EXPECT_EQ(AudioMath::SemitonesToRatio(12.0f), 2.0f);
    EXPECT_EQ(AudioMath::SemitonesToRatio(-12.0f), 0.5f);
    EXPECT_FLOAT_EQ(AudioMath::SemitonesToRatio(7.0f), 1.4983071f);
    EXPECT_EQ(AudioMath::RatioToSemitones(2.0f), 12.0f);
    EXPECT_EQ(AudioMath::RatioToSemitones(0.25f), -24.0f);
    EXPECT_EQ(AudioMath::NoteToFrequency(69.0f, 440.0f), 440.0f);
    EXPECT_EQ(AudioMath::NoteToFrequency(81.0f, 440.0f), 880.0f);
    EXPECT_FLOAT_EQ(AudioMath::NoteToFrequency(60.0f, 440.0f), 261.62558f);
    EXPECT_EQ(AudioMath::FrequencyToNote(880.0f, 440.0f), 81.0f);
    EXPECT_EQ(AudioMath::FrequencyToNote(440.0f, 440.0f), 69.0f);
    EXPECT_FLOAT_EQ(AudioMath::FrequencyToNote(450.0f, 440.0f), 69.389047f);  // not rounded
}

// A note's octave is note / 12 - 1 and its name is entry note % 12 of the table: 127 gives octave
// 9 and entry 7, so G9. Notes below 12 have no octave from 0 upward and give an empty name.
TEST(AudioMath, NoteNames)
{
    Ref<quarn::Array<Ref<quarn::String>>> sharps = AudioMath::get_SharpNames();
    Ref<quarn::Array<Ref<quarn::String>>> flats = AudioMath::get_FlatNames();
    for (std::int32_t i = 0; i < 12; ++i)
    {
        bool natural = i == 0 || i == 2 || i == 4 || i == 5 || i == 7 || i == 9 || i == 11;
        // This compares the string objects, not their text: both tables must hold the very same
        // object for a natural note and different ones for the five others.
        EXPECT_EQ((*sharps)[i].Get() == (*flats)[i].Get(), natural) << i;
        EXPECT_EQ(Utf8((*sharps)[i]), Game::ToolkitTexts::kSharpNames[i]);
        EXPECT_EQ(Utf8((*flats)[i]), Game::ToolkitTexts::kFlatNames[i]);
    }
    struct Row
    {
        std::int32_t note;
        bool flats;
        const char* name;
    };
    const Row rows[] = {{60, false, "C4"}, {61, false, "C#4"}, {61, true, "Db4"}, {69, true, "A4"},
                        {12, false, "C0"}, {11, false, ""},    {0, true, ""},     {127, false, "G9"}};
    for (const Row& row : rows)
        EXPECT_EQ(Utf8(AudioMath::NoteName(row.note, row.flats)), row.name) << row.note;
    EXPECT_EQ(Utf8(AudioMath::NoteName(60, false)), Utf8((*sharps)[0]) + "4");
}

// 1 is expected to count as prime, and 0 is not. The composites include squares of primes (9, 25,
// 49), which a search for divisors that stops just short of the square root would miss, and 91 = 7
// * 13. 2147483647 is the largest 32-bit value and prime, so a divisor squared in 32 bits on the
// way to it would overflow.
TEST(AudioMath, IsPrime)
{
    const std::int32_t primes[] = {1, 2, 3, 5, 7, 11, 13, 97, 7919, 2147483647};
    const std::int32_t others[] = {0, 4, 9, 15, 25, 49, 91, 7917, 2147483646};
    for (std::int32_t n : primes)
        EXPECT_TRUE(AudioMath::IsPrime(n)) << n;
    for (std::int32_t n : others)
        EXPECT_FALSE(AudioMath::IsPrime(n)) << n;
}

// The base folders the engine reports, inside a temporary folder of the test.
class SoundFilePaths : public ::testing::Test
{
protected:
    // The process id and the test's name keep runs that overlap from sharing a folder. Only the
    // root is created; Data and Persistent are left out on purpose, because the tests check
    // whether the code under test creates them.
    void SetUp() override
    {
        m_Root =
            std::filesystem::temp_directory_path() / ("ombra-paths-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Root);
        EngineDouble::s_DataPath = (m_Root / "Data").string();
        EngineDouble::s_PersistentDataPath = (m_Root / "Persistent").string();
    }
    // The reported paths are static and outlive the fixture, so they are cleared here lest a later
    // test resolve names against a folder that is gone.
    void TearDown() override
    {
        EngineDouble::s_DataPath.clear();
        EngineDouble::s_PersistentDataPath.clear();
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path m_Root;
};

// Folder 0 is the data folder, 1 the persistent one, and 3 leaves the path as it is. An absolute
// path ignores the base folder.
TEST_F(SoundFilePaths, ResolvePathJoinsTheBaseFolder)
{
    EXPECT_EQ(Utf8(AudioToolkitUtils::ResolvePath(quarn::Str("a/b.wav"), 0, false)),
              (m_Root / "Data/a/b.wav").string());
    EXPECT_EQ(Utf8(AudioToolkitUtils::ResolvePath(quarn::Str("b.wav"), 1, false)),
              (m_Root / "Persistent/b.wav").string());
    EXPECT_EQ(Utf8(AudioToolkitUtils::ResolvePath(quarn::Str("/abs/b.wav"), 1, false)), "/abs/b.wav");
    EXPECT_EQ(Utf8(AudioToolkitUtils::ResolvePath(quarn::Str("rel/b.wav"), 3, false)), "rel/b.wav");
    // The calls so far passed false and must have left the disk alone. This check has to come
    // before the next call, which creates the folders above the file but not the file itself.
    EXPECT_FALSE(std::filesystem::exists(m_Root / "Persistent"));
    Ref<quarn::String> made = AudioToolkitUtils::ResolvePath(quarn::Str("takes/one/b.wav"), 1, true);
    EXPECT_TRUE(std::filesystem::is_directory(m_Root / "Persistent/takes/one"));
    EXPECT_FALSE(std::filesystem::exists(Utf8(made)));
}

// Whatever extension the name has is replaced by .wav, in lower case. Only a dot after the last
// slash counts: "v1.2/kick" keeps its folder name and gains the extension, and "kick." does not
// end up with two dots.
TEST_F(SoundFilePaths, SoundFilePathTakesTheToolkitsExtension)
{
    struct Row
    {
        const char* name;
        const char* path;
    };
    const Row rows[] = {{"drums/kick", "drums/kick.wav"}, {"drums/kick.ogg", "drums/kick.wav"},
                        {"kick.wav", "kick.wav"},         {"kick.WAV", "kick.wav"},
                        {"v1.2/kick", "v1.2/kick.wav"},   {"kick.", "kick.wav"}};
    for (const Row& row : rows)
        EXPECT_EQ(Utf8(AudioFilePaths::SoundFilePath(quarn::Str(row.name), 1, false)),
                  (m_Root / "Persistent" / row.path).string())
            << row.name;
    EXPECT_EQ(Utf8(AudioFilePaths::SoundFilePath(quarn::Str("kick"), 3, false)), "kick.wav");
    EXPECT_EQ(Utf8(AudioFilePaths::DisplayName(quarn::Str("kick"))),
              std::string(Game::ToolkitTexts::kDisplayNamePrefix) + "kick");
}

// A name is refused when it is empty, starts at a root or has ".." as a whole part, with the
// backslash counting as a separator too. "drums/../../kick" is refused although it begins inside
// the folder.
TEST_F(SoundFilePaths, NamesThatWouldLeaveTheirFolderAreRefused)
{
    const char* refused[] = {"", "/etc/passwd", "../kick", "drums/../../kick", "..", "a\\..\\b", "\\abs"};
    for (const char* name : refused)
    {
        EXPECT_FALSE(AudioFilePaths::IsSafeName(quarn::Str(name))) << name;
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { AudioFilePaths::SoundFilePath(quarn::Str(name), 1, true); }))
            << name;
    }
    // The calls above asked for folders to be created, so this shows that the name is checked
    // before anything is made on disk.
    EXPECT_FALSE(std::filesystem::exists(m_Root / "Persistent"));
    // Dots are harmless unless a part is exactly "..", so "..kick", "..." and "." pass.
    for (const char* name : {"..kick", "kick..", "a/.../b", "./kick"})
        EXPECT_TRUE(AudioFilePaths::IsSafeName(quarn::Str(name))) << name;
    // A null name raises the null reference exception, not the toolkit's own, so callers catching
    // only ToolkitException will not see it.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { AudioFilePaths::SoundFilePath(nullptr, 1, false); }));
}

}  // namespace
}  // namespace GameTests::toolkit
