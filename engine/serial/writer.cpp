// Writing scenes, templates and assets back to content files, and the layout of
// those files.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/serial/internal/serial_internal.h"
#include "engine/serial/scene_file.h"

namespace engine {

using namespace serial_detail;

namespace {

// A reference that cannot be written is replaced by this marker while a component
// is saved; the marker is then found again to name the field in the error.
constexpr const char* kUnsaved = "$unsaved";

// Save() has to return a Json value and cannot report failure, so the reason travels inside the
// value, as {"$unsaved": "why"}, until FindUnsaved digs it out.
Json Unsaved(std::string why) {
    return Json{{kUnsaved, std::move(why)}};
}

// The first marker in `j`, with the top-level field it sits in.
bool FindUnsaved(const Json& j, std::string& why) {
    // The search is depth-first and stops at the first hit. The marker key counts only when its
    // value is a string; otherwise the object is searched like ordinary data.
    if (j.is_object()) {
        if (auto it = j.find(kUnsaved); it != j.end() && it->is_string()) {
            why = it->get<std::string>();
            return true;
        }
        for (auto& v : j)
            if (FindUnsaved(v, why)) return true;
    } else if (j.is_array()) {
        // A reference may sit deep inside a field, for instance in a list, so arrays are searched
        // as well.
        for (auto& v : j)
            if (FindUnsaved(v, why)) return true;
    }
    return false;
}

Json Vec3Json(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// Euler angles rounded to 0.001 degrees in [0, 360), so that hand-readable values
// stay readable after a round trip through a quaternion.
Json RotationJson(const Quat& q) {
    // 359.9996 rounds to 360 and is then wrapped to 0, and -0.0004 rounds to -0 and is then
    // written as 0. The wrap has to follow the rounding, because the rounding is what can produce
    // 360.
    Vec3 e = math::ToEuler(q);
    for (int i = 0; i < 3; ++i) {
        float v = std::round(e[i] * 1000.0f) / 1000.0f;
        if (v >= 360.0f) v -= 360.0f;
        if (v == 0.0f) v = 0.0f;  // no "-0"
        e[i] = v;
    }
    return Vec3Json(e);
}

// The name is written only when looking it up gives this same layer back. If two layers shared a
// name, the one the lookup does not return would be written as its number.
Json LayerJson(int layer) {
    const std::string name = Layers::LayerToName(layer);
    if (!name.empty() && Layers::NameToLayer(name) == layer) return name;
    return layer;
}

// The keys are held in their written form, so comparing two nodes compares what the file would
// say. Rotations that both round to 90 count as equal even if their quaternions differ slightly.
struct NodeKeys {
    Json active, layer, position, rotation, scale;
};

NodeKeys KeysOf(const GameObject& o) {
    return {o.activeSelf(), LayerJson(o.layer()), Vec3Json(o.transform().localPosition()),
            RotationJson(o.transform().localRotation()), Vec3Json(o.transform().localScale())};
}

// These must agree with the defaults of the file format, because a key equal to its value here is
// left out of the file.
NodeKeys DefaultKeys() {
    return {true, LayerJson(0), Vec3Json(Vec3(0)), Vec3Json(Vec3(0)), Vec3Json(Vec3(1))};
}

// A missing key means "same as the base", and the base differs by caller: the defaults for an
// object written in full, the template's object for an instance. An instance at x = 0 whose
// template has x = 4 therefore still writes its zero position.
void WriteKeyDiffs(const NodeKeys& now, const NodeKeys& base, Json& out) {
    if (now.active != base.active) out["active"] = now.active;
    if (now.layer != base.layer) out["layer"] = now.layer;
    if (now.position != base.position) out["position"] = now.position;
    if (now.rotation != base.rotation) out["rotation"] = now.rotation;
    if (now.scale != base.scale) out["scale"] = now.scale;
}

class Writer;

// Writes references through the writer; `map` (when given) first moves targets
// from a template onto the instance being compared with it.
class SaveContext : public RefContext {
  public:
    // The map is borrowed and must outlive the context; null means targets are written as they
    // are. `record` is false for values that are only compared against, so that their targets do
    // not count as referenced.
    SaveContext(Writer& w, const std::unordered_map<const Object*, const Object*>* map, bool record)
        : writer_(w), map_(map), record_(record) {}
    Json Save(const Object* target) override;
    // This context is one-way: any attempt to read a reference through it fails with an error.
    Object* Load(const Json&, std::string& error) override {
        error = "references cannot be read while saving";
        return nullptr;
    }

  private:
    Writer& writer_;
    const std::unordered_map<const Object*, const Object*>* map_;
    bool record_;
};

// Saves one scene or one template tree. It runs twice: the first run finds the
// objects references point at, so that the second can give ids to those whose
// path would name another object.
class Writer {
  public:
    using Corr = std::unordered_map<const Object*, const Object*>;

    // A scene save passes `scene`, a template save passes `root`, and an asset save passes
    // neither. Without a current runtime both libraries stay null, so objects are written in full
    // and references to templates or assets become errors.
    Writer(const Scene* scene, const GameObject* root)
        : scene_(scene),
          root_(root),
          templates_(Runtime::HasCurrent() ? &TemplateLibrary::Current() : nullptr),
          assets_(Runtime::HasCurrent() ? &AssetLibrary::Current() : nullptr) {}

    // Runs `write` twice as described above; false with `error` on failure.
    template <class F>
    bool Run(F&& write, Json& out, std::string& error) {
        // The result of the first run is thrown away; it matters only for filling referenced_ and
        // for finding errors early.
        collecting_ = true;
        write();
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        // Ids can be chosen only once every reference has been seen, since an object may be
        // written before the component that refers to it. The second run then writes each id both
        // on its object and in the references to it.
        AssignIds();
        collecting_ = false;
        out = write();
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        return true;
    }

    // Tries the short instance form first and falls back to the full form when there is no usable
    // template or the object no longer fits it. `shownPath` serves error messages only; reference
    // paths come from PathOf.
    Json WriteNode(const GameObject& o, const std::string& shownPath) {
        if (templates_) {
            const std::string name = templates_->InstanceOf(o);
            if (!name.empty()) {
                // Only a template still in the library can be compared with.
                GameObject* t = templates_->IsLoaded(name) ? templates_->Load(name) : nullptr;
                // The instance form is built in its own value, so an attempt that fails halfway
                // leaves nothing in the result.
                Json inst;
                if (t && WriteInstance(o, *t, name, shownPath, inst)) return inst;
            }
        }
        Json j = Json::object();
        j["name"] = o.name();
        WriteId(o, j);
        WriteKeyDiffs(KeysOf(o), DefaultKeys(), j);
        // Order must be kept: references count components of a type by position, and override
        // entries pair with them in order.
        Json comps = Json::array();
        for (int i = 0; i < o.componentCount(); ++i)
            comps.push_back(WriteComponent(*o.GetComponentAt(i), shownPath));
        if (!comps.empty()) j["components"] = std::move(comps);
        Json children = Json::array();
        for (int i = 0; i < o.childCount(); ++i)
            children.push_back(WriteNode(*o.GetChild(i), shownPath + "/" + o.GetChild(i)->name()));
        if (!children.empty()) j["children"] = std::move(children);
        return j;
    }

    // Turns a target into the reference syntax of the file format. It cannot fail directly: a
    // target that cannot be written gives a marker, which CheckUnsaved or the asset saver turns
    // into an error naming the field.
    Json RefJson(const Object* target, bool record) {
        if (!target) return nullptr;
        if (auto* a = dynamic_cast<const Asset*>(target)) {
            // An asset is written by name alone, so it must belong to the library.
            if (assets_ && assets_->Owns(a)) return Json{{"asset", a->name()}};
            return Unsaved(
                fmt::format("the asset '{}', which is not in the asset library", a->name()));
        }
        const auto* comp = dynamic_cast<const Component*>(target);
        const GameObject* go = comp ? comp->gameObject() : dynamic_cast<const GameObject*>(target);
        if (!go)
            return Unsaved("an object that is neither a game object, a component nor an asset");
        Json r = Json::object();
        // Scope is tested before templates, so that an object of the very tree being saved is
        // written as a local path even if that tree is also a library template.
        if (InScope(go)) {
            // Only references that end up in the file are recorded, and only in the first run.
            // ids_ is still empty then, so that run writes paths throughout.
            if (record && collecting_) referenced_.insert(go);
            if (auto it = ids_.find(go); it != ids_.end())
                r["id"] = it->second;
            else
                r["path"] = PathOf(go);
        } else if (GameObject* troot = templates_ ? templates_->RootOf(go) : nullptr) {
            r["template"] = templates_->NameOf(troot);
            if (go != troot) r["path"] = RelativePath(go, troot);
        } else {
            return Unsaved(fmt::format("'{}', which is outside what is being saved", go->name()));
        }
        if (comp) {
            const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*comp)));
            if (!info) return Unsaved(fmt::format("an unregistered component on '{}'", go->name()));
            r["component"] = info->name;
            // The index counts earlier components of exactly the same type. With Door, Tint, Door
            // on an object, the last one gets "index": 1, while the first gets none because 0 is
            // the default.
            int index = 0;
            for (int i = 0; i < go->componentCount(); ++i) {
                const Component* c = go->GetComponentAt(i);
                if (c == comp) break;
                if (std::type_index(typeid(*c)) == info->type) ++index;
            }
            if (index > 0) r["index"] = index;
        }
        return r;
    }

