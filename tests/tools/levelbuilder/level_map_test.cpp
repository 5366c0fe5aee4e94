#include <gtest/gtest.h>

#include <string>

#include "tools/levelbuilder/level_map.h"
#include "tools/levelbuilder/level_scene.h"

namespace {

using levelbuilder::EdgeKind;
using levelbuilder::ParseLevelMap;

// A valid two-by-two level: the player starts north-west, the key lies
// south-east behind a door, the exit is on the east wall of the north-east room.
const char* kGood = R"(scene Level_T
map
+---+---+
|   .   E
+---+-D-+
|   |   |
+---+---+
end
player 0 0
zorelle 0 0 1 0
key 1 1
coin 1 0
)";

// Replaces the first occurrence of `from` in the good map.
std::string With(const std::string& from, const std::string& to) {
    std::string s = kGood;
    s.replace(s.find(from), from.size(), to);
    return s;
}

TEST(LevelMap, ReadsTheGridTheObjectsAndTheEdges) {
    auto r = ParseLevelMap(kGood);
    ASSERT_TRUE(r.map) << (r.errors.empty() ? "" : r.errors[0].message);
    const auto& m = *r.map;
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, 2);
    // Edges are looked up by column, then row. East(0, 0) is the '.' between the two northern
    // rooms, and South(1, 0) is the D below the north-east room.
    EXPECT_EQ(m.East(0, 0).kind, EdgeKind::Doorway);
    EXPECT_EQ(m.East(1, 0).kind, EdgeKind::Exit);
    EXPECT_EQ(m.South(1, 0).kind, EdgeKind::Door);
    EXPECT_EQ(m.South(0, 0).kind, EdgeKind::Closed);
    EXPECT_EQ(m.objects.size(), 4u);
    // Objects keep the order of their lines, so index 1 is zorelle, whose last two numbers are her
    // offset from the room's centre.
    EXPECT_FLOAT_EQ(m.objects[1].dx, 1.0f);
    EXPECT_EQ(m.objects[2].line, 11);
}

struct BadMap {
    const char* what;
    // Holds its own std::string, not a pointer, because some cases contain NUL bytes that would
    // end a C string early.
    std::string text;
    // The line the first error must name. It is 0 when the fault belongs to no line, as with a
    // missing zorelle, whereas a missing exit is charged to the "map" line, 2.
    int line;
    // Needs to be only a part of the error's text.
    const char* message;
};

class LevelMapRejects : public testing::TestWithParam<BadMap> {};

// Compares the first error alone, so a broken map may give further errors without failing its
// case.
TEST_P(LevelMapRejects, NamingTheLine) {
    const BadMap& bad = GetParam();
    auto r = ParseLevelMap(bad.text);
    EXPECT_FALSE(r.map);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].line, bad.line) << r.errors[0].message;
    EXPECT_NE(r.errors[0].message.find(bad.message), std::string::npos) << r.errors[0].message;
}

