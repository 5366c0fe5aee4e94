#include "engine/gpu/shader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/gpu/internal/gl_internal.h"
#include "engine/gpu/internal/program_cache.h"
#include "engine/serial/content.h"

namespace engine {

// ---- GL helpers shared with compute programs ----
namespace gl {
// Returns 0 on failure with the driver's message in log; on success log is left as it was and the
// caller owns the shader object.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        log.assign(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool LinkProgram(GLuint program, std::string& log) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    log.assign(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(program, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return false;
}

std::vector<UniformInfo> ActiveUniforms(GLuint program) {
    std::vector<UniformInfo> out;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
        GLint block = -1;
        glGetActiveUniformsiv(program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
        // Members of a uniform block get their values from a buffer and have no location, so they
        // are left out.
        if (block != -1) continue;
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, i, sizeof(name), &len, &size, &type, name);
        std::string n(name, static_cast<size_t>(len));
        // GL reports an array as _Points[0]; it is listed as _Points, while the location is still
        // asked for under the reported name.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        out.push_back({n, type, glGetUniformLocation(program, name), size});
    }
    return out;
}

// Shader's constructor gives a texture unit only to the types listed here, so a new sampler type
// used in shaders has to be added.
bool IsSamplerType(GLenum t) {
    switch (t) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
            return true;
        default:
            return false;
    }
}

bool IsImageType(GLenum t) {
    switch (t) {
        case GL_IMAGE_2D:
        case GL_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_IMAGE_2D_ARRAY:
        case GL_IMAGE_3D:
            return true;
        default:
            return false;
    }
}
}  // namespace gl

// ---- ShaderLibrary ----

namespace {
// The index describes the files under indexedDir, and indexed tells whether it may still be used.
// The transparent std::less<> lets the maps be searched with a string_view without building a
// string.
struct LibraryState {
    std::string explicitDir;  // empty: <content root>/shaders
    std::string dir;          // the folder in use
    std::string indexedDir;
    std::map<std::string, std::string, std::less<>> registered;
    std::map<std::string, std::string, std::less<>> index;  // file name -> path
    bool indexed = false;
};
LibraryState& L() {
    static auto* s = new LibraryState;
    return *s;
}

// Worked out anew on each call because the content root can change; a folder other than the
// indexed one marks the index stale, and the next bare-name lookup rebuilds it.
const std::string& CurrentDir() {
    auto& l = L();
    l.dir = l.explicitDir.empty() ? Content::root() + "/shaders" : l.explicitDir;
    if (l.dir != l.indexedDir) l.indexed = false;
    return l.dir;
}

void BuildIndex() {
    auto& l = L();
    l.index.clear();
    // Marked as indexed even when the folder is missing; LoadRaw scans again after a miss, so a
    // folder created later is still picked up.
    l.indexed = true;
    l.indexedDir = l.dir;
    std::error_code ec;
    if (!std::filesystem::is_directory(l.dir, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(l.dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string file = it->path().filename().string();
        const std::string path = it->path().string();
        auto [pos, added] = l.index.emplace(file, path);
        if (!added && pos->second != path)
            Log::Warning("Shader file name {} is used twice ({} and {}); the first wins", file,
                         pos->second, path);
    }
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

bool LoadRaw(std::string_view fileName, std::string& source) {
    auto& l = L();
    CurrentDir();
    // Registered text wins even for names with a slash, so code can replace a file without
    // touching the folder.
    if (auto it = l.registered.find(fileName); it != l.registered.end()) {
        source = it->second;
        return true;
    }
    if (fileName.find('/') != std::string_view::npos)
        return ReadFile(l.dir + "/" + std::string(fileName), source);
    if (!l.indexed) BuildIndex();
    auto it = l.index.find(fileName);
    if (it == l.index.end()) {
        BuildIndex();  // a file added since the last scan
        it = l.index.find(fileName);
        if (it == l.index.end()) return false;
    }
    return ReadFile(it->second, source);
}

// Appends to out and recurses for each #include, so pasted text lands at the place of the
// directive. A file included twice is pasted twice. On failure out keeps the part expanded so far.
bool Expand(std::string_view fileName, std::string& out, std::string& error, int depth) {
    // The requested file is depth 0, so eight nested levels pass and the ninth fails; this also
    // ends files that include each other in a circle.
    if (depth > 8) {
        error = fmt::format("#include nesting too deep at {}", fileName);
        return false;
    }
    std::string raw;
    if (!LoadRaw(fileName, raw)) {
        error = fmt::format("shader source {} not found under {}", fileName, L().dir);
        return false;
    }
    std::istringstream in(raw);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 8, "#include") == 0) {
            auto a = line.find('"', first);
            // A missing first quote makes b npos as well, so one test catches both malformed
            // cases.
            auto b = a == std::string::npos ? a : line.find('"', a + 1);
            if (b == std::string::npos) {
                error = fmt::format("{}:{}: malformed #include", fileName, lineNo);
                return false;
            }
            if (!Expand(line.substr(a + 1, b - a - 1), out, error, depth + 1)) return false;
            out += "#line " + std::to_string(lineNo + 1) + "\n";
            continue;
        }
        out += line;
        out += '\n';
    }
    return true;
}
}  // namespace

