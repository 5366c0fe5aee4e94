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
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    auto& n = Names();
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
}

bool Layers::LoadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Layer table '{}' cannot be read", path);
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("layers") || !j["layers"].is_array()) {
        Log::Error("Layer table '{}' is not of the form {{\"layers\": [names]}}", path);
        return false;
    }
    std::vector<std::string> names;
    for (auto& e : j["layers"])
        names.push_back(e.is_string() ? e.get<std::string>() : std::string());
    SetNames(names);
    return true;
}

}  // namespace engine
