// The environment cube of the realtime GI (flat, trilight or rendered from
// the skybox) and the change hashes of environment, materials and lights.

#include "Runtime/GI/Realtime/GIEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera/CubeFaceBasis.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/DeviceFrameScope.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Common/LightDerivedValues.h"
#include "Runtime/RenderLoops/Passes/Skybox.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
// The output holds six faces in a row, each size * size texels of four floats, so a buffer needs 6
// * size * size * 4 floats.
constexpr int kEnvironmentTexelFloats = 4;
// The pass of a six-sided skybox that draws each cube face (+X ... -Z).
constexpr int kSkyboxPassOfFace[kCubeFaceBasisCount] = {2, 3, 4, 5, 0, 1};

ColorRGBA32 ToBytes(const ColorRGBAf& color)
{
    return ColorRGBA32(color);
}

// Gives the six faces one colour. The colour is converted to linear, the alpha is copied as it is,
// and the ambient intensity plays no part.
void FillFlat(int size, float* output, const ColorRGBAf& gammaColor)
{
    const ColorRGBAf linear = GammaToLinearSpace(gammaColor);
    const size_t texels = size_t(kCubeFaceBasisCount) * size_t(size) * size_t(size);
    for (size_t i = 0; i < texels; ++i)
    {
        float* texel = output + i * kEnvironmentTexelFloats;
        texel[0] = linear.r;
        texel[1] = linear.g;
        texel[2] = linear.b;
        texel[3] = gammaColor.a;
    }
}

void FillTrilight(int size, float* output, const RenderSettings& settings)
{
    // Indexed by cube face: the sides take the equator colour, face 2 the sky and face 3 the
    // ground.
    const ColorRGBAf* faceColors[kCubeFaceBasisCount] = {
        &settings.m_AmbientEquatorColor, &settings.m_AmbientEquatorColor, &settings.m_AmbientSkyColor,
        &settings.m_AmbientGroundColor,  &settings.m_AmbientEquatorColor, &settings.m_AmbientEquatorColor};
    // One image serves the six faces in turn, since ConvertEnvironmentFace has copied it out
    // before the next colour is written.
    Image face(size, size, kTexFormatARGB32);
    for (int i = 0; i < kCubeFaceBasisCount; ++i)
    {
        const ColorRGBA32 c = ToBytes(*faceColors[i]);
        // ARGB byte order: the clear writes a 32-bit colour in the format's order.
        for (int y = 0; y < size; ++y)
        {
            uint8_t* row = face.GetRowPtr(y);
            for (int x = 0; x < size; ++x)
            {
                row[x * 4 + 0] = c.a;
                row[x * 4 + 1] = c.r;
                row[x * 4 + 2] = c.g;
                row[x * 4 + 3] = c.b;
            }
        }
        // The bytes hold gamma colours, hence the gamma flag, and the intensity is fixed at 1.
        // ComputeEnvironmentHash leaves the ambient intensity out for this mode for the same
        // reason.
        ConvertEnvironmentFace(output, face, i, 1.0f, true);
    }
}

// The sun point the skybox is lit from: (0, 0, -1) through the sun's
// transform, or the point itself without a sun.
Vector3f SunPoint(const RenderSettings& settings)
{
    // The capture and ComputeEnvironmentHash both take the sun from this function, so the hash
    // follows the same point that lights the picture.
    const Vector3f local(0.0f, 0.0f, -1.0f);
    if (Light* sun = settings.GetSun())
        return sun->GetSharedData().localToWorld.MultiplyPoint3(local);
    return local;
}

