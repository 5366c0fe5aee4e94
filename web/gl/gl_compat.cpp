// The GL calls the engine makes that WebGL 2 (OpenGL ES 3.0) does not have.
//
// Separate vertex formats and per-program uniforms are done with WebGL 2's own
// calls, so the draw path works unchanged. Compute, images, storage blocks and
// debug output have no WebGL 2 counterpart: the engine picks its CPU paths on an
// ES 3.0 context, and a call that arrives anyway is reported once by name rather
// than silently doing nothing.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The set lives for the whole run, and insert reports true only for a name it has not seen, so a
// call made every frame prints one line. Returning void lets callers write `return
// Unavailable(...)` as an early exit.
void Unavailable(const char* name) {
    static std::set<std::string> reported;
    if (reported.insert(name).second)
        std::fprintf(stderr, "WebGL 2 has no %s; the call is ignored\n", name);
}

// ---- separate vertex formats (GL 4.3 / ES 3.1) over glVertexAttribPointer ----

constexpr int kSlots = 16;
// What glVertexAttribFormat and glVertexAttribBinding recorded for one attribute. `set` turns true
// only in glVertexAttribFormat; until then the other values are placeholders and Apply leaves the
// attribute alone.
struct AttribFormat {
    bool set = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    GLuint relativeOffset = 0;
    GLuint binding = 0;
};
// One vertex buffer slot, which several attributes may share. Buffer 0 means that nothing is
// attached yet.
struct Binding {
    GLuint buffer = 0;
    GLintptr offset = 0;
    GLsizei stride = 0;
    GLuint divisor = 0;
};
struct VertexArrayState {
    AttribFormat attribs[kSlots];
    Binding bindings[kSlots];
};

// Keyed by vertex array name; 0 is the default one.
std::unordered_map<GLuint, VertexArrayState>& States() {
    static std::unordered_map<GLuint, VertexArrayState> states;
    return states;
}

// Asks GL which vertex array is bound, so the state follows glBindVertexArray without intercepting
// it. The first use of a name creates an entry with default values.
VertexArrayState& Current() {
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    return States()[static_cast<GLuint>(vao)];
}