void ShaderLibrary::SetDirectory(std::string dir) {
    L().explicitDir = std::move(dir);
    L().indexed = false;
}

const std::string& ShaderLibrary::directory() {
    return CurrentDir();
}

void ShaderLibrary::Register(std::string fileName, std::string source) {
    L().registered[std::move(fileName)] = std::move(source);
}

bool ShaderLibrary::Load(std::string_view fileName, std::string& source, std::string& error) {
    source.clear();
    return Expand(fileName, source, error, 0);
}

std::string ShaderLibrary::Preamble(const char* stageDefine) {
    // GLSL wants #version ahead of everything but comments and blank space, so the version text
    // leads and shader files carry none of their own.
    const GlFeatures& f = GraphicsDevice::features();
    // OpenGL ES shaders can tell themselves apart by the predefined GL_ES.
    return fmt::format("{}\n#define {} 1\n{}", f.shaderVersion, stageDefine, f.shaderPrecision);
}

// ---- Shader ----

namespace {
// The uniform blocks the engine fills, by name: the renderer's per-camera
// values (engine/frame.glsl) at 0.
constexpr std::pair<const char*, GLuint> kUniformBlockBindings[] = {{"zr_Frame", 0}};

// Declared ahead because Cache passes its address to the constructor while its body calls Cache.
void ClearCache();
// Never destroyed: programs left at exit are not released after the context is gone.
gpu_internal::ProgramCache<Shader>& Cache() {
    static auto* c = new gpu_internal::ProgramCache<Shader>("Shader", ".shader.glsl", &ClearCache);
    return *c;
}
void ClearCache() {
    Cache().Clear();
}

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Reads the "#pragma <key> <value>" lines that set the default render state.
bool ParseState(std::string_view source, RenderState& st, std::string& error) {
    std::istringstream in{std::string(source)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string hash, key, value;
        ls >> hash;
        if (hash != "#pragma") continue;
        ls >> key >> value;
        key = Lower(key);
        const std::string v = Lower(value);
        if (key == "queue") {
            // A plain number such as 2500 is taken as it is and lies between Geometry and
            // Transparent; a missing value or a sign, as in -1, counts as unknown.
            if (v == "background")
                st.queue = kQueueBackground;
            else if (v == "geometry")
                st.queue = kQueueGeometry;
            else if (v == "transparent")
                st.queue = kQueueTransparent;
            else if (!v.empty() && std::all_of(v.begin(), v.end(), ::isdigit))
                st.queue = std::stoi(v);
            else
                return error = "unknown queue '" + value + "'", false;
        } else if (key == "blend") {
            if (v == "opaque")
                st.blend = BlendMode::Opaque;
            else if (v == "alphablend")
                st.blend = BlendMode::AlphaBlend;
            else if (v == "additive")
                st.blend = BlendMode::Additive;
            else if (v == "premultiplied")
                st.blend = BlendMode::Premultiplied;
            else
                return error = "unknown blend '" + value + "'", false;
        } else if (key == "zwrite" || key == "ztest") {
            if (v != "on" && v != "off") return error = key + " must be On or Off", false;
            (key == "zwrite" ? st.zWrite : st.zTest) = v == "on";
        } else if (key == "cull") {
            if (v == "back")
                st.cull = CullMode::Back;
            else if (v == "front")
                st.cull = CullMode::Front;
            else if (v == "off")
                st.cull = CullMode::Off;
            else
                return error = "unknown cull '" + value + "'", false;
        }
    }
    return true;
}
}  // namespace

