// The data builder (see DataBuilder.h). Sections: reading the description,
// objects and path ids, checking fields against the type tree, filling the
// objects, writing the files.

#include "Tools/DataBuilder/DataBuilder.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/Quarn/String.h"
#include "Platform/System/StoredFiles.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/GIContent.h"
#include "Tools/DataBuilder/MeshContent.h"
#include "Tools/DataBuilder/SoundContent.h"
#include "Tools/DataBuilder/SpriteContent.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace fs = std::filesystem;

namespace
{
// Used when the options name no description of their own; Description() makes that choice, and the
// path is taken inside the assets folder.
constexpr const char* kBuildDescription = "Build.json";
// A content path that starts with this is read below the generated folder with the prefix cut off:
// "Generated/ui/page.png" becomes "ui/page.png" there. Without a generated folder in the options
// the prefix has no meaning, and the same path is looked up in the assets folder as it stands.
constexpr std::string_view kGeneratedContentPrefix = "Generated/";
// Lies inside the output folder, so that WriteFiles can move finished files into place by renaming
// them instead of copying. It is removed before and after the writing, so nothing else may be kept
// under this name.
constexpr const char* kTemporaryFolder = ".databuild-tmp";
constexpr const char* kArchiveName = "data.ombra3d";
// The name under which AddSharedAssetsFile registers its generated object. It takes part in the
// file's name map like any other, so a content object of a shared-assets file cannot use it as
// well.
constexpr const char* kPreloadDataName = "PreloadData";
// A content file with this output name is treated specially twice: AddContentFile adds the shader
// name map to it, and AddResources looks for the resource manager in it and nowhere else.
constexpr const char* kGlobalManagersName = "globalgamemanagers";
// Global manager i is stored at path id i + 1.
constexpr int64_t kShaderMapPathID = ManagerIndex::ScriptMapper + 1;
constexpr uint32_t kArchiveChunkSize = 128 * 1024;

// One object of a content file, as ReadObject understood it. One kind of source is filled in:
// "fields", or one of the file, primitive or sprite sources, and FillObject picks its way by which
// of them is set. The JSON pointers lead into the document of the owning ContentFile, so that
// document must not change or move once the object has been read.
struct ContentObject
{
    // Unique within its file. References find the object by this name, and error messages start
    // with it.
    std::string name;
    const TypeRecord* type = nullptr;
    // 0 means that the content chose none; AssignPathIDs then gives the object one. ReadObject
    // accepts only positive ids from the content, so 0 cannot be a chosen id.
    int64_t pathID = 0;
    // Null for objects made from another source. For the preload data it points into
    // ContentFile::generated instead of the parsed document.
    const rapidjson::Value* fields = nullptr;
    // A texture made from a PNG file: the file (relative to the assets
    // folder) and its "options" object (null: the defaults).
    std::string image;
    const rapidjson::Value* imageOptions = nullptr;
    // A mesh made from a mesh file (relative to the assets folder) or a
    // built-in primitive.
    std::string mesh;
    // The name of a built-in shape, not a path. BuildPrimitiveMesh decides which names exist, so
    // an unknown one is reported only when the mesh is filled.
    std::string primitive;
    // A shader compiled from a shader source (relative to the assets folder).
    std::string shader;
    // A font whose data is the file of an installed font family, found
    // through fontconfig (the family itself, never a substitute).
    std::string systemFont;
    // A sprite made from a texture of the build and a rectangle of it (its
    // "sprite" object, SpriteContent.h).
    const rapidjson::Value* sprite = nullptr;
    // A text asset whose bytes are a file (relative to the assets folder).
    std::string text;
    // A clip made from a sound file (relative to the assets folder) and its
    // "options" object (null: the defaults).
    std::string sound;
    const rapidjson::Value* soundOptions = nullptr;
    // The program's own check of such a text ("[Assembly]Namespace.Class::Method").
    std::string check;
    // The path the resource manager offers the object under (empty: none).
    std::string resource;
    // The name map of every shader of the build (generated).
    bool shaderMap = false;
    // Set by CreateObjects. From then on it stands for the object everywhere: converted references
    // carry it, and the live object is looked up by it each time instead of being held by pointer.
    int32_t instanceID = 0;
};

// What an image object's "options" may set.
struct ImageOptions
{
    // The values here are the defaults; ReadImageOptions overwrites just the ones the content
    // names. It accepts 0 to 2 for filterMode and 0 or 1 for wrapMode.
    bool mipMaps = true;
    bool readable = false;
    bool sRGB = true;
    int filterMode = 1;
    int wrapMode = 0;
};

// One data file in the making: the parsed content, the objects read from it and finally its bytes.
// The objects point into the two documents, and other parts of the builder keep pointers to the
// file and to its objects. The files are therefore held by unique_ptr, and no object may be added
// once CreateObjects has begun.
struct ContentFile
{
    std::string content;  // relative to the assets folder, for messages
    std::string output;   // the data file's name
    rapidjson::Document document;
    rapidjson::Document generated;  // the fields of objects the builder adds (the preload data)
    std::vector<ContentObject> objects;
    // From an object's name to its index in `objects`. An index stays right while the vector grows
    // during reading, where a pointer would not.
    std::map<std::string, size_t> byName;
    // Filled by WriteFile and kept because WriteArchive packs the same bytes again.
    std::vector<uint8_t> bytes;  // the data file as written
};

// Content files and the pictures they name: a regular file of at most this
// size (anything else in their place is reported with its reason).
constexpr std::size_t kMaxContentFileBytes = 256 << 20;

// False with the reason when the file cannot be read.
bool ReadText(const fs::path& path, std::string& text, std::string& reason)
{
    // A missing file gets one fixed wording; for the other failures `reason` stays as
    // ReadFileBounded left it. Callers put the reason behind their own "cannot be read", so it has
    // to read as the end of a sentence.
    switch (ReadFileBounded(path.string(), kMaxContentFileBytes, text, reason))
    {
    case StoredFileRead::Read: return true;
    case StoredFileRead::Missing: reason = "there is no such file"; return false;
    default: return false;
    }
}

bool IsOneOf(const char* text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        if (std::strcmp(text, name) == 0)
            return true;
    }
    return false;
}

// The integer range of a stored scalar type; false for types that are not integers.
bool IntegerRange(const char* type, int64_t& low, uint64_t& high)
{
    // `low` is signed and `high` unsigned, so that one row type can hold both the negative limits
    // and the full range of UInt64.
    struct Row
    {
        const char* type;
        int64_t low;
        uint64_t high;
    };
    // "char" takes the signed and the unsigned reading of a byte alike: -56 and 200 both pass, and
    // PutScalar stores both as 0xC8. The other rows are the exact limits of their types.
    static const Row rows[] = {
        {"char", -128, 255},
        {"SInt8", INT8_MIN, INT8_MAX},
        {"UInt8", 0, UINT8_MAX},
        {"SInt16", INT16_MIN, INT16_MAX},
        {"UInt16", 0, UINT16_MAX},
        {"int", INT32_MIN, INT32_MAX},
        {"unsigned int", 0, UINT32_MAX},
        {"SInt64", INT64_MIN, uint64_t(INT64_MAX)},
        {"UInt64", 0, UINT64_MAX},
    };
    for (const Row& row : rows)
    {
        if (std::strcmp(type, row.type) == 0)
        {
            low = row.low;
            high = row.high;
            return true;
        }
    }
    // `low` and `high` are left alone here. Convert takes this answer as "no integer" and goes on
    // to the floating-point, string, reference and container types.
    return false;
}

// rapidjson reports each integer from 0 up as Uint64, so the first branch handles all non-negative
// values and the last line only negative ones. A negative value needs no test against `high`,
// which is at least 0. For UInt8, 300 fails at 300 <= 255, and -1 reaches the last line and fails
// at -1 >= 0. The test of `low` in the first branch matters only for a range that starts above 0.
bool FitsIntegerRange(const rapidjson::Value& value, int64_t low, uint64_t high)
{
    if (value.IsUint64())
        return value.GetUint64() <= high && (low <= 0 || int64_t(value.GetUint64()) >= low);
    return value.IsInt64() && value.GetInt64() >= low;
}

// The array node of a stored container (the node itself or its first child).
TypeTreeIterator ArrayNodeOf(TypeTreeIterator node)
{
    // Stored containers come in two shapes: the array node by itself, or a named node whose first
    // child is the array. The empty iterator tests as false, which is how callers tell a container
    // from a class with fields. Strings have the second shape too, so callers that treat text
    // differently test for "string" first.
    if (node.IsArray())
        return node;
    TypeTreeIterator first = node.Children();
    return first && first.IsArray() ? first : TypeTreeIterator();
}

// The byte size of a stored scalar type; 0 for other types.
size_t ScalarSize(const char* type)
{
    // Must agree with IntegerRange and with PutScalar on the set of scalar types. A type missing
    // here gives 0, and Encode would then take it for a string, a container or a class.
    if (IsOneOf(type, {"bool", "char", "SInt8", "UInt8"}))
        return 1;
    if (IsOneOf(type, {"SInt16", "UInt16"}))
        return 2;
    if (IsOneOf(type, {"int", "unsigned int", "float"}))
        return 4;
    if (IsOneOf(type, {"SInt64", "UInt64", "double"}))
        return 8;
    return 0;
}

// Takes both letter cases. -1 marks any other character, and the caller must test for it before
// combining two digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lays checked content (references as instance ids) out in the binary
// stored form its type tree describes -- the form BinaryReadTransfer reads
// without reference conversion: scalars in this machine's byte order,
// arrays and strings as a 32-bit count and their elements, padding to 4
// after every node marked for alignment.
class BinaryEncoder
{
public:
    // False when a value does not fit its node (checked content always fits).
    bool Encode(TypeTreeIterator node, const rapidjson::Value& value)
    {
        // The order of the tests matters. A string node also has an array below it, so it has to
        // be recognised before the containers; otherwise its text would be refused for not being a
        // JSON array. What is neither scalar, string nor container is a class, laid out child by
        // child.
        const char* type = node.Type();
        if (const size_t size = ScalarSize(type); size != 0)
        {
            if (!PutScalar(type, size, value))
                return false;
        }
        else if (std::strcmp(type, "string") == 0)
        {
            if (!value.IsString())
                return false;
            // The count is the length in bytes, without a terminator. "Ombra" gives the count 5
            // and five bytes, 9 in all, and 12 after padding if the string or its array is marked
            // for alignment.
            PutCount(value.GetStringLength());
            const auto* text = reinterpret_cast<const uint8_t*>(value.GetString());
            m_Bytes.insert(m_Bytes.end(), text, text + value.GetStringLength());
            // The alignment mark may sit on the array child or on the string node itself. This
            // handles the child, and the call at the end of Encode handles the node.
            if (TypeTreeIterator array = ArrayNodeOf(node); array && array != node)
                AlignAfter(array);
        }
        else if (TypeTreeIterator array = ArrayNodeOf(node))
        {
            if (!EncodeArray(array, value))
                return false;
            if (array != node)
                AlignAfter(array);
        }
        else
        {
            if (!value.IsObject())
                return false;
            // The children are written in the order of the type tree, not in the order of the JSON
            // members. The binary form holds no names, so a reader can only go by position; a
            // member that is missing must end the encoding, as everything after it would shift.
            for (TypeTreeIterator child = node.Children(); child; child = child.Next())
            {
                auto member = value.FindMember(child.Name());
                if (member == value.MemberEnd() || !Encode(child, member->value))
                    return false;
            }
        }
        // Padding follows the whole node, so a marked class is padded once behind its last field,
        // in addition to any padding its fields asked for.
        AlignAfter(node);
        return true;
    }

    // Meaningful only after Encode has returned true; a failed call leaves the part laid out so
    // far.
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    bool EncodeArray(TypeTreeIterator array, const rapidjson::Value& value)
    {
        // Raw bytes appear in the content as hexadecimal text, two digits to a byte: "0aFF" is
        // written as the count 2 and the bytes 10 and 255. An odd number of digits or any other
        // character is refused, since half a byte cannot be stored.
        if (std::strcmp(array.Type(), "TypelessData") == 0)
        {
            if (!value.IsString() || value.GetStringLength() % 2 != 0)
                return false;
            const char* hex = value.GetString();
            PutCount(value.GetStringLength() / 2);
            for (size_t i = 0; i < value.GetStringLength(); i += 2)
            {
                const int high = HexDigit(hex[i]);
                const int low = HexDigit(hex[i + 1]);
                if (high < 0 || low < 0)
                    return false;
                m_Bytes.push_back(uint8_t(high * 16 + low));
            }
            return true;
        }
        // An array node has two children, its size and then its element, hence the Next(). The
        // element may be missing only if there is nothing to store.
        TypeTreeIterator element = array.Children() ? array.Children().Next() : TypeTreeIterator();
        if (!value.IsArray() || (!element && value.Size() != 0))
            return false;
        PutCount(value.Size());
        for (const rapidjson::Value& item : value.GetArray())
        {
            // Each element goes through Encode again, so nested containers and padding inside
            // elements need nothing special here.
            if (!Encode(element, item))
                return false;
        }
        return true;
    }

