#include "puzzle/level_template.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Puzzle {

using Json = nlohmann::json;

int DeepFromZ(float z) {
    return Platform::RoundToInt(z * 10.0f);
}

int TemplateTile::GetDeep() const {
    return DeepFromZ(z);
}

bool TilesOverlap(const TemplateTile& a, const TemplateTile& b) {
    const Platform::Vector2 aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
    return aMin.x < bMax.x && aMax.x > bMin.x && aMin.y < bMax.y && aMax.y > bMin.y;
}

const LevelTemplate* LevelSequence::GetBoardTemplate(int levelIndex) const {
    if (levelIndex < 0) return nullptr;
    const auto index = static_cast<std::size_t>(levelIndex);
    if (index < levelUp.size()) return &levelUp[index];
    if (loop.empty()) return nullptr;
    return &loop[(index - levelUp.size()) % loop.size()];
}

int DistinctIconCount(int tileCount, float repeatRate) {
    const int triples = tileCount / 3;
    const float repeated = repeatRate * static_cast<float>(triples);
    return std::max(1, triples - Platform::RoundToInt(repeated));
}

namespace {

// Field readers that describe the first problem they meet; the caller prefixes the file name.
class Reader {
  public:
    explicit Reader(std::string_view source) : _source(source) {}

    bool Fail(const std::string& where, const std::string& problem) {
        if (_error.empty()) _error = fmt::format("{}: {}: {}", _source, where, problem);
        return false;
    }
    const std::string& Error() const { return _error; }

    const Json* Field(const Json& obj, const std::string& where, const char* key) {
        const auto it = obj.find(key);
        if (it == obj.end()) {
            Fail(where.empty() ? key : where,
                 where.empty() ? "missing field" : fmt::format("missing field \"{}\"", key));
            return nullptr;
        }
        return &*it;
    }

    bool Number(const Json& obj, const std::string& where, const char* key, float& out) {
        const Json* v = Field(obj, where, key);
        if (!v) return false;
        const std::string at = Join(where, key);
        if (!v->is_number()) return Fail(at, fmt::format("expected a number, found {}", v->type_name()));
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e30) return Fail(at, "number out of range");
        out = static_cast<float>(d);
        return true;
    }

    bool Integer(const Json& obj, const std::string& where, const char* key, int& out) {
        const Json* v = Field(obj, where, key);
        if (!v) return false;
        const std::string at = Join(where, key);
        if (!v->is_number_integer())
            return Fail(at, fmt::format("expected a whole number, found {}", Describe(*v)));
        const auto i = v->get<std::int64_t>();
        if (i < -1000000 || i > 1000000) return Fail(at, "number out of range");
        out = static_cast<int>(i);
        return true;
    }

    bool String(const Json& obj, const std::string& where, const char* key, std::string& out) {
        const Json* v = Field(obj, where, key);
        if (!v) return false;
        if (!v->is_string())
            return Fail(Join(where, key), fmt::format("expected a string, found {}", v->type_name()));
        out = v->get<std::string>();
        return true;
    }

    bool NoUnknownKeys(const Json& obj, const std::string& where, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool found = it.key() == "comment";
            for (const char* k : known) found = found || it.key() == k;
            if (!found)
                return Fail(where.empty() ? it.key() : Join(where, it.key().c_str()), "unknown field");
        }
        return true;
    }

    static std::string Join(const std::string& where, const char* key) {
        return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
    }

  private:
    static std::string Describe(const Json& v) {
        if (v.is_number()) return "a fractional number";
        return v.type_name();
    }

    std::string _source;
    std::string _error;
};

