#pragma once
// The content folder: scenes, templates and data assets are found under one root
// by name. The root defaults to the content folder of the source tree the engine
// was built from (ZR_CONTENT_DIR); the app moves it with --content-dir, tests point
// it at their own data.
//
//   <root>/scenes/NAME.json      scene files (see engine/serial/scene_file.h)
//   <root>/templates/NAME.json   templates: one object tree each
//   <root>/assets/NAME.json      data assets: {"type": "Difficulty", ...fields}
//   <root>/layers.json           the layer table (engine/core/layers.h)

#include <string>
#include <string_view>

namespace engine {

class Content {
  public:
    // Sets the content root (a folder path, absolute or relative to the working
    // directory). Templates and assets already loaded by a runtime stay cached.
    static void SetRoot(std::string path);
    static const std::string& root();

    // Full paths of a named scene, template or asset. A name is a file name
    // without ".json", possibly with sub-folders ("Rooms/Corner"); it may not be
    // empty, absolute, or climb out of its folder with "..".
    static std::string ScenePath(std::string_view name);
    static std::string TemplatePath(std::string_view name);
    static std::string AssetPath(std::string_view name);
    static bool IsValidName(std::string_view name);
};

}  // namespace engine
