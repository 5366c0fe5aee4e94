#pragma once
// The process's animation assets by name: clips, animator controllers and rig
// definitions. Scene files name them ("controller": "Stickman"), so they are
// found here. The first lookup that misses, or the first listing, loads
// <content root>/anim (once per root, see engine/serial/content.h); tests may
// add their own. Adding a name
// that exists replaces the entry. Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/rig_definition.h"

namespace engine {

class AnimationLibrary {
  public:
    static void AddClip(std::shared_ptr<const AnimationClip> clip);
    static void AddController(std::shared_ptr<const AnimatorController> controller);
    static void AddRig(std::shared_ptr<const RigDefinition> rig);

    // nullptr when the name is unknown (after the content folder has been read).
    static std::shared_ptr<const AnimationClip> FindClip(std::string_view name);
    static std::shared_ptr<const AnimatorController> FindController(std::string_view name);
    static std::shared_ptr<const RigDefinition> FindRig(std::string_view name);

    static std::vector<std::string> ClipNames();
    static std::vector<std::string> ControllerNames();
    static std::vector<std::string> RigNames();

    // Loads `dir`/clips/*.json, then `dir`/controllers/*.json, then `dir`/rigs/*.json
    // (each folder optional). Files that fail are logged and skipped. Returns the
    // number of files that failed (0: all loaded).
    static int LoadDirectory(const std::string& dir);
    static void Clear();
};

}  // namespace engine