    // `size` must be the one ScalarSize gives for `type`, at most 8, the room in `bytes`. Only the
    // kind of the value is tested here: the range is the business of Convert, and an integer that
    // is too large would lose its upper bytes.
    bool PutScalar(const char* type, size_t size, const rapidjson::Value& value)
    {
        uint8_t bytes[8] = {};
        if (std::strcmp(type, "bool") == 0)
        {
            if (!value.IsBool())
                return false;
            bytes[0] = value.GetBool() ? 1 : 0;
        }
        else if (std::strcmp(type, "float") == 0 || std::strcmp(type, "double") == 0)
        {
            if (!value.IsNumber())
                return false;
            if (size == 4)
            {
                // The number is narrowed to float before its bytes are copied. Copying the first
                // four bytes of the double would give a different number.
                const float number = value.GetFloat();
                std::memcpy(bytes, &number, 4);
            }
            else
            {
                const double number = value.GetDouble();
                std::memcpy(bytes, &number, 8);
            }
        }
        else
        {
            // Two's complement: the low bytes of the 64-bit value are the value.
            if (!value.IsInt64() && !value.IsUint64())
                return false;
            // A negative value is widened to 64 bits first. -2 for an SInt16 becomes
            // 0xFFFFFFFFFFFFFFFE, whose two low bytes are FE FF.
            const uint64_t number = value.IsUint64() ? value.GetUint64() : uint64_t(value.GetInt64());
            for (size_t i = 0; i < size; ++i)
                bytes[i] = uint8_t(number >> (8 * i));
            // The loop above puts the lowest byte first, whatever the machine. On a big-endian one
            // the bytes are turned round, so that FE FF becomes FF FE, because the form is defined
            // in the machine's own order.
            if (std::endian::native == std::endian::big)
                std::reverse(bytes, bytes + size);
        }
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return true;
    }

    void PutCount(size_t count)
    {
        // The cast must come before the bytes are taken: size_t is wider than the four bytes a
        // count occupies.
        const int32_t value = int32_t(count);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
    }

    // Rounds the length up to a multiple of 4 with zero bytes: 9 becomes 12, while 12 stays 12, so
    // a second call at the same place adds nothing. The position is counted from the start of the
    // object, which holds because each encoder lays out a single object.
    void AlignAfter(TypeTreeIterator node)
    {
        if ((node.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
            m_Bytes.resize((m_Bytes.size() + 3) & ~size_t(3), 0);
    }

    std::vector<uint8_t> m_Bytes;
};

// A content check: a static method of the program's managed code, named
// "[Assembly]Namespace.Class::Method", taking a text and returning a text
// (null: the content is accepted; otherwise why it is refused).
struct ManagedCheck
{
    bool valid = false;
    std::string assembly, namespaze, className, method;

    // Splits the name without asking the runtime, so that ReadObject can report a malformed one
    // long before managed code is needed. "[Game]My.Space.Rules::Check" gives the assembly "Game",
    // the namespace "My.Space", the class "Rules" and the method "Check".
    static ManagedCheck Parse(const std::string& name)
    {
        ManagedCheck check;
        // The first "]" ends the assembly and the first "::" starts the method. In
        // "[Game]My.Space.Rules::Check" they are at 5 and 20, which leaves 20 - 5 - 1 = 14
        // characters for the class with its namespace. A "::" before the bracket would make that
        // length wrap around, so it is refused.
        const size_t close = name.find(']');
        const size_t separator = name.find("::");
        if (name.empty() || name[0] != '[' || close == std::string::npos || separator == std::string::npos ||
            separator < close)
            return check;
        const std::string qualified = name.substr(close + 1, separator - close - 1);
        // Only the last dot separates the class, as a namespace may contain dots itself. Without a
        // dot the class is in the global namespace and `namespaze` stays empty, which is allowed;
        // the other three parts must not be empty.
        const size_t dot = qualified.rfind('.');
        check.assembly = name.substr(1, close - 1);
        check.namespaze = dot == std::string::npos ? "" : qualified.substr(0, dot);
        check.className = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
        check.method = name.substr(separator + 2);
        check.valid = !check.assembly.empty() && !check.className.empty() && !check.method.empty();
        return check;
    }

    // Needs a started managed runtime, which CheckText makes sure of. A failed lookup passes null
    // on to the next step, so a wrong assembly, class or method name all end in the same null
    // result.
    const quarn::MethodInfo* Find() const
    {
        quarn::Assembly* assembly = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), this->assembly.c_str());
        quarn::Image* image = assembly != nullptr ? quarn::ScriptingAssemblyGetImage(assembly) : nullptr;
        quarn::Class* klass =
            image != nullptr ? quarn::ScriptingClassFromName(image, namespaze.c_str(), className.c_str()) : nullptr;
        const quarn::MethodInfo* found =
            klass != nullptr ? quarn::ScriptingClassGetMethodFromName(klass, method.c_str(), 1) : nullptr;
        // Run calls the method without an instance, so an instance method cannot be accepted, even
        // if its name and parameter match.
        if (found == nullptr || quarn::ScriptingMethodIsInstance(found))
            return nullptr;
        // A text in, a reference out: anything else would be called with
        // arguments it does not take.
        const quarn::TypeInfo* parameter = quarn::ScriptingMethodGetParam(found, 0);
        const quarn::TypeInfo* result = quarn::ScriptingMethodGetReturnType(found);
        const bool takesText = parameter != nullptr && !quarn::ScriptingTypeIsByRef(parameter) &&
                               quarn::ScriptingTypeGetKind(parameter) == quarn::TypeKind::String;
        // A method without a return type counts as Void and is refused. Object and class results
        // are let through although only a text is a usable answer: the declared type does not
        // settle that, so Run looks at the class of the actual answer.
        const quarn::TypeKind answer = result != nullptr ? quarn::ScriptingTypeGetKind(result) : quarn::TypeKind::Void;
        const bool answersReference =
            answer == quarn::TypeKind::String || answer == quarn::TypeKind::Object || answer == quarn::TypeKind::Class;
        return takesText && answersReference ? found : nullptr;
    }

    // False with the refusal when the check refuses the text (a managed
    // exception or an answer that is no text counts as a refusal).
    static bool Run(const quarn::MethodInfo* method, const std::string& bytes, std::string& refusal)
    {
        // The length fits the 32-bit parameter because the bytes come from ReadContent, which
        // takes no file above 256 MiB. `method` must come from Find, as the single argument is
        // passed on the strength of its checks.
        quarn::String* text = quarn::ScriptingStringNew(bytes.data(), static_cast<int32_t>(bytes.size()));
        void* arguments[] = {text};
        quarn::Object* exception = nullptr;
        quarn::Object* answer = quarn::ScriptingInvoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            refusal = std::string("the check raised ") +
                      quarn::ScriptingClassGetName(quarn::ScriptingObjectGetClass(exception));
            return false;
        }
        // Null is the one answer that accepts the content. An empty text is still a text, and so
        // refuses it with an empty reason.
        if (answer == nullptr)
            return true;
        // The exact class is compared, because the cast below is valid for nothing but a managed
        // string.
        if (quarn::ScriptingObjectGetClass(answer) != quarn::String::StaticClass())
        {
            refusal = "the check's answer is no text";
            return false;
        }
        auto* reason = static_cast<quarn::String*>(answer);
        refusal = quarn::Utf16ToUtf8(std::u16string_view(quarn::ScriptingStringChars(reason),
                                                         static_cast<size_t>(quarn::ScriptingStringLength(reason))));
        return false;
    }
};

// Builds all data files of one description. Reading collects the files and objects, CreateObjects
// makes a live object for each, FillObjects gives them their content, CheckHierarchies tests them
// together, and WriteFiles stores them. Failures are reported and counted instead of thrown, so
// one run can show many of them, and a phase ends in failure as soon as the count is not 0. A
// builder is meant for a single Run.
class Builder
{
public:
    // Only a reference to the options is kept: they must live at least as long as the builder.
    explicit Builder(const DataBuildOptions& options) : m_Options(options) {}
    // The live objects go on every way out, whether the build succeeded or not. The destructor's
    // body runs before the members are destroyed, so the compiled shaders and their registries
    // still exist while the Shader objects are taken down.
    ~Builder() { DestroyObjects(); }

    bool Run()
    {
        // The order is fixed: references can be resolved only after every object has its instance
        // id, and the hierarchy can be judged only after all fields are in. The first phase that
        // fails ends the run, so nothing is written from a faulty description.
        if (!ReadDescription() || !CreateObjects() || !FillObjects() || !CheckHierarchies())
            return false;
        return WriteFiles();
    }

private:
    // --- reporting ---------------------------------------------------------------
    void Fail(const std::string& file, const std::string& key, const char* message)
    {
        // Only counts and reports; the caller decides whether to go on. The count is what finally
        // fails the build, so a problem that is to stop it must come through here, not just
        // through a log message.
        ++m_Errors;
        ErrorString(Format("%s: %s: %s", file.c_str(), key.c_str(), message));
    }
    void Fail(const std::string& file, const std::string& key, const core::string& message)
    {
        Fail(file, key, message.c_str());
    }

    // --- reading the description -------------------------------------------------
    // Where a content path is read from: the generated folder for paths under
    // "Generated/" when the build has one, else the assets folder.
    fs::path ContentPath(const std::string& relative) const
    {
        // Names the place without testing it. Reading goes through ReadContent, which checks where
        // the path really leads before the file is opened.
        return ContentRoot(relative) / ContentRelative(relative);
    }
    fs::path ContentRoot(const std::string& relative) const
    {
        return IsGenerated(relative) ? fs::path(m_Options.generatedFolder) : fs::path(m_Options.assetsFolder);
    }
    std::string ContentRelative(const std::string& relative) const
    {
        return IsGenerated(relative) ? relative.substr(std::string_view(kGeneratedContentPrefix).size()) : relative;
    }
    bool IsGenerated(const std::string& relative) const
    {
        // A path shorter than the prefix compares unequal, so a plain "Generated" is an ordinary
        // asset path. With no generated folder the answer is false for every path.
        const std::string_view prefix = kGeneratedContentPrefix;
        return !m_Options.generatedFolder.empty() && relative.compare(0, prefix.size(), prefix) == 0;
    }

    // Whether a content path, and everything below it when it is a folder,
    // stays inside its content folder once symbolic links are followed; the
    // reason when it does not.
    bool StaysInsideContent(const std::string& relative, std::string& reason) const
    {
        const std::string root = ContentRoot(relative).string();
        const fs::path path = ContentPath(relative);
        const std::string outside = "it leads outside the content folder through a symbolic link";
        // The folder or file itself comes first, before anything below it is listed, so that a
        // link leading outside is not walked.
        if (!ResolvesInsideFolder(root, path.string()))
        {
            reason = outside;
            return false;
        }
        std::error_code error;
        // A single file is settled by the test above; only folders are walked.
        if (!fs::is_directory(path, error))
            return true;
        // Through linked folders too, as a copy goes; a walk that does not end
        // (links in a circle) is refused.
        constexpr int kMaxEntries = 100000;
        int entries = 0;
        for (auto entry =
                 fs::recursive_directory_iterator(path, fs::directory_options::follow_directory_symlink, error);
             !error && entry != fs::end(entry); entry.increment(error))
        {
            // The count includes files and folders at any depth. Exactly 100000 entries pass and
            // the next one is refused, which also ends a walk caught in a circle of links.
            if (++entries > kMaxEntries)
            {
                reason = "it holds more than 100000 files and folders (or folder links that lead in a circle)";
                return false;
            }
            if (!ResolvesInsideFolder(root, entry->path().string()))
            {
                // Names the entry as seen from the folder asked about, so that the offending link
                // can be found in a large tree.
                reason = entry->path().lexically_relative(path).string() +
                         " in it leads outside the content folder through "
                         "a symbolic link";
                return false;
            }
        }
        return true;
    }

    // A content file read whole (ReadText) once it is known to stay inside
    // its content folder.
    bool ReadContent(const std::string& relative, std::string& text, std::string& reason) const
    {
        // The check comes first in the expression, so a path that leads outside is refused before
        // the file is opened, and `reason` then holds the refusal rather than a read error.
        return StaysInsideContent(relative, reason) && ReadText(ContentPath(relative), text, reason);
    }

    // Reports its own failures, so a caller only has to stop. The strings of the document are
    // copies, which is why the text read here may go away at the end.
    bool ParseJson(const std::string& relative, rapidjson::Document& document)
    {
        std::string text, error;
        const fs::path path = ContentPath(relative);
        if (!ReadContent(relative, text, error))
        {
            // The description itself names the folder the builder was given:
            // the first thing to check when it is not there.
            if (relative == Description())
                Fail(relative, "(file)", Format("cannot be read from %s: %s", path.string().c_str(), error.c_str()));
            else
                Fail(relative, "(file)", Format("cannot be read: %s", error.c_str()));
            return false;
        }
        // Iterative: content nested a million levels deep is an error, not a
        // stack overflow. The parser stops at a NUL as at the end: the whole
        // file is the document.
        rapidjson::MemoryStream stream(text.data(), text.size());
        document.ParseStream<rapidjson::kParseIterativeFlag>(stream);
        // A parse that stopped early at a NUL looks like a success to the parser. Comparing its
        // position with the size finds it: for "{}", a NUL and "x", it stops at offset 2 of 4, and
        // the result is turned into the error for content behind the root.
        rapidjson::ParseResult result = document;
        if (!result.IsError() && stream.Tell() < text.size())
            result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
        if (result.IsError())
        {
            Fail(relative, "(file)",
                 Format("JSON parse error at offset %zu: %s", result.Offset(),
                        rapidjson::GetParseError_En(result.Code()))
                     .c_str());
            return false;
        }
        return true;
    }

