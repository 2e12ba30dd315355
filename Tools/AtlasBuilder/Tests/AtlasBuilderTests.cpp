// The atlas tool: trimming, packing (no overlap, padding kept, pages in
// powers of two, spilling onto further pages), descriptions as the game's
// JSON reader reads them, run-length pages as the game's decoder decodes
// them, and whole atlases (both levels, same bytes on every build).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/NativePlugins/RleDecoder.h"
#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Tools/AtlasBuilder/AtlasBuilder.h"

// Builds small sprites in memory, sends them through the atlas tool's steps one at a time, and
// compares each result with values worked out by hand or read back by the game's own readers.
// ImageWith draws a sprite and Trimmed cuts it; the cut sprites then go to Pack, whose pages are
// checked directly or turned into text by Describe. Frames hold plain pointers to the sprites, so
// each test keeps its sprite vector alive and unmoved while it uses the pages. The run-length test
// works on a raw image, and the last test runs BuildAtlas on real folders.
QUARN_TEST_ENVIRONMENT(16);

namespace atlas_builder_tests
{

namespace fs = std::filesystem;
using namespace atlas_builder;
using quarn::Ref;

// A transparent image with an opaque rectangle (x, y, w, h) of one grey.
Image ImageWith(int width, int height, int x, int y, int w, int h, std::uint8_t grey = 200)
{
    // The fourth member, channels, keeps its default of 4, which the factor 4 here has to match.
    Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
        {
            // The rectangle is not clipped, so it must lie inside the image. In a 10-wide image
            // the pixel at column 3, row 2 starts at byte (2 * 10 + 3) * 4 = 92. A rectangle of 0
            // by 0 writes nothing and leaves the image fully transparent.
            std::uint8_t* pixel = &image.rgba[(std::size_t(row) * width + column) * 4];
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    return image;
}

// Uses EXPECT rather than ASSERT because a failing ASSERT returns without a value, which does not
// compile in a function that returns one. After a failed Trim the caller still gets out, whatever
// it holds by then.
TrimmedSprite Trimmed(const std::string& name, const Image& image)
{
    TrimmedSprite out;
    std::string error;
    EXPECT_TRUE(Trim(Sprite{name, image}, out, error)) << error;
    return out;
}

// Reads in binary mode so that the bytes come back unchanged. A file that cannot be opened gives
// an empty string and no error, so callers check for existence first where that matters.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(AtlasBuilderTrim, CutsToTheOpaqueBounds)
{
    struct Case
    {
        const char* name;
        Image image;
        // The expected cut: its offset inside the source image, then its size.
        int x, y, w, h;
        bool trimmed;
    };
    // The three cases cover a cut on all four sides, no cut at all, which must leave trimmed
    // false, and a single pixel in the last row and column, where a bounds scan that stops one
    // short would miss it.
    const Case cases[] = {
        {"inside", ImageWith(10, 8, 3, 2, 4, 5), 3, 2, 4, 5, true},
        {"whole", ImageWith(6, 4, 0, 0, 6, 4), 0, 0, 6, 4, false},
        {"one corner pixel", ImageWith(5, 5, 4, 4, 1, 1), 4, 4, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        const TrimmedSprite sprite = Trimmed(c.name, c.image);
        EXPECT_EQ(sprite.x, c.x) << c.name;
        EXPECT_EQ(sprite.y, c.y) << c.name;
        EXPECT_EQ(sprite.pixels.width, c.w) << c.name;
        EXPECT_EQ(sprite.pixels.height, c.h) << c.name;
        EXPECT_EQ(sprite.trimmed, c.trimmed) << c.name;
        EXPECT_EQ(sprite.sourceWidth, c.image.width) << c.name;
        // Every kept pixel is opaque: the cut is exactly the rectangle.
        for (std::size_t i = 3; i < sprite.pixels.rgba.size(); i += 4)
            ASSERT_EQ(sprite.pixels.rgba[i], 255) << c.name;
    }

    TrimmedSprite out;
    std::string error;
    EXPECT_FALSE(Trim(Sprite{"empty.png", ImageWith(4, 4, 0, 0, 0, 0)}, out, error));
    EXPECT_EQ(error, "empty.png: the sprite is fully transparent");
}

TEST(AtlasBuilderPack, FramesKeepTheirPaddingAndStayOnThePage)
{
    std::vector<TrimmedSprite> sprites;
    // Names run from s10 to s21, so byte order equals creation order; with s0 to s11, s10 would
    // sort before s2. Widths cycle through 7, 10, 13, 16 and 19 and heights through 5, 9 and 13,
    // so no two of the twelve sprites have the same size.
    for (int i = 0; i < 12; ++i)
        sprites.push_back(
            Trimmed("s" + std::to_string(10 + i) + ".png", ImageWith(40, 40, 0, 0, 7 + 3 * (i % 5), 5 + 4 * (i % 3))));
    constexpr int kPadding = 2;
    std::vector<Page> pages;
    std::string error;
    ASSERT_TRUE(Pack(sprites, 2048, kPadding, pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    EXPECT_EQ(page.frames.size(), sprites.size());
    // A power of two has a single bit set, so 64 & 63 is 0 while 48 & 47 is 32.
    EXPECT_EQ(page.width & (page.width - 1), 0) << page.width;
    EXPECT_EQ(page.height & (page.height - 1), 0) << page.height;
    for (std::size_t i = 0; i < page.frames.size(); ++i)
    {
        const Frame& a = page.frames[i];
        EXPECT_GE(a.x, kPadding);
        EXPECT_GE(a.y, kPadding);
        EXPECT_LE(a.x + a.sprite->pixels.width + kPadding, page.width);
        EXPECT_LE(a.y + a.sprite->pixels.height + kPadding, page.height);
        if (i > 0)
        {
            // Strictly rising names also rule out duplicates; together with the frame count this
            // shows that each sprite was placed exactly once.
            EXPECT_LT(page.frames[i - 1].sprite->name, a.sprite->name);
        }
        for (std::size_t j = i + 1; j < page.frames.size(); ++j)
        {
            const Frame& b = page.frames[j];
            // Two frames are apart when one ends, padding included, before the other begins on at
            // least one axis. A frame at x = 2 that is 7 wide needs its right neighbour at x = 11
            // or later. Neighbours may share one strip of padding.
            const bool apart =
                a.x + a.sprite->pixels.width + kPadding <= b.x || b.x + b.sprite->pixels.width + kPadding <= a.x ||
                a.y + a.sprite->pixels.height + kPadding <= b.y || b.y + b.sprite->pixels.height + kPadding <= a.y;
            EXPECT_TRUE(apart) << a.sprite->name << " and " << b.sprite->name;
        }
    }
}

TEST(AtlasBuilderPack, SpillsOntoMorePagesAndRefusesSpritesLargerThanAPage)
{
    std::vector<TrimmedSprite> sprites;
    for (int i = 0; i < 5; ++i)
        sprites.push_back(Trimmed("s" + std::to_string(i), ImageWith(30, 30, 0, 0, 30, 30)));
    std::vector<Page> pages;
    std::string error;
    // Two 32-pixel cells fit on a 64-pixel page side by side, four per page.
    ASSERT_TRUE(Pack(sprites, 64, 2, pages, error)) << error;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].frames.size() + pages[1].frames.size(), 5u);

    // The frames point at the sprites, and the push_back below may move them to new storage, so
    // the old pages are dropped first.
    pages.clear();
    sprites.push_back(Trimmed("large.png", ImageWith(70, 10, 0, 0, 70, 10)));
    EXPECT_FALSE(Pack(sprites, 64, 2, pages, error));
    EXPECT_EQ(error, "large.png: 70 x 10 pixels do not fit on a page of 64 x 64");
}

TEST(AtlasBuilderDescribe, TheGameReadsTheDescription)
{
    // Given out of name order on purpose, so the order found in the description cannot simply be
    // the input's. One sprite is trimmed and the other is not, which covers both values of that
    // flag.
    const std::vector<TrimmedSprite> sprites = {Trimmed("pin.png", ImageWith(20, 30, 5, 6, 7, 8)),
                                                Trimmed("dot.png", ImageWith(4, 4, 0, 0, 4, 4))};
    std::vector<Page> pages;
    std::string error;
    ASSERT_TRUE(Pack(sprites, 2048, 2, pages, error)) << error;
    const std::string text = Describe(pages[0]);

    namespace format = Game::AtlasFormat;
    Ref<Game::JsonDict> root = Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(text)));
    ASSERT_TRUE(root);
    Ref<Game::JsonDict> frames = root->GetDict(quarn::Str(format::kFrames));
    ASSERT_TRUE(frames);
    // Frames come in name order.
    EXPECT_EQ(frames->GetKeys()->Count(), 2);
    EXPECT_EQ(quarn::Ref<quarn::String>(frames->table->KeyAt(0))->ToUtf8(), "dot.png");
    for (const Frame& frame : pages[0].frames)
    {
        const TrimmedSprite& sprite = *frame.sprite;
        Ref<Game::JsonDict> entry = frames->GetDict(quarn::Str(sprite.name));
        ASSERT_TRUE(entry) << sprite.name;
        auto number = [](const Ref<Game::JsonDict>& dict, std::string_view key) {
            // A missing key reads as -1, which matches no coordinate or size expected here.
            return dict->GetInt(quarn::Str(key), -1);
        };
        Ref<Game::JsonDict> rect = entry->GetDict(quarn::Str(format::kFrame));
        EXPECT_EQ(number(rect, format::kX), frame.x);
        EXPECT_EQ(number(rect, format::kY), frame.y);
        EXPECT_EQ(number(rect, format::kWidth), sprite.pixels.width);
        EXPECT_EQ(number(rect, format::kHeight), sprite.pixels.height);
        Ref<Game::JsonDict> source = entry->GetDict(quarn::Str(format::kSpriteSourceSize));
        EXPECT_EQ(number(source, format::kX), sprite.x);
        EXPECT_EQ(number(source, format::kY), sprite.y);
        Ref<Game::JsonDict> size = entry->GetDict(quarn::Str(format::kSourceSize));
        EXPECT_EQ(number(size, format::kWidth), sprite.sourceWidth);
        EXPECT_EQ(number(size, format::kHeight), sprite.sourceHeight);
        // The key itself has to be present; reading it as false is not enough.
        EXPECT_TRUE(entry->ContainsKey(quarn::Str(format::kRotated)));
        EXPECT_FALSE(entry->GetBool(quarn::Str(format::kRotated)));
        EXPECT_EQ(entry->GetBool(quarn::Str(format::kTrimmed)), sprite.trimmed);
    }
}

TEST(AtlasBuilderRle, TheDecoderGivesThePageBackBottomUp)
{
    // Long runs (over 255 pixels, over 127 pairs of them), literal stretches
    // longer than a packet, and short runs between literals.
    Image page{600, 40, std::vector<std::uint8_t>(600 * 40 * 4, 0)};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
        {
            std::uint8_t alpha = 0;
            // Neighbours differ by 7 modulo 256, so no two adjacent pixels in a row are equal.
            if (y < 10)
                alpha = static_cast<std::uint8_t>((x * 7 + y) & 0xff);  // literals
            else if (y < 20)
                alpha = static_cast<std::uint8_t>((x / 2) & 1 ? 90 : 30);  // runs of two
            else if (y < 30)
                alpha = static_cast<std::uint8_t>(x < 300 ? 255 : 0);
            // Only the alpha byte is set, as the run-length page carries nothing else.
            page.rgba[(std::size_t(y) * page.width + x) * 4 + 3] = alpha;
        }
    const std::vector<std::uint8_t> encoded = EncodeRlePage(page);
    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels =
        DecodeRleFromMemory(&width, &height, encoded.data(), static_cast<std::int32_t>(encoded.size()));
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 600);
    ASSERT_EQ(height, 40);
    // The decoded rows run bottom-up: decoded row 0 is compared with page row 39.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(pixels[std::size_t(y) * width + x], page.rgba[(std::size_t(height - 1 - y) * width + x) * 4 + 3])
                << x << ", " << y;
    FreeRleBuffer();

