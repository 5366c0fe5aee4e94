/*
 * Runs the fog from vision points to the mask on screen and answers whether a world position is
 * hidden. One timer computes the coarse fog and upscales it; a second, faster or slower than the
 * first depending on m_FogUpdateInterval, fades the kept mask towards that result, blurs it and
 * hands it to the plane's material, the output texture and the query handler. On the CPU back end
 * the second timer may only note its steps while nobody sees the fog, and maskBehind_ records that
 * the blurred mask is out of date. Code that needs the mask must therefore go through CatchUpMask
 * or the one-texel path in IsPositionInFog. Initialize builds the handlers and textures, and the
 * passes do nothing until it has reached its end.
 */
#include "game/fog/fog_of_war_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "game/fog/fog_blur.h"
#include "game/fog/fog_manager_impl.h"
#include "game/fog/fog_of_war_check_compute_handler.h"
#include "game/fog/fog_of_war_compute_handler.h"
#include "game/fog/lerp_texture_compute_handler.h"
#include "game/fog/upscale_fog_compute_handler.h"

namespace game {

engine::Ref<FogOfWarManager> FogOfWarManager::INSTANCE;

namespace {
constexpr float kLerpInterval = 0.02f;  // the fading runs at a fixed rate, not the field's

// Drops the fraction towards zero, so 34.5 becomes 34.
int TruncateToInt(float v) {
    // Far-away positions would overflow an int; they are outside any map anyway.
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

void ReflectOutput(engine::Reflector& r, std::shared_ptr<engine::RenderTexture>& output) {
    // A render texture is no scene object: a scene gives the output by its
    // size, and the texture is made as the scene loads.
    constexpr const char* kName = "m_FogOfWarOutput";
    engine::Json& j = r.json();
    if (r.mode() == engine::Reflector::Mode::Save) {
        j[kName] = output ? engine::Json{{"width", output->width()}, {"height", output->height()}}
                          : engine::Json(nullptr);
        return;
    }
    const auto it = j.find(kName);
    // A missing key keeps the current output, while an explicit null removes it.
    if (it == j.end()) return;
    if (it->is_null()) {
        output.reset();
        return;
    }
    // A missing or non-integer size becomes 0, which the range check below turns into an error.
    const auto size = [&](const char* key) {
        const auto v = it->is_object() ? it->find(key) : it->end();
        return v != it->end() && v->is_number_integer() ? v->get<int64_t>() : int64_t{0};
    };
    const int64_t width = size("width"), height = size("height");
    // Exactly two keys, together with two valid sizes, means that width and height are the only
    // ones, so a misspelt extra key is reported.
    const bool keysKnown = it->is_object() && it->size() == 2;
    // Checked as 64-bit values, before the casts to int could cut off a huge number. On an error
    // the previous output stays.
    if (!keysKnown || width < 1 || height < 1 || width > 16384 || height > 16384) {
        r.AddError(std::string("field '") + kName +
                   "': wants null or {\"width\": W, \"height\": H} with whole numbers of "
                   "pixels 1..16384, not " +
                   it->dump());
        return;
    }
    output = engine::RenderTexture::Make(
        {.width = static_cast<int>(width), .height = static_cast<int>(height)});
}
}  // namespace

// Defined here, where the handlers' headers are included, because destroying the owned handlers
// needs their full types.
FogOfWarManager::FogOfWarManager() = default;
FogOfWarManager::~FogOfWarManager() = default;

void FogOfWarManager::Reflect(engine::Reflector& r) {
    r.Field("m_MapWidth", m_MapWidth);
    r.Field("m_MapHeight", m_MapHeight);
    r.Field("m_Resolution", m_Resolution);
    r.Field("m_ShaderReferencesObject", m_ShaderReferencesObject);
    r.Field("m_FogPlane", m_FogPlane);
    r.Field("m_FogUpdateInterval", m_FogUpdateInterval);
    r.Field("m_FogAppearSpeed", m_FogAppearSpeed);
    r.Field("m_VisionDissapear", m_VisionDissapear);
    r.Field("m_BlurIterations", m_BlurIterations);
    r.Field("m_FogColor", m_FogColor);
    ReflectOutput(r, m_FogOfWarOutput);
    r.Field("m_LogWarnings", m_LogWarnings);
}

void FogOfWarManager::Awake() {
    // The first manager to wake becomes the shared one; a later one leaves it in place.
    if (!INSTANCE) INSTANCE = this;
    // Replaces whatever resolution was loaded, before Initialize derives the cell size and the
    // number of rows from it.
    m_Resolution = 64;
    // The blur runs through this material on the GPU; the CPU back end has
    // its own copy of the filter.
    if (engine::GraphicsDevice::available()) m_BlurMaterial = engine::Material::Create("Blur");
    Initialize();
    CheckRenderTexture();
    // The handlers exist only if Initialize got to its end, so a failed setup starts no timers.
    // The update is registered before the fading, which needs its result.
    if (m_FogOfWarComputeHandler) {
        InvokeRepeating([this] { UpdateFogOfWar(); }, 0.0f, m_FogUpdateInterval);
        InvokeRepeating([this] { LerpTexture(); }, 0.0f, kLerpInterval);
    }
    // From here on OnValidate rebuilds the fog; before this it only scales the plane.
    m_Initialized = true;
}

// The handlers are disposed first, since ReleaseTextures destroys them. The output texture is
// cleared to transparent so that it does not keep showing the last fog, and INSTANCE is reset only
// if it is this manager.
void FogOfWarManager::OnDestroy() {
    CleanupComputeHandlers();
    if (m_FogOfWarOutput && engine::Graphics::SetRenderTarget(m_FogOfWarOutput.get())) {
        engine::Graphics::Clear(true, true, {0, 0, 0, 0});
        engine::Graphics::SetRenderTarget(nullptr);
    }
    ReleaseTextures();
    if (INSTANCE == this) INSTANCE.Reset();
}

// Builds everything that depends on the map's size, the resolution or the back end, and is run
// again by OnValidate. The order matters: sizes first, then the back end and its programs, then
// the textures on that back end, and the handlers last because they take both.
void FogOfWarManager::Initialize() {
    if (engine::GameObject* plane = m_FogPlane.Get()) {
        m_FogMaterial = fogimpl::FogPlaneMaterial(*plane);
    } else if (m_LogWarnings) {
        engine::Log::Warning(
            "You have not assigned a fog plane. You can ignore this message if you use a custom "
            "fog shader.");
    }
    if (m_FogMaterial) m_FogMaterial->SetColor("_Color", m_FogColor);

    // Guards the divisions below, which need a positive width and resolution.
    if (m_MapWidth <= 0 || m_MapHeight <= 0 || m_Resolution <= 0) {
        engine::Log::Error(
            "FogOfWarManager '{}': a map of {} x {} world units at resolution {} has no cells; no "
            "fog",
            name(), m_MapWidth, m_MapHeight, m_Resolution);
        return;
    }
    // For a map of 128 x 96 at resolution 64 the scale is 0.5, which gives cells of 2 units and 48
    // rows. Cells are square, so the width alone sets their size.
    const float scale = static_cast<float>(m_Resolution) / static_cast<float>(m_MapWidth);
    m_CellSize = 1.0f / scale;
    m_ResolutionHeight = static_cast<int>(scale * static_cast<float>(m_MapHeight));
    const int W = m_Resolution, H = m_ResolutionHeight;
    // A very flat map can truncate to no rows: 1000 x 10 at resolution 64 gives 0.64, hence 0.
    if (H < 1) {
        engine::Log::Error(
            "FogOfWarManager '{}': a map of {} x {} world units at resolution {} has no rows; no "
            "fog",
            name(), m_MapWidth, m_MapHeight, m_Resolution);
        return;
    }

    // The back end and its programs first: the textures live on the same one.
    backend_ = FogBackends::Choose();
    const ShaderReferences* shaders = m_ShaderReferencesObject.Get();
    std::shared_ptr<engine::compute::Program> fog, upscale, lerp, check;
    // Looks up all four programs and succeeds only with the full set, so the passes never mix back
    // ends. It reads shaders and must not be called while that is null.
    auto load = [&](FogBackend b) {
        fog = FindFogProgram(b, shaders->m_FogOfWarComputeShader);
        upscale = FindFogProgram(b, shaders->m_UpscaleComputeShader);
        lerp = FindFogProgram(b, shaders->m_LerpComputeShader);
        check = FindFogProgram(b, shaders->m_FogOfWarCheckComputeShader);
        return fog && upscale && lerp && check;
    };
    // The condition itself does the first load. If that fails on the GPU, the whole set is loaded
    // again for the CPU; if it fails on the CPU, the check further down reports it.
    if (shaders && !load(backend_) && backend_ == FogBackend::Gpu) {
        engine::Log::Warning(
            "FogOfWarManager '{}': the fog programs do not run on this GPU; the fog runs on the "
            "CPU",
            name());
        backend_ = FogBackend::Cpu;
        load(backend_);
    }

    // Forgets the last uploaded map, so RecalculateBlockingMap cannot take the new, empty textures
    // for up to date.
    blockingCells_.clear();
    m_VisionBlockingTexture = engine::Texture2D::Create({.width = W,
                                                         .height = H,
                                                         .format = engine::TextureFormat::R16,
                                                         .mipChain = true,
                                                         .linear = true,
                                                         .filter = engine::FilterMode::Point});
    if (m_VisionBlockingTexture) {
        m_VisionBlockingTexture->Fill({0, 0, 0, 1});
        m_VisionBlockingTexture->Apply(true);
    }
    m_VisionBlockingRenderTexture = engine::compute::Texture::Create(
        backend_,
        {.width = W, .height = H, .format = engine::TextureFormat::R16, .enableRandomWrite = true});
    if (m_VisionBlockingRenderTexture && m_VisionBlockingTexture)
        m_VisionBlockingRenderTexture->CopyFrom(m_VisionBlockingTexture);
    // Four texels per cell along each side, the size the fading works at: 64 x 48 cells give 256 x
    // 192.
    m_BlurRenderTexture =
        engine::compute::Texture::Create(backend_, {.width = 4 * W,
                                                    .height = 4 * H,
                                                    .format = engine::TextureFormat::RGBA16F,
                                                    .enableRandomWrite = true});
    if (m_BlurRenderTexture) m_BlurRenderTexture->Clear({0, 0, 0, 1});
    cpuBlur_.Reset();

    if (!shaders) {
        engine::Log::Error(
            "FogOfWarManager '{}': no shader set (m_ShaderReferencesObject); the level has no fog",
            name());
        return;
    }
    if (!fog || !upscale || !lerp || !check || !m_VisionBlockingRenderTexture ||
        !m_BlurRenderTexture) {
        engine::Log::Error(
            "FogOfWarManager '{}': the fog passes cannot be made; the level has no fog", name());
        return;
    }
    m_FogOfWarComputeHandler = std::make_unique<FogOfWarComputeHandler>(
        fog, W, H, m_MapWidth, m_MapHeight, transform().position(), m_VisionBlockingRenderTexture);
    m_UpscaleFogOfWarHandler = std::make_unique<UpscaleFogComputeHandler>(upscale, W, H);
    m_LerpComputeShaderHandler = std::make_unique<LerpTextureComputeHandler>(
        lerp, 4 * W, 4 * H, m_FogAppearSpeed, m_VisionDissapear);
    m_FogOfWarCheckComputeHandler = std::make_unique<FogOfWarCheckComputeHandler>(check);
    m_FogOfWarComputeHandler->Initialize();
    m_UpscaleFogOfWarHandler->Initialize();
    m_LerpComputeShaderHandler->Initialize();
    m_FogOfWarCheckComputeHandler->Initialize();
    // The old results came from the previous handlers. LerpTexture waits until UpdateFogOfWar has
    // set a new input.
    m_FogOfWarInputRenderTexture.reset();
    m_FogOfWarResultRenderTexture.reset();
    // The new fading handler has no steps put off, so there is nothing to catch up with.
    maskBehind_ = false;
    upscaledFogVersion_ = 0;
}

// Disposes the handlers but keeps the objects, because ReleaseTextures still reaches their output
// textures through them.
void FogOfWarManager::CleanupComputeHandlers() {
    if (m_FogOfWarComputeHandler) m_FogOfWarComputeHandler->Dispose();
    if (m_UpscaleFogOfWarHandler) m_UpscaleFogOfWarHandler->Dispose();
    if (m_LerpComputeShaderHandler) m_LerpComputeShaderHandler->Dispose();
    if (m_FogOfWarCheckComputeHandler) m_FogOfWarCheckComputeHandler->Dispose();
}

void FogOfWarManager::ReleaseTextures() {
    auto release = [](const std::shared_ptr<engine::compute::Texture>& t) {
        if (t) t->Release();
    };
    // These textures are reached through their handlers, so they must be released before the
    // handlers are reset.
    if (m_FogOfWarComputeHandler) release(m_FogOfWarComputeHandler->m_FogOfWarRenderTexture);
    if (m_UpscaleFogOfWarHandler) release(m_UpscaleFogOfWarHandler->m_FogOfWarUpscaledTexture);
    if (m_LerpComputeShaderHandler) release(m_LerpComputeShaderHandler->m_FogOfWarFinalTexture);
    release(m_VisionBlockingRenderTexture);
    release(m_BlurRenderTexture);
    m_FogOfWarComputeHandler.reset();
    m_UpscaleFogOfWarHandler.reset();
    m_LerpComputeShaderHandler.reset();
    m_FogOfWarCheckComputeHandler.reset();
    m_FogOfWarInputRenderTexture.reset();
    m_FogOfWarResultRenderTexture.reset();
    m_VisionBlockingRenderTexture.reset();
    m_BlurRenderTexture.reset();
    m_VisionBlockingTexture.reset();
    blockingCells_.clear();
    cpuBlur_.Reset();
    // Otherwise the plane's material would still refer to the released mask.
    if (m_FogMaterial) m_FogMaterial->SetMainTexture(nullptr);
}

// Only reports a mismatch and changes nothing. It has to follow Initialize, which works out
// m_ResolutionHeight.
void FogOfWarManager::CheckRenderTexture() {
    if (!m_FogOfWarOutput || !m_LogWarnings) return;
    const int w = 4 * m_Resolution, h = 4 * m_ResolutionHeight;
    if (m_FogOfWarOutput->width() != w)
        engine::Log::Error(
            "The width of the fog of war output render texture should be {} but is {}", w,
            m_FogOfWarOutput->width());
    if (m_FogOfWarOutput->height() != h)
        engine::Log::Error(
            "The height of the fog of war output render texture should be {} but is {}", h,
            m_FogOfWarOutput->height());
}

void FogOfWarManager::UpdateFogOfWar() {
    if (!m_FogOfWarComputeHandler) return;
    m_FogOfWarInputRenderTexture = m_FogOfWarComputeHandler->Run();
    // Fading put off must happen against the input it was due with, before
    // a new fog changes that input.
    if (m_LerpComputeShaderHandler && m_LerpComputeShaderHandler->deferredSteps() > 0 &&
        m_FogOfWarInputRenderTexture &&
        m_FogOfWarInputRenderTexture->version() != upscaledFogVersion_)
        m_LerpComputeShaderHandler->RunDeferred();
    UpscaleTexture();
    // Noted after upscaling, so the next update can tell whether the fog pass produced something
    // new. While the version is the same, the put-off fading still has its right input and can go
    // on waiting.
    if (m_FogOfWarInputRenderTexture) upscaledFogVersion_ = m_FogOfWarInputRenderTexture->version();
}

void FogOfWarManager::UpscaleTexture() {
    if (!m_UpscaleFogOfWarHandler) return;
    m_UpscaleFogOfWarHandler->SetFogOfWarInput(m_FogOfWarInputRenderTexture);
    m_FogOfWarResultRenderTexture = m_UpscaleFogOfWarHandler->Run();
}

// One fading step: the kept mask moves towards the upscaled fog, and a blurred copy of it is what
// gets shown and queried. The kept mask itself is never blurred, so the blur does not build up
// from step to step.
void FogOfWarManager::LerpTexture() {
    if (!m_FogOfWarInputRenderTexture || !m_LerpComputeShaderHandler) return;
    m_LerpComputeShaderHandler->SetLerpInput(m_FogOfWarResultRenderTexture);
    // On the CPU, while nothing shows the mask, the fading and the blur wait
    // until a fog query needs the mask (ShowsFog); the queries then see the
    // very mask the passes run every time would have made.
    if (backend_ == FogBackend::Cpu && !ShowsFog()) {
        m_LerpComputeShaderHandler->Defer();
        maskBehind_ = true;
        return;
    }
    // Steps put off earlier are made up before the current one, so none is lost when the fog comes
    // into view.
    m_LerpComputeShaderHandler->RunDeferred();
    maskBehind_ = false;
    const std::shared_ptr<engine::compute::Texture> kept = m_LerpComputeShaderHandler->Run();
    const std::shared_ptr<engine::compute::Texture> blurred = Blur(kept, m_BlurIterations);
    if (!blurred) return;
    m_FogOfWarCheckComputeHandler->SetFogOfWarFinalTexture(blurred);
    // The shown texture is brought up to date only if the plane or the output will use it.
    if (m_FogMaterial || m_FogOfWarOutput) blurred->UpdateShownTexture();
    if (m_FogMaterial) m_FogMaterial->SetMainTexture(blurred->shownTexture());
    if (m_FogOfWarOutput) engine::Graphics::CopyTexture(blurred->shownTexture(), m_FogOfWarOutput);
}

// Returns m_BlurRenderTexture holding the blurred source and leaves the source untouched. Each
// iteration is two passes, there and back, so 3 iterations make 6 and the result ends in the same
// texture. Without a blur texture the source itself is returned.
std::shared_ptr<engine::compute::Texture> FogOfWarManager::Blur(
    const std::shared_ptr<engine::compute::Texture>& source, int iterations) {
    if (!source || !m_BlurRenderTexture) return source;
    if (backend_ == FogBackend::Cpu) {
        // The copy and the passes into a second texture and back, redone only
        // where the fading changed something since the last run.
        if (source->backend() == FogBackend::Cpu)
            cpuBlur_.Run(*source, *m_BlurRenderTexture, 2 * std::max(iterations, 0));
        return m_BlurRenderTexture;
    }
    m_BlurRenderTexture->CopyFrom(*source);
    if (iterations <= 0) return m_BlurRenderTexture;
    const int w = m_BlurRenderTexture->width(), h = m_BlurRenderTexture->height();
    if (!m_BlurMaterial) return m_BlurRenderTexture;
    const std::shared_ptr<engine::RenderTexture>& blur = m_BlurRenderTexture->renderTexture();
    // A pass cannot read the texture it draws into, so a second one of the same size and format
    // takes turns with it.
    std::shared_ptr<engine::RenderTexture> temp = engine::RenderTexture::GetTemporary(
        {.width = w, .height = h, .format = m_BlurRenderTexture->format()});
    if (!temp) return m_BlurRenderTexture;
    const engine::Color black{0, 0, 0, 1};
    for (int i = 0; i < iterations; ++i) {
        engine::Graphics::SetRenderTarget(temp.get());
        engine::Graphics::Clear(true, true, black);
        m_BlurMaterial->SetMainTexture(blur);
        engine::Graphics::DrawFullScreen(*m_BlurMaterial);
        engine::Graphics::SetRenderTarget(blur.get());
        engine::Graphics::Clear(true, true, black);
        m_BlurMaterial->SetMainTexture(temp);
        engine::Graphics::DrawFullScreen(*m_BlurMaterial);
    }
    // Unbinds the target and the material's texture before the temporary one is given back, so
    // neither still refers to it.
    engine::Graphics::SetRenderTarget(nullptr);
    m_BlurMaterial->SetMainTexture(nullptr);
    engine::RenderTexture::ReleaseTemporary(temp);
    return m_BlurRenderTexture;
}

// Makes up the put-off fading and then the blur, and hands the result to the query handler. It
// does nothing while the mask is current, so callers can use it freely before reading.
void FogOfWarManager::CatchUpMask() {
    if (!maskBehind_ || !m_LerpComputeShaderHandler) return;
    maskBehind_ = false;
    m_LerpComputeShaderHandler->RunDeferred();
    const std::shared_ptr<engine::compute::Texture> blurred =
        Blur(m_LerpComputeShaderHandler->m_FogOfWarFinalTexture, m_BlurIterations);
    if (blurred) m_FogOfWarCheckComputeHandler->SetFogOfWarFinalTexture(blurred);
}

// Null before the handlers exist or before a first mask has been made.
std::shared_ptr<engine::compute::Texture> FogOfWarManager::FinalMask() {
    if (!m_FogOfWarCheckComputeHandler) return nullptr;
    CatchUpMask();
    return m_FogOfWarCheckComputeHandler->m_StartTexture;
}

bool FogOfWarManager::IsPositionInFog(const engine::Vec3& worldposition) {
    // No query handler means no fog, so the position counts as visible. FogHideComponent then
    // shows its objects.
    if (!m_FogOfWarCheckComputeHandler) return false;
    const glm::ivec2 cell = WorldPositionToMapPosition(worldposition);
    const bool outside =
        cell.x < 0 || cell.y < 0 || cell.x >= m_Resolution || cell.y >= m_ResolutionHeight;
    // While the mask is put off, the one texel asked for is blurred from the
    // kept fog around it: a whole blur for every query would cost as much as
    // showing the fog. The blur itself still waits for someone to show it.
    const std::shared_ptr<engine::compute::Texture>& kept =
        m_LerpComputeShaderHandler ? m_LerpComputeShaderHandler->m_FogOfWarFinalTexture : nullptr;
    if (maskBehind_ && kept && m_BlurRenderTexture && kept->backend() == FogBackend::Cpu &&
        m_BlurRenderTexture->backend() == FogBackend::Cpu) {
        // Answered before the put-off steps are run, since positions off the map need no mask.
        if (outside) return true;
        // Brings the kept mask up to date but leaves maskBehind_ set, because the blurred texture
        // is still old and CatchUpMask must redo it.
        m_LerpComputeShaderHandler->RunDeferred();
        // Uses the same number of passes as Blur, so the texel matches what a full blur would
        // give. Cell (10, 5) reads texel (40, 20), and a red value below 0.5 is fog.
        return FogBlurChainCpu::TexelAt(*kept, *m_BlurRenderTexture,
                                        2 * std::max(m_BlurIterations, 0), 4 * cell.x, 4 * cell.y)
                   .x < 0.5f;
    }
    CatchUpMask();
    if (outside) return true;
    return m_FogOfWarCheckComputeHandler->IsInFog(
        {4.0f * static_cast<float>(cell.x), 4.0f * static_cast<float>(cell.y)});
}

// World x and z become cell x and y, counted from the map's low corner. With a map 128 wide
// centred on 0 and cells of 2 units, x = 5 gives (5 + 64) / 2 = 34.5, so cell 34. The result is
// not limited to the grid; callers check the range.
glm::ivec2 FogOfWarManager::WorldPositionToMapPosition(const engine::Vec3& position) const {
    const engine::Vec3 c = transform().position();
    const float halfW = static_cast<float>(m_MapWidth / 2);
    const float halfH = static_cast<float>(m_MapHeight / 2);
    return {TruncateToInt(((position.x - c.x) + halfW) / m_CellSize),
            TruncateToInt(((position.z - c.z) + halfH) / m_CellSize)};
}

// Gives the cell's low corner, not its centre, at the manager's own height. In the same example
// cell 34 gives x = 2 * 34 - 64 = 4.
engine::Vec3 FogOfWarManager::MapPositionToWorldPosition(const glm::ivec2& position) const {
    const engine::Vec3 c = transform().position();
    return {
        m_CellSize * static_cast<float>(position.x) + c.x - static_cast<float>(m_MapWidth / 2), c.y,
        m_CellSize * static_cast<float>(position.y) + c.z - static_cast<float>(m_MapHeight / 2)};
}

// Rebuilds the fog for changed fields. The blockers' cells come after Initialize, since they
// depend on the new cell size and go into the new textures.
void FogOfWarManager::OnValidate() {
    if (m_Initialized) {
        CleanupComputeHandlers();
        Initialize();
        ResizeVisionBlockerMap();
    }
    // The plane follows the map's size even before the fog is set up: a map 128 wide gives an x
    // scale of 12.8.
    if (engine::GameObject* plane = m_FogPlane.Get())
        plane->transform().SetLocalScale({static_cast<float>(m_MapWidth) / 10.0f, 1.0f,
                                          static_cast<float>(m_MapHeight) / 10.0f});
}

}  // namespace game