// The device state a skybox capture changes.
class SavedCaptureState
{
public:
    // Reads the state before the capture changes it, so it has to be constructed before the
    // target, the matrices or the light values are set.
    explicit SavedCaptureState(GfxDevice& device)
        : m_Device(device), m_Target(RenderTexture::GetActive()), m_Viewport(device.GetViewport()),
          m_SRGBWrite(device.GetSRGBWrite()), m_Matrices(device)
    {
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        m_LightPosition = values.GetVector(kBuiltinVectorLightPosition0);
        // The light colour is found by name and may be absent; the index then stays negative, and
        // both the save and the restore skip it.
        FindBuiltinVector("ombra_LightColor0", &m_LightColorIndex);
        if (m_LightColorIndex >= 0)
            m_LightColor = values.GetVector(m_LightColorIndex);
    }
    // The target goes back before the viewport, so the saved viewport is the one left in place
    // even if changing targets sets another. m_Matrices is destroyed after this body has run.
    ~SavedCaptureState()
    {
        RenderTexture::SetActive(m_Target);
        m_Device.SetViewport(m_Viewport);
        m_Device.SetSRGBWrite(m_SRGBWrite);
        BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
        values.GetVector(kBuiltinVectorLightPosition0) = m_LightPosition;
        if (m_LightColorIndex >= 0)
            values.GetVector(m_LightColorIndex) = m_LightColor;
    }
    // A copy would restore the device state a second time, possibly over later changes.
    SavedCaptureState(const SavedCaptureState&) = delete;
    SavedCaptureState& operator=(const SavedCaptureState&) = delete;
    int LightColorIndex() const { return m_LightColorIndex; }

private:
    GfxDevice& m_Device;
    RenderTexture* m_Target;
    RectInt m_Viewport;
    bool m_SRGBWrite;
    SavedDeviceMatrices m_Matrices;
    Vector4f m_LightPosition;
    Vector4f m_LightColor;
    int m_LightColorIndex = -1;
};

// Tells a six-sided skybox, with one pass per face, from the other kinds. Returns 0 without a
// usable shader, and falls back to the first subshader when the active index is out of range.
int SkyboxPassCount(Material& material)
{
    Shader* shader = material.GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    const int active = shader->GetActiveSubShaderIndex();
    return runtime->GetSubShader(active >= 0 && active < runtime->GetSubShaderCount() ? active : 0).GetPassCount();
}

// Draws the skybox into a temporary target once per cube face, reads it back and converts it into
// the output. The failures return before the first face, so the output is untouched when the
// result is false.
bool RenderSkyboxEnvironment(int size, float* output, const RenderSettings& settings, Material& skybox)
{
    GfxDevice& device = GetGfxDevice();
    const DeviceFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    // Half floats keep sky values above 1, which an 8-bit target would cut off.
    const bool half = GetGraphicsCaps().supportsRenderTextureFormat[int(RenderTextureFormat::RGBAHalf)];
    const int colorFormat = half ? int(RenderTextureFormat::RGBAHalf) : int(RenderTextureFormat::RGBA8);
    RenderTexture* target = GetTempRenderTexturePool()->GetTempBuffer(size, size, int(DepthBufferFormat::Depth16),
                                                                      colorFormat, 0, kRTReadWriteDefault, 1);
    if (target == nullptr)
        return false;
    {
        // This scope closes before ReleaseTempBuffer, so the previous target is active again by
        // the time the temporary one goes back to the pool.
        const SavedCaptureState saved(device);
        // Both formats are ones ConvertEnvironmentFace accepts; another format would make it
        // return without writing.
        Image image(size, size, half ? kTexFormatARGBFloat : kTexFormatARGB32);
        RenderTexture::SetActive(target);
        // SavedCaptureState does not cover this mode, so it is switched off by hand after the
        // loop. A return added in between would leave it on.
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // With 90 degrees and an aspect of 1, a view covers exactly one cube face, so the six
        // views meet at the edges without gaps.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(projection);
        // The unit skybox scaled to sit between the near and far planes.
        Matrix4x4f world;
        // A corner at (1, 1, 1) ends up 5 * sqrt(3), about 8.66, from the eye, still short of the
        // far plane at 10.
        world.SetScale(Vector3f(5.0f, 5.0f, 5.0f));
        const Vector3f sun = SunPoint(settings);
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // A w of 0 marks the light as directional.
        values.GetVector(kBuiltinVectorLightPosition0) = Vector4f(sun.x, sun.y, sun.z, 0.0f);
        // With a black light colour, a sky shader that multiplies by it adds no sunlight of its
        // own to the environment.
        if (saved.LightColorIndex() >= 0)
            values.GetVector(saved.LightColorIndex()) = Vector4f(0, 0, 0, 0);
        // Decides whether the pixels read back count as gamma values; otherwise
        // ConvertEnvironmentFace takes them as linear.
        const bool gamma = target->GetSRGBReadWrite() || GetActiveColorSpace() == kGammaColorSpace;
        const bool perFace = SkyboxPassCount(skybox) == kCubeFaceBasisCount;
        for (int face = 0; face < kCubeFaceBasisCount; ++face)
        {
            device.SetViewMatrix(CubeFaceWorldToCamera(face, Vector3f(0, 0, 0)));
            // The world matrix is set again for each face, so the draw does not depend on what the
            // previous one left behind.
            device.SetWorldMatrix(world);
            // Colour and depth start fresh for each face; old depth could hide parts of the next
            // view.
            device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            if (perFace)
                DrawSkyboxCubeFace(skybox, kSkyboxPassOfFace[face]);
            else
                DrawSkyboxSphere(skybox);
            device.ReadbackImage(0, 0, size, size, &image);
            // Rows are brought into the same order on both kinds of device, or the faces would
            // come out upside down on one of them.
            if (!GetGraphicsCaps().hasTopLeftTextureOrigin)
                image.FlipImageY();
            ConvertEnvironmentFace(output, image, face, settings.m_AmbientIntensity, gamma);
        }
        device.SetUserBackfaceMode(false);
    }
    GetTempRenderTexturePool()->ReleaseTempBuffer(target);
    return true;
}