  private:
    // A scene save accepts objects of that scene; a template save accepts objects whose topmost
    // ancestor is root_. For an asset both pointers are null, so no object matches and only
    // template references can be written.
    bool InScope(const GameObject* go) const {
        if (scene_) return go->scene() == scene_;
        const GameObject* top = go;
        while (top->parent()) top = top->parent();
        return top == root_;
    }

    // The root's own name is left out, giving "Leaf/Handle" for a handle two levels down and "."
    // for the root itself.
    static std::string RelativePath(const GameObject* go, const GameObject* root) {
        if (go == root) return ".";
        std::string path = go->name();
        for (const GameObject* p = go->parent(); p && p != root; p = p->parent())
            path = p->name() + "/" + path;
        return path;
    }

    // In a scene the path starts with the name of the root object, as in "Level/Room_3"; in a
    // template it starts below the root.
    std::string PathOf(const GameObject* go) const {
        if (!scene_) return RelativePath(go, root_);
        std::string path = go->name();
        for (const GameObject* p = go->parent(); p; p = p->parent()) path = p->name() + "/" + path;
        return path;
    }

    // The inverse of PathOf. Where siblings share a name it may return a different object from the
    // one the path was made for, which is how AssignIds detects an ambiguous path.
    const GameObject* Resolve(const std::string& path) const {
        if (scene_) return scene_->Find(path);
        return path == "." ? root_ : root_->Find(path);
    }

