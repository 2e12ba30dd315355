/*
 * Writes small images as PNG files into a temporary folder and decodes them again to check row
 * order, channels and alpha. The engine keeps row 0 at the bottom while a PNG starts at the top,
 * so the writer has to turn the rows over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/ImageFiles.h"

namespace image_files_tests
{
class ImageFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/ombra-image-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    // A member, so the file system is started before SetUp runs and stays up until after TearDown.
    StartupScope m_Startup{StartupStep::FileSystem};
    std::string m_Folder;
};

TEST_F(ImageFilesTest, WritesAPNGFileWithTheTopRowFirst)
{
    // RGB24, 3x2: row 0 (the bottom of the picture) red, row 1 blue.
    Image image(3, 2, kTexFormatRGB24);
    for (int x = 0; x < 3; ++x)
    {
        uint8_t* bottom = image.GetRowPtr(0) + x * 3;
        uint8_t* top = image.GetRowPtr(1) + x * 3;
        bottom[0] = 255, bottom[1] = 0, bottom[2] = 0;
        top[0] = 0, top[1] = 0, top[2] = 255;
    }
    const core::string path = core::string(m_Folder.c_str()) + "/shot.png";
    ASSERT_TRUE(WriteImageAsPNGFile(image, path));

    core::string bytes;
    ASSERT_TRUE(ReadStringFromFile(bytes, path));
    // The source is built from a pointer into bytes, which must stay alive and unchanged until
    // decoding ends.
    MemoryImageSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    PngDecoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    ASSERT_FALSE(decoder.IsFailed());
    ASSERT_EQ(decoder.GetWidth(), 3);
    ASSERT_EQ(decoder.GetHeight(), 2);
    uint8_t rows[2][3 * 4] = {};
    // Passing false keeps the file's own row order, so the test sees what was really written.
    decoder.Decode(&rows[0][0], 3 * 4, false, kTexFormatRGBA32);
    ASSERT_FALSE(decoder.IsFailed());
    // The file's first row is the picture's top (blue); no alpha: opaque.
    EXPECT_EQ(rows[0][2], 255);
    EXPECT_EQ(rows[0][0], 0);
    EXPECT_EQ(rows[1][0], 255);
    EXPECT_EQ(rows[1][3], 255);
}

TEST_F(ImageFilesTest, FailsWhenTheFileCannotBeWritten)
{
    Image image(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(WriteImageAsPNGFile(image, core::string(m_Folder.c_str()) + "/missing/folder/shot.png"));
    // The folder is writable here; the failure comes from an image without pixels.
    Image empty;
    EXPECT_FALSE(WriteImageAsPNGFile(empty, core::string(m_Folder.c_str()) + "/empty.png"));
}
}  // namespace image_files_tests
