/*
 * Turns the text of a level map into a checked LevelMap or a list of errors with their line
 * numbers. A Parser used for a single run works in stages over shared state: it checks the bytes,
 * reads settings and objects while setting the drawn grid aside, turns the grid into wall edges,
 * checks where objects stand, and last checks what can be reached. Errors pile up within a stage,
 * but a later stage runs only if there are none so far, so it can rely on what the earlier ones
 * established. The map is handed out only when no error was found.
 */
#include "tools/levelbuilder/level_map.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>
#include <sstream>

namespace levelbuilder {

// Tells whether one can walk from room to room through an edge. Exit is left out because no room
// lies behind it: Reach must stop there, and checks that care about the exit name it themselves.
bool IsPassable(EdgeKind kind) {
    return kind == EdgeKind::Open || kind == EdgeKind::Doorway || kind == EdgeKind::Door;
}

// Props follow rules of their own: they alone take rot=, CheckProp replaces the plain offset limit
// for them, and a hub may hold them beside its player.
bool IsProp(ObjectKind kind) {
    return kind == ObjectKind::Shelf || kind == ObjectKind::Table || kind == ObjectKind::Rug ||
           kind == ObjectKind::Lamp;
}

// Half the floor space a prop takes along x and z, in metres. Kinds that are not props get zeros.
std::array<float, 2> PropHalfExtents(const MapObject& prop) {
    std::array<float, 2> h{0, 0};
    switch (prop.kind) {
        case ObjectKind::Shelf:
            h = {0.9f, 0.3f};
            break;
        case ObjectKind::Table:  // with a stool at either end
            h = {1.3f, 0.45f};
            break;
        case ObjectKind::Rug:
            h = {1.5f, 1.0f};
            break;
        case ObjectKind::Lamp:
            h = {0.25f, 0.25f};
            break;
        default:
            break;
    }
    // A quarter turn swaps the sides: a shelf of 0.9 by 0.3 becomes 0.3 by 0.9. At 0 and 180
    // degrees the box is the same, and the parser admits no other angles.
    if (prop.rot == 90 || prop.rot == 270) std::swap(h[0], h[1]);
    return h;
}

// Returns the first object of the kind in file order, or null. The pointer leads into objects, so
// it must not be kept across a change of that vector.
const MapObject* LevelMap::Find(ObjectKind kind) const {
    for (const MapObject& o : objects)
        if (o.kind == kind) return &o;
    return nullptr;
}

std::string FormatError(const std::string& source, const MapError& error) {
    if (error.line <= 0) return fmt::format("{}: {}", source, error.message);
    return fmt::format("{}:{}: {}", source, error.line, error.message);
}

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole word must be a number: "3x" is refused, though out already holds 3 by then, so callers
// must go by the return value.
bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(const std::string& s, float& out) {
    // from_chars for floats is there in g++ 12; it also refuses "1e", "nan" words.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars reads the words inf and nan as numbers, so isfinite turns them away. A NaN would
    // otherwise slip through ReadNumber's range test, where both comparisons with it are false.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The cast matters because isxdigit is undefined for negative values, which a plain char can hold
// for bytes above 0x7F.
bool IsColor(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return false;
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Serves both the horizontal and the upright walls, so it takes '-' and '|' alike as closed. On an
// unknown character it returns false and leaves out as it was.
bool EdgeFromChar(char c, EdgeKind& out) {
    switch (c) {
        case '|':
        case '-':
            out = EdgeKind::Closed;
            return true;
        case ' ':
            out = EdgeKind::Open;
            return true;
        case '.':
            out = EdgeKind::Doorway;
            return true;
        case 'D':
            out = EdgeKind::Door;
            return true;
        case 'X':
            out = EdgeKind::DeadEnd;
            return true;
        case 'E':
            out = EdgeKind::Exit;
            return true;
        default:
            return false;
    }
}

// The scene's file name in the scenes folder: a plain name, never a path.
bool IsSceneName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// A line of the drawn grid, kept untrimmed because its spaces mean open walls and its length gives
// the map's width, with its line number in the file for errors.
struct GridLine {
    std::string text;
    int line = 0;
};

// Good for one Run, which moves the map and the errors out. It holds only a view of the text,
// which must outlive it.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParseResult Run() {
        if (IsText()) ReadLines();
        if (errors_.empty()) ReadGrid();
        if (errors_.empty()) CheckObjects();
        if (errors_.empty()) CheckReachable();
        ParseResult result;
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const MapError& a, const MapError& b) { return a.line < b.line; });
        result.errors = std::move(errors_);
        if (result.errors.empty()) result.map = std::move(map_);
        return result;
    }

  private:
    void Error(int line, std::string message) { errors_.push_back({line, std::move(message)}); }

    // A map is UTF-8 text without control characters other than tabs and line
    // ends: anything else (an image, a binary saved under a .map name) is
    // refused at its first offending byte instead of being read as rooms.
    bool IsText() {
        // The column counts characters, not bytes: it goes up once per loop round while i jumps
        // over a whole UTF-8 sequence.
        int line = 1, column = 1;
        for (size_t i = 0; i < text_.size(); ++column) {
            const auto c = static_cast<unsigned char>(text_[i]);
            // The lead byte tells the length of the sequence; 0 marks a byte that cannot start
            // one, such as a stray continuation byte.
            size_t length = c < 0x80             ? 1
                            : (c & 0xE0) == 0xC0 ? 2
                            : (c & 0xF0) == 0xE0 ? 3
                            : (c & 0xF8) == 0xF0 ? 4
                                                 : 0;
            if (length > 1 && (c == 0xC0 || c == 0xC1 || c > 0xF4))
                length = 0;  // overlong, too big
            // Each following byte must be there and look like 10xxxxxx. A sequence cut off by the
            // end of the text fails as well, and setting length to 0 also ends the loop.
            for (size_t k = 1; length > 1 && k < length; ++k)
                if (i + k >= text_.size() ||
                    (static_cast<unsigned char>(text_[i + k]) & 0xC0) != 0x80)
                    length = 0;
            const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
            if (length == 0 || control || c == 0x7F) {
                Error(line,
                      fmt::format("the map is not text: byte 0x{:02x} at column {}", c, column));
                return false;
            }
            // The loop's own ++column then makes this 1 for the first character of the next line.
            if (c == '\n') ++line, column = 0;
            i += length;
        }
        return true;
    }

    void ReadLines() {
        std::istringstream in{std::string(text_)};
        std::string raw;
        int n = 0;
        bool inGrid = false, sawGrid = false, sawScene = false;
        while (std::getline(in, raw)) {
            ++n;
            // Without this, files with CRLF line ends would have grid lines one character too long
            // for the 4 per room plus 1 rule.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // Inside the grid nothing is trimmed and '#' starts no comment. Only a line whose
            // single word is "end" closes it; even blank lines are kept and count as map lines.
            if (inGrid) {
                if (Words(raw) == std::vector<std::string>{"end"}) {
                    inGrid = false;
                    continue;
                }
                grid_.push_back({raw, n});
                continue;
            }
            std::string_view line = raw;
            if (auto hash = line.find('#'); hash != std::string_view::npos) {
                // A colour value is the one place a '#' is not a comment.
                const auto w = Words(line.substr(0, hash));
                // The '#' belongs to a colour only if a colour setting is the one word before it:
                // "room_size 12 # big" is cut, "floor_color #a0b0c0" is kept whole. A colour line
                // therefore takes no comment after its value.
                const bool colour = w.size() == 1 && (w[0] == "floor_color" ||
                                                      w[0] == "wall_color" || w[0] == "trim_color");
                if (!colour) line = line.substr(0, hash);
            }
            auto w = Words(line);
            if (w.empty()) continue;
            const std::string& head = w[0];
            if (head == "map") {
                // The second grid's lines land in grid_ behind the first's, but this error keeps
                // ReadGrid from ever reading the mix.
                if (sawGrid) Error(n, "a second map");
                inGrid = sawGrid = true;
                gridLine_ = n;
            } else if (head == "scene") {
                if (w.size() != 2)
                    Error(n, "scene takes one name");
                else if (!IsSceneName(w[1]))
                    Error(n, "a scene name is letters, digits, '_' and '-', not '" + w[1] + "'");
                else
                    map_.settings.scene = w[1];
                // Set for a bad name too, so that the line gives one error and not "no scene name"
                // on top.
                sawScene = true;
            } else if (head == "kind") {
                if (w.size() != 2 || (w[1] != "level" && w[1] != "hub"))
                    Error(n, "kind is 'level' or 'hub'");
                else
                    map_.settings.hub = w[1] == "hub";
            } else if (head == "room_size") {
                ReadNumber(w, n, 6, 30, map_.settings.roomSize);
            } else if (head == "wall_height") {
                ReadNumber(w, n, 2.5f, 8, map_.settings.wallHeight);
            } else if (head == "floor_color" || head == "wall_color" || head == "trim_color") {
                if (w.size() != 2 || !IsColor(w[1]))
                    Error(n, head + " takes a colour #rrggbb");
                else
                    (head == "floor_color"  ? map_.settings.floorColor
                     : head == "wall_color" ? map_.settings.wallColor
                                            : map_.settings.trimColor) = w[1];
            } else if (head == "ignore") {
                int c = 0, r = 0;
                if (w.size() != 3 || !ParseInt(w[1], c) || !ParseInt(w[2], r))
                    Error(n, "ignore takes a column and a row");
                else
                    map_.settings.ignore.push_back({c, r, n});
            } else {
                // Any word that is not a setting must name an object kind.
                const auto kind = engine::FromString<ObjectKind>(head);
                if (!kind) {
                    Error(n, fmt::format("unknown object or setting '{}'", head));
                    continue;
                }
                ReadObject(*kind, w, n);
            }
        }
        // Reported at the "map" line, since the rest of the file was taken for grid lines and has
        // no better place to point to.
        if (inGrid) Error(gridLine_, "the map has no 'end' line");
        if (!sawGrid) Error(0, "no map");
        if (!sawScene) Error(0, "no scene name");
    }

    // Both limits are allowed values. On an error the setting keeps its default.
    void ReadNumber(const std::vector<std::string>& w, int n, float lo, float hi, float& out) {
        float v = 0;
        if (w.size() != 2 || !ParseFloat(w[1], v) || v < lo || v > hi)
            Error(n, fmt::format("{} takes a number from {} to {}", w[0], lo, hi));
        else
            out = v;
    }

    // Reads an object line: kind, column, row, then optionally an offset dx dz from the room's
    // middle, then flags. Without a valid room the object is dropped; after a bad flag it is still
    // stored, but the error stops the later stages.
    void ReadObject(ObjectKind kind, const std::vector<std::string>& w, int n) {
        MapObject o;
        o.kind = kind;
        o.line = n;
        if (w.size() < 3 || !ParseInt(w[1], o.column) || !ParseInt(w[2], o.row)) {
            Error(n, fmt::format("{} needs a column and a row", w[0]));
            return;
        }
        size_t i = 3;
        // The offset counts only as a pair. If just the first word is a number, i stays at 3 and
        // the loop below reports that number as an unknown flag.
        if (w.size() >= 5 && ParseFloat(w[3], o.dx) && ParseFloat(w[4], o.dz)) i = 5;
        for (; i < w.size(); ++i) {
            const std::string& f = w[i];
            if (kind == ObjectKind::Monster && f.rfind("kind=", 0) == 0) {
                static const char* kinds[] = {"M_1", "M_2", "M_3", "M_4", "M_5"};
                o.monsterKind = f.substr(5);
                if (std::find(std::begin(kinds), std::end(kinds), o.monsterKind) == std::end(kinds))
                    Error(n, fmt::format("unknown monster kind '{}' (M_1 to M_5)", o.monsterKind));
            } else if (kind == ObjectKind::Tutor && f == "stop") {
                o.stop = true;
            } else if (kind == ObjectKind::Tutor && f == "finish") {
                o.finish = true;
            } else if (kind == ObjectKind::Tutor && f.rfind("toward=", 0) == 0) {
                // Directions on the floor with north along +z. The diagonals use 0.7071, about the
                // square root of a half, so that they are as long as the straight ones.
                static const std::pair<const char*, std::array<float, 2>> ways[] = {
                    {"N", {0, 1}},  {"NE", {0.7071f, 0.7071f}},
                    {"E", {1, 0}},  {"SE", {0.7071f, -0.7071f}},
                    {"S", {0, -1}}, {"SW", {-0.7071f, -0.7071f}},
                    {"W", {-1, 0}}, {"NW", {-0.7071f, 0.7071f}}};
                const std::string way = f.substr(7);
                for (const auto& [name, v] : ways)
                    if (way == name) o.toward = v;
                if (!o.toward) Error(n, fmt::format("unknown way '{}' (N, NE, E ... NW)", way));
            } else if (kind == ObjectKind::Tutor && f.rfind("area=", 0) == 0) {
                std::array<float, 4> a{};
                std::istringstream parts(f.substr(5));
                std::string piece;
                int k = 0;
                bool ok = true;
                // The k < 4 test comes first, so a fifth number ends the loop with ok false
                // instead of being written past the array. Too few numbers leave k below 4 and are
                // caught after the loop.
                while (ok && std::getline(parts, piece, ','))
                    ok = k < 4 && ParseFloat(piece, a[k++]);
                if (!ok || k != 4 || a[0] >= a[2] || a[1] >= a[3])
                    Error(n, "area= takes X0,Z0,X1,Z1 with X0 < X1 and Z0 < Z1");
                else
                    o.area = a;
            } else if (IsProp(kind) && f.rfind("rot=", 0) == 0) {
                if (!ParseInt(f.substr(4), o.rot) || o.rot < 0 || o.rot >= 360 || o.rot % 90 != 0)
                    Error(n, "rot= takes 0, 90, 180 or 270");
            } else if (kind == ObjectKind::Tutor && f.rfind("text=", 0) == 0) {
                // The line's last flag: the words after it, joined by single spaces.
                o.text = f.substr(5);
                // This uses up the remaining words, so the outer loop ends here too and a flag
                // written after text= becomes part of the text.
                for (++i; i < w.size(); ++i) o.text += " " + w[i];
                if (o.text.empty()) Error(n, "tutor's text= needs the line to show");
            } else {
                Error(n, fmt::format("{} does not take '{}'", w[0], f));
            }
        }
        map_.objects.push_back(o);
    }

    // Turns the drawn lines into edges. H rows of rooms take 2H + 1 lines, wall lines and room
    // lines in turn, and W rooms take 4W + 1 characters: 3 by 2 rooms are 5 lines of 13
    // characters.
    void ReadGrid() {
        const int lines = static_cast<int>(grid_.size());
        if (lines < 3 || lines % 2 == 0) {
            Error(gridLine_,
                  fmt::format("the map needs an odd number of lines, at least 3 (has {})", lines));
            return;
        }
        const std::string& top = grid_[0].text;
        if (top.size() < 5 || (top.size() - 1) % 4 != 0) {
            Error(grid_[0].line, "a map line is 4 characters per room plus 1");
            return;
        }
        map_.width = static_cast<int>(top.size() - 1) / 4;
        map_.height = lines / 2;
        const int W = map_.width, H = map_.height;
        // There is one more row of horizontal edges than rows of rooms, and one more upright edge
        // per row than rooms in it. Neighbouring rooms share the edge between them.
        map_.horizontal.assign(H + 1, std::vector<Edge>(W));
        map_.vertical.assign(H, std::vector<Edge>(W + 1));
        for (int i = 0; i < lines; ++i) {
            const GridLine& g = grid_[i];
            // ReadEdgeLine and ReadRoomLine index up to character 4W without a check of their own,
            // so a line of another length must not get to them.
            if (static_cast<int>(g.text.size()) != 4 * W + 1) {
                Error(g.line, fmt::format("map line has {} characters, the first has {}",
                                          g.text.size(), 4 * W + 1));
                continue;
            }
            if (i % 2 == 0)
                ReadEdgeLine(g, i / 2);
            else
                ReadRoomLine(g, i / 2);
        }
        // Edges that could not be read still hold their defaults, and the checks below would
        // report follow-up errors about them.
        if (!errors_.empty()) return;
        // Outer walls: closed, dead ends or the exit.
        int exits = 0;
        auto outer = [&](const Edge& e) {
            if (e.kind == EdgeKind::Open || e.kind == EdgeKind::Doorway || e.kind == EdgeKind::Door)
                Error(e.line, fmt::format("an outer wall cannot be {}", ToString(e.kind)));
        };
        for (int c = 0; c < W; ++c) {
            outer(map_.horizontal[0][c]);
            outer(map_.horizontal[H][c]);
        }
        for (int r = 0; r < H; ++r) {
            outer(map_.vertical[r][0]);
            outer(map_.vertical[r][W]);
        }
        // Counts exits on outer walls only. Testing for exactly 2 reports surplus exits once,
        // however many there are.
        auto exit = [&](const Edge& e, bool isOuter) {
            if (e.kind != EdgeKind::Exit) return;
            if (!isOuter)
                Error(e.line, "the exit must be on an outer wall");
            else if (++exits == 2)
                Error(e.line, "a second exit (a level has one)");
        };
        for (int r = 0; r <= H; ++r)
            for (int c = 0; c < W; ++c) exit(map_.horizontal[r][c], r == 0 || r == H);
        for (int r = 0; r < H; ++r)
            for (int c = 0; c <= W; ++c) exit(map_.vertical[r][c], c == 0 || c == W);
        if (exits == 0 && !map_.settings.hub) Error(gridLine_, "the map has no exit");
        if (exits > 0 && map_.settings.hub) Error(gridLine_, "a hub has no exit");
    }

    // Corners stand at every fourth character with three wall characters between them: in
    // "+---+-D-+" the first room's wall is closed and the second's has a door. Columns in messages
    // count from 1, hence the + 1 and + 2.
    void ReadEdgeLine(const GridLine& g, int r) {
        for (int c = 0; c <= map_.width; ++c)
            if (g.text[4 * c] != '+')
                Error(g.line, fmt::format("expected '+' at column {}", 4 * c + 1));
        for (int c = 0; c < map_.width; ++c) {
            const std::string seg = g.text.substr(4 * c + 1, 3);
            EdgeKind kind = EdgeKind::Closed;
            const bool plain = seg == "---" || seg == "   ";
            // This sets kind as a side effect when the middle character is known. A wall of three
            // blanks fails the '-' tests here and gets its kind from the next line.
            const bool marked = seg[0] == '-' && seg[2] == '-' && EdgeFromChar(seg[1], kind);
            if (plain) EdgeFromChar(seg[0], kind);
            if (!plain && !marked) {
                Error(g.line, fmt::format("unknown wall '{}' at column {}", seg, 4 * c + 2));
                continue;
            }
            map_.horizontal[r][c] = {kind, g.line};
        }
    }

    void ReadRoomLine(const GridLine& g, int r) {
        for (int c = 0; c <= map_.width; ++c) {
            EdgeKind kind = EdgeKind::Closed;
            const char ch = g.text[4 * c];
            // EdgeFromChar would take '-' as closed, but in an upright wall it is a drawing
            // mistake, so it is refused first.
            if (ch == '-' || !EdgeFromChar(ch, kind)) {
                Error(g.line, fmt::format("unknown wall '{}' at column {}", ch, 4 * c + 1));
                continue;
            }
            map_.vertical[r][c] = {kind, g.line};
        }
        for (int c = 0; c < map_.width; ++c)
            if (g.text.substr(4 * c + 1, 3) != "   ")
                Error(
                    g.line,
                    fmt::format("a room's inside is blank (column {}); place objects below the map",
                                4 * c + 2));
    }

    bool InGrid(int c, int r) const {
        return c >= 0 && r >= 0 && c < map_.width && r < map_.height;
    }

    void CheckObjects() {
        // The offset limit for objects that are not props: a 12 m room allows 5.25 m from its
        // middle either way.
        const float half = map_.settings.roomSize * 0.5f - 0.75f;  // off the walls
        int players = 0, companions = 0, keys = 0;
        for (const MapObject& o : map_.objects) {
            // Later checks use the room to index edges and the seen array, so an object outside
            // the grid gets no further checks.
            if (!InGrid(o.column, o.row)) {
                Error(o.line,
                      fmt::format("{} at room {} {} is outside the {}x{} map", ToString(o.kind),
                                  o.column, o.row, map_.width, map_.height));
                continue;
            }
            if (IsProp(o.kind)) {
                CheckProp(o);
            } else if (std::abs(o.dx) > half || std::abs(o.dz) > half)
                Error(o.line, fmt::format("{} offset {} {} leaves the floor (at most {} m)",
                                          ToString(o.kind), o.dx, o.dz, half));
            // Comparing the count with 2 reports the surplus once, at the second player's line,
            // and not again for a third.
            if (o.kind == ObjectKind::Player && ++players == 2) Error(o.line, "a second player");
            if (o.kind == ObjectKind::Zorelle && ++companions == 2)
                Error(o.line, "a second zorelle");
            if (o.kind == ObjectKind::Key && ++keys == 2)
                Error(o.line, "a second key (a level has at most one)");
            if (map_.settings.hub && o.kind != ObjectKind::Player && !IsProp(o.kind))
                Error(o.line,
                      fmt::format("a hub holds only the player, not a {}", ToString(o.kind)));
        }
        for (const auto& cell : map_.settings.ignore)
            if (!InGrid(cell.column, cell.row))
                Error(cell.line,
                      fmt::format("ignored room {} {} is outside the map", cell.column, cell.row));
        // CheckReachable relies on this: it uses the player's pointer without a null test.
        if (players == 0) Error(0, "no player");
        if (companions == 0 && !map_.settings.hub) Error(0, "no zorelle");
    }

    // A prop stays on its floor, out of the lanes through its room's walls and
    // clear of the other objects of its room.
    void CheckProp(const MapObject& p) {
        const auto h = PropHalfExtents(p);
        const float inner = map_.settings.roomSize * 0.5f - 0.15f;  // the walls' inner faces
        const std::string what = ToString(p.kind);
        // The small tolerance keeps float rounding from refusing a prop flush with the wall: in a
        // 12 m room the inner face is at 5.85, which a shelf of half depth 0.3 touches at an
        // offset of 5.55.
        if (std::abs(p.dx) + h[0] > inner + 1e-3f || std::abs(p.dz) + h[1] > inner + 1e-3f) {
            Error(p.line, fmt::format("{} at {} {} leaves the floor", what, p.dx, p.dz));
            return;
        }
        if (p.kind == ObjectKind::Rug) return;  // walked over
        const float x0 = p.dx - h[0], x1 = p.dx + h[0], z0 = p.dz - h[1], z1 = p.dz + h[1];
        // The lane of a way through a wall: its gap with 0.6 m either side, 1.6 m deep.
        constexpr float kLaneHalf = 1.2f + 0.6f, kLaneDepth = 1.6f;
        struct Side {
            const Edge& edge;
            const char* name;
            float lx0, lz0, lx1, lz1;
        };
        const int c = p.column, r = p.row;
        // North is +z, although rows count southward from the top. In a 12 m room the north lane
        // covers x from -1.8 to 1.8 and z from 4.25 to 5.85, so a shelf at 0 5.55 blocks it, while
        // one at 3 5.55 begins at x 2.1 and stands clear.
        const Side sides[] = {
            {map_.North(c, r), "north", -kLaneHalf, inner - kLaneDepth, kLaneHalf, inner},
            {map_.South(c, r), "south", -kLaneHalf, -inner, kLaneHalf, -inner + kLaneDepth},
            {map_.West(c, r), "west", -inner, -kLaneHalf, -inner + kLaneDepth, kLaneHalf},
            {map_.East(c, r), "east", inner - kLaneDepth, -kLaneHalf, inner, kLaneHalf}};
        for (const Side& s : sides) {
            // The exit's lane must be kept free as well, and IsPassable does not include it. Lanes
            // at closed walls and dead ends do not matter.
            if (!IsPassable(s.edge.kind) && s.edge.kind != EdgeKind::Exit) continue;
            if (x0 < s.lx1 && x1 > s.lx0 && z0 < s.lz1 && z1 > s.lz0)
                Error(p.line, fmt::format("{} blocks the way through the {} wall", what, s.name));
        }
        for (const MapObject& o : map_.objects) {
            if (&o == &p || o.column != c || o.row != r || o.kind == ObjectKind::Rug) continue;
            if (IsProp(o.kind)) {
                const auto oh = PropHalfExtents(o);
                // Both objects live in the same vector, so comparing addresses compares file
                // order. Each overlapping pair is reported once, at the later prop.
                if (&o < &p && x0 < o.dx + oh[0] && x1 > o.dx - oh[0] && z0 < o.dz + oh[1] &&
                    z1 > o.dz - oh[1])
                    Error(p.line, fmt::format("{} overlaps the {} of line {}", what,
                                              ToString(o.kind), o.line));
                continue;
            }
            const float clear = o.kind == ObjectKind::Crate ? 1.2f : 0.6f;
            // Distance from the object's point to the prop's box, 0 where it lies within the box's
            // span. For a lamp at 0 0 and a coin at 0.7 0, ex is 0.7 - 0.25 = 0.45 and ez is 0,
            // which is less than 0.6 and an error.
            const float ex = std::max({x0 - o.dx, 0.0f, o.dx - x1});
            const float ez = std::max({z0 - o.dz, 0.0f, o.dz - z1});
            if (ex * ex + ez * ez < clear * clear)
                Error(p.line, fmt::format("{} stands within {} m of the {} of line {}", what, clear,
                                          ToString(o.kind), o.line));
        }
    }

    // The rooms reached from room (c, r) through passable edges, by index r * width + c.
    std::vector<char> Reach(int c0, int r0) const {
        // A breadth-first search. Rooms are marked when they are queued, not when they are taken
        // out, so each enters the queue at most once. The start room must be inside the grid.
        const int W = map_.width;
        std::vector<char> seen(static_cast<size_t>(W * map_.height), 0);
        std::deque<std::pair<int, int>> todo{{c0, r0}};
        seen[r0 * W + c0] = 1;
        while (!todo.empty()) {
            // Taken as a copy, since a reference would dangle after pop_front.
            auto [c, r] = todo.front();
            todo.pop_front();
            auto visit = [&](int nc, int nr, const Edge& e) {
                // InGrid has to come first: it keeps the index into seen within range for
                // neighbours beyond the outer walls.
                if (!InGrid(nc, nr) || !IsPassable(e.kind) || seen[nr * W + nc]) return;
                seen[nr * W + nc] = 1;
                todo.push_back({nc, nr});
            };
            visit(c, r - 1, map_.North(c, r));
            visit(c, r + 1, map_.South(c, r));
            visit(c - 1, r, map_.West(c, r));
            visit(c + 1, r, map_.East(c, r));
        }
        return seen;
    }

    bool Ignored(int c, int r) const {
        for (const auto& cell : map_.settings.ignore)
            if (cell.column == c && cell.row == r) return true;
        return false;
    }

    void CheckReachable() {
        const MapObject* player = map_.Find(ObjectKind::Player);
        const int W = map_.width, H = map_.height;
        const std::vector<char> seen = Reach(player->column, player->row);
        auto reached = [&](int c, int r) { return seen[r * W + c] != 0; };
        for (const MapObject& o : map_.objects) {
            // Only what the player has to get to counts here. Other objects may stand in
            // closed-off rooms.
            const bool must = o.kind == ObjectKind::Key || o.kind == ObjectKind::Coin ||
                              o.kind == ObjectKind::Zorelle;
            if (must && !reached(o.column, o.row))
                Error(o.line,
                      fmt::format("{} in room {} {} cannot be reached from the player's room",
                                  ToString(o.kind), o.column, o.row));
        }
        // An exit edge has a room on one side only: edge row 0 belongs to room row 0, edge row H
        // to room row H - 1. ReadGrid has already refused exits on inner walls, so no other row
        // can occur.
        for (int r = 0; r <= H; ++r)
            for (int c = 0; c < W; ++c)
                if (map_.horizontal[r][c].kind == EdgeKind::Exit && !reached(c, r == 0 ? 0 : H - 1))
                    Error(map_.horizontal[r][c].line,
                          "the exit cannot be reached from the player's room");
        for (int r = 0; r < H; ++r)
            for (int c = 0; c <= W; ++c)
                if (map_.vertical[r][c].kind == EdgeKind::Exit && !reached(c == 0 ? 0 : W - 1, r))
                    Error(map_.vertical[r][c].line,
                          "the exit cannot be reached from the player's room");
        CheckPatrols();
    }

    // Every monster walks to every room that is not ignored: each of them must
    // be reachable from where the monster stands, or its walk there never ends.
    void CheckPatrols() {
        const int W = map_.width, H = map_.height;
        // With every room ignored, the search below would miss nothing and the monster would pass,
        // so this case is counted and reported apart.
        int patrolRooms = 0;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) patrolRooms += Ignored(c, r) ? 0 : 1;
        for (const MapObject& o : map_.objects) {
            if (o.kind != ObjectKind::Monster) continue;
            if (patrolRooms == 0) {
                Error(o.line, "monster has no room to patrol (every room is ignored)");
                continue;
            }
            // The search starts at the monster's own room, not the player's, so a monster may be
            // shut in with its patrol rooms as long as all others are ignored.
            const std::vector<char> seen = Reach(o.column, o.row);
            std::string missed;
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c)
                    if (!Ignored(c, r) && !seen[r * W + c])
                        missed += fmt::format("{}{} {}", missed.empty() ? "" : ", ", c, r);
            if (!missed.empty())
                Error(o.line, fmt::format("monster in room {} {} cannot reach its patrol rooms {} "
                                          "(ignore them or open a way)",
                                          o.column, o.row, missed));
        }
    }

    std::string_view text_;
    LevelMap map_;
    std::vector<GridLine> grid_;
    // The line of the latest "map" word, used for errors about the grid as a whole.
    int gridLine_ = 0;
    // Being empty is what lets Run go on to the next stage, so anything added here stops the parse
    // after the current one.
    std::vector<MapError> errors_;
};

}  // namespace

// Each call gets a fresh Parser, so calls share no state. The text has to live only until the call
// returns, as the result holds its own strings.
ParseResult ParseLevelMap(std::string_view text) {
    return Parser(text).Run();
}

}  // namespace levelbuilder