// Points the attribute at its binding's buffer once both are known.
void Apply(VertexArrayState& s, GLuint attrib) {
    const AttribFormat& a = s.attribs[attrib];
    const Binding& b = s.bindings[a.binding];
    // Format, binding and buffer may be set in any order: each setter stores its part and calls in
    // here, and the call that completes the pair does the work.
    if (!a.set || b.buffer == 0) return;
    // glVertexAttribPointer takes its buffer from GL_ARRAY_BUFFER, so that target is borrowed and
    // then restored; otherwise a caller's later upload to it would land in the vertex buffer.
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    // The binding's start plus the attribute's place within a vertex: a buffer bound at 256 with a
    // relative offset of 12 gives 268.
    const auto offset = static_cast<uintptr_t>(b.offset) + a.relativeOffset;
    glVertexAttribPointer(attrib, a.size, a.type, a.normalized, b.stride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(attrib, b.divisor);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

// A changed slot has to be pushed to each attribute that reads from it, because WebGL 2 stores
// buffer, offset, stride and divisor per attribute. If attributes 0 and 2 use slot 1, a change to
// slot 1 respecifies both.
void ApplyBinding(VertexArrayState& s, GLuint binding) {
    for (GLuint i = 0; i < kSlots; ++i)
        if (s.attribs[i].set && s.attribs[i].binding == binding) Apply(s, i);
}

// Runs `f` with `program` in use, then puts the previous program back.
template <class F>
void WithProgram(GLuint program, F f) {
    // glUniform* writes to the program in use, hence the switch. When `program` is already
    // current, both glUseProgram calls are skipped.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    if (static_cast<GLuint>(previous) != program) glUseProgram(program);
    f();
    if (static_cast<GLuint>(previous) != program) glUseProgram(static_cast<GLuint>(previous));
}

// One mapping per target, as in GL: WebGL 2 has no mapping, so a map is a copy of
// the range (read with getBufferSubData) that unmapping writes back when it was
// mapped for writing.
struct Mapping {
    // The caller holds a pointer into this storage from map to unmap, so it must not be resized in
    // between. Mapping another target is harmless, as unordered_map does not move its elements
    // when it grows.
    std::vector<unsigned char> bytes;
    GLintptr offset = 0;
    GLbitfield access = 0;
};
std::unordered_map<GLenum, Mapping>& Mappings() {
    static std::unordered_map<GLenum, Mapping> maps;
    return maps;
}

}  // namespace

extern "C" {

void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    // A second map of a target that is still mapped is refused with null, which keeps the first
    // caller's pointer valid.
    if (length <= 0 || Mappings().count(target)) return nullptr;
    Mapping& m = Mappings()[target];
    m.bytes.assign(static_cast<size_t>(length), 0);
    m.offset = offset;
    m.access = access;
    // The read back is skipped when the caller has declared the old contents disposable.
    if ((access & GL_MAP_READ_BIT) && !(access & GL_MAP_INVALIDATE_RANGE_BIT) &&
        !(access & GL_MAP_INVALIDATE_BUFFER_BIT))
        glGetBufferSubData(target, offset, length, m.bytes.data());
    return m.bytes.data();
}

GLboolean glUnmapBuffer(GLenum target) {
    auto it = Mappings().find(target);
    if (it == Mappings().end()) return GL_FALSE;
    const Mapping& m = it->second;
    // The upload goes to whatever buffer is bound to `target` now, so the buffer that was mapped
    // must still be bound here. It also has to precede the erase, which frees the bytes and ends
    // the caller's pointer. A read-only mapping is just dropped.
    if (m.access & GL_MAP_WRITE_BIT)
        glBufferSubData(target, m.offset, static_cast<GLsizeiptr>(m.bytes.size()), m.bytes.data());
    Mappings().erase(it);
    return GL_TRUE;
}

int epoxy_gl_version(void) {
    // "OpenGL ES 3.0 (WebGL 2.0 ...)"
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // Both numbers must parse: "OpenGL ES 3.0" gives 3 * 10 + 0 = 30, while a null string or
    // another form gives 0.
    if (v && std::sscanf(v, "OpenGL ES %d.%d", &major, &minor) == 2) return major * 10 + minor;
    return 0;
}

// Walks the context's extension list on each call and compares whole names, so a prefix does not
// match.
bool epoxy_has_gl_extension(const char* extension) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (e && std::strcmp(e, extension) == 0) return true;
    }
    return false;
}

bool epoxy_is_desktop_gl(void) {
    return false;
}

void glVertexAttribFormat(GLuint attrib, GLint size, GLenum type, GLboolean normalized,
                          GLuint relativeOffset) {
    // Checked before indexing, since the state arrays hold kSlots entries.
    if (attrib >= kSlots) return Unavailable("vertex attribute beyond 16");
    VertexArrayState& s = Current();
    AttribFormat& a = s.attribs[attrib];
    a.set = true;
    a.size = size;
    a.type = type;
    a.normalized = normalized;
    a.relativeOffset = relativeOffset;
    Apply(s, attrib);
}

// Only the link to the slot changes. If the format has not been given yet, the link is kept and
// takes effect when glVertexAttribFormat runs.
void glVertexAttribBinding(GLuint attrib, GLuint binding) {
    if (attrib >= kSlots || binding >= kSlots) return Unavailable("vertex binding beyond 16");
    VertexArrayState& s = Current();
    s.attribs[attrib].binding = binding;
    Apply(s, attrib);
}

void glBindVertexBuffer(GLuint binding, GLuint buffer, GLintptr offset, GLsizei stride) {
    if (binding >= kSlots) return Unavailable("vertex binding beyond 16");
    VertexArrayState& s = Current();
    Binding& b = s.bindings[binding];
    b.buffer = buffer;
    b.offset = offset;
    b.stride = stride;
    // Attributes already linked to this slot are pointed at the new buffer at once; those linked
    // later pick it up through their own setter.
    ApplyBinding(s, binding);
}

// The divisor belongs to the slot here but to the attribute in WebGL 2, so it is stored and then
// handed to each attribute using the slot. Set before any buffer, it waits until one is bound.
void glVertexBindingDivisor(GLuint binding, GLuint divisor) {
    if (binding >= kSlots) return Unavailable("vertex binding beyond 16");
    VertexArrayState& s = Current();
    s.bindings[binding].divisor = divisor;
    ApplyBinding(s, binding);
}

