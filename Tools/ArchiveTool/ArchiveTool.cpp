/*
 * Command-line front end that lists, verifies, extracts, packs and converts archives.
 * RunArchiveTool has ParseOptions turn the arguments into an Options, then passes it to one
 * command function, whose bool result becomes the exit status. List, Verify, Extract and Convert
 * open their input through OpenedArchive, which reports success only once the directory is loaded;
 * Extract also runs VerifyData before it creates anything. Pack goes the other way: it sorts the
 * folder's entries first, then streams the files into an ArchiveWriter while a running offset ties
 * each node to its data. VerifyData leaves its "no checksum" result in s_Unproven, which the entry
 * reads after the command returns.
 */
#include "Tools/ArchiveTool/ArchiveTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/System/ProgramOptions.h"
#include "Runtime/CoreServices/Hashing/Checksum.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileFormat.h"
#include "Tools/ArchiveTool/ArchiveToolCompressors.h"

// Sections: the command line; shared helpers; list; extract; pack; convert;
// the entry.

namespace
{
// ---------------------------------------------------------------------------
// The command line

// What the usage adds below the commands and options CLI11 lists.
const char kUsageNotes[] = "\n"
                           "pack stores the files in byte order of their paths, each folder as a directory node;\n"
                           "files with a serialized-file header are marked as serialized files.\n"
                           "\n"
                           "verify decodes every block (each must decode to its recorded size from exactly its\n"
                           "stored bytes) and checks the data against the CRC-32 and length that archives written\n"
                           "by this engine keep in their block info; extract does the same before it writes\n"
                           "anything. Archives without that checksum (written elsewhere, and the older layouts)\n"
                           "cannot be proven intact: their damage shows only where a block no longer decodes.\n"
                           "\n"
                           "Exit status: 0 done, 1 an archive or file could not be read or written (or is damaged),\n"
                           "2 usage error, 3 done but the archive could not be proven intact (no checksum).\n";

constexpr uint32_t kDefaultBlockSize = 131072;

// ParseOptions fills this through callbacks and the command functions only read it. The defaults
// describe an uncompressed archive with its block info at the end.
struct Options
{
    std::string command;
    // Positional arguments in the order the command's table row names them: paths[0] is what is
    // read, paths[1], where the command has one, is what is written. The commands index without
    // checking the size because ParseOptions marks each path as required.
    std::vector<std::string> paths;
    uint32_t compression = kCompressionNone;
    // Goes with `compression` and is set together with it. Pack passes it to the writer; Convert
    // hands over only the compression and the block size.
    uint32_t level = 0;
    bool infoFront = false;
    uint32_t blockSize = kDefaultBlockSize;
};

// The two streams of a run. Results such as the listing go to `out`, diagnostics to `err`, so a
// caller can capture one without the other.
struct Output
{
    std::FILE* out;
    std::FILE* err;

    // Prints one prefixed line on err and returns false in every case, so a caller can report and
    // fail in a single `return io.Fail(...)` or `ok = io.Fail(...)`. The attribute counts the
    // implicit `this` as argument 1, which makes the format string 2 and its values start at 3.
    __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...) const
    {
        std::va_list args;
        va_start(args, format);
        std::fputs("ombra-archive: ", err);
        std::vfprintf(err, format, args);
        std::fputc('\n', err);
        va_end(args);
        return false;
    }
};

// Accepts a plain decimal number from 1 to kMaxArchiveDecodedSize and leaves `size` untouched
// otherwise. "65536" gives 65536; "64k" fails because parsing stops at the 'k', and "" fails
// because no digit was consumed.
bool ParseBlockSize(const char* text, uint32_t& size)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The sign is tested separately because strtoull accepts "-1" and wraps it to a huge unsigned
    // value. The upper limit also keeps the narrowing to uint32_t below from losing bits.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value == 0 || value > kMaxArchiveDecodedSize)
        return false;
    size = uint32_t(value);
    return true;
}