// Hashes the linear colour with the unconverted alpha, the same four values that FillFlat writes.
void HashColorLinear(const ColorRGBAf& gammaColor, Hash128& hash)
{
    const ColorRGBAf linear = GammaToLinearSpace(gammaColor);
    const float values[4] = {linear.r, linear.g, linear.b, gammaColor.a};
    HashBytes(values, sizeof(values), hash);
}
}  // namespace

// --- the environment ----------------------------------------------------------------------

void ConvertEnvironmentFace(float* output, const Image& image, int face, float intensity, bool gamma)
{
    // Unusable input returns silently, leaving that face of the output as it was.
    const int format = image.GetFormat();
    if (output == nullptr || !image.IsValid() || (format != kTexFormatARGB32 && format != kTexFormatARGBFloat))
        return;
    // The face size is taken from the image width, so the image must be as wide as the size the
    // output was allocated for. If the image is lower than it is wide, the remaining rows are not
    // written.
    const int size = image.GetWidth();
    // For size 16, face 2 starts at 2 * 16 * 16 * 4 = 2048 floats.
    float* faceTexels = output + size_t(face) * size_t(size) * size_t(size) * kEnvironmentTexelFloats;
    for (int y = 0; y < size && y < image.GetHeight(); ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < size; ++x)
        {
            float rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                // The added 1 steps over alpha, which comes first in both formats.
                if (format == kTexFormatARGB32)
                    rgb[c] = float(row[x * 4 + 1 + c]) / 255.0f;
                else
                    rgb[c] = reinterpret_cast<const float*>(row)[x * 4 + 1 + c];
            }
            float* texel = faceTexels + (size_t(y) * size_t(size) + size_t(x)) * kEnvironmentTexelFloats;
            // The intensity multiplies the gamma value in both branches, so linear pixels are
            // encoded first. An intensity of 2 therefore brightens the linear result by roughly
            // 4.6 times with a 2.2 curve, not by 2.
            for (int c = 0; c < 3; ++c)
                texel[c] = gamma ? GammaToLinearSpace(intensity * rgb[c])
                                 : GammaToLinearSpace(intensity * LinearToGammaSpace(rgb[c]));
            texel[3] = 1.0f;
        }
    }
}

// The output must have room for six faces of the given size. Skybox mode without a material falls
// through to the flat sky colour. A change to this choice of source has to be repeated in
// ComputeEnvironmentHash, or the hash will describe another picture.
bool RenderGIEnvironment(int size, float* output)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (output == nullptr || size <= 0 || settings == nullptr)
        return false;
    Material* skybox = settings->m_SkyboxMaterial.Resolve();
    if (settings->m_AmbientMode == kAmbientSkybox && skybox != nullptr)
        return RenderSkyboxEnvironment(size, output, *settings, *skybox);
    if (settings->m_AmbientMode == kAmbientTrilight)
        FillTrilight(size, output, *settings);
    else
        FillFlat(size, output, settings->m_AmbientSkyColor);
    return true;
}

