// Looks into and converts save files.
//
//   tile-meadow-save dump FILE        the store (binary or JSON file) as readable JSON on stdout
//   tile-meadow-save convert IN OUT   rewrite IN as OUT: the JSON form when OUT ends in ".json", else binary
//
// A damaged input is reported on stderr with a non-zero exit, and OUT is left as it was. OUT is written
// the way the game writes its saves (temporary file, flushed, renamed over) and not while a running game
// holds that store.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/nrbf_graph.h"
#include "persistence/store_file.h"

using namespace DataManager;

namespace {

bool LooksLikeJson(const std::string& bytes) {
    std::size_t i = bytes.starts_with(JsonStoreFormat::kByteOrderMark) ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    return i < bytes.size() && bytes[i] == '{';
}

std::optional<std::string> ReadInput(const std::string& path) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const std::exception& e) {
        std::cerr << "tile-meadow-save: " << e.what() << "\n";
        return std::nullopt;
    }
    if (!bytes) std::cerr << "tile-meadow-save: " << path << ": no such file\n";
    return bytes;
}

std::optional<DataDict> Load(const std::string& path, const std::string& bytes) {
    if (LooksLikeJson(bytes)) {
        auto r = JsonStoreFormat::Read(bytes);
        if (!r.data) std::cerr << "tile-meadow-save: " << path << ": damaged JSON save: " << r.error << "\n";
        return std::move(r.data);
    }
    auto r = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!r.data) std::cerr << "tile-meadow-save: " << path << ": damaged binary save: " << r.error << "\n";
    return std::move(r.data);
}

constexpr const char* kUsage =
    "usage: tile-meadow-save dump FILE\n"
    "       tile-meadow-save convert IN OUT   (OUT ending in .json gets the JSON form)\n"
    "  dump FILE          print a save store of the game (GameData.dat, Settings.json; binary or\n"
    "                     JSON) as readable JSON\n"
    "  convert IN OUT     rewrite a save store: JSON when OUT ends in .json, binary otherwise\n"
    "  --help             this text\n"
    "The game keeps its saves in ~/.local/share/tile-meadow (or the folder of its --data-dir).\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

// Prints a store as readable JSON.
int Dump(const std::string& file) {
    const std::optional<std::string> input = ReadInput(file);
    if (!input) return 1;
    const auto data = Load(file, *input);
    if (!data) return 1;
    std::cout << JsonStoreFormat::Write(*data);
    return 0;
}

// The keys are all the graph still needs of its input: moved into `keys`, a small buffer of
// their own, the input can be let go before the output is made, so the two are never held at once.
void MoveKeysInto(Nrbf::Graph& graph, std::string& keys) {
    std::size_t keyBytes = 0;
    for (const Nrbf::Graph::Pair& pair : graph.pairs) keyBytes += pair.key.size();
    keys.reserve(keyBytes);
    for (const Nrbf::Graph::Pair& pair : graph.pairs) keys += pair.key;
    std::size_t at = 0;
    for (Nrbf::Graph::Pair& pair : graph.pairs) {
        pair.key = std::string_view(keys).substr(at, pair.key.size());
        at += pair.key.size();
    }
}

// Binary to binary goes through the flat graph and never builds the DataDict: a few bytes per
// record instead of a shared object each, and the writer's bytes are the same either way. The
// input is released on the way; null (said) for a damaged one.
std::optional<std::vector<std::uint8_t>> RewriteBinary(const std::string& file,
                                                       std::optional<std::string>& input) {
    Nrbf::Graph graph;
    std::string error;
    std::size_t end = 0;
    if (!Nrbf::ReadGraph({reinterpret_cast<const std::uint8_t*>(input->data()), input->size()}, graph, error,
                         end)) {
        std::cerr << "tile-meadow-save: " << file << ": damaged binary save: " << error << "\n";
        return std::nullopt;
    }
    std::string keys;
    MoveKeysInto(graph, keys);
    input.reset();
    return Nrbf::WriteGraph(graph);
}

// Writes the new store in place of `file`, under the store's lock as the game would.
int WriteStore(const std::string& file, std::string_view bytes) {
    StoreFile lock(file);
    if (!lock.Acquire()) {
        std::cerr << "tile-meadow-save: " << lock.LastError() << "\n";
        return 1;
    }
    try {
        WriteFileAtomically(file, bytes);
    } catch (const std::exception& e) {
        std::cerr << "tile-meadow-save: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Rewrites a store: JSON when the output's name ends in .json, binary otherwise.
int Convert(const std::string& from, const std::string& to) {
    std::string out;
    std::vector<std::uint8_t> binary;
    const bool toJson = to.ends_with(".json");
    std::optional<std::string> input = ReadInput(from);
    if (!input) return 1;
    if (!toJson && !LooksLikeJson(*input)) {
        auto rewritten = RewriteBinary(from, input);
        if (!rewritten) return 1;
        binary = std::move(*rewritten);
    } else {
        const auto data = Load(from, *input);
        if (!data) return 1;
        if (toJson)
            out = std::string(JsonStoreFormat::kByteOrderMark) + JsonStoreFormat::Write(*data);
        else
            binary = Nrbf::Write(*data);
    }
    return WriteStore(to,
                      toJson ? std::string_view(out)
                             : std::string_view(reinterpret_cast<const char*>(binary.data()), binary.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
    if (args.size() == 3 && args[0] == "convert") return Convert(args[1], args[2]);
    return Usage();
}