    // The build description's path inside the assets folder.
    std::string Description() const
    {
        return m_Options.buildDescription.empty() ? std::string(kBuildDescription) : m_Options.buildDescription;
    }

    // "files", "scenes" and "copies" may each be absent, but must be arrays when present. A wrong
    // entry is reported and skipped so that the rest is still checked; the final count then fails
    // the phase.
    bool ReadDescription()
    {
        rapidjson::Document build;
        // The path comes from the options, so it is tested before anything is read with it.
        if (!IsPathInsideFolder(Description()))
        {
            Fail(Description(), "(file)", "must be a path inside the assets folder");
            return false;
        }
        if (!ParseJson(Description(), build))
            return false;
        if (!build.IsObject())
        {
            Fail(Description(), "(root)", "must be an object");
            return false;
        }
        if (build.HasMember("files") && build["files"].IsArray())
        {
            const rapidjson::Value& files = build["files"];
            for (rapidjson::SizeType i = 0; i < files.Size(); ++i)
            {
                const rapidjson::Value& entry = files[i];
                if (!entry.IsObject() || !entry.HasMember("output") || !entry["output"].IsString() ||
                    !entry.HasMember("content") || !entry["content"].IsString())
                {
                    Fail(Description(), Format("files[%u]", i).c_str(), "needs \"output\" and \"content\" strings");
                    continue;
                }
                const bool listsScripts = entry.HasMember("scripts");
                if (listsScripts && !entry["scripts"].IsString())
                {
                    Fail(Description(), Format("files[%u].scripts", i).c_str(), "must be a string");
                    continue;
                }
                // An empty script list name stands for none; only an entry with "scripts" has its
                // list joined to the file.
                AddContentFile(entry["content"].GetString(), entry["output"].GetString(),
                               listsScripts ? entry["scripts"].GetString() : "");
            }
        }
        else if (build.HasMember("files"))
            Fail(Description(), "files", "must be an array");
        if (build.HasMember("scenes") && build["scenes"].IsArray())
        {
            const rapidjson::Value& scenes = build["scenes"];
            for (rapidjson::SizeType i = 0; i < scenes.Size(); ++i)
            {
                const rapidjson::Value& entry = scenes[i];
                // The member count rules out members nobody reads: {"scene": "a"} has 1, and with
                // "sharedAssets" there must be exactly 2. A misspelt key is reported that way
                // instead of being ignored.
                const bool named = entry.IsObject() && entry.HasMember("scene") && entry["scene"].IsString() &&
                                   entry.MemberCount() == (entry.HasMember("sharedAssets") ? 2u : 1u) &&
                                   (!entry.HasMember("sharedAssets") || entry["sharedAssets"].IsString());
                if (!entry.IsString() && !named)
                {
                    Fail(Description(), Format("scenes[%u]", i).c_str(),
                         "must be a content file name or {\"scene\": name} with an optional \"sharedAssets\"");
                    continue;
                }
                // A scene's position in the array decides its names: entry 2 becomes "level2" and
                // "sharedassets2.assets". Reordering the scenes therefore renames data files, and
                // references that name a file through "file" must follow.
                AddContentFile(entry.IsString() ? entry.GetString() : entry["scene"].GetString(),
                               Format("level%u", i).c_str());
                const char* shared =
                    named && entry.HasMember("sharedAssets") ? entry["sharedAssets"].GetString() : nullptr;
                // Made for every scene, even without "sharedAssets". The file then holds just the
                // preload data with an empty list.
                AddSharedAssetsFile(shared, Format("sharedassets%u.assets", i).c_str());
            }
        }
        else if (build.HasMember("scenes"))
            Fail(Description(), "scenes", "must be an array");
        // Copies come last because AddCopy compares each target with the data files, all of which
        // must be known by then.
        if (build.HasMember("copies") && build["copies"].IsArray())
        {
            const rapidjson::Value& copies = build["copies"];
            for (rapidjson::SizeType i = 0; i < copies.Size(); ++i)
                AddCopy(copies[i], Format("copies[%u]", i).c_str());
        }
        else if (build.HasMember("copies"))
            Fail(Description(), "copies", "must be an array");
        return m_Errors == 0;
    }

    // A file or folder of the content copied as it is into the data folder:
    // under the same name (a platform service reads it from there), or, as
    // {"from": content path, "to": data path}, under another (run-length
    // atlas pages go into the streaming-assets folder "Raw").
    void AddCopy(const rapidjson::Value& entry, const char* key)
    {
        const bool moved = entry.IsObject() && entry.MemberCount() == 2 && entry.HasMember("from") &&
                           entry["from"].IsString() && entry.HasMember("to") && entry["to"].IsString();
        // A plain string serves as source and target at once, so it is tested as a data path. In
        // the moved form the source must stay inside the content and the target inside the data
        // folder, each tested by itself.
        if ((!entry.IsString() && !moved) || (entry.IsString() && !IsDataFileName(entry.GetString())) ||
            (moved && (!IsPathInsideFolder(entry["from"].GetString()) || !IsDataFileName(entry["to"].GetString()))))
        {
            Fail(Description(), key,
                 "must name a file or folder inside the content folder, or be {\"from\": that, \"to\": a path "
                 "inside the data folder}");
            return;
        }
        const std::string from = moved ? entry["from"].GetString() : entry.GetString();
        const std::string name = moved ? entry["to"].GetString() : from;
        std::error_code error;
        if (!fs::exists(ContentPath(from), error))
        {
            Fail(Description(), key, Format("\"%s\" does not exist", from.c_str()));
            return;
        }
        // Looks through the whole folder now, while the description is read, so that a link
        // leading outside is reported before any object is built.
        if (std::string reason; !StaysInsideContent(from, reason))
        {
            Fail(Description(), key, Format("\"%s\" cannot be copied: %s", from.c_str(), reason.c_str()));
            return;
        }
        for (const auto& file : m_Files)
            if (file->output == name)
            {
                Fail(Description(), key, Format("\"%s\" is also a data file", name.c_str()));
                return;
            }
        // Only noted here; the copying itself happens in WriteFiles, into the temporary folder.
        m_Copies.emplace_back(from, name);
    }

    // A path inside the data folder.
    static bool IsDataFileName(const std::string& output) { return IsPathInsideFolder(output); }

    // The content file of a data file; null when the output is taken or not
    // a data file name (reported).
    ContentFile* NewContentFile(const std::string& content, const std::string& output)
    {
        // Output names are unique over the whole build, because references and instance ids are
        // looked up by them and two files could not share one place on disk.
        for (const auto& file : m_Files)
        {
            if (file->output == output)
            {
                Fail(Description(), content, Format("a second content file for \"%s\"", output.c_str()).c_str());
                return nullptr;
            }
        }
        if (!IsDataFileName(output))
        {
            Fail(Description(), content, Format("\"%s\" is not a data file name", output.c_str()).c_str());
            return nullptr;
        }
        // The files sit behind unique_ptr, so the returned pointer stays good while m_Files grows.
        auto file = std::make_unique<ContentFile>();
        file->content = content;
        file->output = output;
        m_Files.push_back(std::move(file));
        return m_Files.back().get();
    }

    // The scripts of a script list joined to the content of the script
    // manager's file: each a script asset among its objects, listed by the
    // manager, whose assemblies gain the script's.
    //   {"scripts": [{"name": ..., "pathID": ..., "class": ..., "namespace": ...,
    //                 "assembly": ..., "executionOrder": ...}, ...]}
    bool AddListedScripts(ContentFile& file, const std::string& scripts)
    {
        // Has to run before ReadObjects: it extends the object array, which may move the elements
        // that ContentObject::fields would point to. The entries become ordinary content, and from
        // there on nothing tells a listed script from one written by hand. False means that the
        // file's objects should not be read.
        rapidjson::Document list;
        if (!ParseJson(scripts, list))
            return false;
        if (!list.IsObject() || !list.HasMember("scripts") || !list["scripts"].IsArray())
        {
            Fail(scripts, "scripts", "must be an array");
            return false;
        }
        rapidjson::Document& document = file.document;
        rapidjson::Value* manager = nullptr;
        // Looks through all objects without stopping, so if several QuarnManager objects had
        // fields, the last would be the one extended.
        if (document.IsObject() && document.HasMember("objects") && document["objects"].IsArray())
            for (rapidjson::Value& object : document["objects"].GetArray())
                if (object.IsObject() && object.HasMember("class") && object["class"] == "QuarnManager" &&
                    object.HasMember("fields") && object["fields"].IsObject())
                    manager = &object["fields"];
        if (manager == nullptr || !manager->HasMember("m_Scripts") || !(*manager)["m_Scripts"].IsArray() ||
            !manager->HasMember("m_AssemblyNames") || !(*manager)["m_AssemblyNames"].IsArray())
        {
            Fail(file.content, "QuarnManager",
                 Format("holds no script manager for the scripts of %s", scripts.c_str()));
            return false;
        }
        // Everything added must belong to the file's own document, as `list` is gone when this
        // returns. That is why each string is copied with this allocator instead of being passed
        // on.
        rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
        rapidjson::Value& entries = list["scripts"];
        bool ok = true;
        // A malformed entry is reported and skipped and the rest are still joined, so one run
        // shows all wrong entries. `ok` remembers that the list as a whole failed.
        for (rapidjson::SizeType i = 0; i < entries.Size(); ++i)
        {
            const rapidjson::Value& entry = entries[i];
            const auto text = [&](const char* key) {
                return entry.IsObject() && entry.HasMember(key) && entry[key].IsString();
            };
            const auto integer = [&](const char* key) {
                return entry.IsObject() && entry.HasMember(key) && entry[key].IsInt();
            };
            if (!text("name") || !text("class") || !text("namespace") || !text("assembly") || !integer("pathID") ||
                !integer("executionOrder"))
            {
                Fail(scripts, Format("scripts[%u]", i).c_str(),
                     "needs \"name\", \"class\", \"namespace\" and \"assembly\" strings and \"pathID\" and "
                     "\"executionOrder\" integers");
                ok = false;
                continue;
            }
            rapidjson::Value hash(rapidjson::kObjectType);
            // Makes the sixteen members "bytes[0]" to "bytes[15]". Class treats a missing stored
            // field as an error, so generated objects have to spell out their fields just as
            // written content does.
            for (int b = 0; b < 16; ++b)
            {
                rapidjson::Value key(Format("bytes[%d]", b).c_str(), allocator);
                hash.AddMember(key, rapidjson::Value(0), allocator);
            }
            rapidjson::Value fields(rapidjson::kObjectType);
            // The script's class name is stored both as the object's name and as its class. The
            // entry's own "name" is used only as the content name below, the one references go by.
            fields.AddMember("m_Name", rapidjson::Value(entry["class"], allocator), allocator);
            fields.AddMember("m_ExecutionOrder", entry["executionOrder"].GetInt(), allocator);
            fields.AddMember("m_PropertiesHash", hash, allocator);
            fields.AddMember("m_ClassName", rapidjson::Value(entry["class"], allocator), allocator);
            fields.AddMember("m_Namespace", rapidjson::Value(entry["namespace"], allocator), allocator);
            fields.AddMember("m_AssemblyName", rapidjson::Value(entry["assembly"], allocator), allocator);
            fields.AddMember("m_IsEditorScript", false, allocator);
            rapidjson::Value asset(rapidjson::kObjectType);
            asset.AddMember("name", rapidjson::Value(entry["name"], allocator), allocator);
            asset.AddMember("class", "QuarnScript", allocator);
            asset.AddMember("pathID", entry["pathID"].GetInt(), allocator);
            asset.AddMember("fields", fields, allocator);
            rapidjson::Value reference(rapidjson::kObjectType);
            // A reference without "file", so it is looked up in this same file, where the asset is
            // added a few lines further down. References are resolved after reading, so it does
            // not matter that the asset is not there yet.
            reference.AddMember("ref", rapidjson::Value(entry["name"], allocator), allocator);
            (*manager)["m_Scripts"].PushBack(reference, allocator);
            rapidjson::Value& assemblies = (*manager)["m_AssemblyNames"];
            bool listed = false;
            // Several scripts usually share an assembly, and its name must appear once. The whole
            // list is compared, including names the content already gave the manager.
            for (const rapidjson::Value& name : assemblies.GetArray())
                listed = listed || name == entry["assembly"];
            if (!listed)
                assemblies.PushBack(rapidjson::Value(entry["assembly"], allocator), allocator);
            // The manager's fields stay put as the list grows: its element
            // holds them, not the list.
            document["objects"].PushBack(asset, allocator);
        }
        return ok;
    }

