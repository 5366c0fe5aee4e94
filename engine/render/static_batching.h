#pragma once
// Merges the static geometry under an object (a room's floor, walls, props)
// into one mesh per material, so a room costs a draw call or two instead of
// one per piece. Use it for renderers that never move, toggle or change
// colour afterwards: the merged copy keeps showing them as they were.

#include "engine/core/game_object.h"

namespace engine {

class MeshRenderer;

class StaticBatching {
  public:
    // Merges every enabled MeshRenderer on an active object in `root`'s tree
    // (root included) whose shared material is opaque, grouped by material
    // and shadow flags. Each group becomes a child "StaticBatch" of `root` with
    // one MeshRenderer; the originals stay (colliders, logic) but are no longer
    // drawn. Groups of one renderer are left alone. Returns the number of
    // renderers merged.
    static int Combine(GameObject* root);
    // Takes `renderer` out of the merged mesh it was combined into: that mesh is
    // rebuilt from the other renderers (its object removed when none is left)
    // and `renderer` is drawn on its own again, with its own colour and
    // material, e.g. to fade one wall of a room. False when it was not merged.
    static bool Remove(MeshRenderer* renderer);
};

}  // namespace engine
