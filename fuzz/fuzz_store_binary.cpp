// Any byte string must either load as a DataDict or be refused; a loaded one must save and load again to
// the same content.
#include <cstdint>
#include <cstdlib>

#include "persistence/nrbf.h"
#include "persistence/store_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto first = DataManager::Nrbf::Read({data, size});
    if (!first.data) return 0;
    const auto bytes = DataManager::Nrbf::Write(*first.data);
    auto second = DataManager::Nrbf::Read(bytes);
    if (!second.data) std::abort();
    if (DataManager::CanonicalDump(*first.data) != DataManager::CanonicalDump(*second.data)) std::abort();
    return 0;
}
