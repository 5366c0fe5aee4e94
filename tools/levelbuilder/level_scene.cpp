#include "tools/levelbuilder/level_scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/serial/scene_file.h"

namespace levelbuilder {

namespace {

using engine::Json;
using engine::Vec3;
using D = BuildDims;

// Written numbers keep three decimals: the files stay readable and stable.
double R(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}
Json V(double x, double y, double z) {
    return Json::array({R(x), R(y), R(z)});
}
Json V(const Vec3& v) {
    return V(v.x, v.y, v.z);
}

Json Ref(const std::string& path) {
    return Json(path);
}

Json Box(const std::string& name, const Json& position, const Json& scale, const std::string& color,
         const char* layer, bool collider) {
    Json o = {{"name", name}, {"position", position}, {"scale", scale}};
    if (layer) o["layer"] = layer;
    Json comps = Json::array();
    if (collider) comps.push_back({{"type", "BoxCollider"}});
    comps.push_back({{"type", "MeshRenderer"}, {"mesh", "Box"}, {"color", color}});
    o["components"] = comps;
    return o;
}

Json Shape(const std::string& name, const char* mesh, const Json& position, const Json& rotation,
           const Json& scale, const std::string& color) {
    Json o = {{"name", name}, {"position", position}, {"scale", scale}};
    if (!rotation.is_null()) o["rotation"] = rotation;
    o["components"] = Json::array(
        {{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", color}, {"castShadows", true}}});
    return o;
}

// Sight stops at a blocker's cells in the fog's blocking map. Moving blockers
// (door leaves, crates) are rasterised again whenever they have moved.
Json VisionBlock(bool moving) {
    Json c = {{"type", "VisionBlockComponent"}};
    if (moving) c["m_UpdateOnTransform"] = true;
    return c;
}
Json Blocks(Json object, bool moving = false) {
    object["components"].push_back(VisionBlock(moving));
    return object;
}
// Hides the listed renderers of a model while its place lies in fog.
Json FogHide(const std::string& modelPath, const std::vector<std::string>& parts) {
    Json renderers = Json::array();
    for (const std::string& p : parts) renderers.push_back(modelPath + "/" + p);
    return {{"type", "FogHideComponent"}, {"m_RenderersToHide", renderers}};
}

// [s] between fog computations in a level. The fading runs every 0.02 s
// anyway, so a new view starts to clear within 0.1 s: walking at 10 m/s that is
// one metre, well inside the sight ranges, and a fifth of the work.
constexpr double kFogInterval = 0.1;

// [m] A doorway's floor strip, across the wall (half of it on either side).
constexpr double kThresholdDepth = 1.4;

const char* kExitColor = "#2f9e55";
const char* kBrickColor = "#8c5a48";
const char* kGold = "#f5c518";
const char* kCoinRim = "#c08a12";
const char* kSteel = "#c3d3e6";
const char* kCrateColor = "#b07a3c";

enum class SideId { Left, Right, Up, Down };
constexpr auto EnumNamesOf(SideId) {
    using enum SideId;
    return engine::EnumNames<SideId>(
        "SideId", {{Left, "Left"}, {Right, "Right"}, {Up, "Up"}, {Down, "Down"}});
}

class SceneBuilder {
  public:
    explicit SceneBuilder(const LevelMap& map)
        : m_(map), S_(map.settings.roomSize), H_(map.settings.wallHeight) {}

    Json Run() {
        Json objects = Json::array();
        if (m_.settings.hub) {
            BuildHub(objects);
        } else {
            BuildLevel(objects);
        }
        return Json{{"objects", objects}};
    }

  private:
    // ---- placement ----
    Vec3 RoomCentre(int c, int r) const { return {c * S_, 0.0f, (m_.height - 1 - r) * S_}; }
    Vec3 ObjectPos(const MapObject& o, float y) const {
        return RoomCentre(o.column, o.row) + Vec3{o.dx, y, o.dz};
    }
    static std::string RoomName(int c, int r) { return fmt::format("Room_{}_{}", c, r); }
    std::string RoomPath(int c, int r) const { return "Labyrinth/" + RoomName(c, r); }
    std::string WallPath(int c, int r, SideId s) const {
        return RoomPath(c, r) + "/Wall_" + ToString(s);
    }
    // Offset of a side's centre from the room centre, and the direction along it.
    Vec3 SideOffset(SideId s) const {
        switch (s) {
            case SideId::Left:
                return {-S_ / 2, 0, 0};
            case SideId::Right:
                return {S_ / 2, 0, 0};
            case SideId::Up:
                return {0, 0, S_ / 2};
            case SideId::Down:
                return {0, 0, -S_ / 2};
        }
        return {};
    }
    const Edge& EdgeOf(int c, int r, SideId s) const {
        switch (s) {
            case SideId::Left:
                return m_.West(c, r);
            case SideId::Right:
                return m_.East(c, r);
            case SideId::Up:
                return m_.North(c, r);
            case SideId::Down:
                return m_.South(c, r);
        }
        return m_.North(c, r);
    }
    // The room on the other side, or false at the border.
    bool Neighbour(int c, int r, SideId s, int& nc, int& nr, SideId& ns) const {
        nc = c;
        nr = r;
        switch (s) {
            case SideId::Left:
                nc = c - 1;
                ns = SideId::Right;
                break;
            case SideId::Right:
                nc = c + 1;
                ns = SideId::Left;
                break;
            case SideId::Up:
                nr = r - 1;
                ns = SideId::Down;
                break;
            case SideId::Down:
                nr = r + 1;
                ns = SideId::Up;
                break;
        }
        return nc >= 0 && nr >= 0 && nc < m_.width && nr < m_.height;
    }
    // A shared edge is built by the room created first (north, then west).
    static bool BuildsShared(SideId s) { return s == SideId::Right || s == SideId::Down; }

    // ---- the level ----
    void BuildLevel(Json& objects) {
        const MapObject* player = m_.Find(ObjectKind::Player);
        objects.push_back({{"name", "GameScript"},
                           {"components", Json::array({{{"type", "GameScript"},
                                                        {"UI", Ref("HUD")},
                                                        {"monsterRoom", Ref("MonsterRoom")},
                                                        {"zorelle", Ref("Zorelle")},
                                                        {"gameCamera", Ref("GameCamera")}}})}});
        objects.push_back(LightObject());

        Json rooms = Json::array();
        Json roomRefs = Json::array();
        for (int r = 0; r < m_.height; ++r)
            for (int c = 0; c < m_.width; ++c) {
                rooms.push_back(RoomObject(c, r));
                roomRefs.push_back(RoomPath(c, r));
            }
        objects.push_back(
            {{"name", "Labyrinth"},
             {"components", Json::array({{{"type", "Labyrinth"},
                                          {"BaseRoom", RoomPath(player->column, player->row)},
                                          {"Rooms", roomRefs},
                                          {"width", m_.width},
                                          {"Height", m_.height}},
                                         NavSurface()})},
             {"children", rooms}});
        objects.push_back({{"name", "Doors"}, {"children", doors_}});
        objects.push_back(exit_);
        objects.push_back(ItemsObject());
        if (Json props = PropsObject(); !props["children"].empty()) objects.push_back(props);
        AddFog(objects);

        objects.push_back(Instance("Player", "Player", ObjectPos(*player, 0), 0));
        const MapObject* zorelle = m_.Find(ObjectKind::Zorelle);
        objects.push_back(Instance("Zorelle", "Zorelle", ObjectPos(*zorelle, 0), 0));
        int n = 0;
        for (const MapObject& o : m_.objects)
            if (o.kind == ObjectKind::Monster)
                objects.push_back(Instance(fmt::format("Monster_{}", ++n),
                                           "Monster_" + o.monsterKind, ObjectPos(o, 0), 0));
        n = 0;
        for (const MapObject& o : m_.objects)
            if (o.kind == ObjectKind::Tutor) {
                Json t = Instance(fmt::format("Tutor_{}", ++n), "TutorTrigger", ObjectPos(o, 0), 0);
                Json trigger = {
                    {"type", "TutorTrigger"}, {"StopTime", o.stop}, {"FinishTutor", o.finish}};
                if (!o.text.empty()) trigger["text"] = o.text;
                t["components"] = Json::array({trigger});
                if (o.area) {
                    // The volume as authored, from the floor to the template's 3 m.
                    const auto& a = *o.area;
                    t["components"].push_back(
                        {{"type", "BoxCollider"},
                         {"center", V((a[0] + a[2]) / 2 - o.dx, 1.5, (a[1] + a[3]) / 2 - o.dz)},
                         {"size", V(a[2] - a[0], 3, a[3] - a[1])}});
                }
                if (o.toward) {
                    // Flat on the floor, its tip (the model's -Y) along the way to go;
                    // its bob then runs along that way too. The arrow, 1.6 m from its
                    // tail to its tip, is centred on the spot.
                    const float yaw = glm::degrees(std::atan2((*o.toward)[0], (*o.toward)[1]));
                    t["overrides"] = {
                        {"Arrow",
                         {{"position", V((*o.toward)[0] * 0.8, 0.1, (*o.toward)[1] * 0.8)},
                          {"rotation", V(-90, yaw, 0)}}}};
                }
                objects.push_back(t);
            }
        objects.push_back(CameraObject(*player, Json::array({Ref("Player"), Ref("Zorelle")})));
        objects.push_back(ShowcaseObject());
        objects.push_back(InterfaceObject());
    }

    // The fog of war: a square map of 64 cells across covering the level with a
    // margin (the exit's porch reaches 2.75 m past the outer wall), 1 m cells
    // for levels up to 60 m across. The map's centre sits so that cell centres
    // fall on the wall lines (every half room): a blocker marks the cells whose
    // centre lies over it, and a 0.3 m wall between two cell centres would
    // mark none. The fog plane lies just above the walls, over the whole map.
    void AddFog(Json& objects) const {
        constexpr int kCells = 64;    // the manager's resolution
        constexpr float kMargin = 4;  // [m] beyond the outer walls
        const float extent = static_cast<float>(std::max(m_.width, m_.height)) * S_ + 2 * kMargin;
        const int map = kCells * static_cast<int>(std::ceil(extent / kCells));
        const float cell = static_cast<float>(map) / kCells;
        const float lattice = S_ / 2 + static_cast<float>(map / 2) - cell / 2;
        auto onLattice = [&](float centre) {
            return lattice + cell * std::floor((centre - lattice) / cell + 0.5f);
        };
        const Vec3 centre{onLattice((m_.width - 1) * S_ / 2), 0,
                          onLattice((m_.height - 1) * S_ / 2)};
        objects.push_back(
            {{"name", "FogOfWar"},
             {"position", V(centre)},
             {"components", Json::array({{{"type", "FogOfWarManager"},
                                          {"m_MapWidth", map},
                                          {"m_MapHeight", map},
                                          {"m_ShaderReferencesObject", {{"asset", "FogShaders"}}},
                                          {"m_FogPlane", Ref("FogPlane")},
                                          {"m_FogUpdateInterval", kFogInterval}}})}});
        objects.push_back({{"name", "FogPlane"},
                           {"layer", "Fog"},
                           {"position", V(centre + Vec3{0, H_ + 0.2f, 0})},
                           {"scale", V(map / 10.0, 1, map / 10.0)},
                           {"components", Json::array({{{"type", "MeshRenderer"},
                                                        {"mesh", "Plane"},
                                                        {"shader", "FogPlane"},
                                                        {"castShadows", false},
                                                        {"receiveShadows", false}}})}});
    }

    Json Instance(const std::string& name, const std::string& tmpl, const Vec3& pos,
                  float yaw) const {
        Json o = {{"name", name}, {"template", tmpl}, {"position", V(pos)}};
        if (yaw != 0) o["rotation"] = V(0, yaw, 0);
        return o;
    }

    // The follow camera keeps the template's offset from the player it follows,
    // and the walls between it and the figures of `keepInSight` fade.
    Json CameraObject(const MapObject& player, const Json& keepInSight) const {
        return {
            {"name", "GameCamera"},
            {"template", "GameCamera"},
            {"position", V(ObjectPos(player, 0) + Vec3{0, 13, -8.5f})},
            {"components", Json::array({{{"type", "GameCamera"}, {"target", Ref("Player")}},
                                        {{"type", "OccluderFade"}, {"targets", keepInSight}}})}};
    }

    // The monster showcase stands far below and beside the labyrinth, out of
    // every play camera's view.
    Json ShowcaseObject() const {
        return {{"name", "MonsterRoom"},
                {"template", "MonsterRoom"},
                {"position", V(-3 * S_, -40, -3 * S_)}};
    }

    // The level's interface, its scream overlay showing what the showcase's
    // camera draws.
    static Json InterfaceObject() {
        return {
            {"name", "HUD"},
            {"template", "GameUI"},
            {"overrides",
             {{"Canvas/ScreamUI",
               {{"components", Json::array({{{"type", "ScreamUI"},
                                             {"container", Ref("HUD/Canvas/ScreamUI")}}})}}},
              {"Canvas/ScreamUI/View",
               {{"components", Json::array({{{"type", "RawImage"},
                                             {"sourceCamera", Ref("MonsterRoom/Camera")}}})}}}}}};
    }

    Json LightObject() const {
        return {{"name", "Light"},
                {"position", V(0, 12, 0)},
                {"rotation", V(55, -35, 0)},
                {"components", Json::array({{{"type", "Light"}, {"intensity", 1.1}}})}};
    }

    static Json NavSurface() {
        // Agents of 0.5 m radius on a 0.25 m grid: two cells from every wall, so
        // a 2.4 m door frame leaves a 1.4 m lane.
        return {{"type", "NavMeshSurface"}, {"agentRadius", 0.5}, {"agentHeight", 2.0},
                {"agentClimb", 0.4},        {"agentSlope", 45.0}, {"cellSize", 0.25},
                {"cellHeight", 0.125},      {"tileSize", 48},     {"maxEdgeError", 1.3},
                {"walkableLayer", "Ground"}};
    }

    bool Ignored(int c, int r) const {
        for (const auto& cell : m_.settings.ignore)
            if (cell.column == c && cell.row == r) return true;
        return false;
    }

    Json RoomObject(int c, int r) {
        const std::string floorColor =
            (c + r) % 2 == 0 ? m_.settings.floorColor : Shade(m_.settings.floorColor, 0.92);
        // Rooms sit on a layer that meets only the figures they track (layers.json).
        Json room = {
            {"name", RoomName(c, r)}, {"layer", "Room"}, {"position", V(RoomCentre(c, r))}};
        Json roomComp = {{"type", "Room"}, {"labyrinth", Ref("Labyrinth")}};
        if (Ignored(c, r)) roomComp["monsterIgnore"] = true;
        room["components"] = Json::array({roomComp,
                                          {{"type", "BoxCollider"},
                                           {"isTrigger", true},
                                           {"center", V(0, H_ / 2, 0)},
                                           {"size", V(S_, H_, S_)}},
                                          {{"type", "StaticGeometry"}}});
        Json children = Json::array();
        children.push_back(Box("Floor", V(0, -0.1, 0), V(S_, 0.2, S_), floorColor, "Ground", true));
        for (SideId s : {SideId::Left, SideId::Right, SideId::Up, SideId::Down})
            children.push_back(WallObject(c, r, s));
        room["children"] = children;
        return room;
    }

    // A colour darkened by `f`.
    static std::string Shade(const std::string& hex, double f) {
        unsigned v = std::stoul(hex.substr(1), nullptr, 16);
        auto ch = [&](int shift) {
            return static_cast<unsigned>(std::min(255L, std::lround(((v >> shift) & 0xff) * f)));
        };
        return fmt::format("#{:02x}{:02x}{:02x}", ch(16), ch(8), ch(0));
    }

    Json WallObject(int c, int r, SideId s) {
        const Edge& edge = EdgeOf(c, r, s);
        const bool vertical = s == SideId::Left || s == SideId::Right;
        const std::string path = WallPath(c, r, s);
        int nc = c, nr = r;
        SideId ns = s;
        const bool shared = Neighbour(c, r, s, nc, nr, ns);
        const bool builds = !shared || BuildsShared(s);
        const std::string owner = builds ? path : WallPath(nc, nr, ns);

        Json wall = {{"name", std::string("Wall_") + ToString(s)}, {"position", V(SideOffset(s))}};
        if (vertical) wall["rotation"] = V(0, 90, 0);
        Json comp = {{"type", "Wall"}, {"Room", Ref(RoomPath(c, r))}};
        comp["IsOpen"] = IsPassable(edge.kind) || edge.kind == EdgeKind::Exit;
        if (!builds) comp["Hide"] = true;
        if (shared) comp["BroWall"] = Ref(WallPath(nc, nr, ns));
        Json doorObjects = Json::array(), deadEnds = Json::array();
        Json children = Json::array();

        const double L = S_ + D::wallThickness;  // panel length, over the corners
        const double gap = D::doorWidth;
        const double side = (L - gap) / 2;  // each panel beside a gap
        const double t = D::wallThickness;
        const std::string wc = m_.settings.wallColor;
        auto frame = [&](const char* color) {
            const double post = 0.2, depth = t + 0.12;
            for (int k : {-1, 1}) {
                const char* n = k < 0 ? "Frame_A" : "Frame_B";
                children.push_back(Box(n, V(k * (gap / 2 + post / 2), D::doorHeight / 2, 0),
                                       V(post, D::doorHeight, depth), color, nullptr, false));
            }
            children.push_back(Box("Frame_Top", V(0, D::doorHeight + 0.1, 0),
                                   V(gap + 2 * post, 0.2, depth), color, nullptr, false));
        };
        auto framePaths = [&](Json& list) {
            for (const char* n : {"Frame_A", "Frame_B", "Frame_Top"})
                list.push_back(owner + "/" + n);
        };
        if (edge.kind == EdgeKind::Door || edge.kind == EdgeKind::Exit) {
            // The door's point is the middle of its frame on the floor: the wall's own position.
            const std::string leaf =
                edge.kind == EdgeKind::Exit ? "Doors/Door_Exit" : DoorName(c, r, s, nc, nr, ns);
            if (builds) AddDoor(c, r, s, edge.kind == EdgeKind::Exit);
            doorObjects.push_back(leaf);
        }
        if (builds) {
            switch (edge.kind) {
                case EdgeKind::Open:
                    break;
                case EdgeKind::Closed:
                    children.push_back(
                        Blocks(Box("Panel", V(0, H_ / 2, 0), V(L, H_, t), wc, "Block", true)));
                    break;
                case EdgeKind::Doorway:
                case EdgeKind::Door:
                case EdgeKind::DeadEnd:
                case EdgeKind::Exit:
                    // The lintel above the gap is no blocker: sight passes under it.
                    children.push_back(Blocks(Box("Panel_A", V(-(gap / 2 + side / 2), H_ / 2, 0),
                                                  V(side, H_, t), wc, "Block", true)));
                    children.push_back(Blocks(Box("Panel_B", V(gap / 2 + side / 2, H_ / 2, 0),
                                                  V(side, H_, t), wc, "Block", true)));
                    children.push_back(Box("Lintel", V(0, (D::doorHeight + H_) / 2, 0),
                                           V(gap, H_ - D::doorHeight, t), wc, "Block", true));
                    frame(edge.kind == EdgeKind::Exit ? kExitColor : m_.settings.trimColor.c_str());
                    // A darker strip on the floor across a way through: the gap
                    // reads from every side, even where a wall's top hides it.
                    if (edge.kind != EdgeKind::DeadEnd)
                        children.push_back(
                            Box("Threshold", V(0, 0.005, 0), V(gap, 0.01, kThresholdDepth),
                                Shade(m_.settings.floorColor, 0.84), nullptr, false));
                    if (edge.kind == EdgeKind::DeadEnd)
                        children.push_back(Blocks(Box("Bricks", V(0, D::doorHeight / 2, 0),
                                                      V(gap, D::doorHeight, t * 0.8), kBrickColor,
                                                      "Block", true)));
                    break;
            }
        }
        if (edge.kind == EdgeKind::Doorway || edge.kind == EdgeKind::Door ||
            edge.kind == EdgeKind::Exit)
            framePaths(doorObjects);
        if (edge.kind == EdgeKind::DeadEnd) {
            framePaths(deadEnds);
            deadEnds.push_back(owner + "/Bricks");
        }
        if (!doorObjects.empty()) comp["doorObjects"] = doorObjects;
        if (!deadEnds.empty()) comp["deadEndObjects"] = deadEnds;
        wall["components"] = Json::array({comp});
        if (!children.empty()) wall["children"] = children;
        return wall;
    }

    static std::string DoorName(int c, int r, SideId s, int nc, int nr, SideId ns) {
        // Named after the room that builds it.
        if (BuildsShared(s)) return fmt::format("Doors/Door_{}_{}_{}", c, r, ToString(s));
        return fmt::format("Doors/Door_{}_{}_{}", nc, nr, ToString(ns));
    }

    // A leaf hung on a hinge at one post of the frame. The hinge object turns its
    // local x axis to world up, so the leaf's swing is its local x angle; the
    // joint springs it back to closed.
    void AddDoor(int c, int r, SideId s, bool exit) {
        const bool vertical = s == SideId::Left || s == SideId::Right;
        const Vec3 centre = RoomCentre(c, r) + SideOffset(s);
        const Vec3 along = vertical ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        const float width = D::doorWidth - 0.1f, height = D::doorHeight - 0.05f;
        const Vec3 hingePos = centre - along * (D::doorWidth / 2 - 0.05f);
        const Vec3 euler{0, vertical ? 90.0f : 0.0f, 90.0f};
        const engine::Quat q = engine::math::Euler(euler);
        const engine::Quat inv = glm::inverse(q);
        const Vec3 mid = inv * (along * (width / 2) + Vec3{0, height / 2 + 0.02f, 0});
        const Vec3 size =
            glm::abs(inv * Vec3{vertical ? 0.08f : width, height, vertical ? width : 0.08f});
        const std::string name =
            exit ? std::string("Door_Exit") : fmt::format("Door_{}_{}_{}", c, r, ToString(s));
        Json leafComponents =
            Json::array({{{"type", "RigidBody"}, {"mass", 8}, {"angularDrag", 1.0}},
                         {{"type", "HingeJoint"},
                          {"axis", V(1, 0, 0)},
                          {"useLimits", true},
                          {"limitMin", -100},
                          {"limitMax", 100},
                          {"useSpring", true},
                          {"spring", 25},
                          {"damper", 6}},
                         {{"type", "BoxCollider"}, {"center", V(mid)}, {"size", V(size)}},
                         VisionBlock(true)});
        Json children = Json::array();
        if (!exit) {
            // A crate in either volume jams the door; the jammed leaf cuts the
            // doorway out of the nav mesh (its obstacle is off until then).
            const std::string path = "Doors/" + name;
            leafComponents.push_back({{"type", "NavMeshObstacle"},
                                      {"enabled", false},
                                      {"center", V(mid)},
                                      {"size", V(size)}});
            leafComponents.push_back({{"type", "Door"},
                                      {"doorCollider1", Ref(path + "/Volume_1")},
                                      {"doorCollider2", Ref(path + "/Volume_2")}});
            // Volume 1 lies in the room that builds the door, volume 2 in its neighbour.
            const Vec3 inward = -glm::normalize(SideOffset(s));
            const Vec3 middle =
                along * (D::doorWidth / 2 - 0.05f) + Vec3{0, D::volumeHeight / 2, 0};
            const Vec3 volumeSize =
                glm::abs(inv * (along * D::volumeWidth + inward * D::volumeDepth +
                                Vec3{0, D::volumeHeight, 0}));
            const float away = D::wallThickness / 2 + D::volumeDepth / 2;
            // The volumes' layer meets crates (Block), the player and monsters only.
            for (int k : {1, 2}) {
                const Vec3 at = middle + inward * (k == 1 ? away : -away);
                children.push_back({{"name", fmt::format("Volume_{}", k)},
                                    {"layer", "DoorVolume"},
                                    {"position", V(inv * at)},
                                    {"components", Json::array({{{"type", "BoxCollider"},
                                                                 {"isTrigger", true},
                                                                 {"size", V(volumeSize)}},
                                                                {{"type", "DoorCollider"}}})}});
            }
        }
        Json leaf = {
            {"name", "Leaf"},
            {"layer", "Block"},
            {"components", leafComponents},
            {"children", Json::array({Box("Panel", V(mid), V(size), exit ? kExitColor : "#c9a46b",
                                          nullptr, false)})}};
        children.insert(children.begin(), leaf);
        doors_.push_back({{"name", name},
                          {"position", V(hingePos)},
                          {"rotation", V(euler)},
                          {"children", children}});
        if (exit) BuildExit(c, r, s);
    }

    // The exit's trigger lies in front of the door inside the room; the finish
    // point a little further in; a closed porch behind the door keeps anyone who
    // pushes it open on a floor.
    void BuildExit(int c, int r, SideId s) {
        const Vec3 centre = RoomCentre(c, r) + SideOffset(s);
        const Vec3 inward = -glm::normalize(SideOffset(s));
        float yaw = 0;
        if (s == SideId::Left)
            yaw = 90;
        else if (s == SideId::Right)
            yaw = 270;
        else if (s == SideId::Up)
            yaw = 180;
        // Local +Z of the exit points into the room: check the builder's yaw.
        const Vec3 fwd = engine::math::Euler({0, yaw, 0}) * Vec3{0, 0, 1};
        const float sign = glm::dot(fwd, inward) > 0 ? 1.0f : -1.0f;
        const double t = D::wallThickness;
        Json porch = Json::array();
        porch.push_back(Box("Porch_Floor", V(0, -0.1, sign * -1.4), V(D::doorWidth + 1, 0.2, 2.5),
                            m_.settings.floorColor, "Ground", true));
        porch.push_back(
            Blocks(Box("Porch_Back", V(0, H_ / 2, sign * -2.6), V(D::doorWidth + 1, H_, t),
                       m_.settings.wallColor, "Block", true)));
        for (int k : {-1, 1})
            porch.push_back(Blocks(Box(k < 0 ? "Porch_A" : "Porch_B",
                                       V(k * (D::doorWidth / 2 + 0.5), H_ / 2, sign * -1.4),
                                       V(t, H_, 2.5), m_.settings.wallColor, "Block", true)));
        porch.push_back(Box("Lamp", V(0, D::doorHeight + 0.45, sign * 0.25), V(1.0, 0.3, 0.1),
                            kExitColor, nullptr, false));
        Json finishPoint = {{"name", "FinishPoint"}, {"position", V(0, 0, sign * 1.5)}};
        porch.push_back(finishPoint);
        // Whatever walks into the locked exit pulses the key icon: its layer meets all.
        exit_ = {{"name", "Exit"},
                 {"layer", "Trigger"},
                 {"position", V(centre)},
                 {"rotation", V(0, yaw, 0)},
                 {"components", Json::array({{{"type", "FinishDoor"},
                                              {"door", Ref("Doors/Door_Exit/Leaf")},
                                              {"FinishPoint", Ref("Exit/FinishPoint")}},
                                             {{"type", "BoxCollider"},
                                              {"isTrigger", true},
                                              {"center", V(0, 1, sign * 1.1)},
                                              {"size", V(D::doorWidth, 2, 1.8)}},
                                             {{"type", "StaticGeometry"}}})},
                 {"children", porch}};
    }

    // A coin: an upright disc the clip turns about Y, thick enough to read as a
    // coin edge-on, with a darker rim, a bright face and the stamped bar of the
    // HUD's coin on both sides. The face is unlit, so it still shines in the
    // half-light at the fog's edge.
    static Json CoinModel(const std::string& path) {
        const Json upright = V(90, 0, 0);
        Json parts = Json::array(
            {Shape("Rim", "Cylinder", V(0, 0, 0), upright, V(0.8, 0.075, 0.8), kCoinRim),
             Shape("Face", "Cylinder", V(0, 0, 0), upright, V(0.62, 0.085, 0.62), kGold),
             Shape("Bar", "Box", V(0, 0, 0), Json(), V(0.09, 0.34, 0.19), kCoinRim)});
        parts[1]["components"][0]["shader"] = "Unlit";
        return {{"name", "Model"},
                {"components",
                 Json::array({{{"type", "LegacyAnimation"}, {"clip", "CoinSpin"}, {"speed", 0.75}},
                              FogHide(path, {"Rim", "Face", "Bar"})})},
                {"children", parts}};
    }

    // The key: steel, not gold, so it never reads as a coin; a ring bow of eight
    // bars, a long shaft with two teeth, and a glint flaring on the bow.
    static Json KeyModel(const std::string& path) {
        Json parts = Json::array();
        std::vector<std::string> names;
        constexpr int kBowBars = 8;
        constexpr double kBowRadius = 0.22, kBowY = 0.42;
        for (int i = 0; i < kBowBars; ++i) {
            const double a = 360.0 * i / kBowBars;
            const double rad = glm::radians(a);
            const std::string n = fmt::format("Bow_{}", i);
            parts.push_back(Shape(
                n, "Box", V(kBowRadius * std::sin(rad), kBowY + kBowRadius * std::cos(rad), 0),
                V(0, 0, -a), V(0.19, 0.09, 0.15), kSteel));
            names.push_back(n);
        }
        parts.push_back(Shape("Shaft", "Box", V(0, -0.15, 0), Json(), V(0.1, 0.7, 0.15), kSteel));
        parts.push_back(
            Shape("Tooth_A", "Box", V(0.11, -0.44, 0), Json(), V(0.14, 0.09, 0.15), kSteel));
        parts.push_back(
            Shape("Tooth_B", "Box", V(0.09, -0.28, 0), Json(), V(0.1, 0.08, 0.15), kSteel));
        names.insert(names.end(), {"Shaft", "Tooth_A", "Tooth_B"});
        Json glint = {
            {"name", "Glint"},
            {"position", V(0.2, kBowY + 0.2, 0.1)},
            {"components", Json::array({{{"type", "LegacyAnimation"}, {"clip", "KeyGlint"}}})},
            {"children",
             Json::array(
                 {Shape("Ray_A", "Box", V(0, 0, 0), Json(), V(0.05, 0.42, 0.02), "#ffffff"),
                  Shape("Ray_B", "Box", V(0, 0, 0), Json(), V(0.42, 0.05, 0.02), "#ffffff")})}};
        for (Json& ray : glint["children"]) {
            ray["components"][0]["shader"] = "Unlit";
            ray["components"][0]["castShadows"] = false;
        }
        parts.push_back(glint);
        names.insert(names.end(), {"Glint/Ray_A", "Glint/Ray_B"});
        // A third larger than the coins: the one thing of the level worth finding.
        return {{"name", "Model"},
                {"scale", V(1.35, 1.35, 1.35)},
                {"components", Json::array({{{"type", "LegacyAnimation"}, {"clip", "KeySpin"}},
                                            FogHide(path, names)})},
                {"children", parts}};
    }

    Json ItemsObject() const {
        Json items = Json::array();
        int coins = 0, crates = 0;
        for (const MapObject& o : m_.objects) {
            if (o.kind == ObjectKind::Key) {
                items.push_back({{"name", "Key"},
                                 {"layer", "Item"},
                                 {"position", V(ObjectPos(o, 1.1f))},
                                 {"components", Json::array({{{"type", "Key"},
                                                              {"keyModel", Ref("Items/Key/Model")}},
                                                             {{"type", "BoxCollider"},
                                                              {"isTrigger", true},
                                                              {"size", V(1.2, 2.2, 1.2)}}})},
                                 {"children", Json::array({KeyModel("Items/Key/Model")})}});
            } else if (o.kind == ObjectKind::Coin) {
                const std::string name = fmt::format("Coin_{}", ++coins);
                items.push_back(
                    {{"name", name},
                     {"layer", "Item"},
                     {"position", V(ObjectPos(o, 1.0f))},
                     {"components", Json::array({{{"type", "Coin"},
                                                  {"coinModel", Ref("Items/" + name + "/Model")}},
                                                 {{"type", "BoxCollider"},
                                                  {"isTrigger", true},
                                                  {"size", V(1.0, 2.0, 1.0)}}})},
                     {"children", Json::array({CoinModel("Items/" + name + "/Model")})}});
            } else if (o.kind == ObjectKind::Crate) {
                // The box is drawn by a child, so a kicking monster's shake
                // moves the model and not the body jamming the door.
                Json crate = Box(fmt::format("Crate_{}", ++crates), V(ObjectPos(o, 0.6f)),
                                 V(1.2, 1.2, 1.2), kCrateColor, "Block", true);
                Json model = {{"name", "Model"}, {"components", Json::array()}};
                model["components"].push_back(crate["components"].back());
                crate["components"].erase(crate["components"].size() - 1);
                crate["children"] = Json::array({model});
                const Json body = {{"type", "RigidBody"}, {"mass", 20}, {"drag", 1.0}};
                crate["components"].insert(crate["components"].begin(), body);
                crate["components"].push_back({{"type", "BlockItem"}});
                crate["components"].push_back(VisionBlock(true));
                items.push_back(crate);
            }
        }
        return {{"name", "Items"}, {"children", items}};
    }

    // ---- furniture ----
    // Props stand in groups per room under one root, each group merged into a
    // mesh or two. Solid ones carry static colliders (so the navigation mesh
    // goes round them); a shelf is a sight blocker on "Block" as walls are, so
    // monsters do not see through it, the fog stops at it and the camera fades
    // it when it stands between the camera and the pair.
    Json PropsObject() const {
        Json groups = Json::array();
        int n = 0;
        for (int r = 0; r < m_.height; ++r)
            for (int c = 0; c < m_.width; ++c) {
                Json props = Json::array();
                for (const MapObject& o : m_.objects)
                    if (IsProp(o.kind) && o.column == c && o.row == r)
                        props.push_back(Prop(o, ++n));
                if (props.empty()) continue;
                groups.push_back({{"name", RoomName(c, r)},
                                  {"position", V(RoomCentre(c, r))},
                                  {"components", Json::array({{{"type", "StaticGeometry"}}})},
                                  {"children", props}});
            }
        return {{"name", "Props"}, {"children", groups}};
    }

    // Colours of the things on shelves and of rugs, picked by a prop's number.
    static const char* Accent(int i) {
        static const char* kAccents[] = {"#8e3b46", "#3d6b8c", "#c9a227", "#4f7f52",
                                         "#7a4f8c", "#c06a3a", "#2f5d5a", "#a8a39a"};
        return kAccents[static_cast<unsigned>(i) % std::size(kAccents)];
    }

    Json Prop(const MapObject& o, int n) const {
        const std::string wood = m_.settings.trimColor;
        const std::string light = Shade(wood, 1.45);
        Json parts = Json::array();
        auto part = [&](const std::string& name, const char* mesh, const Json& at, const Json& size,
                        const std::string& color) {
            parts.push_back(Shape(name, mesh, at, Json(), size, color));
        };
        std::string kind(ToString(o.kind));
        kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
        Json prop = {{"name", fmt::format("{}_{}", kind, n)}, {"position", V(o.dx, 0, o.dz)}};
        if (o.rot != 0) prop["rotation"] = V(0, o.rot, 0);
        Json comps = Json::array();
        switch (o.kind) {
            case ObjectKind::Shelf: {
                constexpr double w = 1.8, d = 0.6, h = 2.1;
                prop["layer"] = "Block";
                comps.push_back(
                    {{"type", "BoxCollider"}, {"center", V(0, h / 2, 0)}, {"size", V(w, h, d)}});
                comps.push_back(VisionBlock(false));
                part("Back", "Box", V(0, h / 2, d / 2 - 0.03), V(w, h, 0.06), wood);
                for (int k : {-1, 1})
                    part(k < 0 ? "Side_A" : "Side_B", "Box", V(k * (w / 2 - 0.03), h / 2, 0),
                         V(0.06, h, d), wood);
                part("Top", "Box", V(0, h - 0.03, 0), V(w, 0.06, d), wood);
                part("Plinth", "Box", V(0, 0.05, 0), V(w, 0.1, d), wood);
                const double boards[] = {0.1, 0.75, 1.4};
                for (int b = 1; b < 3; ++b)
                    part(fmt::format("Board_{}", b), "Box", V(0, boards[b], 0),
                         V(w - 0.12, 0.05, d - 0.06), wood);
                // A row of books on every board, of varied widths and heights.
                unsigned seed = static_cast<unsigned>(n) * 2654435761u;
                auto next = [&] {
                    seed = seed * 1664525u + 1013904223u;
                    return static_cast<double>((seed >> 8) & 0xffff) / 65535.0;
                };
                for (int b = 0; b < 3; ++b) {
                    double x = -w / 2 + 0.1;
                    for (int k = 0; x < w / 2 - 0.25; ++k) {
                        const double bw = 0.07 + 0.07 * next(), bh = 0.32 + 0.18 * next();
                        if (next() < 0.15) {  // a gap now and then
                            x += 0.12;
                            continue;
                        }
                        part(fmt::format("Book_{}_{}", b, k), "Box",
                             V(x + bw / 2, boards[b] + 0.025 + bh / 2, -0.02), V(bw, bh, d - 0.2),
                             Accent(static_cast<int>(next() * 8)));
                        x += bw + 0.01;
                    }
                }
                break;
            }
            case ObjectKind::Table: {
                constexpr double w = 1.6, d = 0.9, h = 0.78;
                comps.push_back(
                    {{"type", "BoxCollider"}, {"center", V(0, h / 2, 0)}, {"size", V(w, h, d)}});
                part("Top", "Box", V(0, h - 0.03, 0), V(w, 0.06, d), light);
                for (int k = 0; k < 4; ++k)
                    part(fmt::format("Leg_{}", k), "Box",
                         V((k % 2 ? 1 : -1) * (w / 2 - 0.08), (h - 0.06) / 2,
                           (k / 2 ? 1 : -1) * (d / 2 - 0.08)),
                         V(0.08, h - 0.06, 0.08), wood);
                part("Runner", "Box", V(0, h + 0.005, 0), V(w * 0.6, 0.01, 0.32), Accent(n));
                part("Vase", "Cylinder", V(0.25, h + 0.12, 0.05), V(0.16, 0.12, 0.16),
                     Accent(n + 3));
                // A stool at either end, solid too.
                for (int k : {-1, 1}) {
                    Json stool = {
                        {"name", k < 0 ? "Stool_A" : "Stool_B"},
                        {"position", V(k * (w / 2 + 0.3), 0, 0)},
                        {"components", Json::array({{{"type", "BoxCollider"},
                                                     {"center", V(0, 0.24, 0)},
                                                     {"size", V(0.42, 0.48, 0.42)}}})},
                        {"children", Json::array({Shape("Seat", "Cylinder", V(0, 0.46, 0), Json(),
                                                        V(0.42, 0.03, 0.42), light),
                                                  Shape("Post", "Cylinder", V(0, 0.22, 0), Json(),
                                                        V(0.09, 0.22, 0.09), wood)})}};
                    parts.push_back(stool);
                }
                break;
            }
            case ObjectKind::Rug:
                // Walked over: no collider, just above the floor.
                part("Border", "Box", V(0, 0.01, 0), V(3.0, 0.02, 2.0), wood);
                part("Field", "Box", V(0, 0.012, 0), V(2.7, 0.022, 1.7), Accent(n));
                part("Stripe_A", "Box", V(0, 0.013, 0.5), V(2.3, 0.022, 0.12), Accent(n + 2));
                part("Stripe_B", "Box", V(0, 0.013, -0.5), V(2.3, 0.022, 0.12), Accent(n + 2));
                break;
            case ObjectKind::Lamp: {
                comps.push_back({{"type", "BoxCollider"},
                                 {"center", V(0, 0.8, 0)},
                                 {"size", V(0.45, 1.6, 0.45)}});
                part("Base", "Cylinder", V(0, 0.03, 0), V(0.44, 0.03, 0.44), "#3a3530");
                part("Pole", "Cylinder", V(0, 0.82, 0), V(0.06, 0.78, 0.06), "#3a3530");
                part("Shade", "Cylinder", V(0, 1.66, 0), V(0.56, 0.17, 0.56), "#ffe4a0");
                parts.back()["components"][0]["shader"] = "Unlit";
                // Its pool of light on the floor: drawn, not lit.
                part("Glow", "Cylinder", V(0, 0.035, 0), V(2.6, 0.005, 2.6), "#ffd27a38");
                parts.back()["components"][0]["shader"] = "UnlitTransparent";
                parts.back()["components"][0]["castShadows"] = false;
                break;
            }
            default:
                break;
        }
        if (!comps.empty()) prop["components"] = comps;
        prop["children"] = parts;
        return prop;
    }

    // ---- the hub ----
    void BuildHub(Json& objects) {
        const MapObject* player = m_.Find(ObjectKind::Player);
        objects.push_back({{"name", "HubScript"},
                           {"components", Json::array({{{"type", "HubScript"},
                                                        {"player", Ref("Player")},
                                                        {"UI", Ref("HubUI")}}})}});
        objects.push_back(LightObject());
        Json rooms = Json::array();
        for (int r = 0; r < m_.height; ++r)
            for (int c = 0; c < m_.width; ++c) {
                Json room = RoomObject(c, r);
                // A stage, not a room of a labyrinth: no Room component or trigger.
                room.erase("layer");
                room["components"] = Json::array({{{"type", "StaticGeometry"}}});
                for (Json& child : room["children"])
                    if (child.contains("components") && child["components"][0]["type"] == "Wall")
                        child["components"].erase(0);
                rooms.push_back(room);
            }
        objects.push_back({{"name", "Stage"}, {"children", rooms}});
        objects.push_back(Instance("Player", "Player", ObjectPos(*player, 0), 180));
        objects.push_back(CameraObject(*player, Json::array({Ref("Player")})));
        objects.push_back({{"name", "HubUI"}, {"template", "HubUI"}});
    }

    const LevelMap& m_;
    const float S_;
    const float H_;
    Json doors_ = Json::array();
    Json exit_;
};

}  // namespace

engine::Json BuildLevelScene(const LevelMap& map) {
    return SceneBuilder(map).Run();
}

std::string LevelSceneText(const LevelMap& map) {
    return engine::serial::FormatContentJson(BuildLevelScene(map));
}

}  // namespace levelbuilder
