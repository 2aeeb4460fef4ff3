// Any text must either load as a DataDict or be refused; a loaded one must save and load again to the
// same content, in JSON and in the binary form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/store_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto first = DataManager::JsonStoreFormat::Read(text);
    if (!first.data) return 0;
    const std::string dump = DataManager::CanonicalDump(*first.data);
    auto again = DataManager::JsonStoreFormat::Read(DataManager::JsonStoreFormat::Write(*first.data));
    // The parser only lets valid UTF-8 through, so the keys survive writing unchanged.
    if (!again.data || DataManager::CanonicalDump(*again.data) != dump) std::abort();
    auto binary = DataManager::Nrbf::Read(DataManager::Nrbf::Write(*first.data));
    if (!binary.data || DataManager::CanonicalDump(*binary.data) != dump) std::abort();
    return 0;
}
