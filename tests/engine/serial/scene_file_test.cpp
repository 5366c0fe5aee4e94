/*
 * Saves scenes, templates and assets as JSON text, loads them again and compares the result with
 * what went in. A scene is loaded by name through SceneManager, whose registered loader calls
 * LoadSceneFile; that resolves templates and assets through their libraries, which cache what they
 * have read. Round trips check objects, references and the text itself, while the malformed scenes
 * check that a failed load gives one error, no scene and no leftovers in the caches. Files written
 * by the tests go to the system's temporary directory.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "test_world.h"

namespace serial_test {
namespace {

// The process id is part of the directory's name, so test processes running side by side do not
// overwrite each other's files.
std::string TempFile(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zr_serial_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Compares local values, so a difference in a parent's pose is reported at the parent and not
// again at each child.
void ExpectSamePose(const GameObject& a, const GameObject& b) {
    const Vec3 pa = a.transform().localPosition(), pb = b.transform().localPosition();
    const Vec3 sa = a.transform().localScale(), sb = b.transform().localScale();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pa[i], pb[i], 1e-4f) << a.name();
        EXPECT_NEAR(sa[i], sb[i], 1e-4f) << a.name();
    }
    // The same rotation, whichever sign the quaternion has.
    EXPECT_NEAR(std::abs(glm::dot(a.transform().localRotation(), b.transform().localRotation())),
                1.0f, 1e-4f)
        << a.name();
}

// Same names, flags, layers, poses and component types, all the way down.
void ExpectSameTree(const GameObject& a, const GameObject& b) {
    // A failed ASSERT leaves just this call of the helper, not the test: the caller goes on with
    // the next sibling.
    ASSERT_EQ(a.name(), b.name());
    EXPECT_EQ(a.activeSelf(), b.activeSelf()) << a.name();
    EXPECT_EQ(a.layer(), b.layer()) << a.name();
    ExpectSamePose(a, b);
    // Checked before the loop because it indexes both objects with the count of the first.
    ASSERT_EQ(a.componentCount(), b.componentCount()) << a.name();
    for (int i = 0; i < a.componentCount(); ++i) {
        EXPECT_EQ(a.GetComponentAt(i)->TypeName(), b.GetComponentAt(i)->TypeName());
        EXPECT_EQ(a.GetComponentAt(i)->enabled(), b.GetComponentAt(i)->enabled());
    }
    ASSERT_EQ(a.childCount(), b.childCount()) << a.name();
    // Children are paired by their position and not by name, which also covers siblings that share
    // a name.
    for (int i = 0; i < a.childCount(); ++i) ExpectSameTree(*a.GetChild(i), *b.GetChild(i));
}

TEST_F(SerialTest, SavedSceneLoadsBackWithTheSameObjectsFieldsReferencesAndTransforms) {
    Scene* built = SceneManager::CreateScene("Built");
    GameObject* level = built->CreateObject("Level");
    level->SetLayer(Layers::NameToLayer("Wall"));
    GameObject* room = level->CreateChild("Room_1");
    room->transform().SetLocalPosition({1.5f, 0, -2.25f});
    room->transform().SetLocalEulerAngles({10, 45, 0});
    room->transform().SetLocalScale({2, 1, 2});
    GameObject* wallA = room->CreateChild("Wall");
    GameObject* wallB = room->CreateChild("Wall");  // same name: needs an id to be referenced
    wallB->transform().SetLocalPosition({0, 0, 3});
    GameObject* box = level->CreateChild("Box");
    // With no name to write, the layer must survive the trip as a number.
    box->SetLayer(20);  // a layer without a name
    box->SetActive(false);
    built->CreateObject("Lights");

    auto* tag = wallB->AddComponent<Tag>();
    tag->value = "east";
    tag->count = 3;
    auto* sp = box->AddComponent<Spinner>();
    sp->speed = 2.5f;
    sp->turns = -4;
    sp->clockwise = false;
    sp->label = "box \"one\"";
    sp->axis = {0.1f, 0.7f, 0.3f};
    sp->tint = {1, 0.5f, 0.25f, 0.8f};
    sp->tilt = math::Euler({0, 30, 15});
    // The references cover an object, a component, a template and an asset, which the file has to
    // express in different ways.
    sp->target = room;
    sp->tag = tag;
    sp->prefab = TemplateLibrary::Current().Load("Coin");
    sp->settings = AssetLibrary::Current().Load<Settings>("Settings");
    // The second Wall comes before the first, so mixing up the two objects of the same name would
    // show in the order.
    sp->route = {wallB, wallA, level};
    sp->SetEnabled(false);
    auto* sp2 = room->AddComponent<Spinner>();
    // The two spinners sit in different branches of the tree, and this one in Room_1, which comes
    // before Box. Its partner is therefore met later in the file than the reference to it.
    sp2->partner = sp;
    sp2->speed = -0.1f;
    GameObject* door = TemplateLibrary::Current().Instantiate("Door", level);
    ASSERT_NE(door, nullptr);
    door->transform().SetLocalPosition({3, 0, 0});
    // The instance gets a changed field of its own, a changed field two levels down and an
    // additional child, three kinds of difference from the template that saving must keep.
    door->GetComponent<Hinge>()->angle = 30;
    door->Find("Leaf/Handle")->GetComponent<Tag>()->value = "gold";
    door->Find("Leaf")->CreateChild("Sticker");

    std::string text, error;
    ASSERT_TRUE(serial::SaveSceneText(*built, text, &error)) << error;
    EXPECT_NE(text.find("\"template\": \"Door\""), std::string::npos) << text;
    const std::string path = TempFile("RoundTrip.json");
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before the loader opens the file.
    std::ofstream(path) << text;
    // The path is captured by value because the loader keeps being called by name after this
    // statement is over.
    SceneManager::RegisterScene("RoundTrip", [path](Scene& s, std::string& e) {
        return serial::LoadSceneFile(path, s, &e);
    });

    Scene* copy = Load("RoundTrip");
    ASSERT_NE(copy, nullptr);
    // Level and Lights.
    ASSERT_EQ(copy->GetRootGameObjects().size(), 2u);
    GameObject* level2 = copy->Find("Level");
    ASSERT_NE(level2, nullptr);
    ExpectSameTree(*level, *level2);
    ExpectSameTree(*built->Find("Lights"), *copy->Find("Lights"));

    GameObject* room2 = level2->Find("Room_1");
    GameObject* box2 = level2->Find("Box");
    auto* sp3 = box2->GetComponent<Spinner>();
    ASSERT_NE(sp3, nullptr);
    EXPECT_FALSE(sp3->enabled());
    EXPECT_EQ(sp3->speed, 2.5f);
    EXPECT_EQ(sp3->turns, -4);
    EXPECT_FALSE(sp3->clockwise);
    EXPECT_EQ(sp3->label, "box \"one\"");
    // Exact equality is meant: the text must hold enough digits for each float to come back as the
    // same float, even 0.1f, which has no exact binary form.
    EXPECT_EQ(sp3->axis, sp->axis);
    EXPECT_EQ(sp3->tint, sp->tint);
    EXPECT_NEAR(std::abs(glm::dot(sp3->tilt, sp->tilt)), 1.0f, 1e-5f);
    // References must lead to the loaded objects. One that still led to the scene built above
    // would have the right name but be the wrong object.
    EXPECT_EQ(sp3->target.Get(), room2);
    // Taken by index, since a search for "Wall" could not say which of the two it means.
    EXPECT_EQ(sp3->tag.Get(), room2->GetChild(1)->GetComponent<Tag>());
    EXPECT_EQ(sp3->tag->value, "east");
    EXPECT_EQ(sp3->tag->count, 3);
    // Templates and assets are shared through the libraries, so here the very same pointer is
    // expected, unlike the references between scene objects.
    EXPECT_EQ(sp3->prefab.Get(), sp->prefab.Get());
    EXPECT_EQ(sp3->settings.Get(), sp->settings.Get());
    ASSERT_EQ(sp3->route.size(), 3u);
    EXPECT_EQ(sp3->route[0].Get(), room2->GetChild(1));
    EXPECT_EQ(sp3->route[1].Get(), room2->GetChild(0));
    EXPECT_EQ(sp3->route[2].Get(), level2);
    EXPECT_EQ(room2->GetComponent<Spinner>()->partner.Get(), sp3);
    EXPECT_EQ(room2->GetComponent<Spinner>()->speed, -0.1f);

    GameObject* door2 = level2->Find("Door");
    auto* hinge = door2->GetComponent<Hinge>();
    EXPECT_EQ(hinge->angle, 30);
    EXPECT_EQ(hinge->leaf.Get(), door2->Find("Leaf"));
    EXPECT_EQ(hinge->handle->value, "gold");
    EXPECT_NE(door2->Find("Leaf/Sticker"), nullptr);
    EXPECT_TRUE(hinge->isActiveAndEnabled());

    // Saving what was loaded gives the same file again.
    std::string again;
    ASSERT_TRUE(serial::SaveSceneText(*copy, again, &error)) << error;
    // Comparing the text catches what the field checks above do not name, such as a default value
    // written out on the second save.
    EXPECT_EQ(again, text);
}

TEST_F(SerialTest, TemplateInstanceTakesItsOverridesAndKeepsTheRestOfTheTemplate) {
    Scene* s = Load("Instances");
    ASSERT_NE(s, nullptr);
    GameObject* d1 = s->Find("Level/Door_1");
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(TemplateLibrary::Current().InstanceOf(*d1), "Door");
    EXPECT_EQ(d1->transform().localPosition(), Vec3(4, 0, 2));
    EXPECT_NEAR(d1->transform().localEulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(d1->layer(), Layers::NameToLayer("Door"));
    // The layer set on the instance's root does not spread to its children.
    EXPECT_EQ(d1->Find("Frame")->layer(), Layers::NameToLayer("Wall"));
    auto* hinge = d1->GetComponent<Hinge>();
    EXPECT_EQ(hinge->angle, 45);
    // Each instance's references lead into that instance, not into the template or a sibling door.
    EXPECT_EQ(hinge->leaf.Get(), d1->Find("Leaf"));
    EXPECT_EQ(hinge->handle.Get(), d1->Find("Leaf/Handle")->GetComponent<Tag>());
    EXPECT_EQ(hinge->settings.Get(), AssetLibrary::Current().Load<Settings>("Settings"));
    EXPECT_TRUE(hinge->isActiveAndEnabled());

    GameObject* leaf = d1->Find("Leaf");
    EXPECT_FALSE(leaf->activeSelf());
    auto tags = leaf->GetComponents<Tag>();
    // The first Tag comes from the template and the second was added by the scene, behind the
    // inherited one.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->value, "leaf");
    EXPECT_EQ(tags[1]->value, "added");
    auto* handleTag = d1->Find("Leaf/Handle")->GetComponent<Tag>();
    // The override names the value alone, so the count of 1 is still the template's.
    EXPECT_EQ(handleTag->value, "brass");
    EXPECT_EQ(handleTag->count, 1);
    // The template's two children keep their places, and Sign, added by the scene, comes after
    // them.
    ASSERT_EQ(d1->childCount(), 3);
    EXPECT_EQ(d1->GetChild(2)->name(), "Sign");

    GameObject* d2 = s->Find("Level/Door");
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->transform().localPosition(), Vec3(-4, 0, 2));
    // The other door of the same template, placed elsewhere and otherwise unchanged, shows that
    // the overrides of Door_1 stay with Door_1.
    EXPECT_EQ(d2->GetComponent<Hinge>()->angle, 90);
    EXPECT_TRUE(d2->Find("Leaf")->activeSelf());
    EXPECT_EQ(d2->Find("Leaf/Handle")->GetComponent<Tag>()->value, "handle");

    // An instance of a variant: the variant's changes over the door's.
    GameObject* wide = s->Find("Level/WideDoor");
    ASSERT_NE(wide, nullptr);
    // The scale is the variant's, while the position on the next line is given by the scene.
    EXPECT_EQ(wide->transform().localScale(), Vec3(2, 1, 1));
    EXPECT_EQ(wide->transform().localPosition(), Vec3(0, 0, 6));
    EXPECT_EQ(wide->GetComponent<Hinge>()->angle, 60);
    EXPECT_EQ(wide->GetComponent<Hinge>()->leaf.Get(), wide->Find("Leaf"));

    auto* watcher = s->Find("Level/Watcher")->GetComponent<Spinner>();
    // References from outside reach objects and components that exist only once the instances have
    // been made from their templates.
    EXPECT_EQ(watcher->target.Get(), d1->Find("Leaf/Handle"));
    EXPECT_EQ(watcher->tag.Get(), d2->Find("Leaf")->GetComponent<Tag>());
    EXPECT_EQ(watcher->prefab.Get(), TemplateLibrary::Current().Load("Coin"));

    // The template itself is untouched.
    GameObject* tmpl = TemplateLibrary::Current().Load("Door");
    // If an override had been written to the shared template instead of the instance, the angle
    // here would be 45 or 60.
    EXPECT_EQ(tmpl->GetComponent<Hinge>()->angle, 90);
    EXPECT_EQ(tmpl->GetComponent<Hinge>()->leaf.Get(), tmpl->Find("Leaf"));
    EXPECT_EQ(tmpl->childCount(), 2);
}

TEST_F(SerialTest, SavedInstancesKeepTheirTemplateAndOnlyWhatDiffers) {
    Scene* s = Load("Instances");
    ASSERT_NE(s, nullptr);
    std::string text, error;
    ASSERT_TRUE(serial::SaveSceneText(*s, text, &error)) << error;
    const Json j = Json::parse(text);
    const Json& children = j["objects"][0]["children"];
    // Parsed values are compared, so key order and spacing do not matter. An instance with no
    // changes comes down to its name, its template and its position.
    EXPECT_EQ(children[1], Json::parse(R"({"name": "Door", "template": "Door",
                                           "position": [-4, 0, 2]})"));
    const Json& d1 = children[0];
    EXPECT_EQ(d1["template"], "Door");
    // The other Hinge fields match the template and are left out, the references among them.
    EXPECT_EQ(d1["components"], Json::parse(R"([{"type": "Hinge", "angle": 45}])"));
    // Components are matched by order. The first Tag has no change and stands there with its type
    // alone to hold its place, so that the second is understood as the next one.
    EXPECT_EQ(d1["overrides"]["Leaf"], Json::parse(R"({"active": false, "components":
        [{"type": "Tag"}, {"type": "Tag", "value": "added"}]})"));
    EXPECT_EQ(d1["overrides"]["Leaf/Handle"],
              Json::parse(R"({"components": [{"type": "Tag", "value": "brass"}]})"));
    // The children list holds what the instance adds; Frame and Leaf come from the template and
    // are not repeated.
    EXPECT_EQ(d1["children"][0]["name"], "Sign");
    EXPECT_EQ(children[2], Json::parse(R"({"name": "WideDoor", "template": "WideDoor",
                                           "position": [0, 0, 6]})"));
    // The names along this way are unique, so a path is enough and no id has to be written.
    EXPECT_EQ(children[3]["components"][0]["target"],
              Json::parse(R"({"path": "Level/Door_1/Leaf/Handle"})"));

    const std::string path = TempFile("Instances.json");
    std::ofstream(path) << text;
    // Loaded straight into a local scene, without going through SceneManager.
    Scene copy("Copy");
    ASSERT_TRUE(serial::LoadSceneFile(path, copy, &error)) << error;
    ExpectSameTree(*s->Find("Level"), *copy.Find("Level"));
    std::string again;
    ASSERT_TRUE(serial::SaveSceneText(copy, again, &error)) << error;
    EXPECT_EQ(again, text);
}

TEST_F(SerialTest, InstantiatedTemplatePointsIntoTheCopyAndOutwardAsBefore) {
    SceneManager::CreateScene("Play");
    GameObject* door = TemplateLibrary::Current().Load("Door");
    ASSERT_NE(door, nullptr);
    // Quat takes w first, so (1, 0, 0, 0) is no rotation.
    GameObject* a = Instantiate(*door, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    GameObject* b = Instantiate(*door);
    auto* ha = a->GetComponent<Hinge>();
    auto* hb = b->GetComponent<Hinge>();
    // A plain copy of the fields would leave both copies pointing at the template's Leaf. Each
    // reference to something inside the template has to be moved to its counterpart in the copy.
    EXPECT_EQ(ha->leaf.Get(), a->Find("Leaf"));
    EXPECT_EQ(ha->handle.Get(), a->Find("Leaf/Handle")->GetComponent<Tag>());
    EXPECT_EQ(hb->leaf.Get(), b->Find("Leaf"));
    // References out of the template (an asset) still point where they did.
    EXPECT_EQ(ha->settings.Get(), door->GetComponent<Hinge>()->settings.Get());
    EXPECT_EQ(ha->settings.Get(), AssetLibrary::Current().Load<Settings>("Settings"));
    EXPECT_EQ(door->GetComponent<Hinge>()->leaf.Get(), door->Find("Leaf"));

    // Once one copy is destroyed and a step has run, the references of the other copy and of the
    // template must be as before, which shows that they share no objects.
    Destroy(a);
    rt.Step(0.02f);
    EXPECT_EQ(hb->leaf.Get(), b->Find("Leaf"));
    EXPECT_EQ(door->GetComponent<Hinge>()->leaf.Get(), door->Find("Leaf"));
}

TEST_F(SerialTest, AssetsLoadOnceAndReferToTemplatesAndEachOther) {
    Scene* s = Load("Instances");
    ASSERT_NE(s, nullptr);
    Settings* settings = s->Find("Level/Watcher")->GetComponent<Spinner>()->settings.Get();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->name(), "Settings");
    EXPECT_EQ(settings->gravity, 20);
    EXPECT_EQ(settings->skins, (std::vector<std::string>{"Red", "Blue"}));
    ASSERT_NE(settings->fallback.Get(), nullptr);
    EXPECT_EQ(settings->fallback->gravity, 1);
    // Settings and Fallback name each other. Loading such a ring ends only if an asset already
    // begun is found again instead of being read anew, and the same pointer coming back shows
    // that.
    EXPECT_EQ(settings->fallback->fallback.Get(), settings);
    EXPECT_EQ(settings->coin.Get(), TemplateLibrary::Current().Load("Coin"));
    EXPECT_EQ(AssetLibrary::Current().Load<Settings>("Settings"), settings);

    std::string text, error;
    ASSERT_TRUE(AssetLibrary::SaveText(*settings, text, &error)) << error;
    // Other assets and templates are written as names, not as copies of their contents.
    EXPECT_EQ(Json::parse(text), Json::parse(R"({"type": "Settings", "gravity": 20,
        "skins": ["Red", "Blue"], "fallback": {"asset": "Fallback"},
        "coin": {"template": "Coin"}})"));

    // The capture starts after the good loads, so the count below belongs to the failed one.
    LogCapture log;
    EXPECT_EQ(AssetLibrary::Current().Load("Nope", &error), nullptr);
    EXPECT_NE(error.find("unknown asset 'Nope'"), std::string::npos) << error;
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(SerialTest, SavingAReferenceOutOfTheSceneFailsNamingTheField) {
    Scene* a = SceneManager::CreateScene("A");
    Scene* b = SceneManager::CreateScene("B");
    auto* sp = a->CreateObject("Box")->AddComponent<Spinner>();
    // The target lives in scene B, and a file of scene A has no way to name an object there.
    sp->target = b->CreateObject("Elsewhere");
    LogCapture log;
    std::string text, error;
    // Saving fails as a whole instead of quietly writing an empty reference, and the error leads
    // to the object, the component and the field.
    EXPECT_FALSE(serial::SaveSceneText(*a, text, &error));
    EXPECT_NE(error.find("object 'Box', component Spinner: field 'target'"), std::string::npos)
        << error;
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// One scene that must not load, with the pieces its error has to contain. Pieces are used so that
// the wording between them may change.
struct MalformedCase {
    const char* scene;
    std::vector<std::string> expected;  // parts of the one error
};

TEST_F(SerialTest, MalformedSceneGivesOneErrorNamingFileObjectAndFieldAndDoesNotLoad) {
    // Where the fault lies in a template, the error must name the whole way to it: for
    // Malformed_TemplateCycle the scene's object Level/Loop, then the object Loop/Inner in the
    // template's file, then the reason.
    const MalformedCase cases[] = {
        {"Malformed_Json", {"Malformed_Json.json:4:", "invalid literal"}},
        {"Malformed_UnknownComponent",
         {"Malformed_UnknownComponent.json: object 'Level/Box'", "unknown component type 'Bogus'"}},
        {"Malformed_FieldType",
         {"Malformed_FieldType.json: object 'Level/Box', component Spinner: field 'speed'"}},
        {"Malformed_Colour", {"component Spinner: field 'tint'", "expected a colour"}},
        {"Malformed_UnknownField", {"object 'Level/Box', component Spinner: unknown field 'sped'"}},
        {"Malformed_DanglingRef",
         {"object 'Level/Box', component Spinner: field 'target'",
          "no object at path 'Level/Nope'"}},
        {"Malformed_WrongRefType", {"component Spinner: field 'partner'", "is not a"}},
        {"Malformed_UnknownTemplate", {"object 'Level/Gate'", "unknown template 'Nope'"}},
        {"Malformed_BrokenTemplate",
         {"Malformed_BrokenTemplate.json: object 'Level/Bad'",
          "templates/Broken.json: object 'Broken/Part', component Tag: field 'count'"}},
        {"Malformed_UnknownAsset",
         {"object 'Level/Box', component Spinner: field 'settings'", "unknown asset 'Nope'"}},
        {"Malformed_UnknownLayer", {"object 'Level/Box'", "unknown layer 'Lava'"}},
        {"Malformed_DuplicateId", {"object 'Level/Box'", "the id 'a' is used twice"}},
        {"Malformed_BadOverride",
         {"object 'Level/Door_1'", "override \"Leaf/Knob\" names no object of template 'Door'"}},
        {"Malformed_TemplateCycle",
         {"object 'Level/Loop'", "templates/Loop.json: object 'Loop/Inner'",
          "template 'Loop' contains an instance of itself"}},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.scene);
        // Made anew for each scene, so the count below is that of a single load.
        LogCapture log;
        const SceneLoadResult r = SceneManager::LoadScene(c.scene);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.scene, nullptr);
        EXPECT_NE(r.error.find(std::string(c.scene) + ".json"), std::string::npos) << r.error;
        for (const std::string& part : c.expected)
            EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
        // A fault found deep inside a template passes through several levels on its way out, and
        // still must be logged once, with the same text the caller gets.
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(r.error));
        // The step gives anything half built the chance to show up or be cleared away before the
        // scenes are counted.
        rt.Step(0.02f);
        EXPECT_EQ(SceneManager::sceneCount(), 0);
        // Nothing read on the failed scene's behalf stays cached.
        for (const char* t : {"Door", "Coin", "Broken", "Loop"})
            EXPECT_FALSE(TemplateLibrary::Current().IsLoaded(t)) << t;
        // A template or asset kept from a failed load could hide the fault from the next scene, or
        // keep objects of a load that did not happen.
        for (const char* a : {"Settings", "Fallback"})
            EXPECT_FALSE(AssetLibrary::Current().IsLoaded(a)) << a;
    }
    // The good scene still loads after all of that.
    EXPECT_NE(Load("Instances"), nullptr);
}

// Numbers are checked against the field they go to before they are converted:
// each case is one field value of an otherwise good scene.
TEST_F(SerialTest, NumbersOutsideTheirFieldsRangeAreLoadErrorsNamingTheField) {
    // The fragment has no braces of its own; the loop below wraps it into a scene with a single
    // object and a single component, which is why the paths begin with /objects/0/components/0.
    struct Case {
        const char* component;  // the component's JSON, its type first
        const char* expected;   // part of the error
    };
    // 2147483648 is one past the largest int. 1e39 is also beyond a float, whose limit is about
    // 3.4e38, so it is refused for speed and for one entry of axis too. 2.5 and 1.0e-5 are within
    // range but not whole, which is a different error.
    const Case cases[] = {
        {R"("type": "Spinner", "turns": 1e39)",
         "the number 1e+39 at /objects/0/components/0/turns"},
        {R"("type": "Spinner", "turns": 3e9)", "is outside +-2147483647"},
        {R"("type": "Spinner", "turns": 2147483648)", "is outside +-2147483647"},
        {R"("type": "Spinner", "turns": -1e300)", "is outside +-2147483647"},
        {R"("type": "Spinner", "turns": 2.5)", "field 'turns': expected a whole number, not 2.5"},
        {R"("type": "Spinner", "turns": "7")", "field 'turns': expected a number"},
        {R"("type": "Spinner", "speed": 1e39)", "at /objects/0/components/0/speed"},
        {R"("type": "Spinner", "axis": [0, 1e39, 0])", "at /objects/0/components/0/axis/1"},
        {R"("type": "Tag", "count": 1e10)", "at /objects/0/components/0/count"},
        {R"("type": "Tag", "count": 1.0e-5)", "field 'count': expected a whole number"},
    };
    const auto path = std::filesystem::temp_directory_path() /
                      ("zr_serial_numbers_" + std::to_string(getpid()) + ".json");
    // Registered once for all cases: the loader opens the file anew at each load and so sees
    // whatever was written last.
    SceneManager::RegisterScene("Numbers", [path](Scene& scene, std::string& error) {
        return serial::LoadSceneFile(path.string(), scene, &error);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Opening the stream empties the file, and the temporary is closed at the end of the
        // statement, so each load reads this case alone and in full.
        std::ofstream(path) << R"({"objects": [{"name": "Box", "components": [{)" << c.component
                            << "}]}]}";
        LogCapture log;
        const SceneLoadResult r = SceneManager::LoadScene("Numbers");
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    }
    // Whole numbers written with a point, and the largest an int holds, are good.
    std::ofstream(path) << R"({"objects": [{"name": "Box", "components": [)"
                        << R"({"type": "Spinner", "turns": 2.0, "speed": -3e8},)"
                        << R"({"type": "Tag", "count": 2147483647}]}]})";
    // 2.0 is accepted for an int field because its value is whole, however it is written, and
    // 2147483647 shows that the limit itself is still inside the range.
    const SceneLoadResult good = SceneManager::LoadScene("Numbers");
    EXPECT_TRUE(good) << good.error;
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace serial_test
