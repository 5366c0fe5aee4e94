/*
 * Builds the bench scene in code and registers it by name. MakeParts must succeed first, because
 * the fog manager and the spawner later load the shader set and the templates it stores. The scene
 * is then put together from ground, walls, unit, camera rig, enemies, fog and buttons, with the
 * spawner linking the unit and the templates to the button clicks. RegisterBenchTypes makes the
 * component types and the scene builder known to the engine under their names.
 */
#include "apps/fog_test/bench_scene.h"

#include <memory>

#include "apps/fog_test/bench_parts.h"
#include "apps/fog_test/camera_movement.h"
#include "apps/fog_test/demo_spawner.h"
#include "apps/fog_test/look_at_camera_component.h"
#include "apps/fog_test/movement_component.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/fog/fog_hide_component.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/fog/vision_block_component.h"
#include "game/fog/vision_component.h"
#include "game/shell/game_boot.h"

namespace fog_test {

using game::FogHideComponent;
using game::FogOfWarManager;
using game::ShaderReferences;
using game::VisionBlockComponent;
using game::VisionComponent;

namespace {

using engine::GameObject;
using engine::Vec3;

// An unknown layer name falls back to layer 0, so a missing layer setup changes the filtering but
// does not stop the build.
int Layer(const char* name) {
    const int l = engine::Layers::NameToLayer(name);
    return l >= 0 ? l : 0;
}

// A box on the "Block" layer that blocks sight (and, carved into the nav mesh,
// walking), `size` world units, standing on the ground.
void MakeWall(GameObject& o, const Vec3& size) {
    // The caller sets the position, and since the box is centred on its origin, it has to be
    // raised by half its height: a wall 3 high sits at y = 1.5.
    o.SetLayer(Layer("Block"));
    o.transform().SetLocalScale(size);
    o.AddComponent<engine::BoxCollider>();
    AddBox(o, {0.85f, 0.82f, 0.76f, 1});
    o.AddComponent<engine::NavMeshObstacle>();
    o.AddComponent<VisionBlockComponent>();
}

std::unique_ptr<GameObject> VisionTemplate() {
    auto root = std::make_unique<GameObject>("FogTestVision");
    // Half the unit's range of 12.
    root->AddComponent<VisionComponent>()->m_VisionRange = 6;
    GameObject* marker = root->CreateChild("Marker");
    marker->transform().SetLocalPosition({0, 0.5f, 0});
    marker->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    AddSphere(*marker, {0.3f, 0.6f, 1.0f, 1});
    return root;
}

std::unique_ptr<GameObject> WallTemplate() {
    auto root = std::make_unique<GameObject>("FogTestWall");
    // The scaled box is a child, so the root keeps scale 1 and its origin on the ground. A copy
    // can then be placed straight at a ground position.
    GameObject* box = root->CreateChild("Box");
    box->transform().SetLocalPosition({0, 1.5f, 0});
    MakeWall(*box, {4, 3, 0.5f});
    return root;
}

std::unique_ptr<GameObject> EnemyTemplate() {
    auto root = std::make_unique<GameObject>("FogTestEnemy");
    root->SetLayer(Layer("Monster"));
    GameObject* body = root->CreateChild("Body");
    body->transform().SetLocalPosition({0, 1, 0});
    auto* bodyRenderer = AddCapsule(*body, {0.85f, 0.2f, 0.2f, 1});
    GameObject* sign = root->CreateChild("Sign");
    sign->transform().SetLocalPosition({0, 2.6f, 0});
    sign->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    AddQuad(*sign, {1.0f, 0.85f, 0.2f, 1});
    sign->AddComponent<LookAtCameraComponent>();
    // Sits on the root, not on the parts it hides, and reaches them through two lists: the body by
    // its renderer, the sign as a whole object.
    auto* hide = root->AddComponent<FogHideComponent>();
    AddRendererToHide(*hide, bodyRenderer);
    hide->m_ObjectsToHide.push_back(sign);
    return root;
}

// The templates and the shader set of the bench, made once per runtime.
bool MakeParts(std::string& error) {
    auto& templates = engine::TemplateLibrary::Current();
    struct Part {
        const char* name;
        std::unique_ptr<GameObject> (*make)();
    };
    // The loaded test comes first, so a template that exists is neither built nor added again. If
    // one fails, those added before it stay and are skipped by the next call.
    for (const Part& p : {Part{"FogTestVision", &VisionTemplate},
                          Part{"FogTestWall", &WallTemplate}, Part{"FogTestEnemy", &EnemyTemplate}})
        if (!templates.IsLoaded(p.name) && !templates.Add(p.name, p.make())) {
            error = std::string("the bench's template ") + p.name + " cannot be made";
            return false;
        }
    auto& assets = engine::AssetLibrary::Current();
    // Same pattern as the templates: the set is made when no asset of that name is loaded.
    if (!assets.IsLoaded("FogTestShaders") &&
        !assets.Add("FogTestShaders", std::make_unique<ShaderReferences>())) {
        error = "the bench's shader set cannot be made";
        return false;
    }
    return true;
}

GameObject* Button(GameObject& canvas, const char* label, float x, std::function<void()> onClick) {
    GameObject* o = canvas.CreateChild(label);
    auto* rect = o->AddComponent<engine::ui::RectTransform>();
    // Anchors and pivot at zero pin the button's own corner to that corner of the canvas, so x is
    // its left edge. With a width of 180, the steps of 200 used below leave gaps of 20.
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition({x, 20});
    rect->SetSizeDelta({180, 56});
    o->AddComponent<engine::ui::Image>()->SetColor({0.15f, 0.17f, 0.22f, 0.9f});
    o->AddComponent<engine::ui::Button>()->onClick.AddListener(std::move(onClick));
    GameObject* text = o->CreateChild("Label");
    auto* textRect = text->AddComponent<engine::ui::RectTransform>();
    // Anchors from corner to corner with no extra size make the label fill the button, so the
    // centred text follows a change of the button's size.
    textRect->SetAnchors({0, 0}, {1, 1});
    textRect->SetSizeDelta({0, 0});
    auto* t = text->AddComponent<engine::ui::Text>();
    t->SetText(label);
    t->SetFontSize(24);
    t->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    t->SetColor({1, 1, 1, 1});
    // Keeps the text from taking the pointer, which would otherwise hit the label in front of the
    // button.
    t->SetRaycastTarget(false);
    return o;
}

}  // namespace

bool BuildFogTestScene(engine::Scene& scene, std::string& error) {
    // Has to run before the loads further down, which ask for these parts by name.
    if (!MakeParts(error)) return false;
    auto& templates = engine::TemplateLibrary::Current();

    AddLight(*scene.CreateObject("Light"));

    GameObject* ground = scene.CreateObject("Ground");
    ground->SetLayer(Layer("Ground"));
    // The slab is 0.2 thick, so its top face lies at y = 0, the height the walls and units are
    // placed on.
    ground->transform().SetPosition({0, -0.1f, 0});
    ground->transform().SetLocalScale({128, 0.2f, 128});
    ground->AddComponent<engine::BoxCollider>();
    AddBox(*ground, {0.42f, 0.47f, 0.40f, 1});
    auto* surface = ground->AddComponent<engine::NavMeshSurface>();
    // A changed copy is handed back, so settings not named here keep their defaults. Cells of 0.5
    // give 256 along each side of the 128 unit ground.
    engine::NavMeshBuildSettings nav = surface->settings();
    nav.cellSize = 0.5f;
    nav.cellHeight = 0.25f;
    nav.tileSize = 64;
    surface->SetSettings(nav);

    // A room with a doorway north of the start, and an L of walls to the east.
    struct WallDef {
        Vec3 at, size;
    };
    // The side walls stand at x = -8 and 8 from z = 6 to 18. The two front pieces cover x from -8
    // to -2 and from 2 to 8, which leaves a doorway 4 wide. The back wall is 16.5 long so that it
    // also covers the thickness of the side walls.
    const WallDef walls[] = {
        {{-8, 1.5f, 12}, {0.5f, 3, 12}},   {{8, 1.5f, 12}, {0.5f, 3, 12}},
        {{0, 1.5f, 18}, {16.5f, 3, 0.5f}}, {{-5, 1.5f, 6}, {6, 3, 0.5f}},
        {{5, 1.5f, 6}, {6, 3, 0.5f}},      {{16, 1.5f, -4}, {0.5f, 3, 14}},
        {{21, 1.5f, -11}, {10, 3, 0.5f}},
    };
    int n = 0;
    for (const WallDef& w : walls) {
        GameObject* o = scene.CreateObject("Wall_" + std::to_string(++n));
        o->transform().SetPosition(w.at);
        MakeWall(*o, w.size);
    }

    GameObject* unit = scene.CreateObject("Unit");
    unit->SetLayer(Layer("Hand"));
    auto* agent = unit->AddComponent<engine::NavMeshAgent>();
    agent->SetSpeed(8);
    agent->SetAcceleration(40);
    agent->SetAngularSpeed(720);
    // The mask holds the ground layer alone, so walls, enemies and the unit itself do not count as
    // places to walk to.
    unit->AddComponent<MovementComponent>()->m_WalkableMask = engine::Layers::GetMask({"Ground"});
    unit->AddComponent<VisionComponent>()->m_VisionRange = 12;
    GameObject* unitBody = unit->CreateChild("Body");
    unitBody->transform().SetLocalPosition({0, 1, 0});
    AddCapsule(*unitBody, {0.2f, 0.55f, 0.95f, 1});

    GameObject* rig = scene.CreateObject("CameraRig");
    rig->AddComponent<CameraMovement>();
    AddCamera(*rig->CreateChild("Camera"));

    // One enemy stands inside the room and one behind the eastern walls. They are 14 and about
    // 24.7 units from the unit's start, both beyond its range of 12.
    for (const Vec3& at : {Vec3(0, 0, 14), Vec3(24, 0, -6)}) {
        // Built directly and handed over to the scene, so it does not touch the copy in the
        // template library.
        GameObject* enemy = scene.AddRoot(EnemyTemplate());
        enemy->SetName("Enemy");
        enemy->transform().SetPosition(at);
    }

    GameObject* fog = scene.CreateObject("FogOfWar");
    GameObject* plane = scene.CreateObject("FogPlane");
    plane->SetLayer(Layer("Fog"));
    // Just above the walls, whose tops are at y = 3, so the fog covers them as well.
    plane->transform().SetPosition({0, 3.2f, 0});
    // The plane mesh is 10 units wide, so 12.8 matches the ground's 128. Change the two together.
    plane->transform().SetLocalScale({12.8f, 1, 12.8f});
    AddFogPlaneRenderer(*plane);
    auto* manager = fog->AddComponent<FogOfWarManager>();
    manager->m_ShaderReferencesObject =
        engine::AssetLibrary::Current().Load<ShaderReferences>("FogTestShaders");
    manager->m_FogPlane = plane;

    GameObject* spawnerObject = scene.CreateObject("Spawner");
    auto* spawner = spawnerObject->AddComponent<DemoSpawner>();
    spawner->m_Player = unit;
    spawner->m_VisionTemplate = templates.Load("FogTestVision");
    spawner->m_WallTemplate = templates.Load("FogTestWall");
    spawner->m_EnemyTemplate = templates.Load("FogTestEnemy");

    GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    auto* c = canvas->AddComponent<engine::ui::Canvas>();
    c->SetScaleMode(engine::ui::ScaleMode::ConstantPixelSize);
    // The click handlers hold a copy of this reference, not the raw pointer, and test it before
    // use, since a button may outlive the spawner.
    engine::Ref<DemoSpawner> s(spawner);
    Button(*canvas, "Vision", 20, [s] {
        if (s) s->SpawnVision();
    });
    Button(*canvas, "Wall", 220, [s] {
        if (s) s->SpawnWall();
    });
    Button(*canvas, "Enemy", 420, [s] {
        if (s) s->SpawnEnemy();
    });
    return true;
}

void RegisterBenchTypes() {
    // The game's registration names the engine's components and the fog's.
    game::RegisterGameTypes();
    using engine::TypeRegistry;
    TypeRegistry::Register<DemoSpawner>("DemoSpawner");
    TypeRegistry::Register<CameraMovement>("CameraMovement");
    TypeRegistry::Register<MovementComponent>("MovementComponent");
    TypeRegistry::Register<LookAtCameraComponent>("LookAtCameraComponent");
    // Stores the builder under the scene's name, so the bench can be loaded by name like other
    // registered scenes.
    engine::SceneManager::RegisterScene(kFogTestSceneName, &BuildFogTestScene);
}

}  // namespace fog_test
