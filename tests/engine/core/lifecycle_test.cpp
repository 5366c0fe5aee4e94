/*
 * Checks when components get their callbacks over the frames of a Runtime, and how objects are
 * activated, destroyed, copied and moved. A recording component appends its tag and the callback's
 * name to one global list, and the callback tests compare positions in that list. The fixture
 * empties the list before each of its tests, since it outlives them all. The transform tests don't
 * use the list; they compare poses, angles and version counters instead.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

struct Recorder : Component {
    // Read at each callback, so a tag set right after AddComponent already shows in an Awake that
    // comes later.
    std::string tag = "r";
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

// Adds nothing but a type of its own, because execution order is set per type and must not touch
// plain recorders.
struct EarlyRecorder : Recorder {};

struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
};

// Counts its own updates, and also serves as a component for references to point at.
struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

// Gives the position of the first matching entry only, so a test that looks at a later phase
// clears the list first. A call that never happened gives -1, which sorts before every recorded
// one.
int Index(const std::string& call) {
    for (size_t i = 0; i < g_calls.size(); ++i)
        if (g_calls[i] == call) return static_cast<int>(i);
    return -1;
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        // The switch is static and outlasts the test, so TearDown turns it back on.
        Log::SetStderr(false);
    }
    void TearDown() override { Log::SetStderr(true); }
};

}  // namespace

TEST_F(Lifecycle, LoadedSceneWakesEverythingBeforeAnyStart) {
    Runtime rt;
    // A lower number runs earlier: -100 puts this type ahead of Recorder, which keeps the default
    // order.
    Runtime::SetExecutionOrder<EarlyRecorder>(-100);
    SceneManager::RegisterScene("Two", [](Scene& s, std::string&) {
        auto* a = s.CreateObject("A");
        a->AddComponent<Recorder>()->tag = "a";
        auto* b = s.CreateObject("B");
        b->AddComponent<EarlyRecorder>()->tag = "early";
        return true;
    });
    ASSERT_TRUE(SceneManager::LoadScene("Two"));
    EXPECT_TRUE(g_calls.empty()) << "activation waits for the next frame";
    rt.Step(0.02f);
    // The early type wakes first although it was created second.
    EXPECT_LT(Index("early.Awake"), Index("a.Awake"));
    // The last OnEnable comes before the first Start, so waking is a complete pass over the scene
    // and not done object by object.
    EXPECT_LT(Index("a.OnEnable"), Index("early.Start"));
    EXPECT_LT(Index("early.Start"), Index("a.Start"));
    EXPECT_LT(Index("a.Start"), Index("a.Update"));
    EXPECT_LT(Index("a.Update"), Index("a.LateUpdate"));
    // The registered scene and the execution order are static state, so both are put back for the
    // tests that follow.
    SceneManager::ClearSources();
    Runtime::SetExecutionOrder<EarlyRecorder>(0);
}

TEST_F(Lifecycle, DisableEnableAndDeferredDestroy) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* o = s->CreateObject("O");
    auto* r = o->AddComponent<Recorder>();
    // Tells later whether the component still exists, which the raw pointer can't do once the
    // object is destroyed.
    Ref<Recorder> ref(r);
    // Gets Awake, OnEnable, Start and the first updates over with, so that the list cleared next
    // holds only what SetActive causes.
    rt.Step(0.02f);
    g_calls.clear();

    o->SetActive(false);
    // OnDisable runs inside SetActive, with no step needed. The comparison with the whole list
    // also shows that nothing else ran.
    EXPECT_EQ(g_calls, std::vector<std::string>{"r.OnDisable"});
    rt.Step(0.02f);
    EXPECT_EQ(Index("r.Update"), -1) << "an inactive object gets no updates";
    o->SetActive(true);
    EXPECT_EQ(g_calls.back(), "r.OnEnable");

    g_calls.clear();
    Destroy(o);
    EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
    rt.Step(0.02f);
    // The step that ends the frame destroys the object, which empties the reference and takes the
    // object off the scene's list of roots.
    EXPECT_FALSE(ref);
    EXPECT_EQ(Index("r.OnDisable") < Index("r.OnDestroy"), true);
    EXPECT_EQ(s->GetRootGameObjects().size(), 0u);
}

TEST_F(Lifecycle, ExceptionInOneComponentDoesNotStopTheOthers) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    s->CreateObject("Bad")->AddComponent<Thrower>();
    auto* c = s->CreateObject("Good")->AddComponent<Counter>();
    // Bad throws in each of the three frames and is called again in the next, hence three error
    // lines, while Good gets all its three updates.
    rt.Run(3, 0.02f);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "'Bad'"), 3);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(Lifecycle, InactiveObjectWakesWhenFirstActivated) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* parent = s->CreateObject("P");
    // The parent is switched off before the child exists, so the child is inactive from its
    // creation and the first step must not wake it.
    parent->SetActive(false);
    GameObject* child = parent->CreateChild("C");
    child->AddComponent<Recorder>();
    rt.Step(0.02f);
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    // Awake and OnEnable run at once inside SetActive, but Start waits for the next step, where it
    // becomes the third entry.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    rt.Step(0.02f);
    EXPECT_EQ(g_calls[2], "r.Start");
}

namespace {
// Holds one reference into its own tree, one out of it, one to a component and a plain number,
// which are the cases a copy must handle.
struct Linker : Component {
    Ref<GameObject> inner;
    Ref<GameObject> outer;
    Ref<Counter> counter;
    float speed = 1;
    // The field names here are the keys under which the values are stored, and a field left out
    // would not be reflected.
    void Reflect(Reflector& r) override {
        r.Field("inner", inner);
        r.Field("outer", outer);
        r.Field("counter", counter);
        r.Field("speed", speed);
    }
};
}  // namespace

TEST_F(Lifecycle, InstantiateRemapsReferencesIntoTheCopiedTree) {
    Runtime rt;
    TypeRegistry::Register<Linker>("Linker");
    TypeRegistry::Register<Counter>("Counter");
    Scene* s = SceneManager::CreateScene("T");
    GameObject* outside = s->CreateObject("Outside");
    GameObject* root = s->CreateObject("Root");
    GameObject* hand = root->CreateChild("Hand");
    auto* counter = hand->AddComponent<Counter>();
    auto* link = root->AddComponent<Linker>();
    link->inner = hand;
    link->outer = outside;
    link->counter = counter;
    // Differs from the default of 1, so a copied value can be told from a freshly made one.
    link->speed = 7;
    root->transform().SetPosition({1, 2, 3});

    // The given pose replaces the root's own rather than adding to it: the root is at x = 1, yet
    // the copy must end at x = 5, not 6.
    GameObject* copy = Instantiate(*root, {5, 0, 0}, math::Euler({0, 90, 0}));
    ASSERT_NE(copy, nullptr);
    auto* l2 = copy->GetComponent<Linker>();
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->speed, 7);
    // A reference to something inside the copied tree must lead to the copy's own counterpart, so
    // that the copy never acts on the original's hand.
    EXPECT_EQ(l2->inner.Get(), copy->Find("Hand"));
    // The target isn't part of the tree and so has no counterpart; the reference keeps pointing at
    // the same object.
    EXPECT_EQ(l2->outer.Get(), outside);
    EXPECT_EQ(l2->counter.Get(), copy->Find("Hand")->GetComponent<Counter>());
    EXPECT_NE(l2->counter.Get(), counter);
    EXPECT_NEAR(copy->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(copy->transform().eulerAngles().y, 90, 1e-3);
}

TEST(Transform, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // Each angle comes back in 0 to 360: -90 becomes 270, -10 becomes 350 and 370 becomes 10.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{0, 90, 0}, {0, 90, 0}},      {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 60}, {30, 45, 60}}, {{-10, 370, 5}, {350, 10, 5}},
    };
    for (const auto& c : cases) {
        const Vec3 e = math::ToEuler(math::Euler(c.in));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e[i], c.out[i], 1e-3)
                << "case " << c.in.x << "," << c.in.y << "," << c.in.z;
    }
    // +Y by 90 degrees turns forward (+Z) to right (+X); +X by 90 pitches forward down.
    const Vec3 f = math::Euler({0, 90, 0}) * math::Forward;
    EXPECT_NEAR(f.x, 1, 1e-5);
    const Vec3 d = math::Euler({90, 0, 0}) * math::Forward;
    EXPECT_NEAR(d.y, -1, 1e-5);
}

TEST(Transform, SetParentKeepsOrDropsTheWorldPose) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* a = s->CreateObject("A");
    a->transform().SetPosition({10, 0, 0});
    a->transform().SetLocalEulerAngles({0, 90, 0});
    GameObject* b = s->CreateObject("B");
    b->transform().SetPosition({10, 0, 5});

    // With true the world position stays and the local one is worked out anew from the parent's
    // pose.
    b->SetParent(a, true);
    EXPECT_NEAR(glm::distance(b->transform().position(), Vec3(10, 0, 5)), 0, 1e-4);
    // Local: 5 m along world +Z is the parent's -X after its quarter turn.
    EXPECT_NEAR(b->transform().localPosition().x, -5, 1e-4);

    GameObject* c = s->CreateObject("C");
    c->transform().SetPosition({0, 0, 1});
    // With false the local position (0, 0, 1) stays. The parent's quarter turn takes +Z to +X, so
    // the world position is (10 + 1, 0, 0).
    c->SetParent(a, false);
    EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(11, 0, 0)), 0, 1e-4);
    EXPECT_EQ(a->Find("C"), c);
}

// Renderers and physics skip objects whose version did not change, so every
// move of any ancestor must show in the descendants' versions and poses, also
// when the ancestor moves again before anyone read them.
TEST(Transform, DescendantsFollowEveryMoveOfAnAncestor) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* root = s->CreateObject("Root");
    GameObject* mid = s->CreateObject("Mid");
    GameObject* leaf = s->CreateObject("Leaf");
    mid->SetParent(root, false);
    leaf->SetParent(mid, false);
    leaf->transform().SetLocalPosition({0, 0, 1});

    unsigned seen = leaf->transform().version();
    EXPECT_NEAR(leaf->transform().position().z, 1, 1e-6);
    const Vec3 moves[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (const Vec3& m : moves) {
        root->transform().SetLocalPosition(m);  // no read in between
        // Only versions are read in this loop, never poses, so each move must reach the leaf even
        // while the previous one has not been worked out.
        EXPECT_NE(leaf->transform().version(), seen);
        seen = leaf->transform().version();
    }
    // Root at x = 3 plus the leaf's own offset of 1 along +Z.
    EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(3, 0, 1)), 0, 1e-6);

    // Once read, a move of the middle one still reaches the leaf, and a move of
    // the leaf leaves its ancestors' versions alone.
    mid->transform().SetLocalEulerAngles({0, 90, 0});
    EXPECT_NE(leaf->transform().version(), seen);
    // The quarter turn of the middle object swings the leaf's offset from +Z to +X, which gives x
    // = 3 + 1.
    EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(4, 0, 0)), 0, 1e-5);
    const unsigned rootSeen = root->transform().version();
    leaf->transform().SetLocalPosition({0, 0, 2});
    EXPECT_EQ(root->transform().version(), rootSeen);
    // The longer offset is turned as well: 3 + 2 along x.
    EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(5, 0, 0)), 0, 1e-5);
}
