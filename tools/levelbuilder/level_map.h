#pragma once
// The compact level map: a text file under content/levels/ that the level
// builder turns into a level scene. The format, line by line (# starts a
// comment, blank lines are skipped):
//
//   scene Level_1            the scene's name (required): letters, digits, '_', '-'
//                            (it names the scene file, so never a path)
//   kind level               "level" (default) or "hub" (a one-room stage)
//   room_size 10             edge of a square room [Units: m] [Range: 6..30], default 10
//   wall_height 3            [Units: m] [Range: 2.5..8], default 3
//   floor_color #9aa3ad      per-level colours, "#rrggbb": the floor,
//   wall_color #d8d2c4       the walls,
//   trim_color #6b4a2f       the door frames and the furniture's wood
//   ignore 2 0               the room at column 2, row 0 is left out of monster patrols
//   map                      the room grid, seen from above, north (+Z) up, until "end"
//   +---+---+---+
//   |     D   X
//   +-.-+---+-E-+            (…)
//   end
//   player 0 0               objects: KIND COLUMN ROW [DX DZ] [FLAGS]
//   coin 1 0 2.5 -1          DX, DZ: offset from the room's centre [Units: m]
//   monster 2 1 kind=M_2
//
// The grid: rows of rooms drawn as 2*Height+1 lines of 4*width+1 characters.
// Even lines hold corners ('+') and the horizontal edges (3 characters each),
// odd lines the vertical edges (1 character) and the room interiors (3 blanks).
// An edge is:
//   closed   '|' or "---"       a solid wall
//   open     ' ' or "   "       no wall: the two rooms join
//   doorway  '.' or "-.-"       a wall with an open door frame
//   door     'D' or "-D-"       a wall with a swinging door in its frame
//   dead end 'X' or "-X-"       a closed wall showing a bricked-up frame
//   exit     'E' or "-E-"       the exit door; outer walls only, exactly one
// Outer walls are closed, dead ends or the exit. Column 0 is the west (-X)
// column, row 0 the north (+Z) row.
//
// Objects: player, zorelle (exactly one each), key (at most one), coin, crate
// (a block item the player pushes), monster (flag kind=M_1..M_5, default M_1),
// tutor (a tutorial trigger; flags stop and finish; toward=N|NE|E|SE|S|SW|W|NW lays
// its arrow flat on the floor pointing the way to go; area=X0,Z0,X1,Z1 makes its
// volume that rectangle of the room (offsets from the room's centre) instead of
// 3 m around the spot; and last on the line text=WORDS..., the line its slow
// motion shows: "tutor 0 0 0 -3.5 stop toward=E text=Drag to run.").
//
// Furniture, from a small set of procedural props: shelf (a tall bookcase that
// blocks sight and the fog), table (with two stools), rug (flat, walked over),
// lamp (a floor lamp with its pool of light). Each takes rot=0|90|180|270, the
// turn about up (0: the prop faces south, a shelf's back to the north wall).
// Solid props stand where they are drawn: their colliders are in the navigation
// mesh. A prop must stay on its floor, clear of every way through its room's
// walls (a lane of 1.6 m into the room across each open edge, doorway, door and
// exit, with 0.6 m to spare either side) and 0.6 m clear of every other object.
//
// A map is UTF-8 text: a control character other than tab and line ends, or
// a byte that is not UTF-8, is reported (with its line) before anything else.
//
// Checks, each reported with the line it concerns: unknown settings and
// objects, malformed grid lines and edges, objects outside the grid or off
// the floor, missing or doubled player, companion or exit, a second key, and
// an exit, key, coin or companion that cannot be reached from the player's
// room, and monsters that cannot patrol: every room not ignored is a patrol
// room of every monster, so each must be reachable from every monster's room,
// and a level with monsters needs at least one. Reachability is decided on the
// room grid: rooms join through open edges, doorways and doors (not through
// closed walls or dead ends); doors count as passable whatever their state.
// Positions inside a room are not checked against furniture (the committed
// levels are also checked on their navigation mesh, by the game's tests).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"