    void AddContentFile(const std::string& content, const std::string& output, const std::string& scripts = "")
    {
        // Null means that the failure has been reported already. The entry is then dropped, and
        // the counted error fails the build.
        ContentFile* file = NewContentFile(content, output);
        if (file == nullptr)
            return;
        if (output == kGlobalManagersName)
        {
            // The name map of the build's shaders, global manager 4.
            ContentObject map;
            // Registered before the content is read, with a name and a path id of its own. A
            // content object that uses either of them is therefore the one reported as the
            // duplicate.
            map.name = "ScriptMapper";
            map.type = TypeOf<ScriptMapper>();
            map.pathID = kShaderMapPathID;
            map.shaderMap = true;
            file->byName.emplace(map.name, file->objects.size());
            file->objects.push_back(map);
        }
        if (ParseJson(content, file->document))
        {
            // A scene's realtime GI systems become its GI data files and the
            // scene mapping of its lightmap settings (GIContent.h).
            if (file->document.IsObject() && file->document.HasMember("gi"))
            {
                SceneGIData gi;
                // Works on the document itself, so it must finish before ReadObjects takes
                // pointers into it.
                if (BuildSceneGI(file->document, content, gi, [&](const std::string& key, const std::string& message) {
                        Fail(content, key, message.c_str());
                    }))
                    m_GIData.push_back(std::move(gi));
            }
            // The objects are read only if the scripts could be joined; reading half a list would
            // add follow-up errors about references.
            if (scripts.empty() || AddListedScripts(*file, scripts))
                ReadObjects(*file);
        }
    }

    // A scene's shared-assets file: the objects of its content file (none
    // without one) and, at path id 1, the preload data listing every one of
    // them, which the scene's load reads before the level.
    void AddSharedAssetsFile(const char* content, const std::string& output)
    {
        // A generated file has no content path, so messages use its output name instead, as in
        // "sharedassets0.assets (generated)".
        ContentFile* file = NewContentFile(content != nullptr ? content : output + " (generated)", output);
        if (file == nullptr)
            return;
        ContentObject preload;
        preload.name = kPreloadDataName;
        preload.type = FindTypeByName("PreloadData");
        preload.pathID = 1;
        // The type is looked up by name, so the class may turn out not to be registered or not to
        // be creatable. Either is reported here instead of failing later in CreateObjects.
        if (preload.type == nullptr || preload.type->factory == nullptr)
        {
            Fail(file->content, preload.name, "the builder has no PreloadData class");
            return;
        }
        // Index 0 and path id 1 are taken before the content is read. Without ids of their own the
        // content's objects then start at 2, and one that asks for id 1 is reported as a clash.
        file->byName.emplace(preload.name, 0);
        file->objects.push_back(preload);
        if (content != nullptr && ParseJson(content, file->document))
            ReadObjects(*file);

        // The list is kept as ordinary fields with references, so the generated object goes
        // through the same checks and conversion as written content.
        rapidjson::Document& fields = file->generated;
        rapidjson::Document::AllocatorType& allocator = fields.GetAllocator();
        fields.SetObject();
        rapidjson::Value assets(rapidjson::kArrayType);
        // Starts at 1 to leave out the preload data itself, which is always object 0. The list
        // follows the order of the content file.
        for (size_t i = 1; i < file->objects.size(); ++i)
        {
            rapidjson::Value reference(rapidjson::kObjectType);
            reference.AddMember("ref", rapidjson::Value(file->objects[i].name.c_str(), allocator), allocator);
            assets.PushBack(reference, allocator);
        }
        fields.AddMember("m_Name", "", allocator);
        fields.AddMember("m_Assets", assets, allocator);
        fields.AddMember("m_Dependencies", rapidjson::Value(rapidjson::kArrayType), allocator);
        // Set at the end, once the fields are complete. The document is a member of the file,
        // which does not move, so the pointer holds for the whole build.
        file->objects[0].fields = &fields;
    }

    void ReadObjects(ContentFile& file)
    {
        // From here on the document counts as read-only, since the objects keep pointers to their
        // values in it.
        const rapidjson::Value& root = file.document;
        if (!root.IsObject() || !root.HasMember("objects") || !root["objects"].IsArray())
        {
            Fail(file.content, "objects", "must be an array of objects");
            return;
        }
        const rapidjson::Value& objects = root["objects"];
        for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
            ReadObject(file, objects[i], Format("objects[%u]", i).c_str());
    }

