#pragma once
// Scene files, template files and their loading and saving.
//
// ---- The scene file ----
// content/scenes/NAME.json holds the root objects of the scene NAME, in order:
//
//   {
//     "objects": [
//       {
//         "name": "Level",                 // required; paths are made of names
//         "id": "level",                   // optional, unique in the file
//         "active": true,                  // default true
//         "layer": "Wall",                 // a layer name of layers.json, or 0..31; default 0
//         "position": [0, 0, 0],           // local, relative to the parent; default zero
//         "rotation": [0, 90, 0],          // local Euler degrees (Z, then X, then Y); default zero
//         "scale": [1, 1, 1],              // local; default one
//         "components": [                  // in order; default none
//           {"type": "Door", "enabled": true, "openAngle": 90,
//            "leaf": {"path": "Level/Door_1/Leaf"}}
//         ],
//         "children": [ {"name": "Room_3"} ]
//       },
//       {
//         "name": "Door_2",                // optional for an instance: the template's name
//         "template": "Door",              // an instance of content/templates/Door.json
//         "position": [4, 0, 0],           // the keys above replace the template root's
//         "components": [{"type": "Door", "openAngle": 45}],
//         "overrides": {                   // descendants, by path from the instance
//           "Leaf": {"active": false, "components": [{"type": "Tint", "color": "#ff0000"}]}
//         },
//         "children": [ {"name": "Sign"} ] // added after the template's children
//       }
//     ]
//   }
//
// A component entry names a registered component type (TypeRegistry) and gives
// field values by the names its Reflect() declares; absent fields keep their
// defaults, "enabled" defaults to true. Unknown keys anywhere are errors, so a
// misspelt field is reported rather than silently ignored. Comments (// and /* */)
// are allowed.
//
// Instances and overrides: an object with "template" starts as a copy of the
// template (references inside the template point into the copy). On the instance
// and on each "overrides" entry, "components" merge by type: the k-th entry of a
// type changes the fields of the k-th component of that type the template gave the
// object, and adds a component when the template gave fewer. "children" are always
// added. An override entry takes "id", "active", "layer", "position", "rotation",
// "scale", "components" and "children"; its path ("Leaf/Handle") must name an object
// of the template.
//
// References (the value of a Ref<T> field):
//   null                                    empty
//   "Level/Room_3"                          short for {"path": "Level/Room_3"}
//   {"path": "Level/Room_3"}                an object of this file by path of names
//   {"id": "door1"}                         an object of this file by its "id"
//   {"template": "Door"}                    a template's root
//   {"template": "Door", "path": "Leaf"}    an object inside a template
//   {"asset": "Difficulty"}                a data asset (content/assets/NAME.json)
// An object reference may add "component": "Door" (and "index": k for the k-th
// component of that type, default 0) to name a component on that object. Without
// it a Ref<SomeComponent> takes the first component of that type on the object.
// In a scene file a path starts at a root object ("Level/Room_3"); in a template
// file it starts below the template root ("Leaf/Handle"), and "." is the root.
// Where siblings share a name a path takes the first; give the others an "id".
// Ids inside a template belong to the template; a scene names an object inside an
// instance by path, or gives it an id through "overrides".
//
// ---- The template file ----
// content/templates/NAME.json is one object in the format above (it may itself be
// an instance of another template, which makes a variant).
//
// ---- Loading ----
// Loading runs in two passes: all objects and components of the file are created
// first, then ids and paths resolve and the fields load, so a reference may name
// an object that comes later in the file. Malformed content (bad JSON, an unknown
// key, component type, template, asset or layer, a wrong field type, a dangling
// reference, a duplicate id) gives one error naming the file (with line and column
// for bad JSON), the object path and the field; the scene does not load and no
// template or asset read on its behalf stays cached. Loading and saving use the
// current Runtime's TemplateLibrary and AssetLibrary, so a Runtime must exist.
//
// ---- Saving ----
// Saving writes the same format, leaving out defaults (and component fields that
// equal a new component's), with rotations rounded to 0.001 degrees. References are
// written as paths, or as generated ids where a path would name another object
// (siblings of the same name). Recorded template instances (TemplateLibrary) are
// written as instances with overrides when the object still has the template's
// structure; otherwise they are written in full. References must stay inside the
// saved scene or tree, or point at templates or assets.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace engine {
namespace serial {

// Adds the content folder as a scene source (SceneManager::LoadScene("Forest")
// reads <root>/scenes/Forest.json) and loads <root>/layers.json when it exists.
// Call it once at start-up, and again after SceneManager::ClearSources().
void InstallContentScenes();

// Fills `scene`, which must not be loaded yet (activate it through the
// SceneManager), from a scene file. On failure the scene may hold partial objects
// and must be discarded; the error is logged and returned.
bool LoadSceneFile(const std::string& path, Scene& scene, std::string* error = nullptr);

// The text of the scene file for `scene` (a loaded scene or one being built).
bool SaveSceneText(const Scene& scene, std::string& text, std::string* error = nullptr);
// Writes the scene file; errors are logged and returned.
bool SaveScene(const Scene& scene, const std::string& path, std::string* error = nullptr);

// The text of a template file holding `root` and its descendants.
bool SaveTemplateText(const GameObject& root, std::string& text, std::string* error = nullptr);
bool SaveTemplate(const GameObject& root, const std::string& path, std::string* error = nullptr);

// The layout of written content files: two-space indents, values that fit on one
// line of 100 columns kept on one line, "name" and "type" first, "components",
// "overrides" and "children" last, floats in their shortest exact form.
std::string FormatContentJson(const Json& value);

}  // namespace serial
}  // namespace engine
