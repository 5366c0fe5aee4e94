#pragma once
// The key counter of the saved record: wrappers built without a key of their own
// take "0", "1", "2" ... in construction order. The order is the stored format.

#include <string>

namespace game {

class SDataCounter {
  public:
    static std::string Peek();  // the key the next counter-keyed wrapper takes
    static void Take();         // that wrapper has loaded: move on
    static int value();
    static void ResetForTests();  // only tests that rebuild the record call this
};

}  // namespace game