    // Gives an id to each referenced object whose path leads elsewhere. If "Level" has two
    // children named "Crate" and the second is referenced, "Level/Crate" finds the first, so the
    // second gets "Level/Crate#1". The running number keeps generated ids distinct.
    void AssignIds() {
        int n = 0;
        std::vector<const GameObject*> stack;
        if (scene_) {
            auto roots = scene_->GetRootGameObjects();
            for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
        } else {
            stack.push_back(root_);
        }
        // The tree is walked in file order, with roots and children pushed in reverse because the
        // stack returns the last one first. Looping over referenced_ instead would make the
        // numbering depend on hash order and could change ids between saves.
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            if (referenced_.count(o)) {
                const std::string path = PathOf(o);
                if (Resolve(path) != o) ids_[o] = fmt::format("{}#{}", path, ++n);
            }
            for (int i = o->childCount() - 1; i >= 0; --i) stack.push_back(o->GetChild(i));
        }
    }

    void WriteId(const GameObject& o, Json& j) const {
        if (auto it = ids_.find(&o); it != ids_.end()) j["id"] = it->second;
    }

    template <class... A>
    void Fail(fmt::format_string<A...> f, A&&... a) {
        // Only the first error is kept. Writing carries on after it, and Run discards the output
        // when it sees the message.
        if (error_.empty()) error_ = fmt::format(f, std::forward<A>(a)...);
    }

    // The component's saved fields ("enabled" included).
    Json Fields(Component& c, const Corr* map, bool record) {
        // Reference fields are written through this context while the component is saved, so `map`
        // and `record` apply to every reference in it.
        SaveContext ctx(*this, map, record);
        RefContext::Scope scope(&ctx);
        return SaveComponent(c);
    }

    // Defaults come from saving a newly created component of the type, once per type. The returned
    // reference stays valid when more types are added, because an unordered_map does not move its
    // elements on rehash.
    const Json& Defaults(const TypeInfo& info) {
        auto it = defaults_.find(info.type);
        if (it != defaults_.end()) return it->second;
        std::unique_ptr<Component> fresh = info.create();
        return defaults_.emplace(info.type, Fields(*fresh, nullptr, false)).first->second;
    }

    // Goes field by field so that the error can name the top-level field, however deep the marker
    // lies.
    bool CheckUnsaved(const Json& fields, const std::string& path, const std::string& type) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            std::string why;
            if (FindUnsaved(*it, why)) {
                Fail("object '{}', component {}: field '{}': cannot write a reference to {}", path,
                     type, it.key(), why);
                return false;
            }
        }
        return true;
    }

    Json WriteComponent(Component& c, const std::string& path) {
        const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(c)));
        if (!info) {
            Fail("object '{}': component {} is not registered, so it cannot be written", path,
                 typeid(c).name());
            // The null lands in the caller's list, but Fail has already been called, so the list
            // does not reach a file.
            return nullptr;
        }
        const Json fields = Fields(c, nullptr, true);
        if (!CheckUnsaved(fields, path, info->name)) return nullptr;
        const Json& defaults = Defaults(*info);
        Json j = Json::object();
        j["type"] = info->name;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // A field that the new component does not have is written as well, since there is
            // nothing to show that leaving it out would be harmless.
            auto d = defaults.find(it.key());
            if (d == defaults.end() || *d != *it) j[it.key()] = *it;
        }
        return j;
    }

    // Pairs the template's objects and components with the instance's; false when
    // the instance no longer has the template's structure.
    static bool Match(const GameObject& o, const GameObject& t, Corr& corr) {
        // Extra children and components are accepted because the format can add them to an
        // instance. Fewer are not, because it has no way to remove what the template gave: with
        // two template children, an instance may have three but not one.
        if (o.childCount() < t.childCount() || o.componentCount() < t.componentCount())
            return false;
        corr[&t] = &o;
        // The template's components must come first, in the same order and with the same exact
        // types, because the diff compares them by position.
        for (int i = 0; i < t.componentCount(); ++i) {
            const Component* oc = o.GetComponentAt(i);
            const Component* tc = t.GetComponentAt(i);
            if (std::type_index(typeid(*oc)) != std::type_index(typeid(*tc))) return false;
            corr[tc] = oc;
        }
        for (int i = 0; i < t.childCount(); ++i) {
            // Child names must agree since overrides find descendants by path. The name of the
            // instance itself is not compared; WriteInstance always writes it.
            if (o.GetChild(i)->name() != t.GetChild(i)->name()) return false;
            if (!Match(*o.GetChild(i), *t.GetChild(i), corr)) return false;
        }
        return true;
    }

    // The keys, components and added children in which `o` differs from `t`.
    void NodeDiff(const GameObject& o, const GameObject& t, const Corr& corr,
                  const std::string& path, Json& out) {
        // Serves both the instance root and each of its descendants. `out` stays empty when
        // nothing differs, which tells Overrides to write no entry.
        WriteId(o, out);
        WriteKeyDiffs(KeysOf(o), KeysOf(t), out);
        struct Entry {
            std::type_index type;
            Json json;
            bool needed;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < o.componentCount(); ++i) {
            Component* oc = o.GetComponentAt(i);
            const std::type_index type(typeid(*oc));
            if (i >= t.componentCount()) {
                // Components past the template's count are additions, so they are compared with
                // the defaults of their type and listed even if they equal them.
                entries.push_back({type, WriteComponent(*oc, path), true});
                continue;
            }
            const TypeInfo* info = TypeRegistry::Find(type);
            if (!info) {
                Fail("object '{}': component {} is not registered, so it cannot be written", path,
                     typeid(*oc).name());
                return;
            }
            const Json now = Fields(*oc, nullptr, true);
            if (!CheckUnsaved(now, path, info->name)) return;
            // The map moves references inside the template onto the instance before they are
            // written. Without it, a template door pointing at its own leaf would differ from an
            // instance door pointing at the instance's leaf, and each such field would be saved as
            // an override.
            const Json base = Fields(*t.GetComponentAt(i), &corr, false);
            Json j = Json::object();
            j["type"] = info->name;
            for (auto it = now.begin(); it != now.end(); ++it) {
                auto b = base.find(it.key());
                if (b == base.end() || *b != *it) j[it.key()] = *it;
            }
            // "type" is always present, so a size of 1 means that no field differs.
            const bool changed = j.size() > 1;
            entries.push_back({type, std::move(j), changed});
        }
        // An unchanged component is still listed when a later entry of its type is,
        // because entries of a type pair with the template's components in order.
        std::unordered_set<std::type_index> later;
        // Walking backwards shows whether a later entry of the type is needed. If only the second
        // of two Tint components changed, the first is written as a bare {"type": "Tint"};
        // otherwise the change would be applied to the first.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->needed || later.count(it->type)) {
                it->needed = true;
                later.insert(it->type);
            }
        }
        Json comps = Json::array();
        for (auto& e : entries)
            if (e.needed) comps.push_back(std::move(e.json));
        if (!comps.empty()) out["components"] = std::move(comps);
        // Match has paired the first children with the template's, so those after them are
        // additions. They go through WriteNode and may themselves be instances.
        Json children = Json::array();
        for (int i = t.childCount(); i < o.childCount(); ++i)
            children.push_back(WriteNode(*o.GetChild(i), path + "/" + o.GetChild(i)->name()));
        if (!children.empty()) out["children"] = std::move(children);
    }

    // `rel` is the path from the instance and becomes the key of the override; `path` is for
    // messages. False means the override form cannot express the difference, and WriteNode then
    // writes the whole object in full.
    bool Overrides(const GameObject& o, const GameObject& t, const GameObject& troot,
                   const Corr& corr, const std::string& rel, const std::string& path,
                   Json& overrides) {
        Json entry = Json::object();
        NodeDiff(o, t, corr, path, entry);
        // The uniqueness test applies only to objects that changed. Two children named "Bolt" are
        // fine while the second is unchanged; once it differs, "Bolt" would address the first and
        // the instance form is given up.
        if (!entry.empty()) {
            // An override addresses its object by path, so that path must be unique.
            if (troot.Find(rel) != &t) return false;
            overrides[rel] = std::move(entry);
        }
        for (int i = 0; i < t.childCount(); ++i) {
            const std::string& n = t.GetChild(i)->name();
            if (!Overrides(*o.GetChild(i), *t.GetChild(i), troot, corr, rel + "/" + n,
                           path + "/" + n, overrides))
                return false;
        }
        return true;
    }

    bool WriteInstance(const GameObject& o, const GameObject& t, const std::string& name,
                       const std::string& path, Json& out) {
        Corr corr;
        // On failure the pairs may be half filled, which does no harm because the map is local to
        // this call.
        if (!Match(o, t, corr)) return false;
        out = Json::object();
        out["name"] = o.name();
        out["template"] = name;
        Json self = Json::object();
        NodeDiff(o, t, corr, path, self);
        Json overrides = Json::object();
        for (int i = 0; i < t.childCount(); ++i) {
            const std::string& n = t.GetChild(i)->name();
            if (!Overrides(*o.GetChild(i), *t.GetChild(i), t, corr, n, path + "/" + n, overrides))
                return false;
        }
        // NodeDiff does not produce "name", "template" or "overrides", so this copy cannot replace
        // the keys set above.
        for (auto it = self.begin(); it != self.end(); ++it) out[it.key()] = *it;
        if (!overrides.empty()) out["overrides"] = std::move(overrides);
        return true;
    }

    const Scene* scene_;
    const GameObject* root_;
    TemplateLibrary* templates_;
    AssetLibrary* assets_;
    bool collecting_ = true;
    std::unordered_set<const GameObject*> referenced_;
    // Empty during the first run and filled by AssignIds. Keys are object addresses, so the
    // objects must stay alive and in place for the whole save.
    std::unordered_map<const GameObject*, std::string> ids_;
    std::unordered_map<std::type_index, Json> defaults_;
    std::string error_;
};