namespace levelbuilder {

enum class EdgeKind { Closed, Open, Doorway, Door, DeadEnd, Exit };
constexpr auto EnumNamesOf(EdgeKind) {
    using enum EdgeKind;
    return engine::EnumNames<EdgeKind>("EdgeKind", {{Closed, "closed"},
                                                    {Open, "open"},
                                                    {Doorway, "doorway"},
                                                    {Door, "door"},
                                                    {DeadEnd, "dead end"},
                                                    {Exit, "exit"}});
}
using engine::ToString;
// Rooms on the two sides of such an edge are connected.
bool IsPassable(EdgeKind kind);

struct Edge {
    EdgeKind kind = EdgeKind::Closed;
    int line = 0;  // the map line it was read from
};

enum class ObjectKind {
    Player,
    Zorelle,
    Key,
    Coin,
    Crate,
    Monster,
    Tutor,
    Shelf,
    Table,
    Rug,
    Lamp
};
constexpr auto EnumNamesOf(ObjectKind) {
    using enum ObjectKind;
    return engine::EnumNames<ObjectKind>("ObjectKind", {{Player, "player"},
                                                        {Zorelle, "zorelle"},
                                                        {Key, "key"},
                                                        {Coin, "coin"},
                                                        {Crate, "crate"},
                                                        {Monster, "monster"},
                                                        {Tutor, "tutor"},
                                                        {Shelf, "shelf"},
                                                        {Table, "table"},
                                                        {Rug, "rug"},
                                                        {Lamp, "lamp"}});
}

struct MapObject {
    ObjectKind kind = ObjectKind::Coin;
    int column = 0;
    int row = 0;
    float dx = 0;                     // [Units: m] east of the room's centre
    float dz = 0;                     // [Units: m] north of the room's centre
    std::string monsterKind = "M_1";  // monsters only
    bool stop = false;                // tutorial triggers only: slow motion
    bool finish = false;              // tutorial triggers only: finishes the tutorial
    std::string text;  // tutorial triggers only: the line its slow motion shows; may be empty
    // Tutorial triggers only: the arrow's way on the floor (unit x east, z north), or none.
    std::optional<std::array<float, 2>> toward;
    // Tutorial triggers only: the volume as a rectangle of the room (x0, z0, x1, z1), or none.
    std::optional<std::array<float, 4>> area;
    int rot = 0;  // props only: degrees about up, a multiple of 90
    int line = 0;
};

struct LevelSettings {
    std::string scene;
    bool hub = false;
    float roomSize = 10;
    float wallHeight = 3;
    std::string floorColor = "#9aa3ad";
    std::string wallColor = "#d8d2c4";
    std::string trimColor = "#6b4a2f";
    struct Cell {
        int column = 0;
        int row = 0;
        int line = 0;
    };
    std::vector<Cell> ignore;  // rooms left out of monster patrols
};

struct LevelMap {
    LevelSettings settings;
    int width = 0;   // rooms along X
    int height = 0;  // rooms along Z
    // horizontal[r][c]: the edge on the north side of row r, column c (r = height: the south
    // border).
    std::vector<std::vector<Edge>> horizontal;
    // vertical[r][c]: the edge on the west side of column c in row r (c = width: the east border).
    std::vector<std::vector<Edge>> vertical;
    std::vector<MapObject> objects;

    // The edges around a room.
    const Edge& North(int c, int r) const { return horizontal[r][c]; }
    const Edge& South(int c, int r) const { return horizontal[r + 1][c]; }
    const Edge& West(int c, int r) const { return vertical[r][c]; }
    const Edge& East(int c, int r) const { return vertical[r][c + 1]; }
    const MapObject* Find(ObjectKind kind) const;
};

bool IsProp(ObjectKind kind);
// A prop's footprint on the floor, turned by its rot: half its extent east and north [Units: m].
std::array<float, 2> PropHalfExtents(const MapObject& prop);

struct MapError {
    int line = 0;  // 1-based; 0 when the problem is the file as a whole
    std::string message;
};

struct ParseResult {
    std::optional<LevelMap> map;   // set only when there are no errors
    std::vector<MapError> errors;  // in line order
};

// Reads and checks a map.
ParseResult ParseLevelMap(std::string_view text);

// "file:line: message" (or "file: message" for line 0).
std::string FormatError(const std::string& source, const MapError& error);

}  // namespace levelbuilder
