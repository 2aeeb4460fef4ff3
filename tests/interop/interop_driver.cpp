// Our side of the interop checks: builds the sample stores from the same script as the reference peer,
// and reads, dumps and rewrites store files with our reader and writer.
//
//   store_interop_driver write SCRIPT DIR      one DIR/<sample>.bin per sample
//   store_interop_driver read FILE             canonical dump (binary or JSON store file)
//   store_interop_driver roundtrip IN OUT      read IN, write it again as binary
//   store_interop_driver json IN OUT           read binary IN, write JSON OUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/store_dump.h"
#include "persistence/store_file.h"

using namespace DataManager;

namespace {

// Builds stores from a script or loads them from a file, and writes them out as binary, JSON or a
// canonical dump. RunScript turns each script line into one change on the newest sample, so the
// order of the lines matters, and main saves the finished samples. The other commands pass a file
// through Load, which tells JSON from binary by its first bytes. Floats, doubles and dates stand
// in the script as hexadecimal bits, so no decimal rounding comes between the script and the
// store. Failures travel as exceptions up to main, which turns them into an exit code.
std::uint64_t Hex(const std::string& s) {
    return std::stoull(s, nullptr, 16);
}
// Copies the bits instead of converting the number: 3f800000 becomes 1.0f, and 80000000 stays a
// negative zero. Digits above the low 32 bits are cut off by the cast.
float FloatOf(const std::string& s) {
    const auto bits = static_cast<std::uint32_t>(Hex(s));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The name becomes the file name, without folder or ending, when main writes the sample.
struct Sample {
    std::string name;
    DataDict data;
};

template <typename T>
std::shared_ptr<StoreList<T>> ListAt(DataDict& d, const std::string& key) {
    // The key must already hold a list of exactly this type; another type makes std::get throw.
    // The returned pointer shares the list with the dictionary, so changes made through it are
    // changes to the store.
    return std::get<std::shared_ptr<StoreList<T>>>(*d.Dict().Find(key));
}

// Applies one list operation to whichever list type is stored under key.
template <typename F>
void OnList(DataDict& d, const std::string& key, F&& f) {
    StoreValue* v = d.Dict().Find(key);
    if (!v) throw std::runtime_error("no list under " + key);
    // p points at the shared pointer inside the value, so two dereferences reach the list. The
    // operation is compiled for both list types, which is why the callers pass lambdas with an
    // auto parameter.
    if (auto* p = std::get_if<PetAliveListPtr>(v)) return f(**p);
    if (auto* s = std::get_if<SessionListPtr>(v)) return f(**s);
    throw std::runtime_error("not a list: " + key);
}

std::vector<Sample> RunScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<Sample> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> a;
        for (std::string w; ls >> w;) a.push_back(w);
        // Blank lines leave no words and are skipped before a[0] is touched. Words are split at
        // white space, so a key or a sample name cannot contain a space.
        if (a.empty() || a[0][0] == '#') continue;
        const std::string& op = a[0];
        if (op == "sample") {
            out.push_back({a[1], {}});
            continue;
        }
        // Taken anew for each line, since adding a sample can move the earlier ones in memory. A
        // script has to open with a sample line, or there is no last sample to work on.
        DataDict& d = out.back().data;
        StoreDictionary& dict = d.Dict();
        if (op == "int")
            dict.Set(a[1], static_cast<std::int32_t>(std::stol(a[2])));
        else if (op == "bool")
            dict.Set(a[1], a[2] == "true");
        else if (op == "float")
            dict.Set(a[1], FloatOf(a[2]));
        else if (op == "double") {
            // The same bit copy as in FloatOf, with 64 bits: 3ff0000000000000 becomes 1.0.
            const std::uint64_t bits = Hex(a[2]);
            double x;
            std::memcpy(&x, &bits, 8);
            dict.Set(a[1], x);
        } else if (op == "date")
            dict.Set(a[1], *Platform::DateTime::FromRaw(Hex(a[2])));
        else if (op == "null")
            dict.Set(a[1], std::monostate{});
        else if (op == "remove")
            dict.Remove(a[1]);
        else if (op == "plist")
            dict.Set(a[1], std::make_shared<PetAliveList>());
        else if (op == "slist")
            dict.Set(a[1], std::make_shared<SessionList>());
        else if (op == "alias")
            dict.Set(a[1], *dict.Find(a[2]));
        else if (op == "padd")
            ListAt<Pet::PetAliveData>(d, a[1])->Add(std::make_shared<Pet::PetAliveData>(FloatOf(a[2])));
        else if (op == "sadd")
            ListAt<Packs::NotificationManager::SessionData>(d, a[1])->Add(
                std::make_shared<Packs::NotificationManager::SessionData>(
                    *Platform::DateTime::FromRaw(Hex(a[2])), Platform::TimeSpan(std::stoll(a[3]))));
        else if (op == "addnull")
            OnList(d, a[1], [](auto& l) { l.Add(nullptr); });
        else if (op == "addref") {
            // "addref b a 0" adds the first item of list a to list b. Only the pointer is copied,
            // so both lists hold the same object and the writer meets a shared reference. The item
            // type comes from the target list, so the source must be of the same kind. The alias
            // command does this for a whole list under two keys.
            const int i = std::stoi(a[3]);
            OnList(d, a[1], [&](auto& l) {
                using L = std::decay_t<decltype(l)>;
                using T = typename L::Item::element_type;
                l.Add((*ListAt<T>(d, a[2]))[i]);
            });
        } else if (op == "removeat")
            OnList(d, a[1], [&](auto& l) { l.RemoveAt(std::stoi(a[2])); });
        else if (op == "insertnull")
            OnList(d, a[1], [&](auto& l) { l.Insert(std::stoi(a[2]), nullptr); });
        else if (op == "setfloat")
            (*ListAt<Pet::PetAliveData>(d, a[1]))[std::stoi(a[2])]->AwakeTimeRemain = FloatOf(a[3]);
        else if (op == "clear")
            OnList(d, a[1], [](auto& l) { l.Clear(); });
        else if (op == "capacity")
            OnList(d, a[1], [&](auto& l) { l.SetCapacity(std::stoi(a[2])); });
        else if (op == "many") {
            // "many k 3" sets k0 to 0, k1 to 1 and k2 to 2.
            const int n = std::stoi(a[2]);
            for (int i = 0; i < n; ++i) dict.Set(a[1] + std::to_string(i), static_cast<std::int32_t>(i));
        } else if (op == "manypets") {
            // "manypets p 2 3" makes the lists p0 and p1, each with the times 0, 0.5 and 1. Every
            // list and every pet is a new object, so nothing is shared between them.
            const int lists = std::stoi(a[2]), pets = std::stoi(a[3]);
            for (int i = 0; i < lists; ++i) {
                auto l = std::make_shared<PetAliveList>();
                for (int j = 0; j < pets; ++j)
                    l->Add(std::make_shared<Pet::PetAliveData>(static_cast<float>(j) * 0.5f));
                dict.Set(a[1] + std::to_string(i), l);
            }
        } else {
            // An unknown word stops the whole script, so a misspelt command cannot quietly give a
            // sample that differs from the peer's.
            throw std::runtime_error("unknown script command: " + line);
        }
    }
    return out;
}