// Targets missing from the map, such as assets or objects of other templates, pass through
// unchanged. It is defined here because it needs the complete Writer class.
Json SaveContext::Save(const Object* target) {
    if (map_ && target) {
        auto it = map_->find(target);
        if (it != map_->end()) target = it->second;
    }
    return writer_.RefJson(target, record_);
}

// ---------------- layout ----------------

int KeyRank(const std::string& key) {
    static const std::map<std::string, int, std::less<>> ranks = {
        {"name", 0},        {"template", 1},  {"type", 2},          {"id", 3},
        {"enabled", 4},     {"active", 5},    {"layer", 6},         {"position", 7},
        {"rotation", 8},    {"scale", 9},     {"path", 10},         {"component", 11},
        {"index", 12},      {"asset", 13},    {"components", 1000}, {"overrides", 1001},
        {"children", 1002}, {"objects", 1003}};
    auto it = ranks.find(key);
    // Component fields are not in the table and get 500, which places them after the fixed keys
    // and before the long nested lists.
    return it == ranks.end() ? 500 : it->second;
}

std::vector<std::string> OrderedKeys(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The sort is stable so that keys of equal rank keep the order in which the Json object lists
    // them. For a component with "openAngle", "enabled" and "type" the result is "type",
    // "enabled", "openAngle".
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return KeyRank(a) < KeyRank(b);
    });
    return keys;
}