    // One value throughout: 24000 pixels are 95 pairs of one run packet.
    const Image empty{600, 40, std::vector<std::uint8_t>(600 * 40 * 4, 0)};
    // 94 pairs of 255 cover 23970 pixels and a 95th covers the last 30. With 8 bytes of width and
    // height, one packet byte and two bytes per pair, that makes 199.
    EXPECT_EQ(EncodeRlePage(empty).size(), 8u + 1u + 2u * 95u);
}

TEST(AtlasBuilderAtlas, BothLevelsAreWrittenTheSameOnEveryBuild)
{
    // The process id keeps concurrent runs apart; the folder is cleared first in case an earlier
    // run left one with the same id.
    const fs::path folder = fs::temp_directory_path() / ("ombra-atlasbuild-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sprites");
    for (const auto& [name, image] : {std::pair{"arrow.png", ImageWith(64, 32, 8, 4, 40, 20)},
                                      std::pair{"dot.png", ImageWith(17, 17, 0, 0, 17, 17)}})
    {
        const std::vector<std::uint8_t> png = EncodePngPage(image);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before BuildAtlas reads the file.
        std::ofstream(folder / "sprites" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    for (PageKind kind : {PageKind::Png, PageKind::Rle})
    {
        const char* extension = kind == PageKind::Rle ? ".rle" : ".png";
        for (const char* out : {"first", "second"})
        {
            // Padding and page side keep their defaults. Nothing here creates the output folder,
            // so that is left to BuildAtlas.
            AtlasBuildOptions options{(folder / "sprites").string(), (folder / out).string(), "Test", kind};
            std::string error;
            ASSERT_TRUE(BuildAtlas(options, error)) << error;
        }
        for (std::string_view suffix : Game::AtlasFormat::kLevelSuffixes)
            for (std::string file : {"Test" + std::string(suffix) + ".json", "Test" + std::string(suffix) + extension})
            {
                // Checked before comparing, because two missing files would both read as empty and
                // count as equal.
                ASSERT_TRUE(fs::exists(folder / "first" / file)) << file;
                EXPECT_EQ(ReadBytes(folder / "first" / file), ReadBytes(folder / "second" / file)) << file;
            }
        // Level 1 is the sources halved (17 rounds up to 9).
        const std::string half = ReadBytes(folder / "first/Test@1x.json");
        // The match includes line breaks and indentation, so a change to the layout of the JSON
        // text breaks this check too.
        EXPECT_NE(half.find(R"("sourceSize": {
        "w": 9,
        "h": 9
      })"),
                  std::string::npos)
            << half;
        // Both kinds write the same JSON names, so files left from the PNG pass could hide ones
        // missing in the run-length pass.
        fs::remove_all(folder / "first");
        fs::remove_all(folder / "second");
    }

    // A sprite that is no regular file of a sprite's size is refused, naming
    // it, before anything is read: a FIFO is not waited on, a 3 GB file not
    // read.
    for (const char* kind : {"fifo", "huge"})
    {
        const fs::path hostile = folder / kind;
        fs::create_directories(hostile);
        // A valid sprite that sorts before the bad one: the build must still fail as a whole.
        fs::copy_file(folder / "sprites/dot.png", hostile / "dot.png");
        const fs::path pin = hostile / "pin.png";
        if (std::string_view(kind) == "fifo")
            ASSERT_EQ(mkfifo(pin.c_str(), 0600), 0);
        else
        {
            std::ofstream(pin) << "x";
            // The cast matters, as 3 << 30 does not fit in a 32-bit int.
            fs::resize_file(pin, std::uintmax_t(3) << 30);
        }
        AtlasBuildOptions options{hostile.string(), (folder / "out").string(), "Test", PageKind::Rle};
        std::string error;
        EXPECT_FALSE(BuildAtlas(options, error)) << kind;
        // Searching backwards from position 0 can only match at the start, so this tests a prefix;
        // the reason that follows the second path is left open.
        EXPECT_EQ(error.rfind(pin.string() + ": cannot be read: " + pin.string(), 0), 0u) << error;
        EXPECT_FALSE(fs::exists(folder / "out")) << kind;
    }

    // A folder without sprites writes nothing.
    fs::create_directories(folder / "none");
    AtlasBuildOptions options{(folder / "none").string(), (folder / "out").string(), "Test", PageKind::Png};
    std::string error;
    EXPECT_FALSE(BuildAtlas(options, error));
    EXPECT_EQ(error, (folder / "none").string() + ": no PNG sprites");
    EXPECT_FALSE(fs::exists(folder / "out"));
    fs::remove_all(folder);
}

}  // namespace atlas_builder_tests