DataDict Load(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) throw std::runtime_error("no such file " + path);
    // The content decides, not the file's ending: a byte order mark or an opening brace means
    // JSON, and anything else goes to the binary reader.
    if (bytes->starts_with(JsonStoreFormat::kByteOrderMark) || bytes->starts_with("{")) {
        auto r = JsonStoreFormat::Read(*bytes);
        if (!r.data) throw std::runtime_error(path + ": " + r.error);
        // The data is a member of a local result, which a plain return would copy; the move hands
        // it over instead.
        return std::move(*r.data);
    }
    auto r = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!r.data) throw std::runtime_error(path + ": " + r.error);
    return std::move(*r.data);
}

void SaveBinary(const std::string& path, const DataDict& d) {
    // The bytes are copied by range, so zero bytes inside the store stay in the string.
    const auto bytes = Nrbf::Write(d);
    WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "write") {
            // The whole script has run before the first file is written, so an error in any line
            // leaves no samples half done.
            for (const Sample& s : RunScript(args[1])) SaveBinary(args[2] + "/" + s.name + ".bin", s.data);
            return 0;
        }
        if (args.size() == 2 && args[0] == "read") {
            // Load finishes before anything is printed, so a file that cannot be read puts nothing
            // on the standard output.
            std::cout << CanonicalDump(Load(args[1]));
            return 0;
        }
        if (args.size() == 3 && args[0] == "roundtrip") {
            // IN may be JSON too, since Load accepts both; OUT is binary either way.
            SaveBinary(args[2], Load(args[1]));
            return 0;
        }
        if (args.size() == 3 && args[0] == "json") {
            // The mark in front is one of the signs Load looks for, so the written file can be
            // given to the read command again.
            WriteFileAtomically(args[2],
                                JsonStoreFormat::kByteOrderMark + JsonStoreFormat::Write(Load(args[1])));
            return 0;
        }
        // A known command with the wrong number of arguments ends here as well. Code 2 tells a
        // wrong call from a failed one, which gives 1.
        std::cerr << "usage: write SCRIPT DIR | read FILE | roundtrip IN OUT | json IN OUT\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
