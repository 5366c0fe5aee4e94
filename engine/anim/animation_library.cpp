/*
 * Keeps the process-wide tables of clips, controllers and rigs, keyed by name. A lookup that
 * misses loads the content root's anim folder and tries once more, so assets appear on demand.
 * Loading goes through the same Add calls that code can use directly, and a later asset replaces
 * an earlier one of the same name.
 */
#include "engine/anim/animation_library.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/core/log.h"
#include "engine/serial/content.h"

namespace engine {

namespace {

struct Store {
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers;
    std::map<std::string, std::shared_ptr<const RigDefinition>, std::less<>> rigs;
};

Store& S() {
    static Store s;
    return s;
}

// Loads the content root's anim/ folder the first time a name is missed under
// that root, so scene files can name content assets without set-up code.
void LoadContentOnce() {
    static std::string loadedRoot;
    // Loading controllers calls back into FindClip, and a miss there arrives here again; the flag
    // stops a nested load.
    static bool loading = false;
    const std::string& root = Content::root();
    if (loading || root.empty() || root == loadedRoot) return;
    // Recorded before the folder is checked, so a root without anim/ is not probed again on each
    // miss.
    loadedRoot = root;
    const std::filesystem::path dir = std::filesystem::path(root) / "anim";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    loading = true;
    AnimationLibrary::LoadDirectory(dir.string());
    loading = false;
}

template <class M>
typename M::mapped_type Find(const M& m, std::string_view name) {
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    LoadContentOnce();
    // m refers to the stored map itself, so this second search sees what the load added.
    it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

template <class M>
std::vector<std::string> Names(const M& m) {
    LoadContentOnce();
    std::vector<std::string> out;
    for (auto& [k, v] : m) out.push_back(k);
    return out;
}

std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
    // Directory order is unspecified; sorting fixes which file wins when two carry the same name.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void AnimationLibrary::AddClip(std::shared_ptr<const AnimationClip> clip) {
    // std::move is only a cast here, so clip->name is still readable as the key.
    if (clip) S().clips[clip->name] = std::move(clip);
}
void AnimationLibrary::AddController(std::shared_ptr<const AnimatorController> controller) {
    if (controller) S().controllers[controller->name] = std::move(controller);
}
void AnimationLibrary::AddRig(std::shared_ptr<const RigDefinition> rig) {
    if (rig) S().rigs[rig->name] = std::move(rig);
}

std::shared_ptr<const AnimationClip> AnimationLibrary::FindClip(std::string_view name) {
    return Find(S().clips, name);
}
std::shared_ptr<const AnimatorController> AnimationLibrary::FindController(std::string_view name) {
    return Find(S().controllers, name);
}
std::shared_ptr<const RigDefinition> AnimationLibrary::FindRig(std::string_view name) {
    return Find(S().rigs, name);
}

std::vector<std::string> AnimationLibrary::ClipNames() {
    return Names(S().clips);
}
std::vector<std::string> AnimationLibrary::ControllerNames() {
    return Names(S().controllers);
}
std::vector<std::string> AnimationLibrary::RigNames() {
    return Names(S().rigs);
}

int AnimationLibrary::LoadDirectory(const std::string& dir) {
    const std::filesystem::path root(dir);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        Log::Error("Animation content folder '{}' does not exist", dir);
        return 1;
    }
    int failed = 0;
    // A bad file is counted and the rest still load; a missing subfolder gives an empty list, not
    // a failure. Clips go first because controllers look them up through FindClip.
    for (const auto& f : JsonFiles(root / "clips")) {
        if (auto c = LoadClipFile(f.string()))
            AddClip(std::move(c));
        else
            ++failed;
    }
    for (const auto& f : JsonFiles(root / "controllers")) {
        if (auto c = LoadControllerFile(f.string(), &AnimationLibrary::FindClip))
            AddController(std::move(c));
        else
            ++failed;
    }
    for (const auto& f : JsonFiles(root / "rigs")) {
        if (auto r = LoadRigFile(f.string()))
            AddRig(std::move(r));
        else
            ++failed;
    }
    return failed;
}

// Assets already handed out live on through their shared pointers. The content root stays marked
// as loaded, so a later miss under it does not read the folder again.
void AnimationLibrary::Clear() {
    S().clips.clear();
    S().controllers.clear();
    S().rigs.clear();
}

}  // namespace engine