Shader::Shader(std::string name, uint32_t program, RenderState state)
    : name_(std::move(name)),
      program_(program),
      generation_(GraphicsDevice::generation()),
      state_(state) {
    // Units and block bindings are given here rather than by `layout(binding)`,
    // which GLSL 3.30 and ES 3.00 lack.
    GLint previous = 0;
    // glUniform1i writes to the program in use, so this one is made current for the loop and the
    // caller's is put back after it.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program_);
    int unit = 0;
    for (auto& u : gl::ActiveUniforms(program_)) {
        Property p{u.name, u.type, u.location, -1};
        if (gl::IsSamplerType(u.type)) {
            // Units count up from 0 over samplers only: with _Color, _MainTex and _BumpMap
            // reported in that order, the two textures get units 0 and 1 and _Color keeps -1.
            p.textureUnit = unit++;
            glUniform1i(u.location, p.textureUnit);
        }
        properties_.push_back(std::move(p));
    }
    glUseProgram(static_cast<GLuint>(previous));
    for (const auto& [block, binding] : kUniformBlockBindings) {
        const GLuint index = glGetUniformBlockIndex(program_, block);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(program_, index, binding);
    }
}

Shader::~Shader() {
    // The Shader owns the program it was given. Once its context is gone the number may belong to
    // another program, so no delete is issued.
    if (gl::Live(generation_)) glDeleteProgram(program_);
}

bool Shader::valid() const {
    return gl::Live(generation_);
}

// The pointer stays good as long as the Shader, since properties_ is filled only in the
// constructor. Arrays are found without [0].
const Shader::Property* Shader::FindProperty(std::string_view name) const {
    for (auto& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

int Shader::Location(std::string_view name) const {
    auto* p = FindProperty(name);
    return p ? p->location : -1;
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string_view source,
                                           std::string& error) {
    if (!GraphicsDevice::available()) {
        error = fmt::format("Shader '{}': no GL context", name);
        Log::Error("{}", error);
        return nullptr;
    }
    RenderState state;
    if (!ParseState(source, state, error)) {
        error = fmt::format("Shader '{}': {}", name, error);
        Log::Error("{}", error);
        return nullptr;
    }
    std::string log;
    // Restarts the count after the preamble, so line numbers in compile errors match the source
    // text.
    const std::string body = "#line 1\n" + std::string(source);
    GLuint vs = gl::CompileStage(GL_VERTEX_SHADER, ShaderLibrary::Preamble("VERTEX") + body, log);
    if (!vs) {
        error = fmt::format("Shader '{}' (vertex) does not compile:\n{}", name, log);
        Log::Error("{}", error);
        return nullptr;
    }
    GLuint fs =
        gl::CompileStage(GL_FRAGMENT_SHADER, ShaderLibrary::Preamble("FRAGMENT") + body, log);
    if (!fs) {
        glDeleteShader(vs);
        error = fmt::format("Shader '{}' (fragment) does not compile:\n{}", name, log);
        Log::Error("{}", error);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    const bool linked = gl::LinkProgram(program, log);
    // The linked program keeps its own executable, so the stage objects can go whether or not
    // linking worked; a shader still attached would only be flagged for deletion.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked) {
        glDeleteProgram(program);
        error = fmt::format("Shader '{}' does not link:\n{}", name, log);
        Log::Error("{}", error);
        return nullptr;
    }
    return std::make_shared<Shader>(std::move(name), program, state);
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    return Cache().Find(name, [](std::string n, const std::string& source, std::string& error) {
        return FromSource(std::move(n), source, error);
    });
}

}  // namespace engine