// Each case makes one edit, and its line number follows from it. Replacing the coin gives 12,
// adding one line after it gives 13, and a second added line gives 14. Adding lines below "scene"
// shifts the rest: four ignore lines take 2 to 5, so the monster is on 6. A row for two rooms
// needs nine characters, so "|   |  |" with eight is short. The byte cases pass an explicit length
// where the text holds a NUL, since the constructor would otherwise stop there.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelMapRejects,
    testing::Values(
        BadMap{"unknown object", With("coin 1 0", "ghost 1 0"), 12,
               "unknown object or setting 'ghost'"},
        BadMap{"two exits", With("|   |   |", "|   |   E"), 6, "a second exit"},
        BadMap{"no exit", With("|   .   E", "|   .   |"), 2, "no exit"},
        BadMap{"exit unreachable", With("|   .   E", "|   |   E"), 4, "the exit cannot be reached"},
        BadMap{"key unreachable", With("+---+-D-+", "+---+---+"), 11,
               "key in room 1 1 cannot be reached"},
        BadMap{"coin unreachable", With("coin 1 0", "coin 0 1"), 12,
               "coin in room 0 1 cannot be reached"},
        BadMap{"dead end blocks", With("|   .   E", "|   X   E"), 4, "the exit cannot be reached"},
        BadMap{"exit inside", With("+---+-D-+", "+---+-E-+"), 5,
               "the exit must be on an outer wall"},
        BadMap{"open outer wall", With("|   |   |", "    |   |"), 6,
               "an outer wall cannot be open"},
        BadMap{"unknown wall", With("+---+-D-+", "+---+-Q-+"), 5, "unknown wall '-Q-'"},
        BadMap{"short line", With("|   |   |", "|   |  |"), 6, "map line has 8 characters"},
        BadMap{"object outside", With("coin 1 0", "coin 2 0"), 12, "outside the 2x2 map"},
        BadMap{"off the floor", With("coin 1 0", "coin 1 0 4.5 0"), 12, "leaves the floor"},
        BadMap{"second key", With("coin 1 0", "key 1 0"), 12, "a second key"},
        BadMap{"second player", With("coin 1 0", "player 1 0"), 12, "a second player"},
        BadMap{"no companion", With("zorelle 0 0 1 0", ""), 0, "no zorelle"},
        BadMap{"bad monster kind", With("coin 1 0", "monster 1 0 kind=M_9"), 12,
               "unknown monster kind 'M_9'"},
        BadMap{"bad setting value", With("scene Level_T", "scene Level_T\nroom_size 50"), 2,
               "room_size takes"},
        BadMap{"no end", With("end\n", ""), 2, "no 'end' line"},
        BadMap{"prop in a doorway", With("coin 1 0", "coin 1 0\nshelf 0 0 3.5 0 rot=90"), 13,
               "shelf blocks the way through the east wall"},
        BadMap{"prop off the floor", With("coin 1 0", "coin 1 0\ntable 1 1 4 0"), 13,
               "table at 4 0 leaves the floor"},
        BadMap{"prop on an object", With("coin 1 0", "coin 1 0\nlamp 1 1 0.5 0"), 13,
               "lamp stands within 0.6 m of the key of line 11"},
        BadMap{"props overlap", With("coin 1 0", "coin 1 0\nshelf 0 1 0 4.3\nshelf 0 1 1 4.3"), 14,
               "shelf overlaps the shelf of line 13"},
        BadMap{"prop turned askew", With("coin 1 0", "coin 1 0\nrug 0 0 0 0 rot=45"), 13,
               "rot= takes 0, 90, 180 or 270"},
        BadMap{"arrow without a way", With("coin 1 0", "coin 1 0\ntutor 0 0 toward=UP"), 13,
               "unknown way 'UP'"},
        BadMap{"empty tutor area", With("coin 1 0", "coin 1 0\ntutor 0 0 area=1,1,0,0"), 13,
               "area= takes X0,Z0,X1,Z1"},
        // Room 0 1 is walled in: a monster would be sent there and never arrive.
        BadMap{"patrol room unreachable", With("coin 1 0", "coin 1 0\nmonster 1 1"), 13,
               "monster in room 1 1 cannot reach its patrol rooms 0 1"},
        BadMap{"no patrol room",
               With("scene Level_T",
                    "scene Level_T\nignore 0 0\nignore 1 0\nignore 0 1\nignore 1 1\nmonster 1 0"),
               6, "monster has no room to patrol"},
        BadMap{"scene name climbs out", With("scene Level_T", "scene ../../etc/Level_T"), 1,
               "a scene name is letters, digits, '_' and '-', not '../../etc/Level_T'"},
        BadMap{"scene name is a path", With("scene Level_T", "scene /tmp/Level_T"), 1,
               "a scene name is letters, digits"},
        BadMap{"nul byte", With("coin 1 0", std::string("coin 1 0\0", 9)), 12,
               "the map is not text: byte 0x00 at column 9"},
        BadMap{"not utf8", With("|   |   |", "|   |\xff  |"), 6,
               "the map is not text: byte 0xff at column 6"},
        BadMap{"cut utf8", std::string(kGood) + "\xc3", 13, "the map is not text: byte 0xc3"},
        BadMap{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 1,
               "the map is not text: byte 0x89 at column 1"}),
    [](const testing::TestParamInfo<BadMap>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so "two
        // exits" becomes "two_exits" and no two cases may share a description.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(LevelMap, MonstersPatrolEveryRoomThatIsNotIgnored) {
    // Ignoring the walled-in room leaves the monster the rooms it can reach.
    auto r = ParseLevelMap(With("coin 1 0", "coin 1 0\nmonster 1 1\nignore 0 1"));
    // The streamed text is evaluated only when the assertion fails, so errors[0] is not read on
    // the good path. Success also shows that an ignore line counts for a monster written above it.
    ASSERT_TRUE(r.map) << r.errors[0].message;
    // A monster standing in the walled-in room reaches none of the others.
    r = ParseLevelMap(With("coin 1 0", "coin 1 0\nmonster 0 1"));
    ASSERT_FALSE(r.map);
    // One error covers all the rooms the monster cannot reach. Its own room, 0 1, is missing from
    // the list because it is already there.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].message.find("patrol rooms 0 0, 1 0, 1 1"), std::string::npos)
        << r.errors[0].message;
}

