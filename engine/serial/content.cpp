/*
 * Builds the paths of scene, template and asset files from a shared root. The root is read on each
 * call, so SetRoot affects only paths built afterwards.
 */
#include "engine/serial/content.h"

#ifndef ZR_CONTENT_DIR
#define ZR_CONTENT_DIR "content"
#endif

namespace engine {

namespace {
std::string& Root() {
    static std::string root = ZR_CONTENT_DIR;
    return root;
}

// Adds a slash after the root only if needed: root "content" and scene "rooms/hall" give
// "content/scenes/rooms/hall.json".
std::string Join(std::string_view folder, std::string_view name) {
    std::string out = Root();
    if (!out.empty() && out.back() != '/') out += '/';
    out += folder;
    out += '/';
    out += name;
    out += ".json";
    return out;
}
}  // namespace

void Content::SetRoot(std::string path) {
    Root() = std::move(path);
}
const std::string& Content::root() {
    return Root();
}

// Checks each part between slashes: "a/b" passes, while "a//b" has an empty part and "a/../b" a
// parent step.
bool Content::IsValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        // After the last part this is size + 1, which ends the loop.
        start = slash + 1;
    }
    return true;
}

std::string Content::ScenePath(std::string_view name) {
    return Join("scenes", name);
}
std::string Content::TemplatePath(std::string_view name) {
    return Join("templates", name);
}
std::string Content::AssetPath(std::string_view name) {
    return Join("assets", name);
}

}  // namespace engine
