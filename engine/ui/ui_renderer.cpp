/*
 * Turns the canvases' elements into screen-space vertices and draws them with one shader. Render
 * lays out the canvases, collects their elements in paint order, asks each for its quads, projects
 * the corners to the screen, drops what cannot be seen and appends four vertices per quad, while a
 * list of batches notes which run of quads shares a texture. Only then are the buffers sized,
 * filled and drawn. The GPU objects are kept in UiState between frames; PrepareGpu rebuilds them
 * when the graphics device's generation changes, so it has to succeed before EnsureBuffers and the
 * draw calls.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/gpu/buffer.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/material.h"
#include "engine/gpu/shader.h"
#include "engine/gpu/texture.h"
#include "engine/gpu/vertex_array.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/internal/ui_gpu.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/internal/ui_shader.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

namespace {
// The four vertices of a quad differ in pos, uv and local only; the other fields are repeated so
// that the shader has the whole quad's facts at every pixel. PrepareGpu describes this layout to
// the vertex array by offset, so a field added here needs an attribute there.
struct UiVertex {
    float pos[2];
    float uv[2];
    float local[2];
    float size[2];
    uint8_t color[4];
    float shape[4];
    float fill[4];
    float clip[4];
};
// Eight floats, four colour bytes and twelve floats: 32 + 4 + 48 = 84 bytes, which leaves no
// padding between fields.
static_assert(sizeof(UiVertex) == 84);

// A run of consecutive quads drawn in one call. Both numbers count quads, so Render multiplies
// them by 6 to get indices.
struct Batch {
    std::shared_ptr<Texture> texture;  // empty until a quad needs one
    int firstQuad = 0;
    int quadCount = 0;
};

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

bool NeedsTexture(UiShape s) {
    return s == UiShape::Texture || s == UiShape::Glyph;
}

// The codes are spelled out rather than cast from the enum, so reordering UiShape does not change
// what the shader receives.
float ShapeCode(UiShape s) {
    switch (s) {
        case UiShape::Texture:
            return 0;
        case UiShape::Rect:
            return 1;
        case UiShape::RoundedRect:
            return 2;
        case UiShape::Circle:
            return 3;
        case UiShape::Ring:
            return 4;
        case UiShape::Star:
            return 5;
        case UiShape::Glyph:
            return 6;
    }
    // Reached only by a value outside the enum, which then gets the code of a plain rectangle.
    return 1;
}

// Returns at once while the objects belong to the current device generation and the shader is
// valid. Otherwise the old objects are dropped and the shader, material and vertex array are made
// anew; the buffers are left to EnsureBuffers, which knows how many quads there are.
bool PrepareGpu(UiGpu& g) {
    if (g.generation == GraphicsDevice::generation() && g.shader && g.shader->valid()) return true;
    g.vao.reset();
    g.vertices.reset();
    g.indices.reset();
    g.vertexCapacity = g.indexQuads = 0;
    std::string error;
    g.shader = Shader::FromSource("UI", kUiShaderSource, error);
    if (!g.shader) {
        Log::Error("The interface shader does not compile: {}", error);
        return false;
    }
    g.material = std::make_shared<Material>(g.shader);
    g.vao = VertexArray::Create();
    if (!g.vao) return false;
    struct Attr {
        int location, components, offset;
        AttributeType type;
    };
    const Attr attrs[] = {
        {0, 2, offsetof(UiVertex, pos), AttributeType::Float},
        {1, 2, offsetof(UiVertex, uv), AttributeType::Float},
        {2, 2, offsetof(UiVertex, local), AttributeType::Float},
        {3, 2, offsetof(UiVertex, size), AttributeType::Float},
        {4, 4, offsetof(UiVertex, color), AttributeType::UByteNormalized},
        {5, 4, offsetof(UiVertex, shape), AttributeType::Float},
        {6, 4, offsetof(UiVertex, fill), AttributeType::Float},
        {7, 4, offsetof(UiVertex, clip), AttributeType::Float},
    };
    for (const Attr& a : attrs)
        g.vao->SetAttribute({.location = a.location,
                             .components = a.components,
                             .type = a.type,
                             .offset = a.offset,
                             .binding = 0});
    // Recorded last, so after a device change an attempt that failed above is made again by the
    // next Render.
    g.generation = GraphicsDevice::generation();
    return true;
}

// Grows the buffers by half more than is needed, so a slowly growing interface does not reallocate
// each frame. 100 quads need 400 vertices and get the minimum of 1024; 2000 quads need 8000 and
// get 12000. The buffers never shrink here.
bool EnsureBuffers(UiGpu& g, int quads) {
    const int vertices = quads * 4;
    if (!g.vertices || g.vertexCapacity < vertices) {
        const int capacity = std::max(1024, vertices + vertices / 2);
        g.vertices =
            GpuBuffer::Create(BufferType::Vertex, capacity, sizeof(UiVertex), BufferUsage::Dynamic);
        if (!g.vertices) return false;
        g.vertexCapacity = capacity;
    }
    if (!g.indices || g.indexQuads < quads) {
        const int capacity = std::max(256, quads + quads / 2);
        std::vector<uint32_t> idx(static_cast<size_t>(capacity) * 6);
        // The indices depend on the quad's number alone, so they are written once for the whole
        // capacity and not per frame. Quad 2 has b = 8 and gives the triangles 8, 9, 10 and 8, 10,
        // 11.
        for (int q = 0; q < capacity; ++q) {
            const uint32_t b = static_cast<uint32_t>(q) * 4;
            const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&idx[static_cast<size_t>(q) * 6], pattern, sizeof pattern);
        }
        g.indices = GpuBuffer::Create(BufferType::Index, capacity * 6, sizeof(uint32_t));
        if (!g.indices) return false;
        g.indices->SetData(idx);
        g.indexQuads = capacity;
    }
    return true;
}
}  // namespace

UiGpu::UiGpu() = default;
UiGpu::~UiGpu() = default;

const UiRenderStats& UiRenderer::stats() {
    return UiState::Get().stats;
}
bool UiRenderer::enabled() {
    return UiState::Get().renderEnabled;
}
// The flag is tested by the render system that UiState registers, not by Render itself, so a
// direct call to Render draws regardless.
void UiRenderer::SetEnabled(bool on) {
    UiState::Get().renderEnabled = on;
}

namespace {
// The keyboard focus: a ring of bright colour around the button, drawn behind
// it in its own shape, pulsing on real time (it pulses while the game is paused).
void AddFocusOutline(const Graphic& graphic, float ppu, UiMesh& mesh) {
    // A scratch mesh, built only to learn the shape and radius of the element's first quad; its
    // quads are not drawn from here.
    UiMesh own;
    graphic.PopulateMesh(own, {ppu});
    const RectTransform* rt = graphic.rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    // At least a few pixels wide on a small screen, whatever the canvas's scale.
    const float margin = std::max(12.0f, 7.0f / std::max(ppu, 1e-3f));
    // At a scale of 0.5 the margin is 14 units, again 7 pixels; from a scale of about 0.58 upwards
    // the 12 units are the larger.
    UiQuad q;
    q.rect = Rect::MinMax(r.min() - Vec2(margin), r.max() + Vec2(margin));
    const UiShape shape = own.quads().empty() ? UiShape::Rect : own.quads().front().shape;
    if (shape == UiShape::Circle) {
        q.shape = UiShape::Circle;
    } else {
        q.shape = UiShape::RoundedRect;
        // Widening the radius by the margin keeps the outline's corners concentric with the
        // button's: radius 8 and margin 12 give 20. Other shapes count as radius 0.
        q.param = (shape == UiShape::RoundedRect ? own.quads().front().param : 0) + margin;
    }
    // Runs from 0 to 1, so the alpha below swings between 0.75 and 1.
    const float pulse = 0.5f + 0.5f * std::sin(Time::unscaledTime() * 6.0f);
    q.color = {1.0f, 0.85f, 0.25f, 0.75f + 0.25f * pulse};
    mesh.Add(std::move(q));
}
}  // namespace

void UiRenderer::Render() {
    auto& ui = UiState::Get();
    // Cleared before the early returns, so a frame that draws nothing does not report the previous
    // frame's counts.
    ui.stats = {};
    ui.stats.canvases = static_cast<int>(ui.SortedRoots().size());
    // Without a device nothing is drawn. The layout this frame's input pass made
    // stands: what moved since is laid out by the next one, before anything
    // reads it (the RectTransform accessors lay out on their own).
    if (!GraphicsDevice::available()) return;
    ui.LayOutAll();
    const auto items = ui.CollectItems();
    if (items.empty()) return;
    if (!ui.gpu) ui.gpu = std::make_unique<UiGpu>();
    UiGpu& g = *ui.gpu;
    if (!PrepareGpu(g)) return;

    const Vec2 screen = Input::screenSize();
    std::vector<UiVertex> vertices;
    // Starts with one empty batch, so back() is valid for the first quad.
    std::vector<Batch> batches(1);
    UiMesh mesh;
    // Elements without a mask get bounds far beyond any screen, so clipped and unclipped quads
    // take the same path.
    constexpr float kNoClip = 1e9f;
    const Graphic* outlined = FocusOutlineGraphic();
    for (const UiDrawItem& item : items) {
        const Graphic* graphic = item.graphic;
        const Camera* cam = item.canvas->eventCamera();
        mesh.Clear();
        if (graphic == outlined) AddFocusOutline(*graphic, item.canvas->scaleFactor(), mesh);
        graphic->PopulateMesh(mesh, {item.canvas->scaleFactor()});
        if (mesh.quads().empty()) continue;
        // Counts elements that produced quads, even if all of those are skipped below.
        ++ui.stats.graphics;
        const Transform& t = graphic->gameObject()->transform();
        const Mat4& m = t.localToWorldMatrix();
        const float ppu = item.canvas->scaleFactor();
        const Vec4 clip = item.clipped ? item.clip : Vec4(-kNoClip, -kNoClip, kNoClip, kNoClip);
        for (const UiQuad& q : mesh.quads()) {
            if (q.color.a <= 0) continue;
            const Vec2 lo = q.rect.position(), hi = q.rect.position() + q.rect.size();
            // Bottom left, top left, top right, bottom right. The uvs, the locals and the index
            // pattern in EnsureBuffers rely on this order.
            const Vec2 corners[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
            Vec2 s[4];
            for (int i = 0; i < 4; ++i)
                s[i] =
                    RectTransformUtility::WorldToScreenPoint(cam, Vec3(m * Vec4(corners[i], 0, 1)));
            if (q.shape == UiShape::Glyph) {
                // Whole-pixel placement keeps glyph texels on screen pixels.
                const Vec2 snap = glm::round(s[0]) - s[0];
                // All corners move by the same amount, so the glyph keeps its size: a first corner
                // at (10.3, 20.6) shifts the quad by (-0.3, 0.4).
                for (Vec2& p : s) p += snap;
            }
            // Skip what lies wholly off screen or outside its clip.
            const Vec2 bmin = glm::min(glm::min(s[0], s[1]), glm::min(s[2], s[3]));
            const Vec2 bmax = glm::max(glm::max(s[0], s[1]), glm::max(s[2], s[3]));
            if (bmax.x < std::max(0.0f, clip.x) || bmax.y < std::max(0.0f, clip.y) ||
                bmin.x > std::min(screen.x, clip.z) || bmin.y > std::min(screen.y, clip.w))
                continue;

            const bool needsTex = NeedsTexture(q.shape);
            std::shared_ptr<Texture> tex = q.texture;
            if (needsTex && !tex) tex = Texture2D::white();
            Batch* b = &batches.back();
            // Only a quad that samples a texture can end a batch. A Rect, a Glyph with texture A,
            // a Rect and a Texture quad with B give two batches: A with quads 0 to 2, and B with
            // quad 3.
            if (needsTex && b->texture != tex) {
                if (b->texture && b->quadCount > 0) {
                    batches.push_back({tex, b->firstQuad + b->quadCount, 0});
                    b = &batches.back();
                } else {
                    // The batch holds nothing but shapes so far, or nothing at all, so it can take
                    // on this texture without a new draw call.
                    b->texture = tex;
                }
            }
            ++b->quadCount;

            // Measured along the projected bottom and left edges, so a rotated quad keeps its true
            // width and height rather than those of its bounding box.
            const Vec2 size(glm::length(s[3] - s[0]), glm::length(s[1] - s[0]));
            // A corner radius is in interface units and becomes pixels, 10 at a scale of 1.5
            // giving 15; the parameters of Ring and Star are fractions and pass unchanged.
            const float param = q.shape == UiShape::RoundedRect ? q.param * ppu : q.param;
            const Vec2 uvs[4] = {
                {q.uv.x, q.uv.y}, {q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}};
            const Vec2 locals[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // The first value is 0 for no fill, otherwise the method plus one: Horizontal 1,
            // Vertical 2, Radial360 3.
            const float fill[4] = {q.fill.enabled ? 1.0f + static_cast<float>(q.fill.method) : 0.0f,
                                   q.fill.amount, static_cast<float>(q.fill.origin),
                                   q.fill.clockwise ? 1.0f : 0.0f};
            for (int i = 0; i < 4; ++i) {
                UiVertex v{};
                v.pos[0] = s[i].x;
                v.pos[1] = s[i].y;
                v.uv[0] = uvs[i].x;
                v.uv[1] = uvs[i].y;
                v.local[0] = locals[i].x;
                v.local[1] = locals[i].y;
                v.size[0] = size.x;
                v.size[1] = size.y;
                v.color[0] = ToByte(q.color.r);
                v.color[1] = ToByte(q.color.g);
                v.color[2] = ToByte(q.color.b);
                v.color[3] = ToByte(q.color.a);
                v.shape[0] = ShapeCode(q.shape);
                v.shape[1] = param;
                std::memcpy(v.fill, fill, sizeof fill);
                v.clip[0] = clip.x;
                v.clip[1] = clip.y;
                v.clip[2] = clip.z;
                v.clip[3] = clip.w;
                vertices.push_back(v);
            }
        }
    }
    const int quads = static_cast<int>(vertices.size() / 4);
    ui.stats.quads = quads;
    if (quads == 0 || !EnsureBuffers(g, quads)) return;
    g.vertices->SetData(vertices);
    // Attached on every frame because EnsureBuffers may have replaced either buffer.
    g.vao->SetVertexBuffer(0, g.vertices, 0, sizeof(UiVertex));
    g.vao->SetIndexBuffer(g.indices, IndexType::U32);

    Graphics::SetViewport({0, 0, Graphics::targetWidth(), Graphics::targetHeight()});
    g.material->SetVector("_Screen", {screen.x, screen.y, 0, 0});
    for (const Batch& b : batches) {
        if (b.quadCount == 0) continue;
        // A batch of shapes alone has no texture of its own, so the white one is bound in its
        // place.
        g.material->SetTexture("_MainTex", b.texture ? b.texture : Texture2D::white());
        if (!g.material->Bind()) return;
        g.vao->DrawIndexed(Topology::Triangles, b.firstQuad * 6, b.quadCount * 6);
        ++ui.stats.drawCalls;
    }
    GraphicsDevice::CheckErrors("interface pass");
}

}  // namespace engine::ui
