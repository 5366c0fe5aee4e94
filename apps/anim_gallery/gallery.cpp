/*
 * Turns a layout string into a new active scene of posed figures or particle effects, then keeps
 * it interactive. Build parses the string, orders and trims the rig list, and creates the
 * controller before the figures, because the layout branches fill the controller's lists while
 * they build. From then on the controller's Update works from those lists: it reads the keys,
 * fades the figures, sweeps the blend parameter, replays the bursts and moves the camera. The
 * lists hold raw pointers into the scene, so an object placed in them has to live as long as the
 * controller keeps using it.
 */
#include "gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/rig_builder.h"
#include "engine/anim/spring_bone.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/particles/particle_system.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/effects/effect_presets.h"

using namespace engine;

namespace gallery {

namespace {

// The clips in the order the columns and the number keys use.
const std::vector<std::string> kClips = {"Idle",   "Walk", "Run",      "Attack", "Dance",
                                         "Scream", "Leg",  "Hit_Door", "Win",    "HubIdle"};
// Length of a cross-fade in seconds, a fixed time whatever the length of the clips.
constexpr float kFade = 0.25f;

// Players first, then the companion, then the monsters.
std::vector<std::string> RigOrder() {
    std::vector<std::string> rigs = AnimationLibrary::RigNames();
    // Lower ranks come first: a name that starts with "Player_" gives 0, "Zorelle" gives 1 and
    // other names give 2.
    const auto rank = [](const std::string& n) {
        return n.rfind("Player_", 0) == 0 ? 0 : n == "Zorelle" ? 1 : 2;
    };
    // The sort is stable, so rigs of equal rank keep the order the library lists them in. A
    // First-Last range indexes this sorted list, so a change here changes which rigs a range
    // picks.
    std::stable_sort(rigs.begin(), rigs.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return rigs;
}

// One entry of the controller's fade list: what FadeAll needs to send a figure back to its own
// clip and spot.
struct Figure {
    Animator* animator = nullptr;
    std::string ownClip;  // what the figure plays in its column
    // Kept without the "Leg" lift, so that PlaceFor can work out the height afresh at each fade
    // and the lift never adds up.
    Vec3 ground{0};       // where it stands
};

// Hanging by a foot from its origin, a figure is shown held up high.
constexpr float kHoldHeight = 2.0f;
// Used both when a figure is built and when it is faded, so the two agree. From ground (3, 0, 0),
// "Leg" gives (3, 2, 0) and another clip gives (3, 0, 0) again.
Vec3 PlaceFor(const Vec3& ground, const std::string& clip) {
    return clip == "Leg" ? ground + Vec3(0, kHoldHeight, 0) : ground;
}

// Keys, camera moves, the blend sweep and the effect replays.
class GalleryController : public Component {
  public:
    std::vector<Figure> figures;
    // These are kept out of `figures`, so the clip keys leave the blend column alone.
    std::vector<Animator*> blenders;       // MoveSpeed swept 0 .. 8 .. 0
    std::vector<ParticleSystem*> replays;  // played again every `replayEvery` seconds
    std::vector<SpringBone*> sways;
    float replayEvery = 2.5f;
    // Otherwise an index into kClips. FadeAll stores it, and Q and E step on from it.
    int clip = -1;  // -1: each figure its own clip

    void Update() override {
        // Counts on the key codes Num1 to Num9 being consecutive. They reach indices 0 to 8; the
        // tenth clip, "HubIdle", is reached with Q or E.
        for (int k = 0; k < 9; ++k)
            if (Input::GetKeyDown(static_cast<Key>(static_cast<int>(Key::Num1) + k))) FadeAll(k);
        // From -1 this gives 0, the first clip, and from 9 it wraps: 10 % 10 is 0.
        if (Input::GetKeyDown(Key::E)) FadeAll((clip + 1) % static_cast<int>(kClips.size()));
        // Both -1 and 0 count as 10 here, so the step back lands on 9, the last clip; from 5 it
        // goes to 4. The test also keeps -1 from turning into -2.
        if (Input::GetKeyDown(Key::Q))
            FadeAll((clip <= 0 ? static_cast<int>(kClips.size()) : clip) - 1);
        if (Input::GetKeyDown(Key::Space)) FadeAll(-1);
        if (Input::GetKeyDown(Key::R))
            for (auto& f : figures) f.animator->Play(f.animator->GetCurrentStateName());
        if (Input::GetKeyDown(Key::Tab))
            for (SpringBone* s : sways) s->SetEnabled(!s->enabled());

        const float t = Time::time();
        // One sweep lasts 6 seconds: the speed is 0 at t = 0, 4 at 1.5, 8 at 3 and back to 0 at 6.
        const float speed = 4 - 4 * std::cos(t * 6.2831853f / 6);
        for (Animator* a : blenders) a->SetFloat("MoveSpeed", speed);
        // The next time is counted from now, not from the time that was due, so a long frame leads
        // to one replay and not to a burst of missed ones.
        if (t >= nextReplay_) {
            nextReplay_ = t + replayEvery;
            for (ParticleSystem* p : replays) p->Play();
        }

        Camera* cam = Camera::main();
        if (!cam) return;
        Transform& ct = cam->transform();
        Vec3 move(0);
        if (Input::GetKey(Key::Left) || Input::GetKey(Key::A)) move.x -= 1;
        if (Input::GetKey(Key::Right) || Input::GetKey(Key::D)) move.x += 1;
        if (Input::GetKey(Key::Up) || Input::GetKey(Key::W)) move.z += 1;
        if (Input::GetKey(Key::Down) || Input::GetKey(Key::S)) move.z -= 1;
        const float zoom = Input::mouseScrollDelta();
        // Unscaled time keeps the keys working at the same pace when game time is slowed or
        // stopped. The keys move along the world axes at 12 units a second, while the wheel moves
        // along the view direction. The wheel value is already an amount per frame, so it is not
        // multiplied by the frame time.
        ct.SetPosition(ct.position() + move * (12 * Time::unscaledDeltaTime()) +
                       ct.forward() * (zoom * 2));
    }

  private:
    // Takes an index into kClips, or a negative one for each figure's own clip. The position jumps
    // at once while the pose blends over kFade, so a figure entering or leaving "Leg" changes
    // height at the start of the fade.
    void FadeAll(int index) {
        clip = index;
        for (auto& f : figures) {
            const std::string& target = index < 0 ? f.ownClip : kClips[static_cast<size_t>(index)];
            f.animator->CrossFadeInFixedTime(target, kFade);
            f.animator->transform().SetPosition(PlaceFor(f.ground, target));
        }
        Log::Info("Gallery: {}", index < 0 ? std::string("each column its own clip")
                                           : kClips[static_cast<size_t>(index)]);
    }
    float nextReplay_ = 0.5f;
};

// Puffs a little dust at the right hand when a clip lands its blow.
class BlowMarker : public Component, public AnimationEventReceiver {
  public:
    // The handler is registered once here, but it looks up the hand when the event fires, because
    // the figure's bones need not exist yet when the component is made.
    BlowMarker() {
        AddAnimationEvent("AttackEvent", [this] {
            GameObject* hand =
                gameObject()->Find("Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand");
            // A rig without this bone path shows no puff.
            if (!hand) return;
            // The effect is made at the first blow and reused for later ones. As a child of the
            // hand it follows the swing.
            if (!puff_) {
                puff_ = hand->CreateChild("Blow");
                game::ApplyEffectPreset(game::EffectPreset::DoorHit, *puff_);
            }
            if (auto* ps = puff_->GetComponent<ParticleSystem>()) ps->Play();
        });
    }

  private:
    Ref<GameObject> puff_;
};

// Figures turn `yaw` degrees from +Z; the gallery's cameras look along +Z, so
// the figures facing them turn round.
GameObject* AddFigure(Scene& s, const std::string& rig, const Vec3& pos, const char* controller,
                      const std::string& state, float yaw = 180) {
    GameObject* o = s.CreateObject(rig);
    o->transform().SetPosition(PlaceFor(pos, state));
    o->transform().SetRotation(math::Euler({0, yaw, 0}));
    auto* sf = o->AddComponent<StickFigure>();
    // The rig has to be chosen before Build, which makes the body from it.
    sf->SetRig(rig);
    sf->Build();
    auto* a = o->AddComponent<Animator>();
    a->SetControllerName(controller);
    // An empty state leaves the controller to its own start state; the blend column of the mosaic
    // uses this.
    if (!state.empty()) a->Play(state);
    // Looked up after Build, so that a spring added while the body is made is found. Rigs without
    // one are left as they are.
    if (auto* spring = o->GetComponent<SpringBone>()) spring->SetEnabled(true);
    o->AddComponent<BlowMarker>();
    return o;
}

void AddGround(Scene& s, const Vec3& centre, const Vec2& size) {
    GameObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition(centre);
    // The plane mesh is 10 units wide at scale 1, so a size of 30 by 24 needs a scale of 3 by 2.4.
    floor->transform().SetLocalScale({size.x / 10, 1, size.y / 10});
    auto* r = floor->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Primitive(PrimitiveType::Plane));
    r->SetColor({0.78f, 0.75f, 0.68f, 1});
}

Camera* AddCamera(Scene& s, const Vec3& pos, const Vec3& target, float fov) {
    GameObject* o = s.CreateObject("Camera");
    o->transform().SetPosition(pos);
    // Within about 8 degrees of the vertical, world up is nearly parallel to the view and cannot
    // fix the roll, so -Z serves as up instead. TopDown takes this path; Lineup drops only 0.15
    // units per unit of distance and keeps the normal up.
    o->transform().LookAt(
        target, std::abs(glm::normalize(target - pos).y) > 0.99f ? Vec3(0, 0, -1) : math::Up);
    auto* c = o->AddComponent<Camera>();
    c->SetFieldOfView(fov);
    c->SetFarClipPlane(200);
    c->SetBackgroundColor({0.2f, 0.24f, 0.3f, 1});
    return c;
}

void AddSun(Scene& s) {
    GameObject* o = s.CreateObject("Sun");
    o->transform().SetRotation(math::LookRotation(glm::normalize(Vec3(0.4f, -1.4f, -0.6f))));
    auto* l = o->AddComponent<Light>();
    l->SetShadows(LightShadows::Soft);
}

// Walks a figure round a circle, facing along its path.
class Circler : public Component {
  public:
    Vec3 centre{0};
    // World units and world units per second. The radius is a divisor in Update, so it must not be
    // zero.
    float radius = 3, speed = 6;
    void Update() override {
        // Speed along the path divided by the radius gives radians per second: 6 / 3 is 2, a lap
        // in about 3.1 seconds. At speed 4 a lap takes about 4.7 seconds.
        angle_ += speed / radius * Time::deltaTime();
        const Vec3 p = centre + Vec3(std::cos(angle_), 0, std::sin(angle_)) * radius;
        transform().SetPosition(p);
        // This direction is the derivative of the circle position, so it is the tangent and
        // already has length 1.
        transform().SetRotation(math::LookRotation(Vec3(-std::sin(angle_), 0, std::cos(angle_))));
    }

