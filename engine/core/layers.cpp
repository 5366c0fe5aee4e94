/*
 * Keeps one process-wide layer table: the names, a row of bits per layer saying which layers it
 * meets, and a change counter. Lookups read these function-local statics directly; SetNames and
 * SetMeetRows each replace one part and bump the counter, so a caller notices a change by
 * comparing version() with a remembered value. LoadTable checks a whole JSON file into locals
 * before it calls both setters. Nothing here locks, so a replacement must not overlap lookups on
 * another thread.
 */
#include "engine/core/layers.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {

namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> n{"Default"};
    return n;
}
uint32_t (&Rows())[Layers::kCount] {
    static uint32_t rows[Layers::kCount] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                            ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                            ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    return rows;
}
unsigned& Version() {
    static unsigned v = 1;
    return v;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    auto& n = Names();
    // The first match wins, so a duplicated name resolves to its lowest index. Empty entries are
    // skipped: asking for "" gives -1, not an unnamed layer.
    for (size_t i = 0; i < n.size(); ++i)
        if (!n[i].empty() && n[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Layers::LayerToName(int layer) {
    auto& n = Names();
    return layer >= 0 && layer < static_cast<int>(n.size()) ? n[layer] : std::string();
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto name : names) {
        // SetNames keeps at most kCount names, so the index is at most 31 and the shift below
        // stays within 32 bits.
        const int l = NameToLayer(name);
        if (l < 0)
            Log::Warning("Unknown layer '{}'", name);
        else
            mask |= 1u << l;
    }
    return mask;
}

void Layers::SetNames(const std::vector<std::string>& names) {
    auto& n = Names();
    n.assign(names.begin(), names.begin() + std::min<size_t>(names.size(), kCount));
    ++Version();
}

bool Layers::Meet(int a, int b) {
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
    return (Rows()[a] >> b) & 1u;
}

uint32_t Layers::MeetMask(int layer) {
    return layer >= 0 && layer < kCount ? Rows()[layer] : 0u;
}

void Layers::SetMeetRows(const std::vector<uint32_t>& rows) {
    auto& r = Rows();
    // Entries past kCount are ignored. If rows[3] holds only bit 5 and the others are full, the
    // second pass clears bit 3 in every row but row 5, which may still meet layer 3.
    for (int i = 0; i < kCount; ++i) r[i] = i < static_cast<int>(rows.size()) ? rows[i] : ~0u;
    // A pair meets only when both rows allow it.
    for (int i = 0; i < kCount; ++i)
        for (int k = 0; k < kCount; ++k)
            if (!((r[k] >> i) & 1u)) r[i] &= ~(1u << k);
    ++Version();
}

unsigned Layers::version() {
    return Version();
}

bool Layers::LoadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Layer table '{}' cannot be read", path);
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value, tested next, instead of a
    // throw.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("layers") || !j["layers"].is_array()) {
        Log::Error("Layer table '{}' is not of the form {{\"layers\": [names]}}", path);
        return false;
    }
    std::vector<std::string> names;
    // A non-string still takes a place, so later layers keep their index: in ["Default", null,
    // "Water"], Water is layer 2.
    for (auto& e : j["layers"])
        names.push_back(e.is_string() ? e.get<std::string>() : std::string());
    // Searches the names just read, since the shared table still holds the old ones. Names past
    // kCount count as unknown.
    auto index = [&names](const std::string& name) {
        for (size_t i = 0; i < names.size() && i < kCount; ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    };
    std::vector<uint32_t> rows(kCount, ~0u);
    if (j.contains("collisions")) {
        const auto& table = j["collisions"];
        if (!table.is_object()) {
            Log::Error("Layer table '{}': \"collisions\" must map layer names to lists of names",
                       path);
            return false;
        }
        for (auto& [name, met] : table.items()) {
            const int row = index(name);
            if (row < 0 || !met.is_array()) {
                Log::Error("Layer table '{}': collision row '{}' {}", path, name,
                           row < 0 ? "names no layer" : "is not a list of layer names");
                return false;
            }
            // An empty list leaves the mask 0, and a layer meets itself only if its row lists it.
            uint32_t mask = 0;
            for (auto& other : met) {
                const int l = other.is_string() ? index(other.get<std::string>()) : -1;
                if (l < 0) {
                    Log::Error(
                        "Layer table '{}': collision row '{}' lists {}, which names no layer", path,
                        name, other.dump());
                    return false;
                }
                mask |= 1u << l;
            }
            rows[static_cast<size_t>(row)] = mask;
        }
    }
    // Past the last failing return, so a rejected file changes nothing.
    SetNames(names);
    SetMeetRows(rows);
    return true;
}

}  // namespace engine
