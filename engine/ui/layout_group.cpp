/*
 * Lines up child rectangles in a row by moving a running x from the left padding across each
 * child's width and the gaps. Measuring and arranging share one child filter, so they agree on who
 * takes part. A process-wide count of living groups lets a caller skip the search for them.
 */
#include "engine/ui/layout_group.h"

#include <atomic>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

namespace {
// Relaxed order is enough: the count guards no other data.
std::atomic<int> g_liveGroups{0};
}  // namespace

int LiveLayoutGroups() {
    return g_liveGroups.load(std::memory_order_relaxed);
}

HorizontalLayoutGroup::HorizontalLayoutGroup() {
    RegisterUiTypes();
    g_liveGroups.fetch_add(1, std::memory_order_relaxed);
}

HorizontalLayoutGroup::~HorizontalLayoutGroup() {
    g_liveGroups.fetch_sub(1, std::memory_order_relaxed);
}

namespace {
// A child skipped here takes neither width nor a gap.
template <class Fn>
void ForEachChild(GameObject& go, Fn&& fn) {
    for (int i = 0; i < go.childCount(); ++i) {
        GameObject* c = go.GetChild(i);
        if (!c->activeSelf()) continue;
        if (auto* rt = c->GetComponent<RectTransform>()) fn(*rt);
    }
}
}  // namespace

float HorizontalLayoutGroup::preferredWidth() const {
    float w = padding_.left + padding_.right;
    int n = 0;
    if (GameObject* go = gameObject())
        ForEachChild(*go, [&](RectTransform& rt) {
            w += rt.rect().width;
            ++n;
        });
    // Gaps lie only between children: widths 50 and 70, spacing 10 and side paddings of 5 give 10
    // + 120 + 10 = 140. With no children the paddings remain.
    return w + spacing_ * static_cast<float>(std::max(0, n - 1));
}

float HorizontalLayoutGroup::Arrange() {
    GameObject* go = gameObject();
    auto* self = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!self) return 0;
    const float innerHeight = self->rect().height - padding_.top - padding_.bottom;
    float x = padding_.left;
    bool first = true;
    ForEachChild(*go, [&](RectTransform& rt) {
        if (!first) x += spacing_;
        first = false;
        rt.SetAnchors({0, 1}, {0, 1});
        // Read after the anchors are collapsed to one point, since from then on the size is the
        // sizeDelta alone.
        const Rect r = rt.rect();
        float h = r.height;
        if (controlHeight_) {
            rt.SetSizeDelta({r.width, innerHeight});
            h = innerHeight;
        }
        float top = padding_.top;  // distance of the child's top below the group's top
        if (alignment_ == VerticalAlignment::Middle) top += (innerHeight - h) * 0.5f;
        if (alignment_ == VerticalAlignment::Bottom) top += innerHeight - h;
        const Vec2 pivot = rt.pivot();
        // The anchor is the group's top left and y points up, so going down is negative. With x
        // 10, top 5, a 40 by 20 child and a centred pivot, the pivot lands at (30, -15).
        rt.SetAnchoredPosition({x + pivot.x * r.width, -top - (1 - pivot.y) * h});
        x += r.width;
    });
    return x + padding_.right;
}

void HorizontalLayoutGroup::Reflect(Reflector& r) {
    // Stored as one vector in the order left, right, top, bottom, then copied back so that a
    // loaded value reaches padding_.
    Vec4 pad{padding_.left, padding_.right, padding_.top, padding_.bottom};
    r.Field("padding", pad);
    padding_ = {pad.x, pad.y, pad.z, pad.w};
    r.Field("spacing", spacing_);
    r.Field("childAlignment", alignment_);
    r.Field("childControlHeight", controlHeight_);
}

}  // namespace engine::ui
