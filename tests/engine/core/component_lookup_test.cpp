/*
 * Checks that GetComponent finds a component by its own type, a base class or an interface, and
 * returns a correctly adjusted pointer. Objects of four component types are made in rounds, then
 * each lookup is compared with a plain dynamic_cast on the component.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

struct Clickable {
    virtual ~Clickable() = default;
    int clicks = 0;
};
struct Sized {
    virtual ~Sized() = default;
    float size = 1;
};
struct Plain : Component {};
// The interfaces lie at different offsets from the Component part in these
// two types: a lookup that remembers one type's offset must not apply it to
// the other.
struct Button : Component, Clickable {};
// Sized comes before Clickable here, which moves the Clickable part further from the start than in
// Button.
struct SizedButton : Component, Sized, Clickable {};
struct BigButton : SizedButton {};

}  // namespace

TEST(ComponentLookup, InterfacesAndBasesAreFoundOnEveryObjectOfEveryTypeAfterTheFirst) {
    Runtime rt;
    Scene* scene = SceneManager::CreateScene("Lookups");
    std::vector<Component*> made;
    // Later rounds repeat types already looked up, so a remembered result is tested as well as the
    // first search.
    for (int round = 0; round < 3; ++round) {
        made.push_back(scene->CreateObject("plain")->AddComponent<Plain>());
        made.push_back(scene->CreateObject("button")->AddComponent<Button>());
        made.push_back(scene->CreateObject("sized")->AddComponent<SizedButton>());
        made.push_back(scene->CreateObject("big")->AddComponent<BigButton>());
    }
    for (Component* c : made) {
        GameObject* o = c->gameObject();
        SCOPED_TRACE(o->name());
        // Where the type lacks the interface, both sides must be null.
        EXPECT_EQ(o->GetComponent<Clickable>(), dynamic_cast<Clickable*>(c));
        EXPECT_EQ(o->GetComponent<Sized>(), dynamic_cast<Sized*>(c));
        EXPECT_EQ(o->GetComponent<SizedButton>(), dynamic_cast<SizedButton*>(c));
        EXPECT_EQ(o->GetComponent<Component>(), c);
        EXPECT_EQ(o->GetComponent<Plain>(), dynamic_cast<Plain*>(c));
    }
    // Index 3 is the first round's BigButton.
    auto* big = made[3]->gameObject()->GetComponent<Clickable>();
    ASSERT_NE(big, nullptr);
    big->clicks = 4;
    EXPECT_EQ(static_cast<BigButton*>(made[3])->clicks, 4) << "the cast points into the object";
}