// The commands: their paths (named for the usage) and the options they take.
struct Command
{
    const char* name;
    const char* description;
    std::vector<const char*> paths;
    bool compression;
    bool infoFront;
};
// ParseOptions builds one subcommand per row. A new row also needs a branch in RunArchiveTool,
// where a name that is not compared explicitly ends up in Convert.
const Command kCommands[] = {
    {"list", "Print the archive's header, blocks and nodes", {"archive"}, false, false},
    {"verify", "Check that the archive is intact (exit status 0 only then)", {"archive"}, false, false},
    {"extract", "Verify, then write every node of the archive below the folder", {"archive", "folder"}, false, false},
    {"pack", "Pack the folder's files into an \"OmbraFS\" archive", {"folder", "archive"}, true, true},
    {"convert", "Copy or re-pack an archive as the engine does with downloads", {"input", "output"}, true, false},
};

// The command line read into `options`: -1 to go on, else the exit code
// (help and version printed on out, mistakes on err).
int ParseOptions(int argc, const char* const* argv, Options& options, const Output& io)
{
    ProgramOptions commandLine("ombra-archive", "Packs, lists, verifies, extracts and converts archives.");
    CLI::App& app = commandLine.App();
    app.footer(kUsageNotes);
    app.require_subcommand(1);
    // Collects the compression flags seen. The callbacks below hold a reference to it, so it has
    // to stay alive until Parse has run.
    std::vector<std::string> compressions;
    for (const Command& command : kCommands)
    {
        // Everything added from here on belongs to this subcommand alone, so "list --lz4" is a
        // usage error while "pack --lz4" is accepted.
        CLI::App* sub = app.add_subcommand(command.name, command.description);
        sub->callback([&options, name = command.name] { options.command = name; });
        for (const char* path : command.paths)
            sub->add_option_function<std::string>(
                   path, [&options](const std::string& value) { options.paths.push_back(value); }, "")
                ->type_name("PATH")
                ->required();
        if (command.compression)
        {
            // The three flags append to one list instead of setting the compression directly, so
            // that a combination such as "--lz4 --lzma" can be noticed after parsing rather than
            // the last one silently winning.
            for (const char* flag : {"--lz4", "--lz4hc", "--lzma"})
                sub->add_flag_callback(
                    flag, [&compressions, flag] { compressions.push_back(flag); }, "Block compression (default: none)");
            sub->add_option_function<std::string>(
                   "--block-size",
                   [&options](const std::string& text) {
                       if (!ParseBlockSize(text.c_str(), options.blockSize))
                           throw CLI::ValidationError("--block-size needs a number of bytes from 1 to " +
                                                      std::to_string(uint32_t(kMaxArchiveDecodedSize)));
                   },
                   "Bytes of data per block (default: 131072)")
                ->type_name("N");
        }
        if (command.infoFront)
            sub->add_flag("--info-front", options.infoFront, "Block info in front of the data, not at the end");
    }
    // The callbacks fill `options` and `compressions` during this call, so neither may be looked
    // at before it. A result of 0 or more ends the run, which includes a successful help request.
    if (const int exitCode = commandLine.Parse(argc, argv, io.out, io.err); exitCode >= 0)
        return exitCode;
    if (compressions.size() > 1)
        return commandLine.Fail("give one compression option only", io.err);
    if (!compressions.empty())
    {
        // Exactly one flag is left at this point. With "--lz4hc" the chain below picks
        // kCompressionLz4HC and level 9; whatever is neither of the two lz4 flags must be
        // "--lzma".
        const std::string& flag = compressions.front();
        options.compression = flag == "--lz4"     ? kCompressionLz4
                              : flag == "--lz4hc" ? kCompressionLz4HC
                                                  : kCompressionLzma;
        // lz4's own default levels: fast LZ4, level 9 for LZ4HC, preset 5 for LZMA.
        options.level = flag == "--lz4" ? 1 : flag == "--lz4hc" ? 9 : 5;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Shared helpers

// An opened archive reader, released at the end of the scope.
class OpenedArchive
{
public:
    // The reader exists from construction on, before any file is open, so the destructor has to
    // release it even when Open was never called or failed.
    OpenedArchive() : m_Reader(OMBRA_NEW(ArchiveStorageReader, kMemFile)()) {}
    ~OpenedArchive()
    {
        // ReleaseFile is called only after a successful open of the file, and before Release gives
        // up the reader itself. Copying is deleted below because two owners would each do this for
        // the same reader.
        if (m_Opened)
            m_Reader->ReleaseFile();
        m_Reader->Release();
    }
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // The reader reports an archive it cannot open or parse; a truncated one
    // it leaves unreported, so the tool says it.
    bool Open(const std::string& path, const Output& io)
    {
        // The result has three cases: 0 is an open archive, above 0 a truncated one, and below 0 a
        // failure the reader has already reported.
        const int result = m_Reader->Open(path.c_str(), 0);
        m_Opened = result == 0;
        if (result > 0)
            io.Fail("'%s' is cut short: the archive's header or block info is not all there", path.c_str());
        if (!m_Opened)
            return false;
        // When this fails, m_Opened stays true, so the destructor still closes the file.
        return LoadDirectory(path, io);
    }

    // The reference is valid only as long as this object lives. Use it after Open has returned
    // true, since the nodes are not complete before that.
    ArchiveStorageReader& Reader() { return *m_Reader; }

private:
    // Layouts that keep the directory at the start of their data have it
    // once that part has been read.
    bool LoadDirectory(const std::string& path, const Output& io)
    {
        std::vector<uint8_t> piece(65536);
        // Reads forward in steps of at most 64 KiB and stops as soon as the directory is there;
        // the bytes themselves are dropped. When it is already loaded after Open, nothing is read.
        // With 100000 bytes of data the steps would be 65536 and then 34464.
        for (uint64_t at = 0; !m_Reader->IsDirectoryLoaded() && at < m_Reader->GetDataSize();)
        {
            uint64_t got = 0;
            const uint64_t want = std::min<uint64_t>(piece.size(), m_Reader->GetDataSize() - at);
            // A read that succeeds with 0 bytes has to end the loop too, otherwise `at` would stop
            // advancing and the loop would never finish. The check after the loop turns it into an
            // error.
            if (!m_Reader->Read(at, want, piece.data(), got) || got == 0)
                break;
            at += got;
        }
        if (!m_Reader->IsDirectoryLoaded())
            return io.Fail("cannot read the directory of '%s'", path.c_str());
        return true;
    }

    ArchiveStorageReader* m_Reader;
    // True once the reader holds an open file; it tells the destructor whether there is a file to
    // release.
    bool m_Opened = false;
};

const char* CompressionName(uint32_t type)
{
    switch (type)
    {
    case kCompressionNone: return "none";
    case kCompressionLzma: return "lzma";
    case kCompressionLz4: return "lz4";
    case kCompressionLz4HC: return "lz4hc";
    default: return "unknown";
    }
}

// Removes the output and its ".tmp" sibling after a failed Pack or Convert. The error_code
// overloads do not throw, and a file that was never created is no problem here.
void RemovePartialOutput(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + ".tmp", ignored);
}

// ---------------------------------------------------------------------------
// list

bool List(const Options& options, const Output& io)
{
    const std::string& path = options.paths[0];
    OpenedArchive archive;
    if (!archive.Open(path, io))
        return false;
    ArchiveStorageReader& reader = archive.Reader();
    const ArchiveStorageHeader& header = reader.GetHeader();

    std::fprintf(io.out, "archive     %s\n", path.c_str());
    std::fprintf(io.out, "signature   %s, format version %u\n", header.signature.c_str(), header.version);
    std::fprintf(io.out, "written by  %s / %s\n", header.generatorVersion.c_str(), header.engineVersion.c_str());
    std::fprintf(io.out, "size        %llu bytes\n", (unsigned long long)header.archiveSize);
    // The block info size and position are printed only for this signature, the same one for which
    // VerifyData compares the header's archive size with the file.
    if (header.signature == OMBRA_ARCHIVE_SIGNATURE_FS)
        std::fprintf(io.out, "block info  %u bytes, %s\n", header.uncompressedBlockInfoSize,
                     (header.flags & kArchiveBlockInfoAtEnd) ? "at the end" : "in front of the data");

    const dynamic_array<ArchiveBlock>& blocks = reader.GetBlockInfo().blocks;
    uint64_t stored = 0;
    // One counter per known compression type plus a last one for everything else. The min below
    // sends an out-of-range type from the archive to that last slot instead of past the end of the
    // array.
    size_t perType[kCompressionTypeCount + 1] = {};
    size_t streamed = 0;
    for (const ArchiveBlock& block : blocks)
    {
        stored += block.storedSize;
        ++perType[std::min<uint32_t>(block.GetCompressionType(), kCompressionTypeCount)];
        streamed += block.IsStreamed() ? 1 : 0;
    }
    std::fprintf(io.out, "blocks      %zu (", blocks.size());
    // Empty before the first type and ", " afterwards. Three lz4 blocks, one of them streamed,
    // print as "3 (lz4 3, 1 streamed)", and an archive without blocks as "0 (0 streamed)".
    const char* separator = "";
    for (uint32_t type = 0; type <= kCompressionTypeCount; ++type)
        if (perType[type] != 0)
        {
            std::fprintf(io.out, "%s%s %zu", separator, CompressionName(type), perType[type]);
            separator = ", ";
        }
    std::fprintf(io.out, "%s%zu streamed), %llu bytes of data stored in %llu\n", separator, streamed,
                 (unsigned long long)reader.GetDataSize(), (unsigned long long)stored);

    const ArchiveNodeList& nodes = reader.GetNodes();
    std::fprintf(io.out, "nodes       %zu\n", nodes.size());
    std::fprintf(io.out, "%14s %14s %6s  %s\n", "offset", "size", "flags", "path");
    for (const ArchiveNode& node : nodes)
        std::fprintf(io.out, "%14llu %14llu %6x  %s%s\n", (unsigned long long)node.offset,
                     (unsigned long long)node.size, node.flags, node.path.c_str(),
                     (node.flags & kArchiveNodeDirectory) ? "/" : "");
    return true;
}

// ---------------------------------------------------------------------------
// verify

enum class DataCheck
{
    // All data decoded, and both its length and its CRC-32 match the values kept in the block
    // info.
    Intact,
    // Every block decodes, but the archive carries no checksum to compare with.
    Unproven,
    // The file size, a block or the checksum does not fit. Extract writes nothing in this case.
    Damaged,
};

// Set when a command could not prove the data intact: it ends with
// kExitUnproven instead of kExitOk.
bool s_Unproven = false;

// Reads the whole data stream (every block decoded, each checked by the
// reader against its recorded sizes) and compares it with the data checksum
// of the block info. Says on err why the data is not proven intact.
DataCheck VerifyData(OpenedArchive& archive, const std::string& path, const Output& io)
{
    ArchiveStorageReader& reader = archive.Reader();
    const ArchiveStorageHeader& header = reader.GetHeader();
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(path, error);
    // Catches a cut or extended file before the costly decoding starts. If the size cannot be
    // queried, the check is skipped and the data pass below decides.
    if (!error && header.signature == OMBRA_ARCHIVE_SIGNATURE_FS && fileSize != header.archiveSize)
    {
        io.Fail("'%s' is damaged: its header says %llu bytes, the file has %llu", path.c_str(),
                (unsigned long long)header.archiveSize, (unsigned long long)fileSize);
        return DataCheck::Damaged;
    }
    ArchiveDataChecksum expected;
    // `expected` is meaningful only when this returns true. Without a checksum the loop below
    // still runs, because decoding is then the only way to find damage.
    const bool hasChecksum = DecodeArchiveDataChecksum(reader.GetBlockInfo().hash, expected);
    std::vector<uint8_t> piece(4 << 20);
    uint32_t crc = CRC32Begin();
    const uint64_t size = reader.GetDataSize();
    for (uint64_t at = 0; at < size;)
    {
        uint64_t got = 0;
        const uint64_t want = std::min<uint64_t>(piece.size(), size - at);
        // A short read counts as damage here: `want` never goes past the end of the data, so every
        // byte asked for has to come back.
        if (!reader.Read(at, want, piece.data(), got) || got != want)
        {
            io.Fail("'%s' is damaged: its data cannot be decoded at byte %llu of %llu", path.c_str(),
                    (unsigned long long)at, (unsigned long long)size);
            return DataCheck::Damaged;
        }
        crc = CRC32Update(crc, piece.data(), size_t(got));
        at += got;
    }
    if (!hasChecksum)
    {
        io.Fail("'%s' cannot be proven intact: its blocks decode, but it carries no data checksum (it was not "
                "written by this engine's archive writer)",
                path.c_str());
        s_Unproven = true;
        return DataCheck::Unproven;
    }
    // The length is compared as well as the CRC, so data of another size is rejected whatever its
    // CRC is.
    if (expected.size != size || CRC32End(crc) != expected.crc)
    {
        io.Fail("'%s' is damaged: its data does not match the checksum it was written with", path.c_str());
        return DataCheck::Damaged;
    }
    return DataCheck::Intact;
}

bool Verify(const Options& options, const Output& io)
{
    const std::string& path = options.paths[0];
    OpenedArchive archive;
    if (!archive.Open(path, io))
        return false;
    const DataCheck check = VerifyData(archive, path, io);
    // An unproven archive returns true on purpose. False would make RunArchiveTool answer
    // kExitFailed, while true lets s_Unproven select kExitUnproven.
    if (check != DataCheck::Intact)
        return check == DataCheck::Unproven;
    std::fprintf(io.out, "%s: intact (%llu bytes of data, %zu nodes)\n", path.c_str(),
                 (unsigned long long)archive.Reader().GetDataSize(), archive.Reader().GetNodes().size());
    return true;
}

// ---------------------------------------------------------------------------
// extract

// A node path the tool may create below the destination: relative, and
// without empty, "." or ".." components (so it cannot leave the folder), and
// without a NUL inside it.
bool IsSafeNodePath(const core::string& path)
{
    // The strlen comparison finds an embedded NUL: the system calls would see only the part before
    // it, so the path checked here and the path created would differ.
    if (path.empty() || std::strlen(path.c_str()) != path.size() || path[0] == '/')
        return false;
    size_t start = 0;
    // The loop runs while start <= size, not < size, so that a trailing slash yields one more,
    // empty component. "a/b" passes with "a" and "b"; "a/" is refused at start 2, as is "a//b" at
    // its middle component.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        const core::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Splits a safe node path into its components.
std::vector<std::string> Components(const core::string& path)
{
    std::vector<std::string> parts;
    std::string text(path.c_str());
    size_t start = 0;
    for (size_t end; (end = text.find('/', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Opens (creating when missing) the folder of every component but the last,
// below the destination folder, never following a symbolic link. -1 on failure.
int OpenParentFolder(int destination, const std::vector<std::string>& parts, size_t count)
{
    // Working on a duplicate lets each round close the folder it leaves without closing the
    // caller's descriptor. With a count of 0 the duplicate itself is returned.
    int folder = dup(destination);
    for (size_t i = 0; i < count && folder >= 0; ++i)
    {
        // EEXIST does not say what is there: it may be a folder, a file or a link. The openat
        // below settles it, since O_DIRECTORY and O_NOFOLLOW make it fail for the latter two.
        if (mkdirat(folder, parts[i].c_str(), 0755) != 0 && errno != EEXIST)
        {
            close(folder);
            return -1;
        }
        // Each component is opened relative to the one before, not through a joined path, so
        // O_NOFOLLOW applies to every level and not just to the last one. A failure gives -1,
        // which ends the loop and is returned.
        const int next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    return folder;
}

// Names the files being written apart within one run.
uint64_t s_PartialFiles = 0;

// Creates the folder of a directory node, or writes a file node in pieces and gives it its real
// name as the last step. `piece` is a scratch buffer that Extract shares between nodes to avoid an
// allocation for each.
bool ExtractNode(ArchiveStorageReader& reader, const ArchiveNode& node, int destination, std::vector<uint8_t>& piece,
                 const Output& io)
{
    const std::vector<std::string> parts = Components(node.path);
    const bool directory = (node.flags & kArchiveNodeDirectory) != 0;
    // For "a/b/c" as a file this opens "a/b" and leaves "c" to be written; as a directory node it
    // creates and opens "a/b/c" itself, and nothing more is needed.
    const int parent = OpenParentFolder(destination, parts, directory ? parts.size() : parts.size() - 1);
    if (parent < 0)
        return io.Fail("cannot create the folder of node '%s': %s", node.path.c_str(), std::strerror(errno));
    if (directory)
    {
        close(parent);
        return true;
    }
    // Never written through what is already there (a hard link planted in
    // the folder would carry the bytes to a file elsewhere, a link would be
    // followed): a new file beside it, renamed over the name at the end.
    const std::string partial =
        "." + parts.back() + ".extracting-" + std::to_string(getpid()) + "-" + std::to_string(s_PartialFiles++);
    // With process id 4242, the first file "c" of a run is written as ".c.extracting-4242-0".
    // O_EXCL makes the call fail if that name already exists, so the file is always a new one.
    const int file = openat(parent, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0)
    {
        // Kept because close may change errno before the message is built.
        const int openError = errno;
        close(parent);
        return io.Fail("cannot write node '%s': %s", node.path.c_str(), std::strerror(openError));
    }

    bool ok = true;
    // A node of size 0 skips the loop and becomes an empty file. Node offsets count from the start
    // of the archive's decoded data, so `at` is simply added.
    for (uint64_t at = 0; ok && at < node.size;)
    {
        const uint64_t want = std::min<uint64_t>(piece.size(), node.size - at);
        uint64_t got = 0;
        if (!reader.Read(node.offset + at, want, piece.data(), got) || got != want)
            ok = io.Fail("cannot read node '%s' from the archive", node.path.c_str());
        else if (write(file, piece.data(), got) != ssize_t(got))
            ok = io.Fail("cannot write node '%s': %s", node.path.c_str(), std::strerror(errno));
        at += got;
    }
    // The descriptor is closed whatever happened before, but a close error is reported only if
    // nothing else was, which keeps it to one message per node.
    if (close(file) != 0 && ok)
        ok = io.Fail("cannot write node '%s': %s", node.path.c_str(), std::strerror(errno));
    // Happens only after every byte was written and the file closed, so the final name never shows
    // a half-written node from this run. An existing file of that name is replaced as a directory
    // entry; its content is not touched.
    if (ok && renameat(parent, partial.c_str(), parent, parts.back().c_str()) != 0)
        ok = io.Fail("cannot write node '%s': %s", node.path.c_str(), std::strerror(errno));
    // Also covers a failed rename, so the temporary name does not stay behind.
    if (!ok)
        unlinkat(parent, partial.c_str(), 0);
    close(parent);
    return ok;
}

bool Extract(const Options& options, const Output& io)
{
    OpenedArchive archive;
    // Nothing is written from a damaged archive; one without a checksum is
    // extracted, and the command ends with kExitUnproven.
    if (!archive.Open(options.paths[0], io) || VerifyData(archive, options.paths[0], io) == DataCheck::Damaged)
        return false;
    const std::string& folder = options.paths[1];
    std::error_code error;
    // The error is not looked at here; if the folder is not there afterwards, the open below fails
    // and reports it.
    std::filesystem::create_directories(folder, error);
    const int destination = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (destination < 0)
        return io.Fail("cannot open the folder '%s': %s", folder.c_str(), std::strerror(errno));

    std::vector<uint8_t> piece(4 << 20);
    bool ok = true;
    for (const ArchiveNode& node : archive.Reader().GetNodes())
    {
        // Has to come before ExtractNode, whose Components call relies on it. A refused node makes
        // the command fail, but the other nodes are still written.
        if (!IsSafeNodePath(node.path))
        {
            // Shown up to a NUL; the node is not written.
            ok = io.Fail("refused node '%s': its path is not a plain relative path inside the folder",
                         node.path.c_str());
            continue;
        }
        // ExtractNode stands to the left of && so that it still runs after an earlier node has
        // failed; the other way round, the first failure would skip all later nodes.
        ok = ExtractNode(archive.Reader(), node, destination, piece, io) && ok;
    }
    close(destination);
    return ok;
}

// ---------------------------------------------------------------------------
// pack

struct PackEntry
{
    // Path below the packed folder with '/' as separator; it is the sort key and becomes the
    // node's path in the archive.
    std::string relative;
    std::filesystem::path path;
    bool directory;
};

// Whether the file starts with a plausible serialized-file header: the size
// it states is its own size, and its metadata and data lie inside it.
bool HasSerializedFileHeader(const std::filesystem::path& path, uint64_t size)
{
    if (size < kSerializedFileHeaderSize)
        return false;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    uint8_t bytes[kSerializedFileHeaderSize];
    // The global qualifier is needed: the variable is already in scope in its own initializer and
    // hides the function.
    const bool read = ::read(file, bytes, sizeof(bytes)) == ssize_t(sizeof(bytes));
    close(file);
    if (!read)
        return false;
    const SerializedFileHeader header = DecodeSerializedFileHeader(bytes);
    // dataOffset may equal the size, which is a file with no data after its metadata, whereas
    // metadataSize has to be smaller because the header takes up room too.
    return header.fileSize == size && header.version >= 2 && header.version <= kNewestSerializedFileVersion &&
           header.metadataSize < size && header.dataOffset <= size;
}

bool CollectEntries(const std::string& folder, const std::string& output, std::vector<PackEntry>& entries,
                    const Output& io)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return io.Fail("'%s' is not a folder", folder.c_str());
    // The archive (and its temporary file) may be written inside the folder.
    const std::filesystem::path outputPath = std::filesystem::weakly_canonical(output, error);
    const std::filesystem::path temporaryPath = std::filesystem::weakly_canonical(output + ".tmp", error);

    std::filesystem::recursive_directory_iterator it(folder, error), end;
    if (error)
        return io.Fail("cannot read the folder '%s': %s", folder.c_str(), error.message().c_str());
    for (; it != end; it.increment(error))
    {
        if (error)
            return io.Fail("cannot read the folder '%s': %s", folder.c_str(), error.message().c_str());
        const std::filesystem::path& path = it->path();
        const std::string relative = std::filesystem::relative(path, folder, error).generic_string();
        // is_directory follows links, hence the second test: a link to a folder is not entered as
        // a directory and ends in the "skipped" message. A link to a regular file is packed with
        // the content of its target.
        if (it->is_directory(error) && !it->is_symlink(error))
            entries.push_back({relative, path, true});
        else if (it->is_regular_file(error))
        {
            const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
            if (canonical != outputPath && canonical != temporaryPath)
                entries.push_back({relative, path, false});
        }
        else
            std::fprintf(io.err, "ombra-archive: skipped '%s': not a file or folder\n", path.c_str());
    }
    // The directory walk has no fixed order, so sorting is what makes the node order repeatable. A
    // folder comes before its contents, since "a" is a prefix of "a/x", but "a-b" sorts between
    // the two because '-' is below '/'.
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.relative < b.relative; });
    return true;
}

// Streams one file into the writer's current block run and returns in `size` the bytes actually
// read. Pack uses that count for the node and the next offset, so they match the stored data even
// if the file changes meanwhile. Expects a non-empty buffer.
bool AddFile(ArchiveWriter& writer, const PackEntry& entry, std::vector<uint8_t>& buffer, uint64_t& size,
             const Output& io)
{
    const int file = open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return io.Fail("cannot read '%s': %s", entry.path.c_str(), std::strerror(errno));
    size = 0;
    bool ok = true;
    for (;;)
    {
        // Whole buffers of whole blocks go to the writer without a copy.
        size_t filled = 0;
        ssize_t got = 0;
        // read may return less than asked for, so the buffer is refilled until it is full or the
        // file ends. Without this, a short read would be taken for the end of the file below.
        while (filled < buffer.size() && (got = ::read(file, buffer.data() + filled, buffer.size() - filled)) > 0)
            filled += size_t(got);
        if (got < 0)
        {
            ok = io.Fail("cannot read '%s': %s", entry.path.c_str(), std::strerror(errno));
            break;
        }
        // Reached by an empty file, and by one whose length is an exact multiple of the buffer,
        // where the previous round could not yet tell that the file had ended.
        if (filled == 0)
            break;
        if (!writer.AddData(buffer.data(), filled))
        {
            ok = false;
            break;
        }
        size += filled;
        // A buffer that is not full means the end of the file was reached, which saves one more
        // read.
        if (filled < buffer.size())
            break;
    }
    close(file);
    return ok;
}

bool Pack(const Options& options, const Output& io)
{
    const std::string& folder = options.paths[0];
    const std::string& output = options.paths[1];
    std::vector<PackEntry> entries;
    if (!CollectEntries(folder, output, entries, io))
        return false;

    ArchiveWriter writer(&CreateArchiveToolCompressor);
    // The writer is used in a fixed order: Create, BeginBlock, then data and nodes, then Finalize.
    // BeginBlock is called once, so all files share one compression and block size.
    if (!writer.Create(output.c_str(), options.infoFront) ||
        !writer.BeginBlock(false, options.compression, options.level, options.blockSize))
    {
        RemovePartialOutput(output);
        return io.Fail("cannot pack '%s' into '%s'", folder.c_str(), output.c_str());
    }
    // The largest multiple of the block size that fits into 8 MiB, but at least one block. The
    // default 131072 gives 64 blocks, 8388608 bytes; 3000000 gives 2 blocks, 6000000 bytes; for 16
    // MiB the division yields 0 and max picks the block size.
    const size_t bufferSize = std::max<size_t>(options.blockSize, (8u << 20) / options.blockSize * options.blockSize);
    std::vector<uint8_t> buffer(bufferSize);
    // Position in the archive's data where the next file starts. Files of 10 and 5 bytes get
    // offsets 0 and 10; a directory has size 0 and does not move it.
    uint64_t offset = 0;
    for (const PackEntry& entry : entries)
    {
        uint64_t size = 0;
        uint32_t flags = kArchiveNodeDirectory;
        if (!entry.directory)
        {
            if (!AddFile(writer, entry, buffer, size, io))
            {
                RemovePartialOutput(output);
                return io.Fail("cannot pack '%s' into '%s'", folder.c_str(), output.c_str());
            }
            // Tested after AddFile because it needs the final size.
            flags = HasSerializedFileHeader(entry.path, size) ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        }
        if (!writer.AddNode(entry.relative.c_str(), flags, offset, size))
        {
            RemovePartialOutput(output);
            return io.Fail("cannot pack '%s' into '%s'", folder.c_str(), output.c_str());
        }
        offset += size;
    }
    if (!writer.Finalize(nullptr))
    {
        RemovePartialOutput(output);
        return io.Fail("cannot pack '%s' into '%s'", folder.c_str(), output.c_str());
    }
    return true;
}

// ---------------------------------------------------------------------------
// convert

class ConvertListener final : public IArchiveStorageConverterListener
{
public:
    ConvertListener(const Options& options) : m_Options(options) {}

    // Names the output only once the converter has a reader for the input. The result of SetOutput
    // is passed back to the converter.
    bool ReaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.SetOutput(m_Options.paths[1].c_str(), m_Options.compression, m_Options.blockSize);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }

private:
    // A reference, so the Options must outlive the listener; in Convert they belong to the caller.
    const Options& m_Options;
};

bool Convert(const Options& options, const Output& io)
{
    const std::string& input = options.paths[0];
    const std::string& output = options.paths[1];
    {
        // A damaged input is refused up front, with the reader's own report.
        OpenedArchive archive;
        if (!archive.Open(input, io))
            return false;
    }
    const int file = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return io.Fail("cannot read '%s': %s", input.c_str(), std::strerror(errno));

    ConvertListener listener(options);
    bool ok = true;
    {
        // Lives in its own scope so that it is destroyed before RemovePartialOutput runs.
        ArchiveStorageConverter converter(&listener, false, &CreateArchiveToolCompressor);
        std::vector<uint8_t> piece(1 << 20);
        for (;;)
        {
            const ssize_t got = ::read(file, piece.data(), piece.size());
            if (got < 0)
                ok = io.Fail("cannot read '%s': %s", input.c_str(), std::strerror(errno));
            if (got <= 0)
                break;
            // The pieces are plain 1 MiB cuts of the file and need not line up with blocks. A
            // negative result is a failure; anything else means that more input can follow.
            if (converter.ProcessData(piece.data(), size_t(got)) < 0)
            {
                ok = false;
                break;
            }
        }
        // End completes the conversion and is skipped after an error. An input that was read in
        // full still fails if End does.
        ok = ok && converter.End(nullptr);
    }
    close(file);
    if (!ok)
    {
        RemovePartialOutput(output);
        return io.Fail("cannot convert '%s' into '%s'", input.c_str(), output.c_str());
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// The entry

int RunArchiveTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    const Output io = {out, err};
    // The flag is static, so without this a second run in the same process would inherit the
    // result of the first.
    s_Unproven = false;
    Options options;
    if (const int exitCode = ParseOptions(argc, argv, options, io); exitCode >= 0)
        return exitCode;
    bool ok = false;
    // ParseOptions guarantees exactly one command from the table, so the final else can only be
    // "convert".
    if (options.command == "list")
        ok = List(options, io);
    else if (options.command == "verify")
        ok = Verify(options, io);
    else if (options.command == "extract")
        ok = Extract(options, io);
    else if (options.command == "pack")
        ok = Pack(options, io);
    else
        ok = Convert(options, io);
    std::fflush(out);
    // Failure is tested first: an archive without a checksum that also had a refused node ends
    // with kExitFailed, not kExitUnproven.
    return !ok ? kExitFailed : s_Unproven ? kExitUnproven : kExitOk;
}
