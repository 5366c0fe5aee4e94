/*
 * Keeps one process-wide record of the attached GL context, and every GraphicsDevice call reads or
 * updates it. Attach inspects the context that is current and fills the record only once the
 * version check has passed. Detach runs the registered hooks first and then clears the record, so
 * the hooks still see a usable device. In between, renderers report their work through BeginPass,
 * CountDraw and CountDispatch, and BeginFrame sets those counters back to zero.
 */
#include "engine/gpu/graphics_device.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"

namespace engine {

namespace {
struct DeviceState {
    bool available = false;
    GpuInfo info;
    // 0 means that no context is attached, and gl::Live rejects it. Detach leaves nextGeneration
    // alone, so a number is not handed out again and an object from an earlier context cannot pass
    // for one of the current context.
    uint64_t generation = 0;
    uint64_t nextGeneration = 1;
    uint32_t screenFbo = 0;
    int screenW = 1280, screenH = 720;
    GpuFrameStats stats;
    // Draws since the last BeginPass or BeginFrame; CountDraw folds it into
    // stats.maxDrawCallsPerPass.
    int passDraws = 0;
    std::vector<void (*)()> detachHooks;
    bool debugHooked = false;
    std::unordered_map<GLuint, int> debugCounts;
};
// Never destroyed: GPU objects held in other statics may ask for it during exit.
DeviceState& D() {
    static auto* d = new DeviceState;
    return *d;
}

const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "GL error";
    }
}

void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                               GLsizei length, const GLchar* message, const void*) {
    // Compile logs are reported with the shader's name by the code that compiles it.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION || source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        return;
    // A message repeated every frame would drown the log: the first few tell the story.
    constexpr int kMaxRepeats = 8;
    // Mixing the type into the upper bits counts the same id separately for different types. A key
    // seen for the first time starts at 0.
    int& n = D().debugCounts[id ^ (type << 20)];
    // With a limit of 8, the eighth message is the last one logged and carries the suffix below;
    // the ninth and later ones stop here.
    if (++n > kMaxRepeats) return;
    // A negative length is taken to mean a null-terminated message.
    std::string text(message, length >= 0 ? static_cast<size_t>(length) : std::strlen(message));
    if (n == kMaxRepeats) text += " (further repeats not logged)";
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
        Log::Error("GL: {}", text);
    else
        Log::Warning("GL: {}", text);
}
}  // namespace

int ExitCodeFor(GpuFailure f) {
    switch (f) {
        case GpuFailure::None:
            return 0;
        case GpuFailure::VersionTooOld:
            return 2;
        case GpuFailure::NoContext:
            return 1;
    }
    // Reached only by a value that is none of the enumerators above; it counts as a general
    // failure.
    return 1;
}

// Reads the first "major.minor" pair and ignores whatever follows: "OpenGL ES 3.2 build 7" gives
// es, 3 and 2. `out` is written only on success, so a caller's value survives text such as "4",
// which has no dot.
bool ParseGlVersion(std::string_view text, GlVersion& out) {
    GlVersion v;
    constexpr std::string_view kEs = "OpenGL ES";
    size_t i = 0;
    if (text.substr(0, kEs.size()) == kEs) {
        v.es = true;
        i = kEs.size();
        // "OpenGL ES-CM 1.1" and "OpenGL ES 3.2": skip to the first digit.
    }
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
    // Reads the digits at `i` and leaves `i` on the first character after them. At least one digit
    // is required, so "3." fails on its minor number.
    auto number = [&](int& n) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
        return true;
    };
    if (!number(v.major)) return false;
    if (i >= text.size() || text[i] != '.') return false;
    ++i;
    if (!number(v.minor)) return false;
    out = v;
    return true;
}

// An empty result means the version is good enough; otherwise the result is the message for the
// user. The API has to match as well as the number, so OpenGL ES 3.2 does not satisfy a
// requirement of OpenGL 3.1.
std::string CheckGlVersion(const GlVersion& have, const GlVersion& required,
                           std::string_view renderer) {
    const bool sameApi = have.es == required.es;
    // The minor number matters only when the majors are equal: 4.0 satisfies 3.3, but 3.2 does
    // not.
    const bool newEnough = have.major > required.major ||
                           (have.major == required.major && have.minor >= required.minor);
    if (sameApi && newEnough) return {};
    const char* wantApi = required.es ? "OpenGL ES" : "OpenGL";
    const char* haveApi = have.es ? "OpenGL ES" : "OpenGL";
    return fmt::format(
        "{} {}.{} or newer is required, but the graphics driver ({}) offers {} {}.{}. "
        "Update the graphics driver.",
        wantApi, required.major, required.minor, renderer.empty() ? "unknown" : renderer, haveApi,
        have.major, have.minor);
}

bool GraphicsDevice::available() {
    return D().available;
}
const GpuInfo& GraphicsDevice::info() {
    return D().info;
}
const GlFeatures& GraphicsDevice::features() {
    return D().info.features;
}
uint64_t GraphicsDevice::generation() {
    return D().generation;
}
uint32_t GraphicsDevice::screenFramebuffer() {
    return D().screenFbo;
}
int GraphicsDevice::screenWidth() {
    return D().screenW;
}
int GraphicsDevice::screenHeight() {
    return D().screenH;
}

