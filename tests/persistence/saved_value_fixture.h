#pragma once
// A save store kept in memory, and a world with one such store, for the tests of saved values and
// the views built on them.

#include <string>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "platform/object.h"
#include "support/memory_store.h"
#include "support/test_world.h"

namespace SavedValueTesting {

using MemoryStorage = TestSupport::MemoryStore;

class SavedValueTest : public TestSupport::WorldTest {
  protected:
    SavedValueTest() { store = Platform::Assets::Create<MemoryStorage>("Store"); }

    template <typename Saved>
    Saved* MakeSaved(const std::string& key, typename Saved::ValueType defaultValue = {}) {
        auto* saved = Platform::Assets::Create<Saved>(key + "Asset");
        saved->sourceData = store;
        saved->dataKey = key;
        saved->defaultValue = defaultValue;
        return saved;
    }

    MemoryStorage* store = nullptr;
};

}  // namespace SavedValueTesting