bool ReadTile(Reader& r, const Json& t, std::size_t index, TemplateTile& tile) {
    const std::string where = fmt::format("tiles[{}]", index);
    if (!t.is_object()) return r.Fail(where, fmt::format("expected an object, found {}", t.type_name()));
    if (!r.NoUnknownKeys(t, where, {"x", "y", "z", "size"})) return false;
    if (!r.Number(t, where, "x", tile.x) || !r.Number(t, where, "y", tile.y) ||
        !r.Number(t, where, "z", tile.z))
        return false;
    const Json* size = r.Field(t, where, "size");
    if (!size) return false;
    const std::string at = where + ".size";
    if (!size->is_array() || size->size() != 2 || !(*size)[0].is_number() || !(*size)[1].is_number())
        return r.Fail(at, "expected [width, height], two numbers");
    const double w = (*size)[0].get<double>(), h = (*size)[1].get<double>();
    if (!(w > 0) || !(h > 0) || w > 1e6 || h > 1e6)
        return r.Fail(at, fmt::format("width and height must be positive, found [{}, {}]", w, h));
    tile.size = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot open the file", path.string());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<Json> ParseJson(std::string_view text, std::string_view source, std::string& error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        error = fmt::format("{}: not valid JSON: {}", source, e.what());
        return std::nullopt;
    }
}

}  // namespace

LoadResult<LevelTemplate> ParseLevelTemplate(std::string_view jsonText, std::string_view sourceName) {
    std::string error;
    const std::optional<Json> doc = ParseJson(jsonText, sourceName, error);
    if (!doc) return LoadResult<LevelTemplate>::Fail(error);

    Reader r(sourceName);
    LevelTemplate level;
    level.sourceName = std::string(sourceName);
    const Json& root = *doc;
    if (!root.is_object())
        return LoadResult<LevelTemplate>::Fail(
            fmt::format("{}: expected a JSON object at the top, found {}", sourceName, root.type_name()));

    const bool ok =
        r.NoUnknownKeys(root, "",
                        {"name", "repeatRate", "shuffleRate", "maxStackCount", "cellMoveSpeed", "tiles"}) &&
        r.String(root, "", "name", level.name) && r.Number(root, "", "repeatRate", level.repeatRate) &&
        r.Number(root, "", "shuffleRate", level.shuffleRate) &&
        r.Integer(root, "", "maxStackCount", level.maxStackCount) &&
        r.Number(root, "", "cellMoveSpeed", level.cellMoveSpeed);
    if (!ok) return LoadResult<LevelTemplate>::Fail(r.Error());

    const Json* tiles = r.Field(root, "", "tiles");
    if (!tiles) return LoadResult<LevelTemplate>::Fail(r.Error());
    if (!tiles->is_array())
        return LoadResult<LevelTemplate>::Fail(
            fmt::format("{}: tiles: expected an array, found {}", sourceName, tiles->type_name()));
    level.tiles.resize(tiles->size());
    for (std::size_t i = 0; i < tiles->size(); ++i)
        if (!ReadTile(r, (*tiles)[i], i, level.tiles[i])) return LoadResult<LevelTemplate>::Fail(r.Error());
    return {std::move(level), {}};
}

LoadResult<LevelTemplate> LoadLevelTemplate(const std::filesystem::path& path) {
    std::string error;
    const std::optional<std::string> text = ReadFile(path, error);
    if (!text) return LoadResult<LevelTemplate>::Fail(error);
    return ParseLevelTemplate(*text, path.string());
}

LoadResult<LevelSequence> LoadLevelSequence(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "sequence.json";
    const std::string source = file.string();
    std::string error;
    const std::optional<std::string> text = ReadFile(file, error);
    if (!text) return LoadResult<LevelSequence>::Fail(error);
    const std::optional<Json> doc = ParseJson(*text, source, error);
    if (!doc) return LoadResult<LevelSequence>::Fail(error);
    if (!doc->is_object())
        return LoadResult<LevelSequence>::Fail(
            fmt::format("{}: expected a JSON object at the top, found {}", source, doc->type_name()));

    Reader r(source);
    if (!r.NoUnknownKeys(*doc, "", {"levelUp", "loop"})) return LoadResult<LevelSequence>::Fail(r.Error());
    LevelSequence sequence;
    const auto readList = [&](const char* key, std::vector<LevelTemplate>& out) -> bool {
        const Json* list = r.Field(*doc, "", key);
        if (!list) return false;
        if (!list->is_array())
            return r.Fail(key, fmt::format("expected an array of file names, found {}", list->type_name()));
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& name = (*list)[i];
            if (!name.is_string())
                return r.Fail(fmt::format("{}[{}]", key, i),
                              fmt::format("expected a file name, found {}", name.type_name()));
            LoadResult<LevelTemplate> level = LoadLevelTemplate(dir / name.get<std::string>());
            if (!level) {
                error = level.error;
                return false;
            }
            out.push_back(std::move(*level.value));
        }
        return true;
    };
    if (!readList("levelUp", sequence.levelUp) || !readList("loop", sequence.loop))
        return LoadResult<LevelSequence>::Fail(error.empty() ? r.Error() : error);
    if (sequence.levelUp.empty() && sequence.loop.empty())
        return LoadResult<LevelSequence>::Fail(
            fmt::format("{}: names no templates; the game needs one", source));
    return {std::move(sequence), {}};
}

