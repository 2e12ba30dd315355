/*
 * Turns a folder of PNG sprites into atlas pages, each written as a JSON description and an image,
 * at half size and at full size. BuildAtlas reads the sprites once and runs BuildLevel for each
 * size, which trims the transparent borders, packs the rest into pages, and describes, composes
 * and encodes each page. Frames point to the trimmed sprites and do not copy them, so the sprites
 * must outlive the pages. The output is collected in memory and written only after both sizes have
 * succeeded, so a bad sprite leaves the output folder untouched. Failures come back as false with
 * the reason in error.
 */
#include "Tools/AtlasBuilder/AtlasBuilder.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Platform/System/StoredFiles.h"

// Sections: sprites (reading, trimming, halving) - packing - pages (pixels,
// description, encodings) - the whole atlas.

namespace atlas_builder
{

namespace fs = std::filesystem;
namespace format = Game::AtlasFormat;

namespace
{

// The largest sprite file read (a full page of 4096 x 4096 pixels stored
// without compression stays below it).
constexpr std::size_t kMaxSpriteFileBytes = std::size_t(80) << 20;

bool WriteFile(const fs::path& path, const void* data, std::size_t size)
{
    // Closing flushes what is still buffered, so the stream is tested only after that; a full disk
    // may show up no earlier.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    stream.close();
    return static_cast<bool>(stream);
}

bool ReadSprite(const fs::path& path, Sprite& sprite, std::string& error)
{
    std::string bytes;
    // stb_image decodes other formats too. Comparing the signature first keeps a file of another
    // kind that is merely named .png from being accepted.
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    std::string reason;
    // The size limit also makes the cast to int below valid: 80 << 20 is 83886080 bytes, well
    // within its range.
    switch (ReadFileBounded(path.string(), kMaxSpriteFileBytes, bytes, reason))
    {
    case StoredFileRead::Read: break;
    case StoredFileRead::Missing: error = path.string() + ": cannot be read: there is no such file"; return false;
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: error = path.string() + ": cannot be read: " + reason; return false;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(nullptr, &stbi_image_free);
    // The final 4 asks for RGBA whatever the file holds, which is why the copy below counts four
    // bytes per pixel and channels is not used.
    if (bytes.size() >= sizeof(kSignature) && std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) == 0)
        pixels.reset(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &width, &height, &channels, 4));
    if (!pixels)
    {
        error = path.string() + ": not a PNG image that decodes";
        return false;
    }
    // The name keeps its extension, as in "hero.png". It becomes the sprite's key in the page
    // description.
    sprite.name = path.filename().string();
    sprite.image.width = width;
    sprite.image.height = height;
    sprite.image.rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    return true;
}

bool ReadSprites(const std::string& folder, std::vector<Sprite>& sprites, std::string& error)
{
    std::error_code code;
    std::vector<fs::path> files;
    // If the folder cannot be opened, the iterator is already at its end and the loop does
    // nothing; the code is examined afterwards. The extension must match exactly, so "A.PNG" is
    // passed over.
    for (const auto& entry : fs::directory_iterator(folder, code))
        if (!entry.is_directory() && entry.path().extension() == ".png")
            files.push_back(entry.path());
    if (code)
    {
        error = folder + ": " + code.message();
        return false;
    }
    if (files.empty())
    {
        error = folder + ": no PNG sprites";
        return false;
    }
    // A directory is listed in no particular order. Sorting by name gives the packer the same
    // input on every machine.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& file : files)
    {
        // The sprite is filled in place, so after a failure the vector ends with an incomplete
        // entry; the caller gives up and drops the whole list.
        sprites.emplace_back();
        if (!ReadSprite(file, sprites.back(), error))
            return false;
    }
    return true;
}

std::uint8_t AlphaAt(const Image& image, int x, int y)
{
    // Alpha is the last channel of a pixel. With 4 channels and a width of 10, pixel (2, 1) has it
    // at (10 + 2) * 4 + 3 = 51; with 1 channel the pixel's only byte is the alpha.
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    return image.rgba[(std::size_t(y) * image.width + x) * channels + channels - 1];
}

int PowerOfTwoAtLeast(int value)
{
    // 300 gives 512, 256 stays 256, and anything below 1 gives 1.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(value, 1))));
}

}  // namespace

// --- sprites ---------------------------------------------------------------------