  private:
    float angle_ = 0;
};

GameObject* AddEffect(Scene& s, game::EffectPreset p, const Vec3& pos, GalleryController* ctl) {
    GameObject* o = s.CreateObject(ToString(p));
    o->transform().SetPosition(pos);
    game::ApplyEffectPreset(p, *o);
    // These two presets are handed to the controller's timer; the others are left to run as their
    // preset sets them up.
    if (p == game::EffectPreset::DoorHit || p == game::EffectPreset::WinBurst)
        ctl->replays.push_back(o->GetComponent<ParticleSystem>());
    return o;
}

// "Name[:Clip[:First-Last]]".
bool SplitLayout(const std::string& layout, std::string& name, std::string& clip, int& first,
                 int& last, std::string& error) {
    // "Lineup:Run:0-4" is cut at the first colon into "Lineup" and "Run:0-4", then into "Run" and
    // "0-4", which gives first 0 and last 4. Without a range the caller's first and last stay
    // untouched.
    const auto colon = layout.find(':');
    name = layout.substr(0, colon);
    clip = colon == std::string::npos ? "Idle" : layout.substr(colon + 1);
    if (const auto c2 = clip.find(':'); c2 != std::string::npos) {
        const std::string range = clip.substr(c2 + 1);
        clip = clip.substr(0, c2);
        if (std::sscanf(range.c_str(), "%d-%d", &first, &last) != 2 || first < 0 || last < first) {
            error = "a rig range is First-Last, as 0-4";
            return false;
        }
    }
    // The clip is checked for every layout, even Mosaic and Effects, which do not use it.
    // "Lineup:" fails here too, since its clip is empty and not the default.
    if (std::find(kClips.begin(), kClips.end(), clip) == kClips.end()) {
        error = "unknown clip '" + clip + "'";
        return false;
    }
    return true;
}

}  // namespace

bool Build(const std::string& layout, std::string& error) {
    std::string name, clip;
    // The default range runs from the first rig to far past the end, and the cut below trims it to
    // the list.
    int first = 0, last = 1 << 20;
    if (!SplitLayout(layout, name, clip, first, last, error)) return false;
    std::vector<std::string> rigs = RigOrder();
    // Last is inclusive, hence the + 1: 0-4 keeps five rigs. A last beyond the end is cut to the
    // list size.
    if (first < static_cast<int>(rigs.size()))
        rigs = std::vector<std::string>(
            rigs.begin() + first, rigs.begin() + std::min(static_cast<int>(rigs.size()), last + 1));
    if (rigs.empty()) {
        error = "the animation library has no rigs (is the content folder right?)";
        return false;
    }
    Scene* s = SceneManager::CreateScene("AnimGallery");
    SceneManager::SetActiveScene(s);
    AddSun(*s);
    // Made ahead of the figures because the branches below add to its lists.
    auto* ctl = s->CreateObject("Gallery")->AddComponent<GalleryController>();
    const float n = static_cast<float>(rigs.size());

    if (name.empty() || name == "Mosaic") {
        const float dx = 3, dz = 3.5f;
        // The extra column is the blend column at x = 0, so clip c stands at x = (c + 1) * 3.
        const float cols = static_cast<float>(kClips.size()) + 1;
        for (size_t r = 0; r < rigs.size(); ++r) {
            const float z = static_cast<float>(r) * dz;
            GameObject* b = AddFigure(*s, rigs[r], {0, 0, z}, "Player", "");
            ctl->blenders.push_back(b->GetComponent<Animator>());
            for (size_t c = 0; c < kClips.size(); ++c) {
                const Vec3 at((static_cast<float>(c) + 1) * dx, 0, z);
                GameObject* f = AddFigure(*s, rigs[r], at, "Stickman", kClips[c]);
                // Stores the unlifted spot, although AddFigure has already raised the "Leg"
                // figure.
                ctl->figures.push_back({f->GetComponent<Animator>(), kClips[c], at});
            }
        }
        // The middle lies between the first and last figure, so it counts gaps, not figures: 11
        // columns have 10 gaps of 3, which puts x at 15.
        const Vec3 centre((cols - 1) * dx * 0.5f, 0, (n - 1) * dz * 0.5f);
        AddGround(*s, centre, {cols * dx + 10, n * dz + 10});
        AddCamera(*s, centre + Vec3(0, 30, -26), centre + Vec3(0, 0, -2), 55);
        Log::Info("Gallery: rows are {}; the first column blends by MoveSpeed, then {}",
                  fmt::join(rigs, ", "), fmt::join(kClips, ", "));
    } else if (name == "Lineup" || name == "TopDown" || name == "Side") {
        // Side views look along -X at a row that runs along Z.
        const bool side = name == "Side";
        const float d = 2.6f;
        const Vec3 step = side ? Vec3(0, 0, d) : Vec3(d, 0, 0);
        for (size_t r = 0; r < rigs.size(); ++r) {
            const Vec3 at = step * static_cast<float>(r);
            GameObject* f = AddFigure(*s, rigs[r], at, "Stickman", clip, side ? 0.0f : 180.0f);
            ctl->figures.push_back({f->GetComponent<Animator>(), clip, at});
        }
        const Vec3 centre = step * ((n - 1) * 0.5f);
        AddGround(*s, centre, side ? Vec2(12, n * d + 8) : Vec2(n * d + 8, 12));
        // The 1.3 is half the spacing of 2.6, so the camera backs off in step with half the row's
        // length: 3.8 units for one rig, 15.5 for ten.
        const float away = 2.5f + n * 1.3f;
        if (name == "Lineup")
            AddCamera(*s, centre + Vec3(0, 1.2f + away * 0.15f, away), centre + Vec3(0, 1.2f, 0),
                      55);
        else if (side)
            AddCamera(*s, centre + Vec3(away, 1.2f + away * 0.15f, 0), centre + Vec3(0, 1.2f, 0),
                      55);
        else
            AddCamera(*s, centre + Vec3(0, away * 1.4f, -0.01f), centre, 40);
    } else if (name == "Effects") {
        GameObject* girl = AddFigure(*s, "Zorelle", {4, 0, 0}, "Stickman", "Run");
        // Circler sets the position from its first Update on. With the default radius of 3 and
        // centres 8 apart, the two circles stay 2 units clear of each other.
        auto* c1 = girl->AddComponent<Circler>();
        c1->centre = {4, 0, 0};
        // A child of the runner, so the dust source is carried round the circle.
        GameObject* dust = girl->CreateChild("RunDust");
        game::ApplyEffectPreset(game::EffectPreset::RunDust, *dust);
        GameObject* monster = AddFigure(*s, "Monster_Giant", {-4, 0, 0}, "Stickman", "Walk");
        auto* c2 = monster->AddComponent<Circler>();
        c2->centre = {-4, 0, 0};
        c2->speed = 4;
        GameObject* mdust = monster->CreateChild("MonsterDust");
        game::ApplyEffectPreset(game::EffectPreset::MonsterDust, *mdust);
        AddEffect(*s, game::EffectPreset::DoorHit, {2, 2, 5}, ctl);
        AddEffect(*s, game::EffectPreset::WinBurst, {-3, 0.5f, 6}, ctl);
        AddGround(*s, {0, 0, 2}, {30, 24});
        AddCamera(*s, {0, 13, -12}, {0, 0, 2}, 55);
    } else {
        error = "unknown layout '" + name + "' (Mosaic, Lineup, Side, TopDown, Effects)";
        return false;
    }
    // Comes after the layout branches, because it gathers the springs of the figures they have
    // just built.
    for (SpringBone* sb : FindObjectsOfType<SpringBone>()) ctl->sways.push_back(sb);
    Log::Info(
        "Gallery keys: 1-9 clip for all, Q/E previous/next, Space each its own, R restart, "
        "Tab sway on/off, arrows/WASD move, wheel zoom");
    return true;
}

}  // namespace gallery
