/*
 * Runs the archive tool inside the test process through RunArchiveTool and checks its exit status,
 * its two output streams and the files it leaves on disk. The fixture gives each test a temporary
 * folder of its own, makes it the engine's current directory and starts the file system there.
 * Archives come from the tool's pack command, or from ArchiveFixtures where a test needs node
 * paths or a missing checksum that packing a folder would not give. Packed and converted archives
 * are read back with ArchiveReadBack and compared with the list of files that was written to disk,
 * so pack is not judged by extract alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveReadBack.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileFormat.h"
#include "Tools/ArchiveTool/ArchiveTool.h"

namespace archive_tool_tests
{
using ArchiveFixtures::Bytes;
namespace fs = std::filesystem;

// One entry of a folder to pack, with what the archive must say about it. The same list goes to
// WriteTree, which makes the files, and to ExpectArchiveHoldsTree, which derives the expected
// nodes from it.
struct TreeFile
{
    std::string path;  // relative; a trailing "/" makes a folder
    std::string contents;
    uint32_t flags;  // the node flags pack should give it
};

std::string ToText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A file whose first 20 bytes are a serialized-file header that describes it.
std::string SerializedLookingFile(size_t size)
{
    // The header must agree with the file around it: fileSize is the real length, and size has to
    // be above 4096 for the data offset to lie inside the file. The header is then encoded over
    // the first bytes of the generated data, so the length does not change.
    SerializedFileHeader header;
    header.metadataSize = 100;
    header.fileSize = uint32_t(size);
    header.version = kNewestSerializedFileVersion;
    header.dataOffset = 4096;
    std::string text = ToText(ArchiveFixtures::MakeData(size, 21));
    EncodeSerializedFileHeader(header, reinterpret_cast<uint8_t*>(text.data()));
    return text;
}

std::string Noise(size_t size)
{
    // The fixed seed gives the same bytes on every run. Random bytes do not compress, which brings
    // blocks that gain nothing from compression into the archive.
    std::mt19937 random(5);
    std::string text(size, '\0');
    for (char& c : text)
        c = char(random());
    return text;
}

// Owns the temporary folder and the engine's file system for one test. The helpers that take a
// relative path resolve it against m_Root; the static ones expect a full path from PathOf.
class ArchiveToolTest : public ::testing::Test
{
protected:
    // What one run of the tool left behind: its exit status and the whole text of both streams.
    struct Result
    {
        int status;
        std::string out;
        std::string err;
    };

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the string must be writable and m_Root is
        // taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "ombra-archive-tool-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        // The current directory is set before the file system is created, the same order as in the
        // tool's main. The call returns the earlier directory, which TearDown puts back.
        m_SavedCurrentDirectory = FileSystem::SetCurrentDirectory(m_Root.c_str());
        CreateFileSystem();
    }

    void TearDown() override
    {
        // Takes down in the reverse order of SetUp. The error_code overload keeps a folder that
        // cannot be removed from throwing out of the teardown.
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory(m_SavedCurrentDirectory.c_str());
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    std::string PathOf(const std::string& relative) const { return m_Root + "/" + relative; }

    static std::string ReadStream(std::FILE* file)
    {
        // The tool leaves the position at the end of what it wrote, so reading has to start over
        // from the front. Closing a tmpfile also deletes it, so a stream can be read this way
        // once.
        std::rewind(file);
        std::string text;
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
        return text;
    }

    static Result Run(std::vector<std::string> arguments)
    {
        // The program name takes the place of argv[0]. It has to go in before the pointers are
        // collected: argv points into these strings, and a later insertion could move them.
        arguments.insert(arguments.begin(), "ombra-archive");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = RunArchiveTool(int(argv.size()), argv.data(), out, err);
        return {status, ReadStream(out), ReadStream(err)};
    }

    void WriteTree(const std::string& folder, const std::vector<TreeFile>& files)
    {
        for (const TreeFile& file : files)
        {
            // A trailing slash makes an empty folder; any other entry gets its parent folders
            // first, so a tree may list a file before its folder or without it.
            const fs::path path = PathOf(folder + "/" + file.path);
            if (file.path.back() == '/')
            {
                fs::create_directories(path);
                continue;
            }
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.contents;
        }
    }

    static std::string ReadWholeFile(const std::string& path)
    {
        // A file that cannot be opened gives an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The node of every tree entry, in the order pack stores them, and the
    // data the archive must hold.
    static void ExpectArchiveHoldsTree(const std::string& archive, std::vector<TreeFile> files)
    {
        // Compares paths without the trailing slash, as the stored node names have none. The slash
        // would change the order: "a.txt" sorts before "a/", because '.' is below '/', but after
        // "a".
        std::sort(files.begin(), files.end(), [](const TreeFile& a, const TreeFile& b) {
            return a.path.substr(0, a.path.find_last_not_of('/') + 1) <
                   b.path.substr(0, b.path.find_last_not_of('/') + 1);
        });
        const ArchiveReadBack::Contents back = ArchiveReadBack::Read(archive.c_str());
        // A fatal failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(back.openResult, 0);
        ASSERT_TRUE(back.dataRead);
        std::vector<ArchiveReadBack::NodeSpec> expected;
        // Node data lies back to back in sorted order, and folders and empty files take no room.
        // For PlayerDataTree, global-metadata.dat starts at 0, empty.txt and globalgamemanagers
        // both at 70000, level0.resource at 120000 and noise.bin at 123000.
        uint64_t offset = 0;
        for (const TreeFile& file : files)
        {
            const bool folder = file.path.back() == '/';
            const std::string name = folder ? file.path.substr(0, file.path.size() - 1) : file.path;
            // A folder's node has flag 1, whatever flags the tree entry names.
            expected.push_back({name, offset, file.contents.size(), folder ? 1u : file.flags});
            offset += file.contents.size();
        }
        ArchiveReadBack::ExpectSameNodes(expected, back.nodes);
        // Runs to the shorter of the two lists, since a differing node count is reported above
        // without stopping the test.
        for (size_t i = 0; i < files.size() && i < back.nodes.size(); ++i)
            EXPECT_EQ(files[i].contents, std::string(back.data.begin() + back.nodes[i].offset,
                                                     back.data.begin() + back.nodes[i].offset + back.nodes[i].size))
                << files[i].path;
    }

    std::string m_Root;
    core::string m_SavedCurrentDirectory;
};

// Puts the distinct cases into one tree: a file that must be recognised as serialized, nested
// folders, an empty file, an empty folder and data that does not compress. The contents add up to
// 163000 bytes, so with 16384-byte blocks the archive needs at least ten of them, and files cross
// block borders.
std::vector<TreeFile> PlayerDataTree()
{
    return {
        {"globalgamemanagers", SerializedLookingFile(50000), kArchiveNodeSerializedFile},
        {"Managed/Metadata/global-metadata.dat", ToText(ArchiveFixtures::MakeData(70000, 22)), 0},
        {"Managed/", "", 0},
        {"Managed/Metadata/", "", 0},
        {"empty.txt", "", 0},
        {"noise.bin", Noise(40000), 0},
        {"Empty Folder/", "", 0},
        {"level0.resource", ToText(ArchiveFixtures::MakeData(3000, 23)), 0},
    };
}

// Every block compression, with the block info at either end: the archive
// reads back node for node through the engine's reader, extracts to the same
// files, and lists every node.
TEST_F(ArchiveToolTest, PackedArchivesReadBackListAndExtract)
{
    struct Case
    {
        const char* option;
        uint32_t type;
    };
    const Case cases[] = {{nullptr, kCompressionNone},
                          {"--lz4", kCompressionLz4},
                          {"--lz4hc", kCompressionLz4HC},
                          {"--lzma", kCompressionLzma}};
    const std::vector<TreeFile> tree = PlayerDataTree();
    WriteTree("Data", tree);
    for (const Case& test : cases)
        for (bool infoFront : {false, true})
        {
            // The + 2 skips the dashes, so "--lz4" with the info in front gives "lz4-front". Each
            // combination has its own archive and its own extract folder, and no round can pass on
            // what another one left.
            const std::string name =
                std::string(test.option ? test.option + 2 : "none") + (infoFront ? "-front" : "-end");
            SCOPED_TRACE(name);
            std::vector<std::string> arguments = {"pack", PathOf("Data"), PathOf(name + ".ombra3d"), "--block-size",
                                                  "16384"};
            if (test.option)
                arguments.push_back(test.option);
            if (infoFront)
                arguments.push_back("--info-front");
            const Result packed = Run(arguments);
            ASSERT_EQ(packed.status, kExitOk) << packed.err;
            ExpectArchiveHoldsTree(PathOf(name + ".ombra3d"), tree);

            const ArchiveReadBack::Contents back = ArchiveReadBack::Read(PathOf(name + ".ombra3d").c_str());
            bool sawType = false;
            for (const ArchiveBlock& block : back.blocks)
            {
                // A block may also be stored plain, as happens when compressing it would not help.
                // That alone would let an archive without a single compressed block pass, so
                // sawType asks for at least one block of the requested type.
                EXPECT_TRUE(block.flags == test.type || block.flags == kCompressionNone) << block.flags;
                EXPECT_LE(block.uncompressedSize, 16384u);
                sawType = sawType || block.flags == test.type;
            }
            EXPECT_TRUE(sawType);

            const Result listed = Run({"list", PathOf(name + ".ombra3d")});
            ASSERT_EQ(listed.status, kExitOk) << listed.err;
            // Node lines are indented by two spaces, and a folder is looked for with its trailing
            // slash.
            for (const TreeFile& file : tree)
                EXPECT_NE(listed.out.find("  " + file.path), std::string::npos) << file.path;

            const Result extracted = Run({"extract", PathOf(name + ".ombra3d"), PathOf("x-" + name)});
            ASSERT_EQ(extracted.status, kExitOk) << extracted.err;
            for (const TreeFile& file : tree)
            {
                // Folders are checked as such because the empty one holds no file whose presence
                // would prove it.
                const std::string path = PathOf("x-" + name + "/" + file.path);
                if (file.path.back() == '/')
                    EXPECT_TRUE(fs::is_directory(path)) << file.path;
                else
                    EXPECT_EQ(ReadWholeFile(path), file.contents) << file.path;
            }
        }
}

// convert re-packs (or copies) an archive into each compression; the data
// and nodes stay the same.
TEST_F(ArchiveToolTest, ConvertedArchivesHoldTheSameNodes)
{
    const std::vector<TreeFile> tree = PlayerDataTree();
    WriteTree("Data", tree);
    // The input is LZMA, so the LZ4 and LZ4HC rounds have to decode it and encode it again.
    ASSERT_EQ(Run({"pack", PathOf("Data"), PathOf("in.ombra3d"), "--lzma"}).status, kExitOk);
    for (const char* option : {"--lz4", "--lz4hc", "--lzma"})
    {
        SCOPED_TRACE(option);
        // Each round writes to the same output path, so from the second round on convert must also
        // replace an existing archive.
        const Result converted = Run({"convert", PathOf("in.ombra3d"), PathOf("out.ombra3d"), option});
        ASSERT_EQ(converted.status, kExitOk) << converted.err;
        ExpectArchiveHoldsTree(PathOf("out.ombra3d"), tree);
    }
    // No compression option: one plain stream.
    ASSERT_EQ(Run({"convert", PathOf("in.ombra3d"), PathOf("plain.ombra3d")}).status, kExitOk);
    ExpectArchiveHoldsTree(PathOf("plain.ombra3d"), tree);
}

// The archive being written inside the folder it packs is not packed into itself.
TEST_F(ArchiveToolTest, PackLeavesItsOwnOutputOut)
{
    WriteTree("Data", {{"a.txt", "station", 0}});
    ASSERT_EQ(Run({"pack", PathOf("Data"), PathOf("Data/data.ombra3d")}).status, kExitOk);
    // The second run is the one that finds a finished archive in the folder from the start. The
    // expected tree below still holds a.txt alone.
    ASSERT_EQ(Run({"pack", PathOf("Data"), PathOf("Data/data.ombra3d"), "--info-front"}).status, kExitOk);
    ExpectArchiveHoldsTree(PathOf("Data/data.ombra3d"), {{"a.txt", "station", 0}});
}

// Node paths that would leave the destination are refused; the others are written.
TEST_F(ArchiveToolTest, ExtractRefusesPathsThatLeaveTheFolder)
{
    ArchiveFixtures::FsArchive archive;
    const std::string text = "0123456789";
    archive.data.assign(text.begin(), text.end());
    // Each refused node owns one byte of the data and the accepted one the last five, so "56789"
    // in its file shows that refusing the others did not shift its offset.
    archive.nodes = {{"../escaped", 0, 1, 0}, {"/absolute", 1, 1, 0}, {"a/../../b", 2, 1, 0},
                     {"a//b", 3, 1, 0},       {"./c", 4, 1, 0},       {"ok/inside", 5, 5, 0}};
    ArchiveFixtures::Bytes bytes = ArchiveFixtures::BuildFs(archive);
    std::ofstream(PathOf("hostile.ombra3d"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // The destination lies two levels down, so that "../escaped" would land in dest, still inside
    // the temporary folder, where the test can look for it.
    const Result result = Run({"extract", PathOf("hostile.ombra3d"), PathOf("dest/inner")});
    // The fixture has no data checksum either, but a refused node outranks that: the status is
    // kExitFailed and not kExitUnproven, even though the good node was written.
    EXPECT_EQ(result.status, kExitFailed);
    for (const char* refused : {"../escaped", "/absolute", "a/../../b", "a//b", "./c"})
        EXPECT_NE(result.err.find(std::string("refused node '") + refused + "'"), std::string::npos) << refused;
    EXPECT_EQ(ReadWholeFile(PathOf("dest/inner/ok/inside")), "56789");
    EXPECT_FALSE(fs::exists(PathOf("dest/escaped")));
    EXPECT_FALSE(fs::exists(PathOf("b")));
    EXPECT_FALSE(fs::exists("/absolute"));
}

// What is already in the destination is replaced, never written through: a
// hard link or a symbolic link planted under a node's name keeps the file
// it leads to as it was, and nothing partial is left behind.
TEST_F(ArchiveToolTest, ExtractReplacesPlantedLinksInsteadOfWritingThroughThem)
{
    ArchiveFixtures::FsArchive archive;
    const std::string text = "0123456789";
    archive.data.assign(text.begin(), text.end());
    archive.nodes = {{"hard", 0, 5, 0}, {"soft", 5, 5, 0}};
    ArchiveFixtures::Bytes bytes = ArchiveFixtures::BuildFs(archive);
    std::ofstream(PathOf("planted.ombra3d"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    fs::create_directories(PathOf("dest"));
    // The file both links lead to lies outside the destination. Writing through either link would
    // change its text.
    std::ofstream(PathOf("victim"), std::ios::binary) << "keep me";
    fs::create_hard_link(PathOf("victim"), PathOf("dest/hard"));
    fs::create_symlink(PathOf("victim"), PathOf("dest/soft"));

    // The fixture carries no data checksum: extracted, but not proven intact.
    const Result result = Run({"extract", PathOf("planted.ombra3d"), PathOf("dest")});
    EXPECT_EQ(result.status, kExitUnproven) << result.err;
    EXPECT_EQ(ReadWholeFile(PathOf("victim")), "keep me");
    EXPECT_EQ(ReadWholeFile(PathOf("dest/hard")), "01234");
    EXPECT_EQ(ReadWholeFile(PathOf("dest/soft")), "56789");
    EXPECT_FALSE(fs::is_symlink(PathOf("dest/soft")));
    // Two entries are the two nodes; a temporary file left over from the replacing would be a
    // third.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(PathOf("dest")))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

// Damage anywhere in the data of an archive this engine wrote is found by
// verify and stops extract before it writes anything: a flipped byte in a
// stored block (plain, LZ4 and LZMA), a cut or a grown file. An intact one
// verifies; one without a checksum is never called intact.
TEST_F(ArchiveToolTest, VerifyAndExtractNeverPassADamagedArchive)
{
    // a.txt is large enough to hold nearly all of the archive's data, which gives the flipped
    // bytes a wide target. It also sorts first, so it would be the first file extract writes.
    WriteTree("Data", {{"a.txt", ToText(ArchiveFixtures::MakeData(200000, 7)), 0}, {"b.txt", "platform", 0}});
    // One way to damage a good archive, applied to a copy of its bytes in memory.
    struct Damage
    {
        const char* name;
        std::function<void(std::string&)> apply;
    };
    // The flips change a single bit and leave the length as it was, while the last two change only
    // the length. The archives are packed with the info in front, so the cut removes bytes from
    // the end of the data.
    const Damage damages[] = {
        {"a byte flipped early in the data", [](std::string& bytes) { bytes[bytes.size() / 4] ^= 0x20; }},
        {"a byte flipped late in the data", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x01; }},
        {"the end cut off", [](std::string& bytes) { bytes.resize(bytes.size() - 3); }},
        {"bytes appended", [](std::string& bytes) { bytes += "tail"; }},
    };
    for (const char* compression : {"", "--lz4", "--lzma"})
    {
        std::vector<std::string> pack = {"pack", PathOf("Data"), PathOf("good.ombra3d"), "--info-front"};
        if (*compression != '\0')
            pack.push_back(compression);
        ASSERT_EQ(Run(pack).status, kExitOk);
        const Result intact = Run({"verify", PathOf("good.ombra3d")});
        EXPECT_EQ(intact.status, kExitOk) << compression << intact.err;
        EXPECT_NE(intact.out.find("intact"), std::string::npos);
        const std::string good = ReadWholeFile(PathOf("good.ombra3d"));
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(compression) + ": " + damage.name);
            std::string bytes = good;
            damage.apply(bytes);
            std::ofstream(PathOf("bad.ombra3d"), std::ios::binary | std::ios::trunc) << bytes;
            ReportCapture reports;
            EXPECT_EQ(Run({"verify", PathOf("bad.ombra3d")}).status, kExitFailed);
            // Clears what an earlier round may have left, so that a.txt, if it exists afterwards,
            // was written by this extract.
            fs::remove_all(PathOf("out"));
            EXPECT_EQ(Run({"extract", PathOf("bad.ombra3d"), PathOf("out")}).status, kExitFailed);
            EXPECT_FALSE(fs::exists(PathOf("out/a.txt")));
        }
    }

    // An archive from the fixture builder carries no data checksum. Its data reads correctly, yet
    // verify must answer with kExitUnproven and give the reason on the error stream.
    ArchiveFixtures::FsArchive foreign;
    foreign.data = {'a', 'b', 'c'};
    foreign.nodes = {{"abc", 0, 3, 0}};
    const ArchiveFixtures::Bytes bytes = ArchiveFixtures::BuildFs(foreign);
    std::ofstream(PathOf("foreign.ombra3d"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Result unproven = Run({"verify", PathOf("foreign.ombra3d")});
    EXPECT_EQ(unproven.status, kExitUnproven);
    EXPECT_NE(unproven.err.find("cannot be proven intact"), std::string::npos) << unproven.err;
}

// A damaged archive ends every command with the reader's report and status 1.
TEST_F(ArchiveToolTest, DamagedArchivesFailWithTheReadersReport)
{
    WriteTree("Data", {{"a.txt", ToText(ArchiveFixtures::MakeData(5000, 24)), 0}});
    ASSERT_EQ(Run({"pack", PathOf("Data"), PathOf("good.ombra3d"), "--lz4"}).status, kExitOk);
    const std::string good = ReadWholeFile(PathOf("good.ombra3d"));
    std::ofstream(PathOf("junk.ombra3d"), std::ios::binary) << "OmbraFS without its terminator, and more text";
    // Packed without --info-front, the archive has its block info at the end, so the ten missing
    // bytes are taken from there and not from the file data.
    std::ofstream(PathOf("cut.ombra3d"), std::ios::binary) << good.substr(0, good.size() - 10);

    struct Case
    {
        const char* file;
        const char* report;  // the engine's report (null: the tool's own line)
        const char* line;    // the tool's line on the error stream
    };
    // The first two fail in the engine, whose report must name the file; the cut archive is
    // explained by the tool itself on its error stream.
    const Case cases[] = {
        {"junk.ombra3d", "Unable to read header from archive file: ", nullptr},
        {"missing.ombra3d", "Unable to open archive file: ", nullptr},
        {"cut.ombra3d", nullptr, "is cut short"},
    };
    for (const Case& test : cases)
        for (const char* command : {"list", "extract", "convert"})
        {
            SCOPED_TRACE(std::string(command) + " " + test.file);
            // A new capture for each command, so that a report found below belongs to this run.
            ReportCapture reports;
            std::vector<std::string> arguments = {command, PathOf(test.file)};
            // list takes one path only; a second one would turn the expected failure into a usage
            // error.
            if (std::string(command) != "list")
                arguments.push_back(PathOf("out"));
            const Result result = Run(arguments);
            EXPECT_EQ(result.status, kExitFailed);
            if (test.report != nullptr)
            {
                EXPECT_TRUE(reports.Contains(test.report + PathOf(test.file)));
            }
            if (test.line != nullptr)
            {
                EXPECT_NE(result.err.find(test.line), std::string::npos) << result.err;
            }
            // A failed convert must leave no output file. extract ran just before with the same
            // path, so a folder left by that command would fail this check too.
            EXPECT_FALSE(std::string(command) == "convert" && fs::exists(PathOf("out")));
        }
}

// Each mistake must end with kExitUsage and its reason. The paths "a" and "b" are never created,
// so getting this status and not kExitFailed shows that the command line is judged before an
// archive is opened.
TEST_F(ArchiveToolTest, CommandLineMistakesAreUsageErrors)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The block sizes test both ends of the range: 0 and 268435457 lie just outside 1 to
    // 268435456. "12k" and "-5" show that a number with anything else around it is refused as a
    // whole. Some messages are only the beginning of the line, since the check below searches for
    // them as a part.
    const Case cases[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, "unexpected argument 'frobnicate'"},
        {{"list"}, "archive is required"},
        {{"pack", "a"}, "archive is required"},
        {{"list", "a", "--lz4"}, "unknown option '--lz4'"},
        {{"convert", "a", "b", "--info-front"}, "unknown option '--info-front'"},
        {{"pack", "a", "b", "--lz4", "--lzma"}, "give one compression option only"},
        {{"pack", "a", "b", "--fast"}, "unknown option '--fast'"},
        {{"pack", "a", "b", "--block-size"}, "option '--block-size' needs a value"},
        {{"pack", "a", "b", "--block-size", "0"}, "--block-size needs a number of bytes from 1 to 268435456"},
        {{"pack", "a", "b", "--block-size", "268435457"}, "--block-size needs a number"},
        {{"pack", "a", "b", "--block-size", "12k"}, "--block-size needs a number"},
        {{"pack", "a", "b", "--block-size", "-5"}, "--block-size needs a number"},
        {{"list", "a", "b"}, "unexpected argument 'b'"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.message);
        const Result result = Run(test.arguments);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find(std::string("ombra-archive: ") + test.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("ombra-archive"), std::string::npos);
    }
    // Help that was asked for is a success and goes to the normal output, unlike the reasons
    // above.
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_NE(help.out.find("Usage: ombra-archive"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("verify"), std::string::npos) << help.out;
}
}  // namespace archive_tool_tests