bool Trim(const Sprite& sprite, TrimmedSprite& out, std::string& error)
{
    const Image& image = sprite.image;
    // The box starts inside out, so the first visible pixel sets all four sides, and right stays
    // at -1 if there is none. Any alpha above 0 counts as visible. Pixels in columns 2 to 6 give
    // left 2, right 6 and a width of 5.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (AlphaAt(image, x, y) != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
    {
        error = sprite.name + ": the sprite is fully transparent";
        return false;
    }
    out.name = sprite.name;
    // The full size and the position of the box within it are kept, so that the trimmed part can
    // be placed where it was in the source image.
    out.sourceWidth = image.width;
    out.sourceHeight = image.height;
    out.x = left;
    out.y = top;
    out.pixels.width = right - left + 1;
    out.pixels.height = bottom - top + 1;
    out.trimmed = out.pixels.width != image.width || out.pixels.height != image.height;
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    out.pixels.channels = image.channels;
    out.pixels.rgba.resize(std::size_t(out.pixels.width) * out.pixels.height * channels);
    // Rows of the two images differ in length, so each one is copied by itself from its offset in
    // the source.
    for (int y = 0; y < out.pixels.height; ++y)
        std::memcpy(&out.pixels.rgba[std::size_t(y) * out.pixels.width * channels],
                    &image.rgba[(std::size_t(top + y) * image.width + left) * channels],
                    std::size_t(out.pixels.width) * channels);
    return true;
}

Image Halve(const Image& image)
{
    Image half;
    // Rounds up, so 5 pixels become 3 and a side of 1 does not vanish.
    half.width = (image.width + 1) / 2;
    half.height = (image.height + 1) / 2;
    half.channels = image.channels;
    half.rgba.resize(std::size_t(half.width) * half.height * static_cast<std::size_t>(image.channels));
    // A single channel is plain coverage and is averaged as it is. Colour goes through the sRGB
    // version, which averages in linear light; the 4, 3, 0 name four channels with alpha at index
    // 3 and not premultiplied, so colours are weighted by alpha and hidden pixels do not bleed
    // into the edges.
    if (image.channels == 1)
        stbir_resize_uint8(image.rgba.data(), image.width, image.height, 0, half.rgba.data(), half.width, half.height,
                           0, 1);
    else
        stbir_resize_uint8_srgb(image.rgba.data(), image.width, image.height, 0, half.rgba.data(), half.width,
                                half.height, 0, 4, 3, 0);
    return half;
}

// --- packing ----------------------------------------------------------------------

bool Pack(const std::vector<TrimmedSprite>& sprites, int maxPageSide, int padding, std::vector<Page>& pages,
          std::string& error)
{
    // Points into the caller's vector, as the frames of the finished pages do. That vector must
    // not grow or go away while the pages are in use.
    std::vector<const TrimmedSprite*> left;
    for (const TrimmedSprite& sprite : sprites)
    {
        // This check is also what ends the loop below: a sprite that fits on an empty page is
        // placed sooner or later, while one that is too large would be carried over to a new page
        // forever.
        if (sprite.pixels.width + padding > maxPageSide || sprite.pixels.height + padding > maxPageSide)
        {
            error = sprite.name + ": " + std::to_string(sprite.pixels.width) + " x " +
                    std::to_string(sprite.pixels.height) + " pixels do not fit on a page of " +
                    std::to_string(maxPageSide) + " x " + std::to_string(maxPageSide);
            return false;
        }
        left.push_back(&sprite);
    }
    while (!left.empty())
    {
        // With at least as many nodes as the page is wide, stb_rect_pack works with exact widths
        // and does not round them. The context points into the nodes, so they have to live as long
        // as it does.
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(maxPageSide));
        stbrp_context context;
        stbrp_init_target(&context, maxPageSide, maxPageSide, nodes.data(), static_cast<int>(nodes.size()));
        std::vector<stbrp_rect> rects(left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            // The id leads from a rectangle back to its sprite in left.
            rects[i].id = static_cast<int>(i);
            rects[i].w = left[i]->pixels.width + padding;
            rects[i].h = left[i]->pixels.height + padding;
        }
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));

        Page page;
        std::vector<const TrimmedSprite*> next;
        for (const stbrp_rect& rect : rects)
        {
            if (!rect.was_packed)
            {
                // What found no room on this page is tried again on the next one.
                next.push_back(left[static_cast<std::size_t>(rect.id)]);
                continue;
            }
            // The padding goes before each sprite, so none touches an edge.
            Frame frame{left[static_cast<std::size_t>(rect.id)], rect.x + padding, rect.y + padding};
            page.frames.push_back(frame);
            // With a padding of 2, a sprite 100 pixels wide at rect.x 0 has a rectangle of 102, a
            // frame at x 2 and needs a page width of 104, which becomes 128 below.
            page.width = std::max(page.width, rect.x + rect.w + padding);
            page.height = std::max(page.height, rect.y + rect.h + padding);
        }
        // The cap comes after the rounding, so a limit that is not a power of two is kept and may
        // itself become the page's side.
        page.width = std::min(PowerOfTwoAtLeast(page.width), maxPageSide);
        page.height = std::min(PowerOfTwoAtLeast(page.height), maxPageSide);
        // Orders the frames by name, so the description does not follow the order of packing.
        std::sort(page.frames.begin(), page.frames.end(),
                  [](const Frame& a, const Frame& b) { return a.sprite->name < b.sprite->name; });
        pages.push_back(std::move(page));
        left = std::move(next);
    }
    return true;
}