// The location must come from `p` itself, as it is used while `p` is current. The other
// glProgramUniform* calls work the same way.
void glProgramUniform1i(GLuint p, GLint l, GLint v0) {
    WithProgram(p, [&] { glUniform1i(l, v0); });
}
void glProgramUniform2i(GLuint p, GLint l, GLint v0, GLint v1) {
    WithProgram(p, [&] { glUniform2i(l, v0, v1); });
}
void glProgramUniform3i(GLuint p, GLint l, GLint v0, GLint v1, GLint v2) {
    WithProgram(p, [&] { glUniform3i(l, v0, v1, v2); });
}
void glProgramUniform4i(GLuint p, GLint l, GLint v0, GLint v1, GLint v2, GLint v3) {
    WithProgram(p, [&] { glUniform4i(l, v0, v1, v2, v3); });
}
void glProgramUniform1f(GLuint p, GLint l, GLfloat v0) {
    WithProgram(p, [&] { glUniform1f(l, v0); });
}
void glProgramUniform2f(GLuint p, GLint l, GLfloat v0, GLfloat v1) {
    WithProgram(p, [&] { glUniform2f(l, v0, v1); });
}
void glProgramUniform3f(GLuint p, GLint l, GLfloat v0, GLfloat v1, GLfloat v2) {
    WithProgram(p, [&] { glUniform3f(l, v0, v1, v2); });
}
void glProgramUniform4f(GLuint p, GLint l, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3) {
    WithProgram(p, [&] { glUniform4f(l, v0, v1, v2, v3); });
}
void glProgramUniform1fv(GLuint p, GLint l, GLsizei n, const GLfloat* v) {
    WithProgram(p, [&] { glUniform1fv(l, n, v); });
}
void glProgramUniformMatrix4fv(GLuint p, GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
    WithProgram(p, [&] { glUniformMatrix4fv(l, n, t, v); });
}

void glClearDepth(GLdouble depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}

void glDispatchCompute(GLuint, GLuint, GLuint) {
    Unavailable("glDispatchCompute");
}
void glMemoryBarrier(GLbitfield) {
    Unavailable("glMemoryBarrier");
}
void glBindImageTexture(GLuint, GLuint, GLint, GLboolean, GLint, GLenum, GLenum) {
    Unavailable("glBindImageTexture");
}
void glShaderStorageBlockBinding(GLuint, GLuint, GLuint) {
    Unavailable("glShaderStorageBlockBinding");
}
void glGetProgramInterfaceiv(GLuint, GLenum, GLenum, GLint* params) {
    Unavailable("glGetProgramInterfaceiv");
    // Zero resources, so a caller looping over the count does nothing instead of reading an unset
    // variable.
    if (params) *params = 0;
}
void glGetProgramResourceName(GLuint, GLenum, GLuint, GLsizei bufSize, GLsizei* length,
                              GLchar* name) {
    Unavailable("glGetProgramResourceName");
    if (length) *length = 0;
    // Leaves a terminated empty string, provided there is room for the terminator.
    if (name && bufSize > 0) name[0] = '\0';
}
void glGetProgramResourceiv(GLuint, GLenum, GLuint, GLsizei, const GLenum*, GLsizei count,
                            GLsizei* length, GLint* params) {
    Unavailable("glGetProgramResourceiv");
    if (length) *length = 0;
    // Each requested value becomes -1, the value GL uses for a location that was not found,
    // although `length` reports none written.
    for (GLsizei i = 0; params && i < count; ++i) params[i] = -1;
}
GLuint glGetProgramResourceIndex(GLuint, GLenum, const GLchar*) {
    Unavailable("glGetProgramResourceIndex");
    // GL's own answer for a name that is not found, so callers' usual check covers this case.
    return GL_INVALID_INDEX;
}
void glCopyImageSubData(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint,
                        GLint, GLint, GLsizei, GLsizei, GLsizei) {
    Unavailable("glCopyImageSubData");
}
void glDebugMessageCallback(GLDEBUGPROC, const void*) {
    // WebGL reports its errors in the browser's console instead.
}
void glDebugMessageControl(GLenum, GLenum, GLenum, GLsizei, const GLuint*, GLboolean) {}

EGLDisplay eglGetPlatformDisplayEXT(EGLenum, EGLNativeDisplayType, const EGLint*) {
    return EGL_NO_DISPLAY;
}

}  // extern "C"