Hash128 ComputeEnvironmentHash()
{
    Hash128 hash;
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return hash;
    Material* skybox = settings->m_SkyboxMaterial.Resolve();
    if (settings->m_AmbientMode == kAmbientSkybox && skybox != nullptr)
    {
        const Vector3f sun = SunPoint(*settings);
        const float point[3] = {sun.x, sun.y, sun.z};
        // The sun is quantised to thousandths, so tiny jitter in its transform seldom changes the
        // hash.
        const Hash128 sunHash = HashQuantizedPoint(point);
        hash = ComputeMaterialGIHash(skybox);
        HashBytes(&sunHash, sizeof(sunHash), hash);
        // The intensity is hashed in this branch alone, since the trilight and flat fills don't
        // use it.
        HashValue(settings->m_AmbientIntensity, hash);
    }
    else if (settings->m_AmbientMode == kAmbientTrilight)
    {
        HashColorLinear(settings->m_AmbientSkyColor, hash);
        HashColorLinear(settings->m_AmbientEquatorColor, hash);
        HashColorLinear(settings->m_AmbientGroundColor, hash);
    }
    else
    {
        const ColorRGBAf& sky = settings->m_AmbientSkyColor;
        // A black sky adds nothing here, whatever its alpha, and leaves just the mode and the
        // version in the hash.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            HashColorLinear(sky, hash);
    }
    // The mode separates sources that would otherwise hash alike, such as a flat colour and a
    // skybox mode that lacks its material.
    HashValue(settings->m_AmbientMode, hash);
    HashValue(kGIEnvironmentHashVersion, hash);
    return hash;
}

// --- materials and quantisation -------------------------------------------------------------

Hash128 ComputeMaterialGIHash(const Material* material)
{
    // A null material gets the default hash, without colour space or albedo boost mixed in.
    if (material == nullptr)
        return Hash128();
    const OmbraPropertySheet& saved = material->GetSavedProperties();
    dynamic_array<Hash128> entries(kMemTempAlloc);
    // Starts an entry from the property's name instead of its id, so the result does not depend on
    // how ids were numbered.
    const auto nameHash = [](int32_t id) {
        Hash128 entry;
        const char* name = FastPropertyName::GetName(id);
        HashBytes(name, std::strlen(name), entry);
        return entry;
    };
    for (const auto& [id, value] : saved.m_Floats)
    {
        Hash128 entry = nameHash(id);
        HashValue(value, entry);
        entries.push_back(entry);
    }
    for (const auto& [id, value] : saved.m_Colors)
    {
        Hash128 entry = nameHash(id);
        const float color[4] = {value.r, value.g, value.b, value.a};
        HashBytes(color, sizeof(color), entry);
        entries.push_back(entry);
    }
    for (const auto& [id, value] : saved.m_TexEnvs)
    {
        // Textures contribute their tiling and offset.
        Hash128 entry = nameHash(id);
        const float scale[2] = {value.m_Scale.x, value.m_Scale.y};
        const float offset[2] = {value.m_Offset.x, value.m_Offset.y};
        HashBytes(scale, sizeof(scale), entry);
        HashBytes(offset, sizeof(offset), entry);
        entries.push_back(entry);
    }
    // Sorting makes the result independent of the order in which the properties are stored.
    std::sort(entries.begin(), entries.end());
    Hash128 hash;
    if (!entries.empty())
        HashBytes(entries.data(), entries.size() * sizeof(Hash128), hash);
    // These inputs lie outside the property sheet, so they are added after the sorted entries, in
    // a fixed order.
    HashValue(material->GetLightmapFlags(), hash);
    const core::string& keywords = material->GetShaderKeywords();
    HashBytes(keywords.c_str(), keywords.size(), hash);
    HashValue(GetActiveColorSpace(), hash);
    HashValue(GetGISettings().m_AlbedoBoost, hash);
    return hash;
}