void GraphicsDevice::BeginFrame() {
    D().stats = {};
    D().passDraws = 0;
}
const GpuFrameStats& GraphicsDevice::stats() {
    return D().stats;
}
// `triangles` is the count for one instance: 12 triangles drawn 100 times add 1200 triangles, 100
// instances and a single draw call.
void GraphicsDevice::CountDraw(int triangles, int instances) {
    auto& d = D();
    ++d.stats.drawCalls;
    d.stats.triangles += triangles * instances;
    d.stats.instances += instances;
    ++d.passDraws;
    d.stats.maxDrawCallsPerPass = std::max(d.stats.maxDrawCallsPerPass, d.passDraws);
}
void GraphicsDevice::CountDispatch() {
    ++D().stats.dispatches;
}
void GraphicsDevice::BeginPass() {
    ++D().stats.passes;
    D().passDraws = 0;
}

Image GraphicsDevice::ReadScreen() {
    Image img;
    auto& d = D();
    if (!d.available || d.screenW <= 0 || d.screenH <= 0) return img;
    img.width = d.screenW;
    img.height = d.screenH;
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * img.height * 4);
    // The caller's read framebuffer is remembered here and bound again after the read, so a
    // screenshot does not disturb a read target in use.
    GLint prevRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.screenFbo);
    // GL_BACK names a buffer of the default framebuffer only; on a framebuffer object this call
    // would raise a GL error.
    if (d.screenFbo == 0) glReadBuffer(GL_BACK);
    // `raw` has no padding between rows. With an alignment of 8 left by other code, an image 3
    // pixels wide would get 16-byte rows instead of 12 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    CheckErrors("GraphicsDevice::ReadScreen");
    // GL's rows run bottom up; the image's top down.
    img.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(img.width) * 4;
    // Row 0 from GL, the bottom one, lands in the last image row: at a height of 720, y = 0 goes
    // to row 719.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&img.rgba[(img.height - 1 - y) * row], &raw[y * row], row);
    // The back buffer's alpha is whatever blending left; a screenshot is opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

void GraphicsDevice::Finish() {
    if (D().available) glFinish();
}

bool GraphicsDevice::CheckErrors(const char* where) {
    // Having no context counts as having no error, and glGetError must not be called without one.
    if (!D().available) return true;
    bool ok = true;
    // Each glGetError call returns one pending code, so it is repeated until none is left. The
    // bound keeps a context that reports errors endlessly from hanging the caller.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        ok = false;
        Log::Error("GL error {} (0x{:04x}) in {}", ErrorName(e), static_cast<unsigned>(e), where);
    }
    return ok;
}

bool GraphicsDevice::Attach(const GlVersion& required, const std::optional<GlVersion>& level,
                            bool debugOutput, std::string& error, GpuFailure& failure) {
    auto& d = D();
    // Collected in a local first, so that a failed Attach leaves the device record as it was.
    GpuInfo info;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    // glGetString may return null, which a std::string cannot be built from.
    info.renderer = renderer ? renderer : "";
    info.vendor = vendor ? vendor : "";
    if (!version || !ParseGlVersion(version, info.version)) {
        error = "The graphics driver did not report an OpenGL version.";
        failure = GpuFailure::NoContext;
        return false;
    }
    // The message doubles as the verdict: empty means accepted, which also clears any old text in
    // the caller's `error`.
    error = CheckGlVersion(info.version, RequiredGlVersion(required, level), info.renderer);
    if (!error.empty()) {
        failure = GpuFailure::VersionTooOld;
        return false;
    }
    info.features = GlFeatures::For(EffectiveGlLevel(info.version, level));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    // Asked only when compute is on; otherwise the field keeps its 0.
    if (info.features.compute)
        glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &info.maxComputeWorkGroupInvocations);
    // Drops errors raised before or during the queries above, so that a later CheckErrors does not
    // blame its own caller for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The debug messages are a diagnostic the driver may offer at any level.
    d.debugHooked = false;
    if (debugOutput && (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug"))) {
        d.debugHooked = true;
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that caused the message, on the
        // same thread. OnDebugMessage relies on this, as it changes debugCounts without a lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(OnDebugMessage, nullptr);
        // A count of 0 with no ids selects all messages of this severity, so the driver need not
        // deliver what the callback would discard.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0,
                              nullptr, GL_FALSE);
    }
    d.info = info;
    d.generation = d.nextGeneration++;
    d.available = true;
    d.debugCounts.clear();
    failure = GpuFailure::None;
    if (info.features.level == info.version)
        Log::Info("GPU: {} ({}), {}", info.renderer, info.vendor, ToString(info.version));
    else
        Log::Info("GPU: {} ({}), {}, drawing as {}", info.renderer, info.vendor,
                  ToString(info.version), ToString(info.features.level));
    return true;
}

void GraphicsDevice::Detach() {
    auto& d = D();
    if (!d.available) return;
    // Hooks run while available() and generation() still hold, so gl::Live accepts the objects
    // they release. The list is kept for the next context, because ProgramCache registers its hook
    // only once. A hook must not add another one, since that could reallocate the vector being
    // walked.
    for (auto* hook : d.detachHooks) hook();
    if (d.debugHooked) glDebugMessageCallback(nullptr, nullptr);
    d.debugHooked = false;
    // Only the features are cleared; the names, version and limits of the last context stay
    // readable through info().
    d.info.features = {};
    d.available = false;
    d.generation = 0;
    d.screenFbo = 0;
    d.screenW = 1280;
    d.screenH = 720;
}

// Needs no context and does not check the size. Detach restores the defaults, so a new context has
// to set its screen again.
void GraphicsDevice::SetScreen(uint32_t framebuffer, int width, int height) {
    auto& d = D();
    d.screenFbo = framebuffer;
    d.screenW = width;
    d.screenH = height;
}

void GraphicsDevice::AddDetachHook(void (*hook)()) {
    auto& hooks = D().detachHooks;
    // Registering the same function twice has no effect; hooks run in the order they were first
    // added.
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

}  // namespace engine