// The parser goes on after a bad object line, so an author sees both mistakes in one run.
TEST(LevelMap, ReportsEveryBadObjectLine) {
    auto r = ParseLevelMap(With("coin 1 0", "ghost 1 0\nspook 0 0"));
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].line, 12);
    EXPECT_EQ(r.errors[1].line, 13);
    EXPECT_EQ(levelbuilder::FormatError("T.map", r.errors[1]),
              "T.map:13: unknown object or setting 'spook'");
}

TEST(LevelMap, MonstersAndTutorialsAreKnownObjects) {
    // Room 0 1 has to be ignored here, or the monster in room 1 1 would be refused for a patrol
    // room it cannot reach.
    auto r = ParseLevelMap(With("coin 1 0",
                                "coin 1 0\nmonster 1 1 kind=M_3\ntutor 0 0 stop "
                                "finish\ncrate 1 0 1 1\nignore 0 1"));
    ASSERT_TRUE(r.map) << r.errors[0].message;
    // The player, zorelle, key and coin take indices 0 to 3, so the monster is 4 and the tutor is
    // 5.
    EXPECT_EQ(r.map->objects[4].monsterKind, "M_3");
    EXPECT_TRUE(r.map->objects[5].stop);
    EXPECT_TRUE(r.map->objects[5].finish);
}

TEST(LevelScene, SharedWallsPairAndAreBuiltOnce) {
    auto r = ParseLevelMap(kGood);
    ASSERT_TRUE(r.map);
    const engine::Json scene = levelbuilder::BuildLevelScene(*r.map);
    // Points into the scene, which must therefore outlive it.
    const engine::Json* labyrinth = nullptr;
    for (const auto& o : scene["objects"])
        if (o["name"] == "Labyrinth") labyrinth = &o;
    ASSERT_TRUE(labyrinth);
    const auto& rooms = (*labyrinth)["children"];
    ASSERT_EQ(rooms.size(), 4u);
    // Room_0_0's east wall builds the doorway; Room_1_0's west wall is its hidden twin.
    const auto& east = rooms[0]["children"][2];
    // Rooms come row by row, so index 1 is the room east of index 0. Within a room, child 1 is the
    // left wall and child 2 the right wall.
    const auto& west = rooms[1]["children"][1];
    EXPECT_EQ(east["name"], "Wall_Right");
    EXPECT_EQ(west["name"], "Wall_Left");
    // The twins name each other by full object path, so renaming a room or a wall in the builder
    // must change both sides.
    EXPECT_EQ(east["components"][0]["BroWall"], "Labyrinth/Room_1_0/Wall_Left");
    EXPECT_EQ(west["components"][0]["BroWall"], "Labyrinth/Room_0_0/Wall_Right");
    EXPECT_TRUE(east.contains("children"));
    EXPECT_FALSE(west.contains("children"));
    EXPECT_EQ(west["components"][0]["Hide"], true);
    // The hidden twin has no children of its own, yet it lists the same door objects as the wall
    // that builds them.
    EXPECT_EQ(east["components"][0]["doorObjects"], west["components"][0]["doorObjects"]);
}