    void ReadObject(ContentFile& file, const rapidjson::Value& entry, const std::string& key)
    {
        // Several sources replace "fields", and each brings its own conditions below. An object
        // joins the file only at the very end, so any early return leaves it out, having been
        // reported.
        const bool fromImage = entry.IsObject() && entry.HasMember("image");
        const bool fromMesh = entry.IsObject() && (entry.HasMember("mesh") || entry.HasMember("primitive"));
        const bool fromShader = entry.IsObject() && entry.HasMember("shader");
        const bool fromSprite = entry.IsObject() && entry.HasMember("sprite");
        const bool fromText = entry.IsObject() && entry.HasMember("text");
        const bool fromSound = entry.IsObject() && entry.HasMember("sound");
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() || !entry.HasMember("class") ||
            !entry["class"].IsString() ||
            (!fromImage && !fromMesh && !fromShader && !fromSprite && !fromText && !fromSound &&
             (!entry.HasMember("fields") || !entry["fields"].IsObject())))
        {
            Fail(file.content, key,
                 "needs \"name\" and \"class\" strings and a \"fields\" object (or, for a texture, \"image\"; "
                 "for a mesh, \"mesh\" or \"primitive\"; for a shader, \"shader\"; for a sprite, \"sprite\"; "
                 "for a text asset, \"text\"; for an audio clip, \"sound\")");
            return;
        }
        ContentObject object;
        object.name = entry["name"].GetString();
        const char* className = entry["class"].GetString();
        object.type = FindTypeByName(className);
        // Abstract classes and classes without a factory are known by name but cannot be made, and
        // the content gets the same message as for a name that does not exist.
        if (object.type == nullptr || object.type->factory == nullptr || object.type->isAbstract)
        {
            Fail(file.content, object.name, Format("unknown class \"%s\"", className).c_str());
            return;
        }
        if (fromImage)
        {
            if (object.type != TypeOf<Texture2D>())
            {
                Fail(file.content, object.name + ".image", "only a Texture2D is made from an image");
                return;
            }
            if (!entry["image"].IsString() || entry.HasMember("fields"))
            {
                Fail(file.content, object.name + ".image", "must be a PNG file name, and the object has no \"fields\"");
                return;
            }
            object.image = entry["image"].GetString();
            if (entry.HasMember("options"))
                object.imageOptions = &entry["options"];
        }
        else if (fromMesh && !ReadMeshSource(file, entry, object))
            return;
        else if (fromSound)
        {
            if (object.type != TypeOf<AudioClip>() || !entry["sound"].IsString() || entry.HasMember("fields") ||
                !IsPathInsideFolder(entry["sound"].GetString()))
            {
                Fail(file.content, object.name + ".sound",
                     "only an AudioClip is made from a sound file, which must be inside the content folder, and the "
                     "object has no \"fields\"");
                return;
            }
            // Sounds are stored in a resource file named after the scene's number. "level2" and
            // "sharedassets2.assets" have one, while "globalgamemanagers" does not and is refused
            // here.
            if (SceneResourceName(file.output).empty())
            {
                Fail(file.content, object.name + ".sound",
                     "a sound is stored beside a scene: only the clips of a scene or of its shared assets are made "
                     "from sound files");
                return;
            }
            object.sound = entry["sound"].GetString();
            if (entry.HasMember("options"))
                object.soundOptions = &entry["options"];
        }
        else if (fromText)
        {
            if (object.type != TypeOf<TextAsset>() || !entry["text"].IsString() || entry.HasMember("fields") ||
                !IsPathInsideFolder(entry["text"].GetString()))
            {
                Fail(file.content, object.name + ".text",
                     "only a TextAsset is made from a file, which must be inside the content folder, and the object "
                     "has no \"fields\"");
                return;
            }
            object.text = entry["text"].GetString();
            if (entry.HasMember("check"))
            {
                // Only the form of the name is tested. Whether the method exists is found out by
                // CheckText, which needs the managed runtime.
                if (!entry["check"].IsString() || !ManagedCheck::Parse(entry["check"].GetString()).valid)
                {
                    Fail(file.content, object.name + ".check",
                         "must name a managed static method as \"[Assembly]Namespace.Class::Method\"");
                    return;
                }
                object.check = entry["check"].GetString();
            }
        }
        else if (fromSprite)
        {
            if (object.type != TypeOf<Sprite>() || entry.HasMember("fields"))
            {
                Fail(file.content, object.name + ".sprite",
                     "only a Sprite is made from a sprite description, and the object has no \"fields\"");
                return;
            }
            // Just the pointer is kept. FillSprite reads the description once the textures are
            // filled, because it needs their sizes.
            object.sprite = &entry["sprite"];
        }
        else if (fromShader)
        {
            if (object.type != TypeOf<Shader>() || !entry["shader"].IsString() || entry.HasMember("fields") ||
                !IsPathInsideFolder(entry["shader"].GetString()))
            {
                Fail(file.content, object.name + ".shader",
                     "only a Shader is made from a shader source, which must be a file inside the content folder, "
                     "and the object has no \"fields\"");
                return;
            }
            object.shader = entry["shader"].GetString();
        }
        else if (!fromMesh && !fromSprite && !fromSound)
        {
            // Only objects with plain "fields" get here. A mesh that was read successfully passes
            // through the whole chain, which is why the branch excludes it explicitly. The shader
            // map is refused because its entry in the global managers file is made by
            // AddContentFile.
            if (object.type == TypeOf<ScriptMapper>())
            {
                Fail(file.content, object.name, "the shader name map is generated from the shaders of the build");
                return;
            }
            object.fields = &entry["fields"];
            if (entry.HasMember("systemFont"))
            {
                if (object.type != TypeOf<TextRendering::Font>() || !entry["systemFont"].IsString() ||
                    entry["systemFont"].GetStringLength() == 0)
                {
                    Fail(file.content, object.name + ".systemFont",
                         "only a Font takes the family name of a system font");
                    return;
                }
                // Comes in addition to "fields", not instead of them: the font is filled from its
                // fields first, and then its data is replaced by the font file.
                object.systemFont = entry["systemFont"].GetString();
            }
        }
        if (entry.HasMember("resource"))
        {
            if (!entry["resource"].IsString() || entry["resource"].GetStringLength() == 0)
            {
                Fail(file.content, object.name + ".resource", "must be a non-empty resource path");
                return;
            }
            object.resource = entry["resource"].GetString();
        }
        if (entry.HasMember("pathID"))
        {
            if (!entry["pathID"].IsInt64() || entry["pathID"].GetInt64() <= 0)
            {
                Fail(file.content, object.name + ".pathID", "must be a positive integer");
                return;
            }
            object.pathID = entry["pathID"].GetInt64();
        }
        // The index must be taken before the object is appended, as the size then equals the
        // position it is about to get. On a duplicate name the map keeps the first object, and the
        // second is not added.
        if (!file.byName.emplace(object.name, file.objects.size()).second)
        {
            Fail(file.content, object.name, "a second object of this name");
            return;
        }
        file.objects.push_back(std::move(object));
    }

    // A mesh object names a mesh file or a primitive, and nothing else of
    // its content.
    bool ReadMeshSource(const ContentFile& file, const rapidjson::Value& entry, ContentObject& object)
    {
        const std::string key = object.name + (entry.HasMember("mesh") ? ".mesh" : ".primitive");
        if (object.type != TypeOf<Mesh>())
        {
            Fail(file.content, key, "only a Mesh is made from a mesh file or a primitive");
            return false;
        }
        // "mesh" and "primitive" exclude each other. The source is read from "mesh" if there is
        // one, so `key` and `source` speak of the same member in every message.
        const bool both = entry.HasMember("mesh") && entry.HasMember("primitive");
        const rapidjson::Value& source = entry.HasMember("mesh") ? entry["mesh"] : entry["primitive"];
        if (both || !source.IsString() || entry.HasMember("fields"))
        {
            Fail(file.content, key, "must be a mesh file or a primitive name, and the object has no \"fields\"");
            return false;
        }
        // Only a mesh file is a path; a primitive name is not looked up on disk.
        if (entry.HasMember("mesh") && !IsPathInsideFolder(source.GetString()))
        {
            Fail(file.content, key, "must name a file inside the content folder");
            return false;
        }
        (entry.HasMember("mesh") ? object.mesh : object.primitive) = source.GetString();
        return true;
    }

    // --- objects and path ids ------------------------------------------------------
    bool AssignPathIDs(ContentFile& file)
    {
        // Works in two passes, so that ids the content chose are never given away: the first
        // records them and finds the largest, the second counts on from there in content order.
        // With the ids 5, none, 2 and none, the open ones become 6 and 7; the gaps at 1, 3 and 4
        // stay empty.
        std::map<int64_t, const ContentObject*> taken;
        int64_t largest = 0;
        for (const ContentObject& object : file.objects)
        {
            if (object.pathID == 0)
                continue;
            // emplace leaves the earlier object in the map, so the lookup in the message names the
            // one that had the id first.
            if (!taken.emplace(object.pathID, &object).second)
                Fail(file.content, object.name + ".pathID",
                     Format("path id %" PRId64 " is taken by \"%s\"", object.pathID,
                            taken[object.pathID]->name.c_str()));
            largest = std::max(largest, object.pathID);
        }
        for (ContentObject& object : file.objects)
        {
            if (object.pathID == 0)
                object.pathID = ++largest;
        }
        // The count covers the whole build, so after one clash the following files answer false as
        // well. Their own clashes are still reported, but no objects are made for them.
        return m_Errors == 0;
    }

    // Makes every object of every file before a single field is read. That is what lets content
    // refer to objects further down or in other files, in circles too: the instance ids are all
    // known by the time Convert needs them.
    bool CreateObjects()
    {
        PersistentManager* manager = GetPersistentManager();
        for (auto& file : m_Files)
        {
            if (!AssignPathIDs(*file))
                continue;
            for (ContentObject& object : file->objects)
            {
                // The id is asked for by output name and path id, the same pair under which
                // WriteFile stores the object.
                object.instanceID =
                    manager->GetInstanceIDFromPathAndFileID(core::string(file->output.c_str()), object.pathID);
                Object* made =
                    Object::Produce(object.type, object.instanceID, kMemBaseObject, ObjectCreationMode::Register);
                if (made == nullptr)
                {
                    Fail(file->content, object.name,
                         Format("class \"%s\" cannot be created", object.type->className).c_str());
                    continue;
                }
                // Reset gives the defaults that image, mesh and sound objects keep wherever their
                // content sets nothing. The id is recorded at once, so the object is destroyed
                // even if a later one fails.
                made->Reset();
                m_Created.push_back(object.instanceID);
            }
        }
        return m_Errors == 0;
    }

    void DestroyObjects()
    {
        // Goes backwards through the creation order. Looking each id up again skips objects that
        // have already gone, for instance together with another one.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = InstanceIDToObject(*it))
                DestroySingleObject(object);
        }
        m_Created.clear();
    }

    // --- checking fields against the type tree ------------------------------------------
    // Checks `in` against the stored node and builds in `out` what the JSON
    // reader takes (references as instance ids). False after a failure.
    bool Convert(const ContentFile& file, const std::string& key, TypeTreeIterator node, const rapidjson::Value& in,
                 rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)
    {
        // The kinds are told apart by type name, and the order counts: strings and references have
        // child nodes themselves, so they must be recognised before the tests for containers and
        // classes. `key` grows on the way down, as in "Player.m_Children[2]", so that a message
        // points to the exact value.
        const char* type = node.Type();
        int64_t low = 0;
        uint64_t high = 0;
        if (std::strcmp(type, "bool") == 0)
            return Scalar(file, key, in.IsBool(), "true or false", in, out, allocator);
        if (IntegerRange(type, low, high))
        {
            // A number written with a fraction, such as 1.0, is no integer to rapidjson and gets
            // this message. An integer of the wrong size goes on to the range message below, so
            // that the two mistakes read differently.
            if (!in.IsInt64() && !in.IsUint64())
                return Scalar(file, key, false, Format("an integer (%s)", type).c_str(), in, out, allocator);
            return Scalar(file, key, FitsIntegerRange(in, low, high),
                          Format("a value in the range of %s", type).c_str(), in, out, allocator);
        }
        // Takes integers as well: 1 is as good as 1.0 for a float field.
        if (IsOneOf(type, {"float", "double"}))
            return Scalar(file, key, in.IsNumber(), "a number", in, out, allocator);
        if (std::strcmp(type, "string") == 0)
            return Scalar(file, key, in.IsString(), "a string", in, out, allocator);
        if (std::strncmp(type, "PPtr<", 5) == 0)
            return Reference(file, key, type, in, out, allocator);
        if (TypeTreeIterator array = ArrayNodeOf(node))
            return Array(file, key, array, in, out, allocator);
        return Class(file, key, node, in, out, allocator);
    }

    bool Scalar(const ContentFile& file, const std::string& key, bool matches, const char* expected,
                const rapidjson::Value& in, rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)
    {
        // The caller has already done the comparison; this keeps the wording of type errors in one
        // place. The value is copied, so the content document stays as it was for a second pass
        // over the same fields.
        if (!matches)
        {
            Fail(file.content, key, Format("wrong type: expected %s", expected).c_str());
            return false;
        }
        out.CopyFrom(in, allocator);
        return true;
    }

    bool Array(const ContentFile& file, const std::string& key, TypeTreeIterator array, const rapidjson::Value& in,
               rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)
    {
        // Stays a hexadecimal text here, as the JSON form has no raw bytes. BinaryEncoder turns
        // the digit pairs into bytes when an object is laid out in binary.
        if (std::strcmp(array.Type(), "TypelessData") == 0)
            return Scalar(file, key, in.IsString(), "a string of hexadecimal digits", in, out, allocator);
        if (!in.IsArray())
        {
            Fail(file.content, key, "wrong type: expected an array");
            return false;
        }
        TypeTreeIterator element = array.Children() ? array.Children().Next() : TypeTreeIterator();
        out.SetArray();
        bool ok = true;
        for (rapidjson::SizeType i = 0; i < in.Size(); ++i)
        {
            rapidjson::Value value;
            // Tested inside the loop, so that an empty array passes even when its node describes
            // no element.
            if (!element)
            {
                Fail(file.content, key, "the stored array has no element type");
                return false;
            }
            // Convert stands in front of `ok`, so it runs for the remaining elements even after a
            // failure and every wrong one is reported in the same run.
            ok = Convert(file, Format("%s[%u]", key.c_str(), i).c_str(), element, in[i], value, allocator) && ok;
            out.PushBack(value, allocator);
        }
        return ok;
    }

    bool Class(const ContentFile& file, const std::string& key, TypeTreeIterator node, const rapidjson::Value& in,
               rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)
    {
        // The object must match its node exactly: a stored field that is missing and a member
        // nobody stores are both errors. A misspelt field thus shows up twice, once as missing and
        // once as unknown.
        if (!in.IsObject())
        {
            Fail(file.content, key, Format("wrong type: expected an object (%s)", node.Type()).c_str());
            return false;
        }
        out.SetObject();
        bool ok = true;
        std::vector<std::string> known;
        for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        {
            const char* name = child.Name();
            known.emplace_back(name);
            const std::string childKey = key + "." + name;
            auto member = in.FindMember(name);
            if (member == in.MemberEnd())
            {
                Fail(file.content, key, Format("missing field \"%s\"", name).c_str());
                ok = false;
                continue;
            }
            rapidjson::Value value;
            ok = Convert(file, childKey, child, member->value, value, allocator) && ok;
            out.AddMember(rapidjson::Value(name, allocator), value, allocator);
        }
        for (auto member = in.MemberBegin(); member != in.MemberEnd(); ++member)
        {
            if (std::find(known.begin(), known.end(), member->name.GetString()) != known.end())
                continue;
            // Only in the first pass, and only at the root, may a field be unknown, since a
            // script's fields appear after its class is bound. Inside nested objects an unknown
            // field fails at once. In the second pass the list is null, so whatever is still
            // unknown is an error there.
            if (node.GetIndex() == 0 && m_UnknownRootFields != nullptr)
            {
                m_UnknownRootFields->emplace_back(member->name.GetString());
                continue;
            }
            Fail(file.content, key, Format("unknown field \"%s\"", member->name.GetString()).c_str());
            ok = false;
        }
        return ok;
    }

    bool Reference(const ContentFile& file, const std::string& key, const char* type, const rapidjson::Value& in,
                   rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)
    {
        // A JSON null becomes instance id 0, which stands for no object.
        int32_t instanceID = 0;
        if (!in.IsNull())
        {
            // The member count works as in the scene entries: "ref" alone makes 1, with "file" it
            // must be 2, and any further member is refused.
            const bool shaped = in.IsObject() && in.HasMember("ref") && in["ref"].IsString() &&
                                in.MemberCount() == (in.HasMember("file") ? 2u : 1u) &&
                                (!in.HasMember("file") || in["file"].IsString());
            if (!shaped)
            {
                Fail(file.content, key, "wrong type: expected null or {\"ref\": name} with an optional \"file\"");
                return false;
            }
            const ContentObject* target = FindTarget(file, in);
            if (target == nullptr)
            {
                Fail(file.content, key,
                     Format("dangling reference to \"%s\" in \"%s\"", in["ref"].GetString(),
                            in.HasMember("file") ? in["file"].GetString() : file.output.c_str())
                         .c_str());
                return false;
            }
            // "PPtr<Name>": the target must be a Name; managed classes ("PPtr<$...>") are not checked here.
            std::string baseName(type + 5, std::strlen(type) - 6);
            // The name is cut out of the type: "PPtr<Texture2D>" has 15 characters, so 15 - 6 = 9
            // are taken from position 5. If the base class is not known to the registry, any
            // target is accepted; otherwise the target's class must be it or derive from it.
            const TypeRecord* base =
                baseName.empty() || baseName[0] == '$' ? nullptr : FindTypeByName(baseName.c_str());
            if (base != nullptr && !IsDerivedFrom(*target->type, *base))
            {
                Fail(file.content, key,
                     Format("\"%s\" is a %s, not a %s", target->name.c_str(), target->type->className, baseName.c_str())
                         .c_str());
                return false;
            }
            instanceID = target->instanceID;
        }
        // The instance id travels in "m_FileID" with "m_PathID" at 0. This is the form for filling
        // live objects, not the file and path ids of the written data file.
        out.SetObject();
        out.AddMember("m_FileID", instanceID, allocator);
        out.AddMember("m_PathID", 0, allocator);
        return true;
    }

    const ContentObject* FindTarget(const ContentFile& file, const rapidjson::Value& reference) const
    {
        // Without "file" the name is looked up in the file that holds the reference. With it the
        // file is chosen by its output name, as in {"ref": "Hero", "file":
        // "sharedassets0.assets"}, not by the name of its content file.
        const ContentFile* in = &file;
        if (reference.HasMember("file"))
        {
            in = nullptr;
            for (const auto& candidate : m_Files)
            {
                if (candidate->output == reference["file"].GetString())
                    in = candidate.get();
            }
        }
        if (in == nullptr)
            return nullptr;
        auto found = in->byName.find(reference["ref"].GetString());
        // The pointer leads into the file's object vector. It is good because no objects are added
        // any more once references are being resolved.
        return found != in->byName.end() ? &in->objects[found->second] : nullptr;
    }

    // --- filling the objects -------------------------------------------------------
    // Objects are filled through the JSON transfer, checked against their
    // current type tree. Some classes have stored fields that follow their
    // data: a script component's managed fields come with its script's
    // class, bound when "m_Script" is read. Content fields such an object
    // does not have before it is read wait for a second pass: the object is
    // read again, checked against its full layout and filled through the
    // binary stored form of that layout.
    struct WaitingObject
    {
        // Both pointers lead to elements that stay where they are while objects are filled. Only
        // the converted fields are owned here.
        const ContentFile* file;
        const ContentObject* content;
        rapidjson::Document converted;  // the first pass's fields
    };

    bool FillObjects()
    {
        // The script manager and the scripts first, made ready before the
        // script components are read, so that these bind to their classes.
        const TypeRecord* managerType = FindTypeByName(GetGameManagerClassName(ManagerIndex::QuarnManager));
        const TypeRecord* scriptType = FindTypeByName("QuarnScript");
        auto isScriptSetup = [&](const ContentObject& object) {
            return (managerType != nullptr && IsDerivedFrom(*object.type, *managerType)) ||
                   (scriptType != nullptr && IsDerivedFrom(*object.type, *scriptType));
        };
        // Two rounds over all files, since a script component may come in an earlier file than the
        // script it uses. All managers and scripts are filled in the first round, wherever they
        // are.
        for (bool setup : {true, false})
        {
            for (auto& file : m_Files)
            {
                for (ContentObject& object : file->objects)
                {
                    if (isScriptSetup(object) == setup)
                        FillObject(*file, object);
                }
            }
            // Runs between the rounds: the scripts need their own fields before they can find
            // their classes, and the components need the classes before they are read.
            if (setup)
                PrepareScripts(managerType, scriptType);
        }
        // Starts only when each object has had its first pass, so the scripts and their classes
        // are settled for all of them.
        for (WaitingObject& waiting : m_Waiting)
            FillWithDataDependentFields(waiting);
        m_Waiting.clear();
        // Sprites need their textures' sizes: every texture is filled by now.
        for (auto& file : m_Files)
            for (const ContentObject& object : file->objects)
                if (object.sprite != nullptr)
                    FillSprite(*file, object);
        // Needs the complete list of shaders. After an error the list may have gaps, and the names
        // would then only add misleading results.
        if (m_Errors == 0)
            FillShaderNames();
        if (m_Errors == 0)
            AddResources();
        return m_Errors == 0;
    }

    // --- shaders from shader sources ------------------------------------------------------
    void FillShader(const ContentFile& file, const ContentObject& content)
    {
        // Created with the first shader, so a build without any does without it, and shared by all
        // later ones. It is a member because the compiled shaders refer to it until the build
        // ends.
        if (m_ShaderRegistries == nullptr)
            m_ShaderRegistries = std::make_unique<ShaderBuilderRegistries>();
        auto built = std::make_unique<BuiltShader>();
        std::vector<std::string> errors;
        if (!CompileShaderFile(m_Options.assetsFolder, content.shader, ShaderBuildOptions(), *built, errors))
        {
            // One source can have several errors, and each is reported under the same object.
            for (const std::string& error : errors)
                Fail(file.content, content.name + ".shader", error.c_str());
            return;
        }
        auto* shader = static_cast<Shader*>(InstanceIDToObject(content.instanceID));
        ApplyBuiltShader(*built, *shader);
        // The raw pointer stays valid when the unique_ptr is moved into m_BuiltShaders on the next
        // line, as only the ownership moves and not the compiled shader.
        m_Shaders.push_back({shader, built.get()});
        m_BuiltShaders.push_back(std::move(built));
    }

    // Every shader's dependencies (the shaders its fallback and UsePass
    // entries name, looked up among the build's shaders: a stored shader is
    // baked), then the name map of global manager 4 with every shader.
    void FillShaderNames()
    {
        // The key is the name the shader source declares, not the object's name in the content. If
        // two shaders declare the same name, the first one compiled is found.
        std::map<std::string, Shader*> byName;
        for (const auto& [shader, built] : m_Shaders)
            byName.emplace(built->parsedForm.m_Name.c_str(), shader);
        for (const auto& [shader, built] : m_Shaders)
        {
            for (const core::string& name : built->usedShaders)
            {
                // A used shader that is not in the build is skipped without a message, and so is a
                // shader that names itself.
                const auto found = byName.find(name.c_str());
                if (found == byName.end() || found->second == shader)
                    continue;
                dynamic_array<PPtr<Shader>>& dependencies = shader->GetDependencies();
                // The fallback and several UsePass entries may name the same shader, which must be
                // listed once.
                if (std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(found->second)) ==
                    dependencies.end())
                    dependencies.push_back(PPtr<Shader>(found->second));
            }
        }
        for (const auto& file : m_Files)
            for (const ContentObject& object : file->objects)
                if (object.shaderMap)
                {
                    auto* map = static_cast<ScriptMapper*>(InstanceIDToObject(object.instanceID));
                    // Lists each compiled shader under its declared name, in the order of
                    // compilation. This is the filling that FillObject left out for the map
                    // object.
                    for (const auto& [shader, built] : m_Shaders)
                        map->GetShaders().Add(PPtr<Shader>(shader), built->parsedForm.m_Name);
                }
    }

    // --- textures from PNG files ---------------------------------------------------------
    bool ReadImageOptions(const ContentFile& file, const ContentObject& content, ImageOptions& options)
    {
        // `options` arrives with the defaults and keeps them for whatever the content does not
        // mention. All members are looked at even after a failure, so a single run reports every
        // wrong option.
        const rapidjson::Value* in = content.imageOptions;
        if (in == nullptr)
            return true;
        const std::string key = content.name + ".options";
        if (!in->IsObject())
        {
            Fail(file.content, key, "wrong type: expected an object");
            return false;
        }
        bool ok = true;
        for (auto member = in->MemberBegin(); member != in->MemberEnd(); ++member)
        {
            const char* name = member->name.GetString();
            const rapidjson::Value& value = member->value;
            const std::string memberKey = key + "." + name;
            auto flag = [&](bool& out) {
                if (value.IsBool())
                    out = value.GetBool();
                else
                {
                    Fail(file.content, memberKey, "wrong type: expected true or false");
                    ok = false;
                }
            };
            // The lowest value is always 0 and the highest is given by the caller. A refused
            // number leaves the default in place, but the texture is not filled, as the whole call
            // answers false.
            auto choice = [&](int& out, int highest) {
                if (value.IsInt() && value.GetInt() >= 0 && value.GetInt() <= highest)
                    out = value.GetInt();
                else
                {
                    Fail(file.content, memberKey, Format("expected an integer from 0 to %d", highest).c_str());
                    ok = false;
                }
            };
            if (std::strcmp(name, "mipMaps") == 0)
                flag(options.mipMaps);
            else if (std::strcmp(name, "readable") == 0)
                flag(options.readable);
            else if (std::strcmp(name, "sRGB") == 0)
                flag(options.sRGB);
            else if (std::strcmp(name, "filterMode") == 0)
                choice(options.filterMode, 2);
            else if (std::strcmp(name, "wrapMode") == 0)
                choice(options.wrapMode, 1);
            else
            {
                Fail(file.content, key, Format("unknown option \"%s\"", name).c_str());
                ok = false;
            }
        }
        return ok;
    }

    // Decodes the PNG file into the texture's CPU copy (RGBA32, the top row
    // of the picture last, as images are kept) and builds its mip levels.
    void FillTextureFromImage(const ContentFile& file, const ContentObject& content)
    {
        // The options are read first, because the mip levels have to be decided before the
        // texture's memory is laid out.
        Texture2D* texture = static_cast<Texture2D*>(InstanceIDToObject(content.instanceID));
        const std::string key = content.name + ".image";
        ImageOptions options;
        if (!ReadImageOptions(file, content, options))
            return;
        std::string bytes, error;
        if (!ReadContent(content.image, bytes, error))
        {
            Fail(file.content, key, Format("\"%s\" cannot be read: %s", content.image.c_str(), error.c_str()).c_str());
            return;
        }
        const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // The fixed eight bytes every PNG file starts with. Testing them first allows the message
        // "not a PNG file", apart from a damaged picture, which is reported as not decodable
        // further down.
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (bytes.size() < sizeof(kSignature) || std::memcmp(data, kSignature, sizeof(kSignature)) != 0)
        {
            Fail(file.content, key, Format("\"%s\" is not a PNG file", content.image.c_str()).c_str());
            return;
        }
        // Only points at `bytes`, so both must stay alive until the decoder has finished.
        MemoryImageSource source{data, bytes.size()};
        PngDecoder decoder;
        decoder.SetInput(&MemoryImageSource::Read, &source);
        ImageReference level;
        // The picture's own chain: the data does not depend on the device
        // of the machine that builds it (the player fits it when it must).
        const int mipCount = options.mipMaps && !decoder.IsFailed()
                                 ? CalculateMipMapCount3D(decoder.GetWidth(), decoder.GetHeight(), 1)
                                 : 1;
        // Each step needs the one before it, and the chain stops at the first that fails: a
        // readable header, a texture laid out in the picture's size, and access to level 0, into
        // which the picture is decoded.
        const bool made = !decoder.IsFailed() &&
                          texture->InitTexture(decoder.GetWidth(), decoder.GetHeight(), kTexFormatRGBA32,
                                               options.mipMaps ? uint32_t(kTexInitMipMaps) : 0u, 1, mipCount, 0) &&
                          texture->GetImageReference(level, 0, 0);
        if (made)
            decoder.Decode(level.GetImageData(), level.GetRowBytes(), true, kTexFormatRGBA32);
        // The decoder is asked a second time, since a file with a good header can still fail while
        // its pixels are read.
        if (!made || decoder.IsFailed())
        {
            Fail(file.content, key, Format("\"%s\" could not be decoded", content.image.c_str()).c_str());
            return;
        }
        // Must follow the decoding, as the smaller levels are computed from level 0.
        texture->RebuildMipMap();
        texture->SetName(content.name.c_str());
        texture->SetReadable(options.readable);
        texture->SetColorSpaceNoApply(options.sRGB ? 1 : 0);
        TextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = options.filterMode;
        settings.m_WrapMode = options.wrapMode;
    }

    // --- meshes -------------------------------------------------------------------------
    // Built through the mesh's own setters; the writer stores it with its
    // compression level (0 unless the mesh file asks).
    void FillMesh(const ContentFile& file, const ContentObject& content)
    {
        // The name comes from the content object, whichever source the mesh has. ReadMeshSource
        // has made sure that there is just one.
        Mesh* mesh = static_cast<Mesh*>(InstanceIDToObject(content.instanceID));
        mesh->SetName(content.name.c_str());
        if (!content.primitive.empty())
        {
            if (!BuildPrimitiveMesh(content.primitive, *mesh))
                Fail(file.content, content.name + ".primitive",
                     Format("unknown primitive \"%s\"", content.primitive.c_str()));
            return;
        }
        rapidjson::Document description;
        if (!ParseJson(content.mesh, description))
            return;
        // Mistakes in the description are reported under the mesh file's name and not under the
        // content file that uses it, because that is where they have to be corrected.
        BuildMeshFromDescription(description, *mesh, [&](const std::string& key, const std::string& message) {
            Fail(content.mesh, key, message.c_str());
        });
    }

    // --- clips from sound files ---------------------------------------------------------
    // The resource file the sounds of a scene's files go into:
    // "sharedassets<i>.resource" for "level<i>" and "sharedassets<i>.assets";
    // empty for any other data file.
    static std::string SceneResourceName(const std::string& output)
    {
        // Takes the scene's number out of the name: "level3" and "sharedassets3.assets" both give
        // "3" and so share "sharedassets3.resource". "level", "levelA" and "sharedassets.assets"
        // leave an empty or non-numeric index and give the empty name, which ReadObject uses to
        // refuse sounds in such files.
        std::string_view index;
        constexpr std::string_view kLevel = "level";
        constexpr std::string_view kShared = "sharedassets";
        constexpr std::string_view kSharedSuffix = ".assets";
        const std::string_view name = output;
        if (name.substr(0, kLevel.size()) == kLevel)
            index = name.substr(kLevel.size());
        else if (name.substr(0, kShared.size()) == kShared && name.size() > kShared.size() + kSharedSuffix.size() &&
                 name.substr(name.size() - kSharedSuffix.size()) == kSharedSuffix)
            index = name.substr(kShared.size(), name.size() - kShared.size() - kSharedSuffix.size());
        if (index.empty() || !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        return "sharedassets" + std::string(index) + ".resource";
    }

    bool ReadSoundOptions(const ContentFile& file, const ContentObject& content, AudioClip& clip)
    {
        // Writes straight into the clip, so options the content leaves out keep the values the
        // clip got from Reset.
        const rapidjson::Value* in = content.soundOptions;
        if (in == nullptr)
            return true;
        const std::string key = content.name + ".options";
        if (!in->IsObject())
        {
            Fail(file.content, key, "wrong type: expected an object");
            return false;
        }
        bool ok = true;
        for (auto member = in->MemberBegin(); member != in->MemberEnd(); ++member)
        {
            const char* name = member->name.GetString();
            const rapidjson::Value& value = member->value;
            const std::string memberKey = key + "." + name;
            auto flag = [&](bool& out) {
                if (value.IsBool())
                    out = value.GetBool();
                else
                {
                    Fail(file.content, memberKey, "wrong type: expected true or false");
                    ok = false;
                }
            };
            if (std::strcmp(name, "loadType") == 0)
            {
                // The limits are the first and last load type, and the three values the message
                // explains lie between them.
                if (value.IsInt() && value.GetInt() >= kDecompressOnLoad && value.GetInt() <= kStreamFromDisk)
                    clip.m_LoadType = value.GetInt();
                else
                {
                    Fail(file.content, memberKey,
                         "expected 0 (decompress on load), 1 (keep compressed) or 2 (stream from disk)");
                    ok = false;
                }
            }
            else if (std::strcmp(name, "preload") == 0)
                flag(clip.m_PreloadAudioData);
            else if (std::strcmp(name, "loadInBackground") == 0)
                flag(clip.m_LoadInBackground);
            else
            {
                Fail(file.content, key, Format("unknown option \"%s\"", name).c_str());
                ok = false;
            }
        }
        return ok;
    }

    // The sound goes into the scene's resource file as our container of one
    // part; the clip stores where, and what the kit found in it.
    void FillClipFromSound(const ContentFile& file, const ContentObject& content)
    {
        // The sound's bytes do not go into the data file. They are collected in m_Resources, and
        // the clip keeps the name, offset and size by which they are found again.
        auto* clip = static_cast<AudioClip*>(InstanceIDToObject(content.instanceID));
        const std::string key = content.name + ".sound";
        if (!ReadSoundOptions(file, content, *clip))
            return;
        std::string bytes, error;
        if (!ReadText(ContentPath(content.sound), bytes, error))
        {
            Fail(file.content, key, Format("\"%s\" cannot be read: %s", content.sound.c_str(), error.c_str()));
            return;
        }
        BuiltSound sound;
        if (!BuildSound(bytes, sound, error))
        {
            Fail(file.content, key, Format("\"%s\" %s", content.sound.c_str(), error.c_str()));
            return;
        }
        const std::string resource = SceneResourceName(file.output);
        // The first sound of a scene creates the entry. The clips of the level and of its shared
        // assets add to the same one, in the order they are filled.
        std::vector<std::uint8_t>& stored = m_Resources[resource];
        // Keeps the end of every container within 32 bits, so offset and size stay below 4 GiB.
        // Tested before the clip is changed or the bytes are added.
        if (stored.size() + sound.container.size() > 0xFFFFFFFFull)
        {
            Fail(file.content, key,
                 Format("\"%s\" does not fit into \"%s\" (4 GiB)", content.sound.c_str(), resource.c_str()));
            return;
        }
        clip->SetName(content.name.c_str());
        clip->m_Channels = sound.channels;
        clip->m_Frequency = sound.frequency;
        clip->m_BitsPerSample = sound.bitsPerSample;
        // The length in seconds, divided as doubles and narrowed at the end: 96000 frames at 48000
        // per second give 2.0.
        clip->m_Length = float(double(sound.frames) / double(sound.frequency));
        clip->m_CompressionFormat = sound.compressionFormat;
        clip->m_SubsoundIndex = 0;
        clip->m_Resource.m_Source = resource.c_str();
        // The offset is the size before this sound is appended, so it must be taken before the
        // insert below. After a container of 1000 bytes the next one starts at 1000.
        clip->m_Resource.m_Offset = stored.size();
        clip->m_Resource.m_Size = sound.container.size();
        stored.insert(stored.end(), sound.container.begin(), sound.container.end());
    }

    void FillObject(const ContentFile& file, const ContentObject& content)
    {
        // Sends the object to the method for its source. Only objects with plain fields get past
        // all the tests to the type tree below.
        if (!content.sound.empty())
        {
            FillClipFromSound(file, content);
            return;
        }
        if (!content.image.empty())
        {
            FillTextureFromImage(file, content);
            return;
        }
        if (!content.mesh.empty() || !content.primitive.empty())
        {
            FillMesh(file, content);
            return;
        }
        if (!content.shader.empty())
        {
            FillShader(file, content);
            return;
        }
        if (!content.text.empty())
        {
            FillTextAsset(file, content);
            return;
        }
        if (content.sprite != nullptr)
            return;  // filled once every texture is
        if (content.shaderMap)
            return;  // filled once every shader is
        Object* object = InstanceIDToObject(content.instanceID);
        TypeTree tree(kMemTempAlloc);
        // The tree is made from the live object and not from its class, because the layout of some
        // classes depends on the data they hold at the moment.
        GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
        std::vector<std::string> unknown;
        // Points at a local list, so it has to be cleared again before this method returns on any
        // path; that is why it happens before `ok` is looked at.
        m_UnknownRootFields = &unknown;
        rapidjson::Document converted;
        const bool ok = Convert(file, content.name, TypeTreeIterator(&tree, 0), *content.fields, converted,
                                converted.GetAllocator());
        m_UnknownRootFields = nullptr;
        if (!ok)
            return;
        // Done even if some root fields were unknown: reading the known ones binds a component to
        // its script, which brings in the rest.
        ReadJson(*object, converted);
        // After ReadJson, as the font's own fields would otherwise overwrite the data loaded here.
        if (!content.systemFont.empty())
            FillFontData(file, content, static_cast<TextRendering::Font&>(*object));
        // The converted fields move along and are read into the object again before its second
        // pass. The original fields stay reachable through the content object.
        if (!unknown.empty())
            m_Waiting.push_back(WaitingObject{&file, &content, std::move(converted)});
    }

    // --- text assets from files -------------------------------------------------------
    // The file's bytes as they are (text or binary), under the object's name.
    void FillTextAsset(const ContentFile& file, const ContentObject& content)
    {
        std::string bytes, error;
        if (!ReadContent(content.text, bytes, error))
        {
            Fail(file.content, content.name + ".text",
                 Format("\"%s\" cannot be read: %s", content.text.c_str(), error.c_str()).c_str());
            return;
        }
        auto* asset = static_cast<TextAsset*>(InstanceIDToObject(content.instanceID));
        asset->SetName(content.name.c_str());
        // The length is passed explicitly, so a binary file keeps its zero bytes and whatever
        // follows them.
        asset->SetScriptText(core::string(bytes.data(), bytes.size()));
        if (!content.check.empty())
            CheckText(file, content, bytes);
    }

    // The text goes to the program's own check: a static method of the
    // managed code, given the text, answering null or why it refuses it.
    void CheckText(const ContentFile& file, const ContentObject& content, const std::string& bytes)
    {
        const std::string key = content.name + ".check";
        // A check that cannot run fails the build. Passing over it would accept content that
        // nobody has looked at.
        if (!IsScriptingRuntimeStarted())
        {
            Fail(file.content, key, "the check needs the managed runtime, which is not started");
            return;
        }
        // The form was tested when the object was read, so the parts are usable here; what is left
        // to find out is whether such a method exists and takes a text.
        const ManagedCheck check = ManagedCheck::Parse(content.check);
        const quarn::MethodInfo* method = check.Find();
        if (method == nullptr)
        {
            Fail(file.content, key,
                 Format("\"%s\" is no static method of the program taking one text", content.check.c_str()));
            return;
        }
        std::string refusal;
        if (!check.Run(method, bytes, refusal))
            Fail(file.content, key,
                 Format("%s refuses \"%s\": %s", content.check.c_str(), content.text.c_str(), refusal.c_str()));
    }

    // --- resources --------------------------------------------------------------------------
    // Every object with a "resource" path goes into the resource manager's
    // container (which the global managers' content must hold), under the
    // path in lower case, as the manager looks paths up.
    void AddResources()
    {
        // One walk answers two questions: whether any object has a resource path, and where the
        // manager is. A ResourceManager in a file other than the global managers' does not count.
        ResourceManager* manager = nullptr;
        bool wanted = false;
        for (auto& file : m_Files)
            for (const ContentObject& object : file->objects)
            {
                wanted = wanted || !object.resource.empty();
                if (file->output == kGlobalManagersName && object.type == TypeOf<ResourceManager>())
                    manager = static_cast<ResourceManager*>(InstanceIDToObject(object.instanceID));
            }
        // A build without resource paths needs no manager, so its absence is an error only after
        // this point.
        if (!wanted)
            return;
        if (manager == nullptr)
        {
            Fail(Description(), "resources",
                 Format("objects are offered as resources, but \"%s\" has no ResourceManager", kGlobalManagersName));
            return;
        }
        // One path may offer objects of different classes (a page's texture
        // and its description), never two of one class.
        std::map<std::pair<std::string, const TypeRecord*>, std::string> taken;
        for (auto& file : m_Files)
            for (const ContentObject& object : file->objects)
            {
                if (object.resource.empty())
                    continue;
                // Lowered through unsigned char, because std::tolower is undefined for negative
                // values, which bytes outside ASCII can be.
                std::string path = object.resource;
                std::transform(path.begin(), path.end(), path.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // Path and class together form the key, compared after lowering: "UI/Menu" and
                // "ui/menu" clash for two textures, but a texture and a text asset may share them.
                // On a clash emplace returns the earlier entry, whose name goes into the message.
                const auto [at, added] = taken.emplace(std::pair(path, object.type), object.name);
                if (!added)
                {
                    Fail(file->content, object.name + ".resource",
                         Format("\"%s\" is also the resource path of \"%s\", of the same class", path.c_str(),
                                at->second.c_str()));
                    continue;
                }
                manager->AddResource(core::string(path.c_str()), object.instanceID);
            }
    }

    // --- sprites ---------------------------------------------------------------------------
    void FillSprite(const ContentFile& file, const ContentObject& content)
    {
        auto* sprite = static_cast<Sprite*>(InstanceIDToObject(content.instanceID));
        sprite->SetName(content.name.c_str());
        const std::string key = content.name + ".sprite";
        // `below` names the member at fault, as in "Hero.sprite.texture"; if it is empty, the
        // message is about the description as a whole.
        auto fail = [&](const std::string& below, const std::string& message) {
            Fail(file.content, below.empty() ? key : key + "." + below, message.c_str());
        };
        SpriteDescription description;
        if (!ReadSpriteDescription(*content.sprite, description, fail))
            return;
        const rapidjson::Value& reference = (*content.sprite)["texture"];
        // The same form that Reference asks of references in fields. It is tested again here
        // because a sprite description does not go through Convert.
        const bool shaped = reference.IsObject() && reference.HasMember("ref") && reference["ref"].IsString() &&
                            reference.MemberCount() == (reference.HasMember("file") ? 2u : 1u) &&
                            (!reference.HasMember("file") || reference["file"].IsString());
        const ContentObject* target = shaped ? FindTarget(file, reference) : nullptr;
        // Must be exactly a Texture2D of this build, since the cast below relies on it and its
        // size is used.
        if (target == nullptr || target->type != TypeOf<Texture2D>())
        {
            fail("texture", "must be {\"ref\": name} of a Texture2D of the build");
            return;
        }
        auto* texture = static_cast<Texture2D*>(InstanceIDToObject(target->instanceID));
        // The rectangle is checked against the texture's real size, so the texture must have been
        // filled already. It is attached only if the sprite could be built.
        if (BuildSprite(description, texture->GetDataWidth(), texture->GetDataHeight(), *sprite, fail))
            sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    }

    // The font's data becomes the bytes of the family's regular face.
    void FillFontData(const ContentFile& file, const ContentObject& content, TextRendering::Font& font)
    {
        const std::string key = content.name + ".systemFont";
        const SystemFontInfo found = FindSystemFont(content.systemFont.c_str(), false, 0);
        // fontconfig answers a request for an unknown family with some similar font. Comparing the
        // family name turns such a substitute into an error, so the build does not depend silently
        // on what the machine has installed.
        if (found.path.empty() || found.familyName != content.systemFont.c_str())
        {
            Fail(file.content, key,
                 Format("the font family \"%s\" is not installed (fontconfig finds no font of that family)",
                        content.systemFont.c_str()));
            return;
        }
        std::string bytes, reason;
        // The font lies outside the content folders, so it is read directly and not through
        // ReadContent. The size limit of content files applies all the same.
        if (!ReadText(found.path.c_str(), bytes, reason))
        {
            Fail(file.content, key, Format("cannot read \"%s\": %s", found.path.c_str(), reason.c_str()));
            return;
        }
        if (bytes.empty())
        {
            Fail(file.content, key, Format("\"%s\" is empty", found.path.c_str()));
            return;
        }
        font.GetImpl().m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    }

    // The JSON transfer reads text, so the converted values are printed first. `text` has to
    // outlive the transfer, which is given its buffer.
    static void ReadJson(Object& object, const rapidjson::Value& fields)
    {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        fields.Accept(writer);
        JsonReadTransfer transfer(text.GetString(), text.GetSize(), 0, object.GetMemoryLabel());
        object.VirtualTransfer(transfer);
    }

    // The script manager of the content is installed in the manager table
    // and awoken (it opens its assemblies and builds the managed-field
    // tables), then every script is awoken (it finds its class).
    void PrepareScripts(const TypeRecord* managerType, const TypeRecord* scriptType)
    {
        // The fields of script components are then still unknown in the second pass, and are
        // reported there as unknown fields.
        if (!IsScriptingRuntimeStarted())
            return;  // no managed classes: script fields stay unknown
        // The manager has to be awake before any script is, so the types form the outer loop and
        // the files the inner ones.
        for (const TypeRecord* wanted : {managerType, scriptType})
        {
            if (wanted == nullptr)
                continue;
            for (auto& file : m_Files)
            {
                for (ContentObject& content : file->objects)
                {
                    if (!IsDerivedFrom(*content.type, *wanted))
                        continue;
                    Object* object = InstanceIDToObject(content.instanceID);
                    // Installed before it is awoken, so that it is found in the table while it
                    // wakes. One that is already in the table stays.
                    if (wanted == managerType && !HasGameManager(ManagerIndex::QuarnManager))
                        SetGameManager(ManagerIndex::QuarnManager, static_cast<GameManager*>(object));
                    object->AwakeFromLoad(kAwakeFromStoredFile);
                }
            }
        }
    }

    void FillWithDataDependentFields(const WaitingObject& waiting)
    {
        const ContentFile& file = *waiting.file;
        const ContentObject& content = *waiting.content;
        Object* object = InstanceIDToObject(content.instanceID);
        // Read again: the first read bound what decides the layout.
        ReadJson(*object, waiting.converted);
        // Made after the second read, so it now includes the fields that came with the script's
        // class. The tree of the first pass would lack them.
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
        rapidjson::Document converted;
        // Starts again from the original content fields, not from the first conversion, because
        // that one left the unknown fields out. Fields that are still unknown now fail.
        if (!Convert(file, content.name, TypeTreeIterator(&tree, 0), *content.fields, converted,
                     converted.GetAllocator()))
            return;
        BinaryEncoder encoder;
        if (!encoder.Encode(TypeTreeIterator(&tree, 0), converted))
        {
            Fail(file.content, content.name, "the fields could not be laid out in their stored form");
            return;
        }
        const std::vector<uint8_t>& bytes = encoder.Bytes();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        // Reads from `data` in place, so `data` must stay unchanged and alive until the transfer
        // is finished.
        MemoryCacheReader cacher(data);
        BinaryReadTransfer transfer(0, object->GetMemoryLabel());
        transfer.SetCacheReader(cacher, 0, data.size());
        object->VirtualTransfer(transfer);
        // The object should use exactly the bytes its own tree described. A difference means that
        // the tree and the object's reading disagree, and the values may have landed in the wrong
        // fields, so the build fails.
        const uint64_t used = transfer.GetCacheReader().End();
        if (used != data.size())
            Fail(file.content, content.name,
                 Format("the stored form of the fields uses %u bytes, but %u were read", unsigned(data.size()),
                        unsigned(used)));
    }

    // --- checking the hierarchies -----------------------------------------------------
    // The player repairs every loaded batch of game objects and transforms
    // before it wakes them (AwakeFromLoadQueue::RepairLoadedHierarchy), and
    // reports each repair: a loop of fathers, fathers and children that
    // disagree, a missing or repeated child, a game object without exactly
    // one transform, a component listed twice, missing, or listed by a game
    // object it does not belong to. Content that would need any of them is
    // refused: the same check runs on the built objects, and every report it
    // gives fails the build, naming the object.
    struct HierarchyReport
    {
        int32_t instanceID;
        std::string message;
    };
    // The first argument is the vector of reports, handed through the observer entry as an untyped
    // pointer. Warnings and plain messages are dropped, so they do not fail a build.
    static void CollectHierarchyReport(void* reports, const LogMessageData& record)
    {
        if ((record.mode & kModeError) != 0)
            static_cast<std::vector<HierarchyReport>*>(reports)->push_back({record.instanceID, record.message});
    }

    bool CheckHierarchies()
    {
        std::map<int32_t, std::pair<const ContentFile*, const ContentObject*>> byInstanceID;
        // Gathers the objects only for the repair check; nothing here wakes them.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        for (const auto& file : m_Files)
        {
            for (const ContentObject& content : file->objects)
            {
                byInstanceID[content.instanceID] = {file.get(), &content};
                if (Object* object = InstanceIDToObject(content.instanceID))
                    queue.Add(*object);
            }
        }
        // Remembered because the repair may add transforms of its own. Comparing with this list
        // afterwards is how they are found.
        dynamic_array<Object*> transformsBefore(kMemTempAlloc);
        Object::FindObjectsOfType(*TypeOf<Transform>(), transformsBefore, false);

        std::vector<HierarchyReport> reports;
        const LogRecordObserverEntry observer{&CollectHierarchyReport, &reports};
        // The observer and its vector are locals, so the previous observer has to be put back
        // before this method ends. No return may be added in between.
        const LogRecordObserverEntry* previous = SetLogRecordObserver(&observer);
        queue.RepairLoadedHierarchy();
        // The components' side: each must be listed by the game object it
        // names. Only that part of their checks: the others repair stored
        // values silently, which must not change what is written.
        for (int group = 0; group < kAwakeGroupCount; ++group)
            for (const AwakeFromLoadQueue::Item& item : queue.GetGroup(group))
                if (item.object->Is<Ombra::Component>())
                    static_cast<Ombra::Component*>(item.object)->Ombra::Component::CheckConsistency();
        SetLogRecordObserver(previous);

        for (const HierarchyReport& report : reports)
        {
            // An object the repair made itself is not in the map, so its report is filed under the
            // description instead of a content object.
            auto found = byInstanceID.find(report.instanceID);
            if (found != byInstanceID.end())
                Fail(found->second.first->content, found->second.second->name, report.message.c_str());
            else
                Fail(Description(), "(hierarchy)", report.message.c_str());
        }
        // A repair may have added transforms; they belong to no content.
        dynamic_array<Object*> transformsAfter(kMemTempAlloc);
        Object::FindObjectsOfType(*TypeOf<Transform>(), transformsAfter, false);
        // Such transforms were not made by CreateObjects, so DestroyObjects would not remove them.
        for (Object* transform : transformsAfter)
            if (std::find(transformsBefore.begin(), transformsBefore.end(), transform) == transformsBefore.end())
                DestroySingleObject(transform);
        return m_Errors == 0;
    }

    // --- writing the files -----------------------------------------------------------
    bool WriteFiles()
    {
        // Everything is first written into the temporary folder and moved at the end, and only if
        // no error was counted. A failed build therefore leaves the files of the previous one in
        // place up to the moment the moving starts.
        const fs::path output(m_Options.outputFolder);
        const fs::path temporary = output / kTemporaryFolder;
        std::error_code error;
        // Removes what an interrupted build may have left. Its error is not looked at, because
        // create_directories sets the code afresh.
        fs::remove_all(temporary, error);
        fs::create_directories(temporary, error);
        if (error)
        {
            Fail(m_Options.outputFolder, "(folder)", Format("cannot be created: %s", error.message().c_str()));
            return false;
        }
        // The paths to be moved, relative to both folders. Whatever is written below has to be
        // entered here, or it disappears with the temporary folder.
        std::vector<std::string> names;
        for (auto& file : m_Files)
        {
            WriteFile(*file, temporary / file->output);
            names.push_back(file->output);
        }
        // Packs the bytes that WriteFile has just kept, so it must come after the loop, and after
        // an error some of them may be missing.
        if (m_Errors == 0 && m_Options.archive)
        {
            WriteArchive(temporary / kArchiveName);
            names.push_back(kArchiveName);
        }
        for (const SceneGIData& gi : m_GIData)
        {
            for (const GIDataFile& file : gi.files)
            {
                const fs::path path = temporary / file.path;
                fs::create_directories(path.parent_path(), error);
                std::ofstream stream(path, std::ios::binary | std::ios::trunc);
                stream.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
                stream.close();
                // Looked at after close, since buffered data may fail to reach the disk only then.
                if (!stream)
                    Fail(file.path, "(file)", "could not be written");
            }
            // The whole folder is moved in one go, so its files are not entered one by one.
            names.push_back(gi.folder);
        }
        for (const auto& [name, bytes] : m_Resources)
        {
            std::ofstream stream(temporary / name, std::ios::binary | std::ios::trunc);
            stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            stream.close();
            if (!stream)
                Fail(name, "(file)", "could not be written");
            names.push_back(name);
        }
        for (const auto& [from, name] : m_Copies)
        {
            fs::create_directories((temporary / name).parent_path(), error);
            if (!error)
                CopyContent(from, temporary / name, error);
            if (error)
                Fail(from, "(copy)", Format("cannot be copied: %s", error.message().c_str()));
            names.push_back(name);
        }
        if (m_Errors == 0)
        {
            for (const std::string& name : names)
            {
                // A target may lie in a subfolder, as in "Raw/pages", which need not exist in the
                // output yet. Each step runs only if the one before it succeeded, and a failure is
                // reported for this name while the others still move.
                fs::create_directories((output / name).parent_path(), error);
                // A copied folder replaces the one an earlier build left.
                if (!error && fs::is_directory(temporary / name))
                    fs::remove_all(output / name, error);
                if (!error)
                    fs::rename(temporary / name, output / name, error);
                if (error)
                    Fail(name, "(file)", Format("cannot be moved into place: %s", error.message().c_str()));
            }
        }
        // Cleans up after success and failure alike.
        fs::remove_all(temporary, error);
        return m_Errors == 0;
    }

    // Copies a content file or folder to `target`. Generated content is
    // hard-linked where the file system allows (see DataBuilder.h); whatever
    // cannot be linked is copied.
    void CopyContent(const std::string& from, const fs::path& target, std::error_code& error) const
    {
        const fs::path source = ContentPath(from);
        if (IsGenerated(from))
        {
            fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
            if (!error)
                return;
            // Linking may have failed halfway. The partial target is removed first, as a plain
            // copy refuses to overwrite files that are already there.
            fs::remove_all(target, error);
        }
        error.clear();
        fs::copy(source, target, fs::copy_options::recursive, error);
    }

    void WriteFile(ContentFile& file, const fs::path& path)
    {
        // Sorted through pointers, so the file's own object order and the indices in `byName` stay
        // as they are.
        std::vector<const ContentObject*> order;
        for (const ContentObject& object : file.objects)
            order.push_back(&object);
        std::sort(order.begin(), order.end(),
                  [](const ContentObject* a, const ContentObject* b) { return a->pathID < b->pathID; });

        SerializedFileWriter writer;
        PersistentManager* manager = GetPersistentManager();
        // Begun under the output name that was also used for the instance ids. EndWriting is
        // reached on every path, because a failed AddObject is only reported and the loop goes on.
        manager->BeginWriting(core::string(file.output.c_str()), writer);
        for (const ContentObject* object : order)
        {
            if (!writer.AddObject(*InstanceIDToObject(object->instanceID), object->pathID))
                Fail(file.content, object->name, "could not be written");
        }
        manager->EndWriting();

        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (!writer.WriteToMemory(bytes))
        {
            Fail(file.content, "(file)", Format("\"%s\" could not be written", file.output.c_str()));
            return;
        }
        // Kept besides the file on disk, because the archive is made from memory.
        file.bytes.assign(bytes.begin(), bytes.end());
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        stream.close();
        if (!stream)
            Fail(file.content, "(file)", Format("\"%s\" could not be written", path.string().c_str()));
    }

    // Every data file in one LZ4-chunked block, in name order.
    void WriteArchive(const fs::path& path)
    {
        // Compared as plain text, so "level10" comes before "level2". The order does not depend on
        // the description, and so neither does the layout of the archive.
        std::vector<const ContentFile*> order;
        for (const auto& file : m_Files)
            order.push_back(file.get());
        std::sort(order.begin(), order.end(),
                  [](const ContentFile* a, const ContentFile* b) { return a->output < b->output; });
        ArchiveWriter writer;
        bool ok = writer.Create(path.string().c_str(), false) &&
                  writer.BeginBlock(false, kCompressionLz4, ArchiveWriter::kDefaultLevel, kArchiveChunkSize);
        // Offsets count the uncompressed bytes of the block: files of 100 and 50 bytes get the
        // nodes 0 and 100. That requires AddData and AddNode to be called in the same order for
        // each file.
        uint64_t offset = 0;
        for (const ContentFile* file : order)
        {
            if (!ok)
                break;
            ok = writer.AddData(file->bytes.data(), file->bytes.size()) &&
                 writer.AddNode(file->output.c_str(), kArchiveNodeSerializedFile, offset, file->bytes.size());
            offset += file->bytes.size();
        }
        // Finalize is not called after an earlier failure. All failures in here end in this one
        // message.
        if (!ok || !writer.Finalize(nullptr))
            Fail(kArchiveName, "(file)", "could not be written");
    }

    const DataBuildOptions& m_Options;
    std::vector<std::unique_ptr<ContentFile>> m_Files;
    // The bytes of each scene's resource file (the sounds of its clips), by name.
    std::map<std::string, std::vector<std::uint8_t>> m_Resources;
    // (content path, data path) of each copy.
    std::vector<std::pair<std::string, std::string>> m_Copies;
    // The GI data folders of the scenes with realtime GI systems.
    std::vector<SceneGIData> m_GIData;
    // The instance ids of the objects made so far, in the order of creation. DestroyObjects goes
    // through them backwards.
    std::vector<int32_t> m_Created;
    // The compiled shaders (their blob tables are written with the shaders)
    // and the registries they intern into, while the build lasts.
    std::unique_ptr<ShaderBuilderRegistries> m_ShaderRegistries;
    // Owns the compiled shaders. The pairs in m_Shaders point into them, so none may be dropped
    // before the files are written.
    std::vector<std::unique_ptr<BuiltShader>> m_BuiltShaders;
    std::vector<std::pair<Shader*, const BuiltShader*>> m_Shaders;
    // Objects whose content has fields that were unknown in the first pass; emptied again before
    // the sprites are filled.
    std::vector<WaitingObject> m_Waiting;
    // While set, unknown fields at the root of an object are listed here
    // instead of failing (the first filling pass).
    std::vector<std::string>* m_UnknownRootFields = nullptr;
    // Counts over all phases and is never set back, so an error in any phase also fails those
    // after it.
    int m_Errors = 0;
};
}  // namespace

