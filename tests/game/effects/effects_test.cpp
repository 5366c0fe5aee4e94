/*
 * Follows an effect from the call that raises it to the end of its copy. RaisePlay sends a kind, a
 * position and an optional parent through the static OnPlay event; each enabled EffectsManager
 * copies the templates of its matching entries and puts a ParticleSettings watcher on each copy.
 * The watcher checks every 0.5 s whether the particles are dead, then deactivates or destroys the
 * object. Templates are built in code with exact lifetimes, so the tests can predict the frame on
 * which each of these things happens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/particles/particle_system.h"
#include "engine/serial/template_library.h"
#include "game/effects/effects_manager.h"
#include "game/effects/effects_types.h"
#include "game/effects/particle_settings.h"

using game::EffectsManager;
using game::ParticleSettings;
using EffectType = EffectsManager::EffectType;
using engine::GameObject;
using engine::Vec3;

namespace {

constexpr float kDt = 0.02f;

// One scene, effect templates made in code: a burst of five particles that
// live `lifetime` seconds and a cycle shorter than that, so the effect is dead
// exactly when its particles are.
class Effects : public ::testing::Test {
  protected:
    Effects() {
        game::RegisterEffectsTypes();
        scene = engine::SceneManager::CreateScene("Level");
    }

    // The library takes ownership of the root object. The returned pointer stays valid because
    // moving the unique_ptr does not move the object it points to.
    engine::ParticleSystem* Template(const std::string& name, float lifetime) {
        auto root = std::make_unique<GameObject>(name);
        auto* ps = root->AddComponent<engine::ParticleSystem>();
        engine::ParticleSettings& s = ps->settings();
        s.duration = 0.1f;
        s.looping = false;
        // With no emission over time the burst is the only source, which is why a playing copy can
        // be expected to hold exactly five particles.
        s.rateOverTime = 0;
        s.bursts = {{0, 5}};
        s.startLifetime = lifetime;
        s.startSpeed = 1;
        engine::TemplateLibrary::Current().Add(name, std::move(root));
        return ps;
    }

    // A manager in the scene with these entries, woken after they are set (as a
    // scene file wakes it after reading its fields).
    EffectsManager* Manager(std::vector<EffectsManager::Effect> entries) {
        GameObject* go = scene->CreateObject("EffectsManager");
        go->SetActive(false);
        auto* m = go->AddComponent<EffectsManager>();
        m->Effects = std::move(entries);
        go->SetActive(true);
        return m;
    }

    // The scene's root objects of that name (the copies of a template keep its name).
    std::vector<GameObject*> Roots(const std::string& name) const {
        std::vector<GameObject*> out;
        for (GameObject* o : scene->GetRootGameObjects())
            if (o->name() == name) out.push_back(o);
        return out;
    }

    void Step(int frames) { rt.Run(frames, kDt); }

    // The runtime is declared first so that it exists before the constructor body creates the
    // scene, and it is destroyed last, after the log capture.
    engine::Runtime rt;
    engine::LogCapture log;
    engine::Scene* scene = nullptr;
};

// One raised kind and the number of copies it should make from the three entries that the test
// sets up.
struct CopyCase {
    EffectType raised;
    size_t chips, bursts;  // copies of each template expected
};

class EffectsByKind : public Effects, public ::testing::WithParamInterface<CopyCase> {};

}  // namespace

// Chips is listed twice under Hit and Burst once under FinEffect. Raising Hit must therefore make
// two Chips and no Burst, which shows that the manager goes through all its entries and does not
// stop at the first match.
TEST_P(EffectsByKind, EveryEntryOfTheRaisedKindMakesOneCopyAtThePosition) {
    const CopyCase c = GetParam();
    engine::ParticleSystem* chips = Template("Chips", 1);
    engine::ParticleSystem* burst = Template("Burst", 1);
    Manager({{chips, EffectType::Hit}, {burst, EffectType::FinEffect}, {chips, EffectType::Hit}});

    const Vec3 pos{1, 2, 3};
    EffectsManager::RaisePlay(c.raised, pos);
    const auto chipsCopies = Roots("Chips");
    const auto burstCopies = Roots("Burst");
    EXPECT_EQ(chipsCopies.size(), c.chips);
    EXPECT_EQ(burstCopies.size(), c.bursts);

    // The copies are listed before this frame, since they exist as soon as RaisePlay returns;
    // their particles appear only once a frame has run.
    Step(1);
    std::vector<GameObject*> all = chipsCopies;
    all.insert(all.end(), burstCopies.begin(), burstCopies.end());
    for (GameObject* copy : all) {
        EXPECT_EQ(copy->transform().position(), pos);
        EXPECT_NEAR(engine::math::Angle(copy->transform().rotation(), engine::Quat(1, 0, 0, 0)), 0,
                    1e-3f);
        auto* watcher = copy->GetComponent<ParticleSettings>();
        ASSERT_NE(watcher, nullptr) << "every copy is watched";
        // Copies made by a manager are switched off at the end and not destroyed.
        EXPECT_TRUE(watcher->OnlyDeactivate);
        auto* ps = copy->GetComponent<engine::ParticleSystem>();
        EXPECT_TRUE(ps->isPlaying()) << "a copy plays by itself";
        EXPECT_EQ(ps->particleCount(), 5);
    }
    EXPECT_FALSE(chips->isPlaying()) << "the template itself stays asleep";

    // The first copies are only one frame old and still there, so the count doubles: for Hit from
    // 2 to 4.
    EffectsManager::RaisePlay(c.raised, pos);
    EXPECT_EQ(Roots("Chips").size(), 2 * c.chips) << "every play makes new copies";
}

// The last case raises a kind that no entry has, so no copies are expected and the loop over them
// does nothing.
INSTANTIATE_TEST_SUITE_P(Kinds, EffectsByKind,
                         ::testing::Values(CopyCase{EffectType::Hit, 2, 0},
                                           CopyCase{EffectType::FinEffect, 0, 1},
                                           CopyCase{EffectType::four, 0, 0}));

TEST_F(Effects, ACopyWithAParentSitsBelowItAtTheWorldPositionUnturned) {
    Manager({{Template("Chips", 1), EffectType::Hit}});
    GameObject* door = scene->CreateObject("Door");
    // The door is both moved and turned, so a copy that took the position as local, or inherited
    // the door's rotation, would fail the checks below.
    door->transform().SetPositionAndRotation({5, 0, 5}, engine::math::Euler({0, 90, 0}));

    EffectsManager::RaisePlay(EffectType::Hit, {4, 1, 6}, door);
    ASSERT_EQ(door->childCount(), 1);
    GameObject* copy = door->GetChild(0);
    EXPECT_EQ(copy->name(), "Chips");
    const Vec3 p = copy->transform().position();
    // The position has gone through the door's transform and back, so it is compared with a
    // tolerance and not exactly.
    EXPECT_NEAR(p.x, 4, 1e-4f);
    EXPECT_NEAR(p.y, 1, 1e-4f);
    EXPECT_NEAR(p.z, 6, 1e-4f);
    EXPECT_NEAR(engine::math::Angle(copy->transform().rotation(), engine::Quat(1, 0, 0, 0)), 0,
                1e-2f);
    EXPECT_TRUE(Roots("Chips").empty());
}

TEST_F(Effects, ACopyWhoseParticlesLastOnePointTwoSecondsIsSwitchedOffAtOnePointFive) {
    Manager({{Template("Chips", 1.2f), EffectType::Hit}});
    // The clock is moved off zero first, so the times below have to be measured from the moment
    // the copy was made.
    Step(3);
    const double made = engine::Time::time();
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    ASSERT_EQ(Roots("Chips").size(), 1u);
    // A Ref turns false once its object is destroyed, which lets the test tell a switched-off copy
    // from a destroyed one.
    const engine::Ref<GameObject> copy = Roots("Chips")[0];
    const engine::Ref<engine::ParticleSystem> ps = copy->GetComponent<engine::ParticleSystem>();

    double diedAt = -1, offAt = -1;
    // The loop ends when the copy is switched off, or after 150 frames (3 s). A time still at -1
    // means that the event never came, and the checks below then fail.
    for (int frame = 0; frame < 150 && offAt < 0; ++frame) {
        Step(1);
        ASSERT_TRUE(copy);
        if (diedAt < 0 && !ps->IsAlive()) diedAt = engine::Time::time() - made;
        if (!copy->activeSelf()) offAt = engine::Time::time() - made;
    }
    // Death is noticed at the end of a frame, so it may be seen up to one step late.
    EXPECT_NEAR(diedAt, 1.2, kDt + 1e-4);
    EXPECT_NEAR(offAt, 1.5, 1e-4) << "the check after the particles died (0.5 s, 1 s, 1.5 s)";

    Step(100);
    EXPECT_TRUE(copy) << "switched off, not destroyed: it goes with its scene";
    EXPECT_FALSE(copy->activeSelf());
}

TEST_F(Effects, ADisabledManagerPlaysNothingUntilEnabledAgain) {
    EffectsManager* m = Manager({{Template("Chips", 1), EffectType::Hit}});
    m->SetEnabled(false);
    // Disabling the manager must remove its subscription to the static event, not merely make it
    // ignore the call.
    EXPECT_FALSE(EffectsManager::OnPlay().HasSubscribers());
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    Step(1);
    EXPECT_TRUE(Roots("Chips").empty());

    m->SetEnabled(true);
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    EXPECT_EQ(Roots("Chips").size(), 1u);

    m->gameObject()->SetActive(false);
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    EXPECT_EQ(Roots("Chips").size(), 1u) << "an inactive manager does not listen either";
}

// Each manager subscribes on its own, so a single raise reaches both, and one matching entry in
// each gives two copies.
TEST_F(Effects, TwoEnabledManagersBothPlayEveryEffect) {
    engine::ParticleSystem* chips = Template("Chips", 1);
    Manager({{chips, EffectType::Hit}});
    Manager({{chips, EffectType::Hit}});
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    EXPECT_EQ(Roots("Chips").size(), 2u);
}

TEST_F(Effects, AnAuthoredWatcherDestroysItsEffectOnceDeadAndWatchesAgainWhenReenabled) {
    GameObject* fx = scene->CreateObject("Puff");
    // The object stays inactive until both components are on it, so the effect and its watcher
    // start together.
    fx->SetActive(false);
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    // The Shape template serves only as a source of settings; no manager or copy is involved here.
    ps->settings() = Template("Shape", 0.7f)->settings();
    // OnlyDeactivate is left at its default, under which the watcher destroys the object.
    fx->AddComponent<ParticleSettings>();
    fx->SetActive(true);
    const engine::Ref<GameObject> ref = fx;

    Step(40);  // 0.8 s: dead since 0.7 s, not yet checked since 0.5 s
    ASSERT_TRUE(ref);
    fx->SetActive(false);
    fx->SetActive(true);  // plays again; the next check is 0.5 s from now
    // Counted from re-enabling, the checks fall at 0.5 s and 1.0 s and the new particles die at
    // 0.7 s. After 0.6 s the first check has found them alive; after 1.2 s the second has found
    // them dead. Had the effect not played again, the first check would already have destroyed it.
    Step(30);
    EXPECT_TRUE(ref && ref->activeSelf()) << "0.6 s after enabling the new particles still live";
    Step(30);
    EXPECT_FALSE(ref) << "destroyed at the check after the particles died";
}

TEST_F(Effects, RaisingWithNoManagerOrAnEmptyEntryPlaysNothing) {
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    EXPECT_TRUE(scene->GetRootGameObjects().empty());

    // An entry without a template is skipped with a warning. The log covers the whole test, so the
    // count of one also shows that raising with no manager logs no warning.
    Manager({{nullptr, EffectType::Hit}});
    EffectsManager::RaisePlay(EffectType::Hit, {0, 0, 0});
    EXPECT_EQ(scene->GetRootGameObjects().size(), 1u) << "only the manager";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}