// JSON has no infinity or NaN, so these become null. The float 0.1 is held as the double
// 0.10000000149..., which converts to a float and back unchanged and so prints as 0.1; a double
// that a float cannot hold keeps its double form.
std::string Scalar(const Json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d)) return "null";
        // Fields are mostly floats: write the shortest text that reads back as the
        // same float rather than the double nlohmann would print.
        if (d == 0) return "0";  // no "-0"
        const float f = static_cast<float>(d);
        return static_cast<double>(f) == d ? fmt::format("{}", f) : fmt::format("{}", d);
    }
    // Invalid UTF-8 in a string is replaced, where the library's default handling would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the one-line form of `j` to `out`; gives up (false) as soon as `out`
// grows past `limit`, so that big trees are not flattened just to be split again.
bool Compact(const Json& j, size_t limit, std::string& out) {
    // When this returns false, `out` holds a cut-off piece of text, so callers must pass a scratch
    // string and drop it.
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return out.size() <= limit;
        }
        out += "{";
        bool first = true;
        for (const std::string& k : OrderedKeys(j)) {
            if (!first) out += ", ";
            first = false;
            out += Scalar(Json(k)) + ": ";
            if (out.size() > limit || !Compact(j[k], limit, out)) return false;
        }
        out += "}";
    } else if (j.is_array()) {
        out += "[";
        for (size_t i = 0; i < j.size(); ++i) {
            if (i) out += ", ";
            if (out.size() > limit || !Compact(j[i], limit, out)) return false;
        }
        out += "]";
    } else {
        out += Scalar(j);
    }
    // The closing bracket may be what crosses the limit, so the size is tested once more at the
    // end.
    return out.size() <= limit;
}

