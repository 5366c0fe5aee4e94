/*
 * Settles which GL level is used and derives from it the context versions to try and the feature
 * flags. Text from an option or the environment goes through RequestedGlLevel and ParseGlLevel to
 * an optional version, where empty means no preference. PlanGlContext turns that into an ordered
 * list of attempts, with RequiredGlVersion as the floor, while EffectiveGlLevel weighs the request
 * against a known driver and GlFeatures::For maps a level to flags and shader header text. Apart
 * from reading the environment, the results depend on the arguments alone.
 */
#include "engine/gpu/gl_features.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {

namespace {
// Ignores the es flag, so both versions must belong to the same API; callers pick the matching
// limits first.
bool AtLeast(const GlVersion& v, int major, int minor) {
    return v.major > major || (v.major == major && v.minor >= minor);
}
}  // namespace

bool ParseGlLevel(std::string_view text, std::optional<GlVersion>& out) {
    std::string t;
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t.empty() || t == "auto") {
        out.reset();
        return true;
    }
    GlVersion v;
    std::string_view rest = t;
    if (rest.substr(0, 4) == "gles") {
        v.es = true;
        rest.remove_prefix(4);
    } else if (rest.substr(0, 2) == "es") {
        v.es = true;
        rest.remove_prefix(2);
    }
    // Exactly digit, dot, digit may remain: "es3.1" leaves "3.1" and passes, while "43" and "3.30"
    // fail. The size test comes first, so the indexing stays in range.
    if (rest.size() != 3 || !std::isdigit(static_cast<unsigned char>(rest[0])) || rest[1] != '.' ||
        !std::isdigit(static_cast<unsigned char>(rest[2])))
        return false;
    v.major = rest[0] - '0';
    v.minor = rest[2] - '0';
    // The minimum depends on the API: "es3.0" is accepted, but "3.0" is below 3.3 and fails. `out`
    // is written only on success.
    const GlVersion& minimum = v.es ? kRequiredGlesVersion : kRequiredGlVersion;
    if (!AtLeast(v, minimum.major, minimum.minor)) return false;
    out = v;
    return true;
}

bool RequestedGlLevel(std::string_view option, std::optional<GlVersion>& out, std::string& error) {
    std::string_view text = option;
    std::string from = "--gl";
    if (text.empty()) {
        const char* env = std::getenv("ZR_GL");
        text = env ? env : "";
        from = "ZR_GL";
    }
    if (ParseGlLevel(text, out)) return true;
    error = fmt::format(
        "{} '{}' is not a GL level: 3.3 or 4.3 (or newer) for OpenGL, es3.0 or es3.1 for OpenGL "
        "ES, auto for the driver's",
        from, text);
    return false;
}

std::string ToString(const GlVersion& v) {
    return fmt::format("OpenGL {}{}.{}", v.es ? "ES " : "", v.major, v.minor);
}

GlVersion EffectiveGlLevel(const GlVersion& driver, const std::optional<GlVersion>& requested) {
    if (!requested || requested->es != driver.es) return driver;
    return AtLeast(driver, requested->major, requested->minor) ? *requested : driver;
}

GlVersion RequiredGlVersion(const GlVersion& required, const std::optional<GlVersion>& level) {
    if (!level) return required;
    // With 3.3 desktop required and es3.1 asked for, the base becomes ES 3.0 and the result ES
    // 3.1.
    const GlVersion base = level->es == required.es
                               ? required
                               : (level->es ? kRequiredGlesVersion : kRequiredGlVersion);
    return AtLeast(*level, base.major, base.minor) ? *level : base;
}

GlContextPlan PlanGlContext(const GlVersion& required, const std::optional<GlVersion>& level) {
    GlContextPlan plan;
    plan.es = level ? level->es : required.es;
    const GlVersion need = RequiredGlVersion(required, level);
    // Without a level the best path is asked for first; drivers give their
    // newest compatible version for a request anyway.
    const GlVersion best = plan.es ? GlVersion{3, 1, true} : GlVersion{4, 3, false};
    // With 3.3 required and no level, the tries are 4.3, 3.3, 3.2, any. A required version above
    // 4.3 skips the first.
    if (!level && AtLeast(best, need.major, need.minor))
        plan.tries.push_back({best.major, best.minor});
    plan.tries.push_back({need.major, need.minor});
    if (!plan.es) plan.tries.push_back({3, 2});
    plan.tries.push_back({0, 0, false});
    return plan;
}

GlFeatures GlFeatures::For(const GlVersion& level) {
    GlFeatures f;
    f.level = level;
    const bool es = level.es;
    const bool modern = es ? AtLeast(level, 3, 1) : AtLeast(level, 4, 3);
    f.compute = modern;
    f.attribBinding = modern;
    // On ES this arrives a step after compute: ES 3.1 has compute shaders but no image copy.
    f.copyImage = es ? AtLeast(level, 3, 2) : AtLeast(level, 4, 3);
    f.textureStorage = es || AtLeast(level, 4, 2);
    f.clearDepthf = es || AtLeast(level, 4, 1);
    // OpenGL ES keeps 16-bit unsigned normalised textures behind an extension
    // that browsers rarely offer: such textures hold 16-bit floats there.
    f.norm16 = !es;
    f.readFloatFromUnorm = !es;
    f.mapBufferRead = es;
    f.polygonMode = !es;
    f.textureBorder = !es;
    if (es) {
        f.shaderVersion = modern ? "#version 310 es" : "#version 300 es";
        f.shaderPrecision =
            "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
            "precision highp sampler2DShadow;\n";
        if (modern) f.shaderPrecision += "precision highp image2D;\n";
    } else {
        f.shaderVersion = modern ? "#version 430 core" : "#version 330 core";
    }
    return f;
}

}  // namespace engine