// --- pages --------------------------------------------------------------------------

Image Compose(const Page& page)
{
    Image image;
    image.width = page.width;
    image.height = page.height;
    // The first frame decides for the whole page, so the sprites on a page must all have the same
    // number of channels. The copying below relies on that.
    image.channels = page.frames.empty() ? 4 : page.frames.front().sprite->pixels.channels;
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    // Zero is transparent, so padding and unused space stay empty.
    image.rgba.assign(std::size_t(page.width) * page.height * channels, 0);
    for (const Frame& frame : page.frames)
    {
        const Image& pixels = frame.sprite->pixels;
        for (int y = 0; y < pixels.height; ++y)
            std::memcpy(&image.rgba[(std::size_t(frame.y + y) * page.width + frame.x) * channels],
                        &pixels.rgba[std::size_t(y) * pixels.width * channels], std::size_t(pixels.width) * channels);
    }
    return image;
}

// Writes the page as a JSON object with one entry per frame, keyed by sprite name. The two
// rectangles of an entry have the same size: the first is the place on the page, the second the
// place within the untrimmed sprite.
std::string Describe(const Page& page)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    // A string_view need not end in a null character, so the length is passed along.
    auto key = [&writer](std::string_view text) {
        writer.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    };
    auto rect = [&](std::string_view name, int x, int y, int w, int h) {
        key(name);
        writer.StartObject();
        key(format::kX);
        writer.Int(x);
        key(format::kY);
        writer.Int(y);
        key(format::kWidth);
        writer.Int(w);
        key(format::kHeight);
        writer.Int(h);
        writer.EndObject();
    };
    writer.StartObject();
    key(format::kFrames);
    writer.StartObject();
    for (const Frame& frame : page.frames)
    {
        const TrimmedSprite& sprite = *frame.sprite;
        key(sprite.name);
        writer.StartObject();
        rect(format::kFrame, frame.x, frame.y, sprite.pixels.width, sprite.pixels.height);
        key(format::kRotated);
        // Pack never turns a sprite, so this is the same for every frame.
        writer.Bool(false);
        key(format::kTrimmed);
        writer.Bool(sprite.trimmed);
        rect(format::kSpriteSourceSize, sprite.x, sprite.y, sprite.pixels.width, sprite.pixels.height);
        key(format::kSourceSize);
        writer.StartObject();
        key(format::kWidth);
        writer.Int(sprite.sourceWidth);
        key(format::kHeight);
        writer.Int(sprite.sourceHeight);
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

namespace
{

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Lowest byte first, whatever the machine's own order: 300 is stored as 44, 1, 0, 0. The value
    // is made unsigned before it is shifted.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
}

// The length of the run of equal bytes at `at`, at most `limit`.
std::size_t RunAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t limit)
{
    // The byte at `at` counts itself, so `at` must lie inside the vector and the result is at
    // least 1.
    std::size_t length = 1;
    while (at + length < bytes.size() && length < limit && bytes[at + length] == bytes[at])
        ++length;
    return length;
}