constexpr size_t kWidth = 100;

// `indent` is the indentation of the line the value starts on, and `column` is where the value
// itself starts on it, after any key.
void Emit(const Json& j, size_t indent, size_t column, std::string& out) {
    if (!j.is_object() && !j.is_array()) {
        out += Scalar(j);
        return;
    }
    std::string compact;
    // The first test guards an unsigned subtraction: at column 104, 100 - 104 would wrap to a huge
    // limit and everything would be put on one line.
    if (column <= kWidth && Compact(j, kWidth - column, compact)) {
        out += compact;
        return;
    }
    const std::string pad(indent + 2, ' ');
    if (j.is_object()) {
        out += "{\n";
        const auto keys = OrderedKeys(j);
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string key = Scalar(Json(keys[i])) + ": ";
            out += pad + key;
            // The key takes up room on the line. At indent 4, the key "position" with its quotes,
            // colon and space takes 12 columns after 6 of padding, so its value starts at 18 and
            // has 82 left.
            Emit(j[keys[i]], indent + 2, indent + 2 + key.size(), out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += std::string(indent, ' ') + "}";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
        out += pad;
        Emit(j[i], indent + 2, indent + 2, out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + "]";
}

bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // A failure to create the folders is not reported here; the file then fails to open and gives
    // the error below. Binary mode keeps line ends as '\n' on every platform.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // One test covers both a file that did not open and a write that put the stream into a failed
    // state.
    if (!out) {
        error = fmt::format("{}: the file cannot be written", path);
        return false;
    }
    return true;
}

// The single place where save errors are logged and handed back. `error` is left untouched on
// success.
bool Report(bool ok, const std::string& message, std::string* error) {
    if (!ok) {
        Log::Error("{}", message);
        if (error) *error = message;
    }
    return ok;
}

}  // namespace

namespace serial {

std::string FormatContentJson(const Json& value) {
    std::string out;
    Emit(value, 0, 0, out);
    out += '\n';
    return out;
}

bool SaveSceneText(const Scene& scene, std::string& text, std::string* error) {
    std::string message;
    bool ok = false;
    try {
        Writer w(&scene, nullptr);
        Json j;
        ok = w.Run(
            [&] {
                // Run calls this twice, so it must not change anything outside the writer.
                Json objects = Json::array();
                for (GameObject* root : scene.GetRootGameObjects())
                    objects.push_back(w.WriteNode(*root, root->name()));
                return Json{{"objects", std::move(objects)}};
            },
            j, message);
        if (ok) text = FormatContentJson(j);
    } catch (const std::exception& e) {
        message = CleanMessage(e.what());
        ok = false;
    }
    if (!ok) message = fmt::format("Saving scene '{}': {}", scene.name(), message);
    return Report(ok, message, error);
}

bool SaveScene(const Scene& scene, const std::string& path, std::string* error) {
    std::string text;
    // The text is complete before the file is opened, so a scene that cannot be written leaves an
    // existing file as it was. The error has already been logged, so it is not reported again.
    if (!SaveSceneText(scene, text, error)) return false;
    std::string message;
    return Report(WriteFile(path, text, message), message, error);
}

bool SaveTemplateText(const GameObject& root, std::string& text, std::string* error) {
    std::string message;
    bool ok = false;
    try {
        Writer w(nullptr, &root);
        Json j;
        // If `root` is itself a recorded instance of a loaded template, WriteNode writes it with
        // "template", which makes the new file a variant of that template.
        ok = w.Run([&] { return w.WriteNode(root, root.name()); }, j, message);
        if (ok) text = FormatContentJson(j);
    } catch (const std::exception& e) {
        message = CleanMessage(e.what());
        ok = false;
    }
    if (!ok) message = fmt::format("Saving template '{}': {}", root.name(), message);
    return Report(ok, message, error);
}

bool SaveTemplate(const GameObject& root, const std::string& path, std::string* error) {
    std::string text;
    if (!SaveTemplateText(root, text, error)) return false;
    std::string message;
    return Report(WriteFile(path, text, message), message, error);
}

}  // namespace serial

bool AssetLibrary::SaveText(const Asset& asset, std::string& text, std::string* error) {
    std::string message;
    bool ok = false;
    try {
        const AssetTypeInfo* info = AssetRegistry::Find(std::type_index(typeid(asset)));
        if (!info) {
            message = fmt::format("its type {} is not registered", typeid(asset).name());
        } else {
            // No scene or tree is being saved: references may name templates and assets.
            Writer w(nullptr, nullptr);
            SaveContext ctx(w, nullptr, false);
            RefContext::Scope scope(&ctx);
            // The asset and a new one of its type are saved by the same steps, so their fields can
            // be compared directly. Both calls must happen while `scope` is in place, since
            // reference fields are written through it.
            auto save = [](Asset& a) {
                Json j = Json::object();
                Reflector r(Reflector::Mode::Save, j);
                a.Reflect(r);
                return j;
            };
            const Json fields = save(const_cast<Asset&>(asset));
            std::unique_ptr<Asset> fresh = info->create();
            const Json defaults = save(*fresh);
            Json j = Json::object();
            j["type"] = info->name;
            // Success is assumed before the loop, and a field that cannot be written withdraws it
            // and ends the loop. The message then names that first field, and `text` is not
            // touched.
            ok = true;
            for (auto it = fields.begin(); it != fields.end() && ok; ++it) {
                std::string why;
                if (FindUnsaved(*it, why)) {
                    message =
                        fmt::format("field '{}': cannot write a reference to {}", it.key(), why);
                    ok = false;
                }
                auto d = defaults.find(it.key());
                if (d == defaults.end() || *d != *it) j[it.key()] = *it;
            }
            if (ok) text = serial::FormatContentJson(j);
        }
    } catch (const std::exception& e) {
        message = CleanMessage(e.what());
        ok = false;
    }
    if (!ok) message = fmt::format("Saving asset '{}': {}", asset.name(), message);
    return Report(ok, message, error);
}

}  // namespace engine