// Furniture comes out where the map puts it: solid props with static colliders
// (in the nav mesh), a shelf on "Block" as a sight and fog blocker, a rug drawn
// only; each room's props merged as one piece of static geometry.
TEST(LevelScene, PropsStandWhereTheMapPutsThemAndOnlyShelvesBlockSight) {
    auto r =
        ParseLevelMap(With("coin 1 0",
                           "coin 1 0\nshelf 0 0 -2 4.3\nrug 0 0 -1 -2\ntable 1 0 0 3.3\nlamp 1 0 "
                           "-4.3 -4.3"));
    ASSERT_TRUE(r.map) << r.errors[0].message;
    const engine::Json scene = levelbuilder::BuildLevelScene(*r.map);
    const engine::Json* props = nullptr;
    for (const auto& o : scene["objects"])
        if (o["name"] == "Props") props = &o;
    ASSERT_TRUE(props);
    // Rooms without furniture get no group, so index 0 is room 0 0 and index 1 is room 1 0.
    ASSERT_EQ((*props)["children"].size(), 2u);  // the two rooms with furniture
    // An object with no components at all counts as not having the type, so the helper also works
    // on bare objects.
    auto has = [](const engine::Json& o, const char* type) {
        if (!o.contains("components")) return false;
        for (const auto& c : o["components"])
            if (c["type"] == type) return true;
        return false;
    };
    for (const auto& room : (*props)["children"]) EXPECT_TRUE(has(room, "StaticGeometry"));
    const auto& shelf = (*props)["children"][0]["children"][0];
    const auto& rug = (*props)["children"][0]["children"][1];
    const auto& table = (*props)["children"][1]["children"][0];
    const auto& lamp = (*props)["children"][1]["children"][1];
    // The map's two offsets become x and z, with y on the floor: "-2 4.3" gives -2, 0, 4.3.
    EXPECT_EQ(shelf["position"], engine::Json::array({-2.0, 0.0, 4.3}));
    EXPECT_EQ(shelf["layer"], "Block");
    EXPECT_TRUE(has(shelf, "BoxCollider") && has(shelf, "VisionBlockComponent"));
    EXPECT_FALSE(has(rug, "BoxCollider"));
    for (const auto* solid : {&table, &lamp}) {
        EXPECT_TRUE(has(*solid, "BoxCollider"));
        // The key must be absent, not merely set to some layer other than "Block".
        EXPECT_FALSE(solid->contains("layer")) << "low props do not block sight";
        EXPECT_FALSE(has(*solid, "VisionBlockComponent"));
    }
}

// A tutorial trigger's volume can be a rectangle of its room and its arrow a
// way along the floor.
TEST(LevelScene, TutorTriggersTakeTheirAreaAndTheirArrowsWay) {
    auto r = ParseLevelMap(
        With("coin 1 0", "coin 1 0\ntutor 0 0 1 0 stop toward=S area=-2,-4,4,2 text=Go on"));
    ASSERT_TRUE(r.map) << r.errors[0].message;
    const engine::Json scene = levelbuilder::BuildLevelScene(*r.map);
    const engine::Json* tutor = nullptr;
    for (const auto& o : scene["objects"])
        if (o["name"] == "Tutor_1") tutor = &o;
    ASSERT_TRUE(tutor);
    const auto& box = (*tutor)["components"][1];
    // The area runs from x -2 to 4 and z -4 to 2 around the room's centre, so its middle is 1, -1
    // and its size 6 by 6. Subtracting the trigger's spot, 1, 0, leaves 0, -1. The height of 3
    // with its centre at 1.5 rests the box on the floor.
    EXPECT_EQ(box["type"], "BoxCollider");
    // Offsets from the trigger's spot, 1 m east of the room's centre.
    EXPECT_EQ(box["center"], engine::Json::array({0.0, 1.5, -1.0}));
    EXPECT_EQ(box["size"], engine::Json::array({6.0, 3.0, 6.0}));
    const auto& arrow = (*tutor)["overrides"]["Arrow"];
    // toward=S appears as the turn of 180 about y.
    EXPECT_EQ(arrow["rotation"], engine::Json::array({-90.0, 180.0, 0.0}));
    // The text keeps its space, so the value does not end at the first blank as the other options
    // do.
    EXPECT_EQ((*tutor)["components"][0]["text"], "Go on");
}

}  // namespace
