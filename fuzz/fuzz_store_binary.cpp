// Any byte string must either load as a DataDict or be refused; a loaded one must save and load again to
// the same content, and the save tool's way (read into the flat graph, write from it) must give the very
// bytes the game's way gives.
#include <cstdint>
#include <cstdlib>

#include "persistence/nrbf.h"
#include "persistence/nrbf_graph.h"
#include "persistence/store_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto first = DataManager::Nrbf::Read({data, size});
    if (!first.data) return 0;
    const auto bytes = DataManager::Nrbf::Write(*first.data);
    auto second = DataManager::Nrbf::Read(bytes);
    if (!second.data) std::abort();
    if (DataManager::CanonicalDump(*first.data) != DataManager::CanonicalDump(*second.data)) std::abort();
    DataManager::Nrbf::Graph graph;
    std::string error;
    std::size_t end = 0;
    if (!DataManager::Nrbf::ReadGraph({data, size}, graph, error, end)) std::abort();
    if (DataManager::Nrbf::WriteGraph(graph) != bytes) std::abort();
    return 0;
}
