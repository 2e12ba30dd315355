#pragma once
// What the font tests share: the mesh fixture (type registry started, so the
// font class has set up FreeType; a recording device) with a device that also
// keeps every sub-upload, so a font texture can be rebuilt from them; font
// files found through fontconfig; dynamic fonts made from a file's bytes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/MeshRendering/Text/FontFaces.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

namespace font_test_support
{
// One UploadTextureSubData2D as the device received it.
struct SubUpload
{
    TextureID texture;
    int x, y, width, height;
    std::vector<uint8_t> pixels;
};

class SubUploadRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormatValue format, int colorSpace) override
    {
        RecordingGfxDevice::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                                   colorSpace);
        uploads.push_back(SubUpload{texture, x, y, width, height, std::vector<uint8_t>(data, data + dataSize)});
    }
    std::vector<SubUpload> uploads;
};

// The path of a family's regular face as fontconfig finds it ("" when missing).
inline std::string SystemFontPath(const char* family, bool bold = false, bool italic = false)
{
    return FindSystemFont(family, bold, italic ? 1u : 0u).path.c_str();
}

inline std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void SetFontData(TextRendering::FontImpl& impl, const std::vector<char>& bytes)
{
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
}

class FontFixture : public mesh_test_support::MeshFixtureBase
{
protected:
    explicit FontFixture(StartupStep last = StartupStep::TypeRegistry) : MeshFixtureBase(last) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        SetGfxDevice(&m_Uploads);
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override
    {
        TextRendering::SetSystemFontQuery(nullptr);
        MeshFixtureBase::TearDown();
    }

    static TextRendering::Font& MakeFont()
    {
        auto* font = static_cast<TextRendering::Font*>(
            Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        font->Reset();
        return *font;
    }

    // A dynamic font of the file's bytes at `size`, with a texture of its own,
    // awoken as made from code.
    static TextRendering::Font& MakeDynamicFont(const std::string& path, int32_t size,
                                                std::vector<core::string> names = {"Arial"})
    {
        TextRendering::Font& font = MakeFont();
        font.SetName("Test Font");
        font.SetFontSize(size);
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFont;
        SetFontData(impl, path.empty() ? std::vector<char>() : ReadFile(path));
        impl.m_FontNames = std::move(names);
        font.SetTexture(PPtr<Texture>(CreateTexture2D()));
        font.AwakeFromLoad(kAwakeCreatedFromCode);
        return font;
    }

    // The uploads into the font's texture since the last full clear.
    std::vector<SubUpload> GlyphUploads(const TextRendering::Font& font) const
    {
        const TextureID id = font.GetTexture().Resolve()->GetTextureID();
        std::vector<SubUpload> glyphs;
        for (const SubUpload& upload : m_Uploads.uploads)
        {
            if (upload.texture != id)
                continue;
            const TextRendering::FontImpl& impl = font.GetImpl();
            if (upload.x == 0 && upload.y == 0 && unsigned(upload.width) == impl.GetTextureWidth() &&
                unsigned(upload.height) == impl.GetTextureHeight())
                glyphs.clear();
            else
                glyphs.push_back(upload);
        }
        return glyphs;
    }

    // The number of full clears of the font's texture (one per re-creation).
    int TextureClears(const TextRendering::Font& font) const
    {
        const TextureID id = font.GetTexture().Resolve()->GetTextureID();
        int clears = 0;
        for (const SubUpload& upload : m_Uploads.uploads)
            clears +=
                upload.texture == id && upload.x == 0 && upload.y == 0 && upload.width >= 256 && upload.height >= 256;
        return clears;
    }

    // The font texture as the uploads left it (one byte per texel, rows from the top).
    std::vector<uint8_t> TextureImage(const TextRendering::Font& font) const
    {
        const unsigned width = font.GetImpl().GetTextureWidth();
        std::vector<uint8_t> image(size_t(width) * font.GetImpl().GetTextureHeight(), 0);
        for (const SubUpload& upload : GlyphUploads(font))
            for (int row = 0; row < upload.height; ++row)
                for (int column = 0; column < upload.width; ++column)
                    image[size_t(upload.y + row) * width + size_t(upload.x + column)] =
                        upload.pixels[size_t(row) * size_t(upload.width) + size_t(column)];
        return image;
    }

    SubUploadRecordingDevice m_Uploads;
};

inline std::vector<uint16_t> Utf16(const char* text)
{
    std::vector<uint16_t> units;
    for (const char* c = text; *c != 0; ++c)
        units.push_back(uint16_t(uint8_t(*c)));
    return units;
}
}  // namespace font_test_support