// Runs of three or more bytes go into run packets (up to 127 pairs of value
// and count up to 255); everything else into literal packets of up to 127.
void EncodePackets(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out)
{
    // The header byte tells the packets apart: 1 to 127 is a count of literal bytes, 129 to 255 is
    // 128 plus the number of pairs. The bytes 5 5 5 5 7 8 become 129 5 4 for the run and 2 7 8 for
    // the rest. A run of two stays literal, as a pair would save nothing.
    constexpr std::size_t kMinRun = 3;
    std::size_t at = 0;
    while (at < bytes.size())
    {
        if (RunAt(bytes, at, 255) >= kMinRun)
        {
            // The header is remembered by index, because adding to the vector can move its
            // storage. It starts at 128 and grows with each pair; the test above guarantees the
            // first one.
            const std::size_t header = out.size();
            out.push_back(128);
            while (at < bytes.size() && out[header] < 255)
            {
                // A run longer than 255 is split over several pairs: 600 equal bytes give counts
                // of 255, 255 and 90.
                const std::size_t run = RunAt(bytes, at, 255);
                if (run < kMinRun)
                    break;
                out.push_back(bytes[at]);
                out.push_back(static_cast<std::uint8_t>(run));
                ++out[header];
                at += run;
            }
            continue;
        }
        const std::size_t start = at;
        // Stops where a run worth packing begins, and looks no further than three bytes ahead to
        // find out. The first byte always passes, since the test above found no run there, so the
        // packet is never empty and the loop always advances.
        while (at < bytes.size() && at - start < 127 && RunAt(bytes, at, kMinRun) < kMinRun)
            ++at;
        out.push_back(static_cast<std::uint8_t>(at - start));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void AppendBytes(void* context, void* data, int size)
{
    // stb_image_write may deliver the file in several pieces; they are joined here in the order
    // they arrive.
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

}  // namespace

std::vector<std::uint8_t> EncodeRlePage(const Image& page)
{
    // Only the alpha is stored, and the bottom row comes first. The packets run over all rows as
    // one sequence, so a run may continue from one row into the next.
    std::vector<std::uint8_t> alpha;
    alpha.reserve(std::size_t(page.width) * page.height);
    for (int y = page.height - 1; y >= 0; --y)
        for (int x = 0; x < page.width; ++x)
            alpha.push_back(AlphaAt(page, x, y));
    std::vector<std::uint8_t> out;
    PutInt32(out, page.width);
    PutInt32(out, page.height);
    EncodePackets(alpha, out);
    return out;
}

std::vector<std::uint8_t> EncodePngPage(const Image& page)
{
    std::vector<std::uint8_t> out;
    // The last argument is the length of a row in bytes; the rows follow each other without gaps.
    stbi_write_png_to_func(&AppendBytes, &out, page.width, page.height, page.channels, page.rgba.data(),
                           page.width * page.channels);
    return out;
}

// --- the whole atlas ---------------------------------------------------------------

namespace
{

// A finished file waiting to be written; the name is relative to the output folder.
struct OutputFile
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

bool BuildLevel(const std::vector<Sprite>& sprites, bool halve, std::string_view suffix,
                const AtlasBuildOptions& options, std::vector<OutputFile>& files, std::string& error)
{
    // Sized in full beforehand and not changed after packing, since the pages point at its
    // elements.
    std::vector<TrimmedSprite> trimmed(sprites.size());
    for (std::size_t i = 0; i < sprites.size(); ++i)
    {
        // Halving comes before trimming, so the offsets and the source size in the description are
        // in pixels of this level. Both levels are packed separately and may need different
        // numbers of pages.
        const Sprite level{sprites[i].name, halve ? Halve(sprites[i].image) : sprites[i].image};
        if (!Trim(level, trimmed[i], error))
            return false;
    }
    std::vector<Page> pages;
    // Zero or less selects the format's own limit.
    const int side = options.maxPageSide > 0 ? options.maxPageSide : format::kMaxPageSide;
    if (!Pack(trimmed, side, options.padding, pages, error))
        return false;
    for (std::size_t n = 0; n < pages.size(); ++n)
    {
        // The page number, counted from 0, appears only if there are several pages: an atlas "ui"
        // gives "ui" plus the suffix for one page, and "ui-0" and "ui-1" plus the suffix for two.
        // The description and the image share this base name.
        const std::string base =
            options.name + (pages.size() > 1 ? "-" + std::to_string(n) : std::string()) + std::string(suffix);
        const std::string description = Describe(pages[n]);
        files.push_back({base + ".json", std::vector<std::uint8_t>(description.begin(), description.end())});
        const Image pixels = Compose(pages[n]);
        if (options.page == PageKind::Rle)
            files.push_back({base + std::string(format::kRlePageExtension), EncodeRlePage(pixels)});
        else
            files.push_back({base + ".png", EncodePngPage(pixels)});
    }
    return true;
}

}  // namespace

bool BuildAtlas(const AtlasBuildOptions& options, std::string& error)
{
    // The name is put in front of each output file's name, so a separator in it would lead into
    // another folder.
    if (options.name.empty() || options.name.find_first_of("/\\") != std::string::npos)
    {
        error = "the atlas name must be a plain file name";
        return false;
    }
    std::vector<Sprite> sprites;
    if (!ReadSprites(options.spritesFolder, sprites, error))
        return false;
    std::vector<OutputFile> files;
    // Level one is made from the halved sprites and level two from the full-size ones.
    if (!BuildLevel(sprites, true, format::kLevelOneSuffix, options, files, error) ||
        !BuildLevel(sprites, false, format::kLevelTwoSuffix, options, files, error))
        return false;
    std::error_code code;
    // The code is not examined: if the folder cannot be made, writing the first file fails and
    // reports it.
    fs::create_directories(options.outputFolder, code);
    for (const OutputFile& file : files)
    {
        const fs::path path = fs::path(options.outputFolder) / file.name;
        // Stops at the first failure; files written before it stay in the folder.
        if (!WriteFile(path, file.bytes.data(), file.bytes.size()))
        {
            error = path.string() + ": cannot be written";
            return false;
        }
    }
    return true;
}

}  // namespace atlas_builder
