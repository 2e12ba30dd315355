// Writing and checking the metadata file.

#include "Platform/Quarn/Metadata/MetadataFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"
#include "Platform/System/StoredFiles.h"

namespace quarn
{
namespace
{

constexpr char kMagic[8] = {'Q', 'U', 'A', 'R', 'N', 'M', 'D', '\0'};
constexpr std::uint32_t kVersion = 1;
// Magic, version, text length and checksum make 24 bytes, at offsets 0, 8, 12 and 16.
// CheckMetadataFile reads the fields by these numbers, so both must change together with
// WriteMetadataFile.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8;

// 64-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64. Bytes
// are taken as unsigned, since a sign-extended character above 127 would give another hash where
// char is signed.
std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Only classes that exist in every program linking the same code: registered
// ones, not arrays or generic instances made on demand.
bool Described(const Class* k)
{
    // The walk covers the enclosing classes too, so a plain class nested in a generic one is also
    // left out.
    for (const Class* c = k; c; c = c->declaringType)
        if (c->IsArray() || c->IsGenericInstance() || c->isGenericDefinition)
            return false;
    return true;
}

// The description is made at every start (the check) and runs through every
// class: it is appended piece by piece into one string, without streams or
// temporary names.
void AppendFullName(std::string& out, const Class* k)
{
    // Only the outermost class writes its namespace; nested ones follow after a slash. Inner
    // declared in Outer of namespace Game becomes "Game.Outer/Inner", and generic arguments follow
    // in brackets, as in "[Game.A,Game.B]".
    if (k->declaringType)
    {
        AppendFullName(out, k->declaringType);
        out += '/';
    }
    else if (!k->namespaze.empty())
    {
        out += k->namespaze;
        out += '.';
    }
    out += k->name;
    if (!k->genericArguments.empty())
    {
        out += '[';
        for (std::size_t i = 0; i < k->genericArguments.size(); ++i)
        {
            if (i)
                out += ',';
            AppendFullName(out, k->genericArguments[i]);
        }
        out += ']';
    }
}

void AppendTypeName(std::string& out, const TypeInfo& type)
{
    AppendFullName(out, type.klass);
    if (type.byRef)
        out += '&';
}

template <class Integer>
void AppendNumber(std::string& out, Integer value, int base = 10)
{
    // Room for any 64-bit value in base 10 (at most 20 characters with the sign) or base 16.
    // to_chars writes no terminator, hence the append by range.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value, base).ptr;
    out.append(text, end);
}

void AppendHex(std::string& out, std::uint32_t value)
{
    out += "0x";
    AppendNumber(out, value, 16);
}

// Appends one header line for the class, then an indented line for each interface, field and
// method, in the order the class stores them. Reordering members therefore changes the text, and
// with it the result of the check, even if nothing else differs.
void DescribeClass(std::string& out, Class* k)
{
    k->Describe();
    out += "class ";
    out += detail::ImageOf(k)->name;
    out += ' ';
    AppendFullName(out, k);
    out += " parent=";
    if (k->parent)
        AppendFullName(out, k->parent);
    else
        out += '-';
    out += " kind=";
    AppendNumber(out, static_cast<int>(k->kind));
    out += " flags=";
    AppendHex(out, k->flags);
    out += " size=";
    AppendNumber(out, k->instanceSize);
    out += " value=";
    AppendNumber(out, k->valueSize);
    out += '\n';
    for (Class* i : k->interfaces)
    {
        out += "  implements ";
        AppendFullName(out, i);
        out += '\n';
    }
    for (const FieldInfo* f : k->fields)
    {
        out += "  field ";
        out += f->name;
        out += ' ';
        AppendTypeName(out, f->type);
        out += " offset=";
        AppendNumber(out, f->offset);
        out += " flags=";
        AppendHex(out, f->flags);
        out += '\n';
    }
    for (const MethodInfo* m : k->methods)
    {
        out += "  method ";
        out += m->name;
        out += '(';
        for (std::size_t p = 0; p < m->parameters.size(); ++p)
        {
            if (p)
                out += ',';
            AppendTypeName(out, m->parameters[p]);
        }
        out += ") ";
        AppendTypeName(out, m->returnType);
        out += " flags=";
        AppendHex(out, m->flags);
        out += '\n';
    }
}

void PutU32(std::string& out, std::uint32_t v)
{
    // Shifting fixes the order as little-endian on any host: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
// Rebuilds the number from its highest byte down, undoing PutU32 and PutU64. The caller must have
// checked that the bytes exist. Without the unsigned cast, a byte of 0x80 or more could
// sign-extend and set all the higher bits.
std::uint64_t GetLittleEndian(const std::string& in, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

MetadataCheck ReportMismatch(const std::string& path, const std::string& stored, const std::string& live)
{
    std::vector<std::string> a = Lines(stored), b = Lines(live);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string fileLine = i < a.size() ? a[i] : "(end)";
    std::string codeLine = i < b.size() ? b[i] : "(end)";
    Report(
        LogSeverity::Error,
        "The managed metadata file %s does not match the compiled code: the file has \"%s\" where the code has \"%s\"",
        path.c_str(), fileLine.c_str(), codeLine.c_str());
    return MetadataCheck::Mismatch;
}

MetadataCheck Corrupt(const std::string& path, const char* why)
{
    Report(LogSeverity::Error, "The managed metadata file %s is damaged: %s", path.c_str(), why);
    return MetadataCheck::Corrupt;
}

}  // namespace

// Builds the text that is both written to the file and compared at the check. Sorting makes it
// independent of the order in which classes were registered. Any change to its format makes files
// written earlier fail the check.
std::string DescribeRegistration()
{
    struct Entry
    {
        std::string key;  // image and full name: the order of the descriptions
        Class* klass;
    };
    std::vector<Entry> classes;
    for (Class* k : detail::AllClasses())
    {
        if (!Described(k))
            continue;
        Entry entry{detail::ImageOf(k)->name, k};
        entry.key += ' ';
        AppendFullName(entry.key, k);
        classes.push_back(std::move(entry));
    }
    // Two classes of one name in one image (never in a sound program) are
    // ordered by their descriptions.
    std::sort(classes.begin(), classes.end(), [](const Entry& a, const Entry& b) {
        // The costly descriptions are built only when the keys are equal. If they are equal as
        // well, either order gives the same text.
        if (a.key != b.key)
            return a.key < b.key;
        std::string first, second;
        DescribeClass(first, a.klass);
        DescribeClass(second, b.klass);
        return first < second;
    });
    std::string text;
    for (const Entry& entry : classes)
        DescribeClass(text, entry.klass);
    return text;
}

bool WriteMetadataFile(const std::string& path)
{
    std::string text = DescribeRegistration();
    std::string bytes(kMagic, sizeof kMagic);
    PutU32(bytes, kVersion);
    PutU32(bytes, static_cast<std::uint32_t>(text.size()));
    PutU64(bytes, Fnv1a(text));
    bytes += text;
    // The result of creating the directories is not tested: if the folder is absent, opening the
    // stream fails and the test after the write reports it.
    std::error_code error;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        Report(LogSeverity::Error, "Cannot write the managed metadata file %s", path.c_str());
        return false;
    }
    return true;
}

// Each test prepares the next: the length before the header is read, the header before the text is
// cut out, the checksum before the text is compared.
MetadataCheck CheckMetadataFile(const std::string& path)
{
    // Only a file of exactly the header and this program's registration can
    // match: nothing longer is read.
    std::string live = DescribeRegistration();
    std::string bytes;
    std::string error;
    // With a live description of 1000 bytes, the limit is 1024.
    const StoredFileRead read = ReadFileBounded(path, kHeaderSize + live.size(), bytes, error);
    if (read == StoredFileRead::Missing)
    {
        Report(LogSeverity::Error, "The managed metadata file %s is missing", path.c_str());
        return MetadataCheck::Missing;
    }
    if (read == StoredFileRead::TooLarge)
        return Corrupt(path, "its length does not match its contents");
    if (read != StoredFileRead::Read)
        return Corrupt(path, error.c_str());
    // The length is tested first because memcmp and the header reads below need all 24 bytes. It
    // also keeps the subtraction of kHeaderSize from wrapping.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Corrupt(path, "not a metadata file");
    if (GetLittleEndian(bytes, 8, 4) != kVersion)
        return Corrupt(path, "written in another format version");
    std::uint64_t size = GetLittleEndian(bytes, 12, 4);
    if (size != bytes.size() - kHeaderSize)
        return Corrupt(path, "its length does not match its contents");
    std::string stored = bytes.substr(kHeaderSize);
    // Tested before the comparison, so that altered bytes count as damage and Mismatch is left for
    // an intact file describing other code.
    if (Fnv1a(stored) != GetLittleEndian(bytes, 16, 8))
        return Corrupt(path, "its checksum does not match its contents");
    if (stored != live)
        return ReportMismatch(path, stored, live);
    return MetadataCheck::Match;
}

}  // namespace quarn
