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
#include "persistence/store_file.h"

using namespace DataManager;

namespace {

bool LooksLikeJson(const std::string& bytes) {
    std::size_t i = bytes.starts_with(JsonStoreFormat::kByteOrderMark) ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    return i < bytes.size() && bytes[i] == '{';
}

std::optional<DataDict> Load(const std::string& path) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const std::exception& e) {
        std::cerr << "tile-meadow-save: " << e.what() << "\n";
        return std::nullopt;
    }
    if (!bytes) {
        std::cerr << "tile-meadow-save: " << path << ": no such file\n";
        return std::nullopt;
    }
    if (LooksLikeJson(*bytes)) {
        auto r = JsonStoreFormat::Read(*bytes);
        if (!r.data) std::cerr << "tile-meadow-save: " << path << ": damaged JSON save: " << r.error << "\n";
        return std::move(r.data);
    }
    auto r = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!r.data) std::cerr << "tile-meadow-save: " << path << ": damaged binary save: " << r.error << "\n";
    return std::move(r.data);
}

int Usage() {
    std::cerr << "usage: tile-meadow-save dump FILE\n"
                 "       tile-meadow-save convert IN OUT   (OUT ending in .json gets the JSON form)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "dump") {
        const auto data = Load(args[1]);
        if (!data) return 1;
        std::cout << JsonStoreFormat::Write(*data);
        return 0;
    }
    if (args.size() == 3 && args[0] == "convert") {
        const auto data = Load(args[1]);
        if (!data) return 1;
        StoreFile lock(args[2]);
        if (!lock.Acquire()) {
            std::cerr << "tile-meadow-save: " << lock.LastError() << "\n";
            return 1;
        }
        std::string out;
        if (args[2].ends_with(".json")) {
            out = std::string(JsonStoreFormat::kByteOrderMark) + JsonStoreFormat::Write(*data);
        } else {
            const auto bytes = Nrbf::Write(*data);
            out.assign(bytes.begin(), bytes.end());
        }
        try {
            WriteFileAtomically(args[2], out);
        } catch (const std::exception& e) {
            std::cerr << "tile-meadow-save: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    return Usage();
}
