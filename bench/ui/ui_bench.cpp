// Cost of the interface pass on the main thread for a level's HUD: 60 images,
// 20 text labels and a 10-element scrolling row over a 1280 x 720 screen.
// BM_UiLayoutAndEvents: layout and one pointer event per frame, no GPU.
// BM_UiRender: the same plus building and submitting the batched quads to
// llvmpipe (skipped without a GL context); the GPU's execution is waited for
// outside the timed part, so the figure is the main thread's submission.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/platform/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"

using namespace engine;
using namespace engine::ui;

namespace {
GameObject* Element(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* go = parent->CreateChild(name);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return go;
}

void BuildHud(Scene& scene) {
    GameObject* root = scene.CreateObject("Canvas");
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->SetReferenceResolution({1920, 1080});
    const char* shapes[] = {"Rect", "RoundedRect", "Circle", "Ring", "Star"};
    for (int i = 0; i < 60; ++i) {
        GameObject* e =
            Element(root, "Icon" + std::to_string(i),
                    {(i % 10) / 10.0f + 0.05f, (i / 10) / 6.0f + 0.08f}, {0, 0}, {64, 64});
        auto* img = e->AddComponent<ui::Image>();
        img->SetSprite(Sprite::Find(shapes[i % 5]));
        img->SetColor({0.2f + 0.01f * i, 0.5f, 0.9f, 0.9f});
        if (i % 6 == 0) {
            img->SetType(ui::Image::Type::Filled);
            img->SetFillAmount(0.6f);
        }
        if (i % 4 == 0) e->AddComponent<Button>();
    }
    for (int i = 0; i < 20; ++i) {
        GameObject* e = Element(root, "Label" + std::to_string(i),
                                {(i % 4) / 4.0f + 0.12f, (i / 4) / 5.0f + 0.1f}, {0, 0}, {300, 50});
        auto* t = e->AddComponent<Text>();
        t->SetText("Level " + std::to_string(i) + " 12/30");
        t->SetFontSize(32);
        t->SetAlignment(TextAnchor::MiddleCenter);
    }
    GameObject* view = Element(root, "Shop", {0.5f, 0.5f}, {0, 0}, {1200, 300});
    view->AddComponent<ui::Image>()->SetColor({0, 0, 0, 0.3f});
    view->AddComponent<RectMask2D>();
    GameObject* content = Element(view, "Content", {0, 0.5f}, {0, 0}, {4000, 300});
    content->AddComponent<HorizontalLayoutGroup>()->SetSpacing(20);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(content->GetComponent<RectTransform>());
    for (int i = 0; i < 10; ++i) {
        GameObject* item = Element(content, "Skin" + std::to_string(i), {0, 1}, {0, 0}, {380, 280});
        item->AddComponent<ui::Image>()->SetSprite(Sprite::Find("RoundedRect"));
        item->AddComponent<Button>();
        GameObject* price = Element(item, "Price", {0.5f, 0.2f}, {0, 0}, {200, 40});
        price->AddComponent<Text>()->SetText(std::to_string(100 * i) + "$");
    }
}

void Run(benchmark::State& state, bool render) {
    Log::SetStderr(false);
    std::unique_ptr<GpuContext> ctx;
    if (render) {
        std::string error;
        ctx = GpuContext::Create({.width = 1280, .height = 720}, error);
        if (!ctx) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return;
        }
    }
    Runtime rt;
    Input::SetScreenSize({1280, 720});
    BuildHud(*SceneManager::CreateScene("Hud"));
    UiRenderer::SetEnabled(render);
    for (int i = 0; i < 5; ++i) rt.Step(1.0f / 60);  // glyphs rasterised, buffers sized
    // A finger held on the shop row, dragging it back and forth.
    Input::NewFrame();
    Input::PushPointer({0, PointerPhase::Down, {400, 360}});
    rt.Step(1.0f / 60);
    float x = 400, step = 7;
    for (auto _ : state) {
        Input::NewFrame();
        Input::PushPointer({0, PointerPhase::Drag, {x, 360}});
        if (x > 900 || x < 400) step = -step;
        x += step;
        rt.Step(1.0f / 60);
        if (render) {
            // The GPU's own work is not the main thread's: wait for it off the clock.
            state.PauseTiming();
            GraphicsDevice::Finish();
            state.ResumeTiming();
        }
    }
    if (render) {
        state.counters["drawCalls"] = UiRenderer::stats().drawCalls;
        state.counters["quads"] = UiRenderer::stats().quads;
    }
    Log::SetStderr(true);
}
}  // namespace

static void BM_UiLayoutAndEvents(benchmark::State& state) {
    Run(state, false);
}
static void BM_UiRender(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_UiLayoutAndEvents)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UiRender)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