namespace
{
// References become null, everything else is kept.
void NullReferences(TypeTreeIterator node, rapidjson::Value& value)
{
    // Walks the tree and the value side by side. References come first, since their node has
    // children and would otherwise be taken for a class. Null is a form that Reference accepts, so
    // a template can be used as content at once.
    if (std::strncmp(node.Type(), "PPtr<", 5) == 0)
    {
        value.SetNull();
        return;
    }
    // Strings end up here too, having an array below them; as their value is no JSON array, they
    // are returned unchanged.
    if (TypeTreeIterator array = ArrayNodeOf(node))
    {
        TypeTreeIterator element = array.Children() ? array.Children().Next() : TypeTreeIterator();
        if (value.IsArray() && element)
        {
            for (auto& item : value.GetArray())
                NullReferences(element, item);
        }
        return;
    }
    if (!value.IsObject())
        return;
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
    {
        // (Not FindMember: comparing rapidjson's mutable member iterators is
        // ambiguous under C++20's rewritten comparisons.)
        if (value.HasMember(child.Name()))
            NullReferences(child, value[child.Name()]);
    }
}
}  // namespace

bool WriteContentTemplate(const char* className, std::string& out)
{
    // Prints the fields of a freshly reset object as a starting point for content. On an unknown
    // or abstract class the reason is logged and `out` keeps its old value.
    const TypeRecord* type = FindTypeByName(className);
    Object* object = type != nullptr && !type->isAbstract
                         ? Object::Produce(type, 0, kMemBaseObject, ObjectCreationMode::Register)
                         : nullptr;
    if (object == nullptr)
    {
        ErrorString(Format("unknown class \"%s\"", className));
        return false;
    }
    object->Reset();
    TypeTree tree(kMemTempAlloc);
    // Needed later to find the references in the printed fields, so it is made while the object
    // still exists.
    GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
    JsonWriteTransfer write;
    object->VirtualTransfer(write);
    core::string text;
    write.WriteToString(text);
    DestroySingleObject(object);

    // The text is parsed again because the references have to be replaced in it, and printed once
    // more with an indent of two spaces.
    rapidjson::Document fields;
    fields.Parse(text.c_str(), text.size());
    NullReferences(TypeTreeIterator(&tree, 0), fields);
    rapidjson::StringBuffer printed;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(printed);
    writer.SetIndent(' ', 2);
    fields.Accept(writer);
    out.assign(printed.GetString(), printed.GetSize());
    return true;
}

bool BuildPlayerData(const DataBuildOptions& options)
{
    // The builder lives only for this call. Its destructor takes the live objects down after the
    // result is known, so a second build starts without them.
    Builder builder(options);
    return builder.Run();
}
