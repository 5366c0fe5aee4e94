#include "engine/serial/scene_file.h"

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/serial/content.h"
#include "engine/serial/internal/serial_internal.h"

namespace engine::serial {

void InstallContentScenes() {
    const std::string layers = Content::root() + "/layers.json";
    if (serial_detail::FileExists(layers)) Layers::LoadTable(layers);
    SceneSource source;
    // The root is read at each call, so Content::SetRoot after this still applies.
    source.exists = [](std::string_view name) {
        return Content::IsValidName(name) && serial_detail::FileExists(Content::ScenePath(name));
    };
    source.build = [](std::string_view name, Scene& scene, std::string& error) {
        // The scene manager logs the error.
        return SerialLoader::LoadScene(Content::ScenePath(name), scene, error);
    };
    SceneManager::AddSource(std::move(source));
}

bool LoadSceneFile(const std::string& path, Scene& scene, std::string* error) {
    std::string message;
    if (SerialLoader::LoadScene(path, scene, message)) return true;
    Log::Error("{}", message);
    if (error) *error = message;
    return false;
}

}  // namespace engine::serial