std::vector<std::string> ValidateTemplate(const LevelTemplate& level, int iconTableSize) {
    std::vector<std::string> problems;
    const std::string& src = level.sourceName.empty() ? level.name : level.sourceName;
    const auto add = [&](const std::string& text) { problems.push_back(fmt::format("{}: {}", src, text)); };
    const int n = static_cast<int>(level.tiles.size());

    if (n == 0) add("has no tiles");
    if (n % 3 != 0) add(fmt::format("has {} tiles, not a multiple of 3", n));
    if (n > kMaxTemplateTiles)
        add(fmt::format("has {} tiles; at most {} are supported", n, kMaxTemplateTiles));

    if (!(level.repeatRate >= 0 && level.repeatRate <= 1))
        add(fmt::format("repeatRate {} is outside 0 ... 1", level.repeatRate));
    if (!(level.shuffleRate >= 0 && level.shuffleRate <= 1))
        add(fmt::format("shuffleRate {} is outside 0 ... 1", level.shuffleRate));
    if (level.maxStackCount < kMinStackCount || level.maxStackCount > kMaxStackCount)
        add(fmt::format("maxStackCount {} is outside {} ... {}", level.maxStackCount, kMinStackCount,
                        kMaxStackCount));
    if (!(level.cellMoveSpeed > 0))
        add(fmt::format("cellMoveSpeed {} must be positive", level.cellMoveSpeed));

    const int icons = DistinctIconCount(n, level.repeatRate);
    if (n > 0 && icons > iconTableSize)
        add(fmt::format("needs {} distinct icons but the icon table holds {}", icons, iconTableSize));

    // Tiles of one layer never cover each other, so overlapping ones would be drawn on top of each
    // other and both be pickable.
    int overlaps = 0;
    constexpr int kReportedOverlaps = 8;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const TemplateTile& a = level.tiles[static_cast<std::size_t>(i)];
            const TemplateTile& b = level.tiles[static_cast<std::size_t>(j)];
            if (a.GetDeep() != b.GetDeep() || !TilesOverlap(a, b)) continue;
            if (++overlaps <= kReportedOverlaps)
                add(fmt::format("tiles {} ({}, {}) and {} ({}, {}) overlap on layer {}", i, a.x, a.y, j, b.x,
                                b.y, a.GetDeep()));
        }
    }
    if (overlaps > kReportedOverlaps)
        add(fmt::format("... and {} more overlapping pairs", overlaps - kReportedOverlaps));

    // The board collects its tiles layer object by layer object, so a file that interleaves layers
    // would be dealt in a different order than it reads.
    std::vector<int> seenDeeps;
    for (int i = 0; i < n; ++i) {
        const int deep = level.tiles[static_cast<std::size_t>(i)].GetDeep();
        if (!seenDeeps.empty() && seenDeeps.back() == deep) continue;
        if (std::find(seenDeeps.begin(), seenDeeps.end(), deep) != seenDeeps.end()) {
            add(fmt::format(
                "tile {} returns to layer {} after other layers; list each layer's tiles together", i, deep));
            break;
        }
        seenDeeps.push_back(deep);
    }

    bool anyFree = false;
    for (int i = 0; i < n && !anyFree; ++i) {
        const TemplateTile& t = level.tiles[static_cast<std::size_t>(i)];
        bool covered = false;
        for (int j = 0; j < n && !covered; ++j)
            covered = j != i && level.tiles[static_cast<std::size_t>(j)].GetDeep() < t.GetDeep() &&
                      TilesOverlap(level.tiles[static_cast<std::size_t>(j)], t);
        anyFree = !covered;
    }
    if (n > 0 && !anyFree) add("has no free tile at the start");
    return problems;
}

}  // namespace Puzzle