// Turns a coordinate into whole thousandths: 1.2346 becomes 1234.6 + 0.5, cut to 1235. NaN gives 0
// and values beyond the integer range saturate, with both tests made in double because converting
// such floats to an integer is undefined.
int32_t QuantizeCoordinate(float value)
{
    const double scaled = double(value) * 1000.0 + 0.5;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value * 1000.0f + 0.5f);
}

namespace
{
// Hashes the quantised integers instead of the float bits, so 0.0 and -0.0 give the same hash. N
// comes from the array itself, so the count cannot disagree with the data.
template <size_t N>
Hash128 HashQuantized(const float (&values)[N])
{
    int32_t quantized[N];
    for (size_t i = 0; i < N; ++i)
        quantized[i] = QuantizeCoordinate(values[i]);
    Hash128 hash;
    HashBytes(quantized, sizeof(quantized), hash);
    return hash;
}
}  // namespace

Hash128 HashQuantizedPoint(const float (&point)[3])
{
    return HashQuantized(point);
}

Hash128 HashQuantizedMatrix(const float (&matrix)[16])
{
    return HashQuantized(matrix);
}

// --- lights ---------------------------------------------------------------------------------

uint32_t GetLightGIBakeMask(const SharedLightData& light)
{
    return GetLightBakeFlags(light);
}

// Appends matching lights and returns how many it added, not the length of the list. The pointers
// are borrowed from the light list. A mask of 0 can match nothing and returns at once.
int GatherLightsForGI(dynamic_array<Light*>& lights, uint32_t mask)
{
    LightList* list = GetLightList();
    if (list == nullptr || mask == 0)
        return 0;
    int added = 0;
    list->ForEach([&](Light* light) {
        if (light->IsPersistent() || !light->GetEnabled())
            return;
        const GameObject* gameObject = light->GetGameObjectPtr();
        // Written as a negated comparison so that a NaN intensity is rejected along with zero and
        // negative ones.
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !(light->GetIntensity() > 0.0f))
            return;
        // One shared bit is enough, so a mask with several bits collects lights of several bake
        // types.
        if ((GetLightGIBakeMask(light->GetSharedData()) & mask) == 0)
            return;
        lights.push_back(light);
        ++added;
    });
    return added;
}

Hash128 ComputeLightGIHash(const SharedLightData& light)
{
    Hash128 hash;
    HashValue(light.type, hash);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = light.localToWorld.m_Data[i];
    // A directional light shines the same from anywhere, so its translation is blanked and moving
    // it without turning it leaves the hash unchanged.
    if (light.type == kLightDirectional)
    {
        matrix[12] = matrix[13] = matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    const Hash128 transform = HashQuantizedMatrix(matrix);
    HashBytes(&transform, sizeof(transform), hash);
    HashValue(light.type == kLightArea ? light.areaSize.x : light.range, hash);
    HashValue(light.spotAngle, hash);
    // Gathered into one array so that the four channels are hashed as one run of 16 bytes.
    const float color[4] = {light.color.r, light.color.g, light.color.b, light.color.a};
    HashBytes(color, sizeof(color), hash);
    HashValue(light.intensity, hash);
    HashValue(light.bounceIntensity, hash);
    HashValue(light.shadows.type, hash);
    HashValue(light.shadows.strength, hash);
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    // These project-wide switches are part of the light's hash, so flipping one changes the hash
    // of every light. Missing graphics settings count as both switched off.
    const uint8_t linearIntensity = graphics != nullptr && graphics->GetLightsUseLinearIntensity() ? 1 : 0;
    const uint8_t colorTemperature = graphics != nullptr && graphics->GetLightsUseColorTemperature() ? 1 : 0;
    HashValue(linearIntensity, hash);
    HashValue(colorTemperature, hash);
    // Sixteen constant zero bytes close the hash. They carry no light data, but removing them or
    // changing their widths would alter the hashes.
    const uint32_t zero4 = 0;
    const uint64_t zero8 = 0;
    HashValue(zero4, hash);
    HashValue(zero4, hash);
    HashValue(zero8, hash);
    return hash;
}
