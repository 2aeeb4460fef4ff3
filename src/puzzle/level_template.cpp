/*
 * Reads level templates and the sequence that names them from JSON, and checks a template against
 * the rules of the design. LoadLevelTemplate hands a file's bytes to a strict fast reader first;
 * whatever that refuses goes to the general reader, which either accepts it or words the problems.
 * ReadLevelSequence loads the named files on several threads, collects them in their listed order
 * and gathers the problems instead of stopping at the first, while LoadLevelSequence turns any
 * problem into a failure. ValidateTemplate is a separate step that the loaders here do not call.
 * Both readers have to keep the same limits, or what counts as valid would depend on which one
 * read the file.
 */
#include "puzzle/level_template.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/files.h"
#include "platform/parallel.h"
#include "shell/content_reader.h"

namespace Puzzle {

// Ten layers to one unit of z. Rounding absorbs float error, so 0.3 and 0.31 both give layer 3,
// and tiles that round alike share a layer.
int DeepFromZ(float z) {
    return Platform::RoundToInt(z * 10.0f);
}

int TemplateTile::GetDeep() const {
    return DeepFromZ(z);
}

// The comparisons are strict, so tiles that merely touch do not overlap: two tiles of width 1 in
// one row, placed at x 0 and 1, are apart, while at 0 and 0.9 they overlap.
bool TilesOverlap(const TemplateTile& a, const TemplateTile& b) {
    const Platform::Vector2 aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
    return aMin.x < bMax.x && aMax.x > bMin.x && aMin.y < bMax.y && aMax.y > bMin.y;
}

// With 10 entries in levelUp and 4 in loop, index 13 gives loop entry 3 and index 14 starts again
// at entry 0. A negative index gives null, as does one past levelUp when the loop is empty. The
// pointer leads into the sequence's own lists and is good until they change.
const LevelTemplate* LevelSequence::GetBoardTemplate(int levelIndex) const {
    if (levelIndex < 0) return nullptr;
    const auto index = static_cast<std::size_t>(levelIndex);
    if (index < levelUp.size()) return &levelUp[index];
    if (loop.empty()) return nullptr;
    return &loop[(index - levelUp.size()) % loop.size()];
}

// 60 tiles at a repeat rate of 0.25 make 20 triples, 5 of which repeat an icon, leaving 15
// distinct ones. The floor of 1 covers a rate of 1 and counts below three tiles.
int DistinctIconCount(int tileCount, float repeatRate) {
    const int triples = tileCount / 3;
    const float repeated = repeatRate * static_cast<float>(triples);
    return std::max(1, triples - Platform::RoundToInt(repeated));
}

namespace {

// FastTemplateReader tests the same limits with its own checks. Change them together, or a value
// refused here could still be accepted there.
constexpr ContentData::Range kCoordinate{-kMaxTileCoordinate, kMaxTileCoordinate};
constexpr ContentData::Range kDepth{-kMaxTileDepth, kMaxTileDepth};
// Rates and speeds are judged by the design checks; the reader only keeps them finite and sane.
constexpr ContentData::Range kSetting{-1e6, 1e6};

// Problems are noted on the node they concern and reading carries on, so one pass can report
// several. The fallback values only fill the tile until ReadTemplate sees that the document is not
// Ok.
void ReadTile(const ContentData::Node& t, TemplateTile& tile) {
    if (!t.Object()) return;
    t.Keys({"x", "y", "z", "size"});
    tile.x = t["x"].Float(kCoordinate).value_or(0);
    tile.y = t["y"].Float(kCoordinate).value_or(0);
    tile.z = t["z"].Float(kDepth).value_or(0);
    const ContentData::Node size = t["size"];
    if (!size.Exists()) {
        size.Fail("missing field");
        return;
    }
    // Exactly two numbers: [1] fails at the second element, [1, 1, 1] at the third.
    if (!size.IsArray() || !size[std::size_t{0}].IsNumber() || !size[std::size_t{1}].IsNumber() ||
        size[std::size_t{2}].Exists()) {
        size.Fail("expected [width, height], two numbers");
        return;
    }
    const auto w = size[std::size_t{0}].Number(), h = size[std::size_t{1}].Number();
    if (!w || !h) return;
    // Tested before the size limits so that zero and negative sizes get a message of their own.
    if (!(*w > 0) || !(*h > 0)) {
        size.Fail(fmt::format("width and height must be positive, found [{}, {}]", *w, *h));
        return;
    }
    if (*w < kMinTileSize || *h < kMinTileSize || *w > kMaxTileSize || *h > kMaxTileSize) {
        size.Fail(fmt::format("width and height must lie within {} ... {}, found [{}, {}]", kMinTileSize,
                              kMaxTileSize, *w, *h));
        return;
    }
    tile.size = {static_cast<float>(*w), static_cast<float>(*h)};
}

// "expected a JSON object at the top" rather than a bare path-less problem.
bool TopIsObject(ContentData::Document& doc) {
    ContentData::Node root = doc.Root();
    if (!root.Exists()) return false;  // already reported: unreadable or not JSON
    if (root.IsObject()) return true;
    doc.Fail("", fmt::format("expected a JSON object at the top, found {}", root.Kind()));
    return false;
}

LoadResult<LevelTemplate> ReadTemplate(ContentData::Document& doc) {
    LevelTemplate level;
    level.sourceName = doc.Source();
    if (TopIsObject(doc)) {
        const ContentData::Node root = doc.Root();
        root.Keys({"name", "repeatRate", "shuffleRate", "maxStackCount", "cellMoveSpeed", "tiles"});
        level.name = root["name"].String().value_or("");
        level.repeatRate = root["repeatRate"].Float(kSetting).value_or(0);
        level.shuffleRate = root["shuffleRate"].Float(kSetting).value_or(0);
        level.maxStackCount = root["maxStackCount"].Integer(-1000000, 1000000).value_or(0);
        level.cellMoveSpeed = root["cellMoveSpeed"].Float(kSetting).value_or(0);
        const std::vector<ContentData::Node> tiles = root["tiles"].Items(kMaxReadTiles);
        level.tiles.resize(tiles.size());
        for (std::size_t i = 0; i < tiles.size(); ++i) ReadTile(tiles[i], level.tiles[i]);
    }
    // The one gate for all fields: a single recorded problem fails the whole template, so no
    // half-read level gets out.
    if (!doc.Ok()) return LoadResult<LevelTemplate>::Fail(doc.Message());
    return {std::move(level), {}};
}

// The shipped templates, hundreds of them, are read at every start. This reads the one shape the
// level files are written in (the six fields, each tile's four) far faster than the general
// reader, and gives up on anything else, which the general reader then reads and explains: a
// comment, an escape, a number out of range, an unknown or repeated field.
class FastTemplateReader {
  public:
    // Keeps a view, not a copy: the text must outlive the reader.
    explicit FastTemplateReader(std::string_view text) : _s(text) {}

    // Meant for one call per reader, since the position and the seen fields are not reset. It
    // gives no reason for a refusal; the general reader finds that by reading the text again.
    std::optional<LevelTemplate> Read() {
        LevelTemplate level;
        if (!Object([&](std::string_view key) { return TopField(key, level); })) return std::nullopt;
        Space();
        // 0x3F is six set bits, one for each top-level field, so a missing field is refused. So is
        // anything but white space after the closing brace.
        if (_i != _s.size() || _seen != 0x3F) return std::nullopt;
        return level;
    }

  private:
    bool TopField(std::string_view key, LevelTemplate& level) {
        // Marks a field as seen and refuses it the second time: a repeated "name" finds bit 0
        // already set, and the whole read gives up.
        auto once = [&](int bit) {
            if (_seen & (1 << bit)) return false;
            _seen |= 1 << bit;
            return true;
        };
        if (key == "name") return once(0) && String(level.name);
        // The limits of kSetting, which the general reader uses for the same field.
        if (key == "repeatRate") return once(1) && Float(-1e6, 1e6, level.repeatRate);
        if (key == "shuffleRate") return once(2) && Float(-1e6, 1e6, level.shuffleRate);
        if (key == "maxStackCount") return once(3) && Whole(level.maxStackCount);
        if (key == "cellMoveSpeed") return once(4) && Float(-1e6, 1e6, level.cellMoveSpeed);
        if (key == "tiles") return once(5) && Tiles(level.tiles);
        return false;
    }

    // An empty list is accepted here; ValidateTemplate is what objects to it. A refusal halfway
    // leaves some tiles in the vector, which does no harm because Read then drops the whole level.
    bool Tiles(std::vector<TemplateTile>& tiles) {
        Space();
        if (!Eat('[')) return false;
        Space();
        if (Eat(']')) return true;
        do {
            // Tested before the next tile is read, so a list of exactly kMaxReadTiles still
            // passes.
            if (tiles.size() >= kMaxReadTiles) return false;
            TemplateTile t;
            // Starts afresh for each tile, unlike _seen, which covers the whole file.
            int seen = 0;
            const bool ok = Object([&](std::string_view key) {
                auto once = [&](int bit) {
                    if (seen & (1 << bit)) return false;
                    seen |= 1 << bit;
                    return true;
                };
                if (key == "x") return once(0) && Float(-kMaxTileCoordinate, kMaxTileCoordinate, t.x);
                if (key == "y") return once(1) && Float(-kMaxTileCoordinate, kMaxTileCoordinate, t.y);
                if (key == "z") return once(2) && Float(-kMaxTileDepth, kMaxTileDepth, t.z);
                if (key == "size") return once(3) && Size(t.size);
                return false;
            });
            // 0xF is four set bits: x, y, z and size must each be there.
            if (!ok || seen != 0xF) return false;
            tiles.push_back(t);
            Space();
        } while (Eat(','));
        // After a comma the loop asks for another object, so a trailing comma before the bracket
        // is refused.
        return Eat(']');
    }

    bool Size(Platform::Vector2& size) {
        Space();
        if (!Eat('[')) return false;
        double w = 0, h = 0;
        if (!Number(w)) return false;
        Space();
        if (!Eat(',') || !Number(h)) return false;
        Space();
        if (!Eat(']')) return false;
        // Compared as doubles before narrowing to float, as in ReadTile, so a size just past a
        // limit cannot round its way in.
        if (!(w >= kMinTileSize && w <= kMaxTileSize && h >= kMinTileSize && h <= kMaxTileSize)) return false;
        size = {static_cast<float>(w), static_cast<float>(h)};
        return true;
    }

    // Walks an object and calls field with each key once the colon has been read. The callback
    // must consume exactly the value, because a comma or the closing brace is expected next, and
    // it must not keep the key, which lives only for that turn of the loop.
    template <typename Field>
    bool Object(Field&& field) {
        Space();
        if (!Eat('{')) return false;
        Space();
        if (Eat('}')) return true;
        do {
            Space();
            std::string key;
            if (!String(key)) return false;
            Space();
            if (!Eat(':') || !field(std::string_view(key))) return false;
            Space();
        } while (Eat(','));
        return Eat('}');
    }

    // Since escapes are refused, the text between the quotes is the value and can be copied as it
    // stands.
    bool String(std::string& out) {
        Space();
        if (!Eat('"')) return false;
        const std::size_t start = _i;
        while (_i < _s.size() && _s[_i] != '"') {
            const auto c = static_cast<unsigned char>(_s[_i]);
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;  // escapes and non-ASCII: the full reader
            ++_i;
        }
        if (_i >= _s.size()) return false;
        out.assign(_s.substr(start, _i - start));
        ++_i;
        return true;
    }

    // JSON's number grammar exactly; from_chars alone would also take "inf", "01" or "1.".
    bool Number(double& out, bool* whole = nullptr) {
        Space();
        const std::size_t start = _i;
        Eat('-');
        // Nothing may follow a leading zero but a fraction or an exponent. For "01" the number
        // ends after the 0, and the caller then meets a 1 where it expects a comma or a bracket.
        if (Eat('0')) {
        } else if (_i < _s.size() && _s[_i] >= '1' && _s[_i] <= '9') {
            Digits();
        } else {
            return false;
        }
        bool fraction = false;
        if (Eat('.')) {
            fraction = true;
            // At least one digit has to follow the point, which rules out "1.".
            if (!Digits()) return false;
        }
        if (_i < _s.size() && (_s[_i] == 'e' || _s[_i] == 'E')) {
            fraction = true;
            ++_i;
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        // Converts just the span matched above and insists that all of it was used. A value too
        // large for a double, such as 1e999, is refused here.
        const auto [end, ec] = std::from_chars(_s.data() + start, _s.data() + _i, out);
        if (ec != std::errc() || end != _s.data() + _i || !std::isfinite(out)) return false;
        // Judged by spelling, not by value: 7 is whole, 7.0 and 7e0 are not.
        if (whole) *whole = !fraction;
        return true;
    }

    bool Float(double min, double max, float& out) {
        double d = 0;
        if (!Number(d) || !(d >= min && d <= max)) return false;
        out = static_cast<float>(d);
        return true;
    }

    // Same range as the general reader's maxStackCount. Whole numbers up to a million are exact in
    // a double, so the cast loses nothing; a spelling such as 7.0 is left to the general reader.
    bool Whole(int& out) {
        double d = 0;
        bool whole = false;
        if (!Number(d, &whole) || !whole || !(d >= -1e6 && d <= 1e6)) return false;
        out = static_cast<int>(d);
        return true;
    }

    // Tells whether there was at least one digit, which both the fraction and the exponent need.
    bool Digits() {
        const std::size_t start = _i;
        while (_i < _s.size() && _s[_i] >= '0' && _s[_i] <= '9') ++_i;
        return _i > start;
    }
    // Moves on only when the character matches, and is false at the end of the text, so callers
    // need no bounds check of their own.
    bool Eat(char c) {
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }
    // The four characters JSON counts as white space, and no others.
    void Space() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\n' || _s[_i] == '\r' || _s[_i] == '\t')) ++_i;
    }

    std::string_view _s;
    // The next character to read. It only moves forward, as the reader never goes back to try
    // another reading.
    std::size_t _i = 0;
    int _seen = 0;
};

}  // namespace

LoadResult<LevelTemplate> ParseLevelTemplate(std::string_view jsonText, std::string_view sourceName) {
    ContentData::Document doc = ContentData::Document::Parse(jsonText, std::string(sourceName));
    return ReadTemplate(doc);
}

LoadResult<LevelTemplate> LoadLevelTemplate(const std::filesystem::path& path) {
    Platform::FileRead file = Platform::Files::ReadFile(path.string(), ContentData::kMaxFileBytes);
    // A file that could not be read is loaded again through the general reader, so that its
    // failure is reported in the same form as other content problems.
    if (!file.Ok()) {
        ContentData::Document doc = ContentData::Document::Load(path);
        return ReadTemplate(doc);
    }
    // A refusal is not yet an error: the same bytes go to the general reader below without a
    // second trip to the disk.
    if (std::optional<LevelTemplate> fast = FastTemplateReader(file.bytes).Read()) {
        fast->sourceName = path.string();
        // Five hundred templates are kept for the run: no room to grow is left in their lists.
        fast->tiles.shrink_to_fit();
        return {std::move(fast), {}};
    }
    return ParseLevelTemplate(file.bytes, path.string());
}

// Returns the templates that loaded together with the problems found, so a caller that wants to
// list every fault is not stopped by the first.
SequenceReport ReadLevelSequence(const std::filesystem::path& dir) {
    SequenceReport report;
    ContentData::Document doc = ContentData::Document::Load(dir / "sequence.json");
    if (TopIsObject(doc)) {
        const ContentData::Node root = doc.Root();
        root.Keys({"levelUp", "loop", "breathers"});
        // Every template named, in order, with the list it goes to.
        std::vector<std::pair<std::vector<LevelTemplate>*, std::filesystem::path>> named;
        // The pointers lead to the two lists themselves, not to their elements, so they stay good
        // while the lists grow. Taking levelUp before loop puts named in the order of the
        // sequence.
        for (const auto& [key, out] :
             {std::pair{"levelUp", &report.sequence.levelUp}, std::pair{"loop", &report.sequence.loop}}) {
            const ContentData::Node list = root[key];
            if (list.Exists() && !list.IsArray()) {
                list.Fail(fmt::format("expected an array of file names, found {}", list.Kind()));
                continue;
            }
            for (const ContentData::Node& name : list.Items()) {
                // A wrong entry is reported and skipped, so the rest of the list is still checked.
                if (!name.IsString()) {
                    name.Fail(fmt::format("expected a file name, found {}", name.Kind()));
                    continue;
                }
                named.emplace_back(out, dir / *name.String());
            }
        }
        // Hundreds of small files stand between the start and the first frame: they are read on
        // a few threads at once and taken in their order, so the outcome is the same as one by one.
        std::vector<std::optional<LoadResult<LevelTemplate>>> loaded(named.size());
        // Each call writes only its own slot of a vector that was sized beforehand, so the threads
        // need no lock.
        Platform::ParallelFor(named.size(), 4,
                              [&](std::size_t i) { loaded[i] = LoadLevelTemplate(named[i].second); });
        for (std::size_t i = 0; i < named.size(); ++i) {
            LoadResult<LevelTemplate>& level = *loaded[i];
            if (!level) {
                // Later templates are still taken in, so the report covers each bad file in one
                // go.
                report.problems.push_back(level.error);
                continue;
            }
            named[i].first->push_back(std::move(*level.value));
        }
        // Breathers name loop entries by file name; each must be one.
        report.sequence.loopBreather.assign(report.sequence.loop.size(), false);
        // An entry that is not a string still takes a place here, so that positions match those of
        // the list in the file.
        std::vector<std::string> loopNames;
        for (const ContentData::Node& name : root["loop"].Items())
            loopNames.push_back(name.IsString() ? *name.String() : std::string{});
        const ContentData::Node breathers = root["breathers"];
        if (breathers.Exists() && !breathers.IsArray())
            breathers.Fail(fmt::format("expected an array of file names, found {}", breathers.Kind()));
        else if (breathers.Exists())
            for (const ContentData::Node& name : breathers.Items()) {
                // The search stops at the first match, so when the loop lists a file twice, a
                // breather of that name marks the earlier entry.
                const auto at = name.IsString()
                                    ? std::find(loopNames.begin(), loopNames.end(), *name.String())
                                    : loopNames.end();
                if (at == loopNames.end()) {
                    name.Fail("expected the file name of a loop entry");
                    continue;
                }
                const auto k = static_cast<std::size_t>(at - loopNames.begin());
                // The loop is shorter than its list of names when a template failed to load, hence
                // the bound. Such a report carries a problem already, so LoadLevelSequence refuses
                // it.
                if (k < report.sequence.loopBreather.size()) report.sequence.loopBreather[k] = true;
            }
        // Said only when nothing else is wrong; otherwise the empty lists are a mere result of the
        // problems already reported.
        if (doc.Ok() && report.problems.empty() && report.sequence.levelUp.empty() &&
            report.sequence.loop.empty())
            doc.Fail("", "names no templates; the game needs one");
    }
    // The sequence's own problems first, then those of the templates it names.
    report.problems.insert(report.problems.begin(), doc.Problems().begin(), doc.Problems().end());
    return report;
}

// All or nothing: one bad template refuses the whole sequence. The message has one problem to a
// line, with no newline at the end.
LoadResult<LevelSequence> LoadLevelSequence(const std::filesystem::path& dir) {
    SequenceReport report = ReadLevelSequence(dir);
    if (report.problems.empty()) return {std::move(report.sequence), {}};
    std::string message;
    for (const std::string& p : report.problems) message += (message.empty() ? "" : "\n") + p;
    return LoadResult<LevelSequence>::Fail(std::move(message));
}

namespace {

// The problems of one template, each line led by its file's name.
struct TemplateProblems {
    std::string source;
    std::vector<std::string> lines;
    void Add(const std::string& text) { lines.push_back(fmt::format("{}: {}", source, text)); }
};

// Tile count, rates and speeds, and the icons the count needs.
void CheckCountsAndRates(const LevelTemplate& level, int iconTableSize, TemplateProblems& problems) {
    const int n = static_cast<int>(level.tiles.size());
    // Needs its own check, because 0 passes the test for a multiple of 3.
    if (n == 0) problems.Add("has no tiles");
    if (n % 3 != 0) problems.Add(fmt::format("has {} tiles, not a multiple of 3", n));
    if (n > kMaxTemplateTiles)
        problems.Add(fmt::format("has {} tiles; at most {} are supported", n, kMaxTemplateTiles));

    // Written as "not inside the range" so that NaN, which fails each comparison, is reported too.
    if (!(level.repeatRate >= 0 && level.repeatRate <= 1))
        problems.Add(fmt::format("repeatRate {} is outside 0 ... 1", level.repeatRate));
    if (!(level.shuffleRate >= 0 && level.shuffleRate <= 1))
        problems.Add(fmt::format("shuffleRate {} is outside 0 ... 1", level.shuffleRate));
    if (level.maxStackCount < kMinStackCount || level.maxStackCount > kMaxStackCount)
        problems.Add(fmt::format("maxStackCount {} is outside {} ... {}", level.maxStackCount, kMinStackCount,
                                 kMaxStackCount));
    if (!(level.cellMoveSpeed > 0))
        problems.Add(fmt::format("cellMoveSpeed {} must be positive", level.cellMoveSpeed));

    const int icons = DistinctIconCount(n, level.repeatRate);
    // DistinctIconCount gives at least 1 even without tiles, so an empty template is kept out of
    // this check; it has its message already.
    if (n > 0 && icons > iconTableSize)
        problems.Add(
            fmt::format("needs {} distinct icons but the icon table holds {}", icons, iconTableSize));
}

// Tiles of one layer never cover each other, so overlapping ones would be drawn on top of each
// other and both be pickable. The first few pairs are named, the rest counted.
void CheckOverlapsInALayer(const LevelTemplate& level, const std::vector<int>& deeps,
                           TemplateProblems& problems) {
    const int n = static_cast<int>(level.tiles.size());
    int overlaps = 0;
    constexpr int kReportedOverlaps = 8;
    for (int i = 0; i < n; ++i) {
        // Starting after i visits each pair once and never compares a tile with itself.
        for (int j = i + 1; j < n; ++j) {
            const TemplateTile& a = level.tiles[static_cast<std::size_t>(i)];
            const TemplateTile& b = level.tiles[static_cast<std::size_t>(j)];
            if (deeps[static_cast<std::size_t>(i)] != deeps[static_cast<std::size_t>(j)] ||
                !TilesOverlap(a, b))
                continue;
            // Counts every pair but names only the first eight: 11 overlaps give eight lines and
            // "... and 3 more overlapping pairs".
            if (++overlaps <= kReportedOverlaps)
                problems.Add(fmt::format("tiles {} ({}, {}) and {} ({}, {}) overlap on layer {}", i, a.x, a.y,
                                         j, b.x, b.y, a.GetDeep()));
        }
    }
    if (overlaps > kReportedOverlaps)
        problems.Add(fmt::format("... and {} more overlapping pairs", overlaps - kReportedOverlaps));
}

// The board collects its tiles layer object by layer object, so a file that interleaves layers
// would be dealt in a different order than it reads.
void CheckLayersListedTogether(const std::vector<int>& deeps, TemplateProblems& problems) {
    // Holds each layer once, in order of first appearance, with the layer now being listed at the
    // back.
    std::vector<int> seenDeeps;
    for (std::size_t i = 0; i < deeps.size(); ++i) {
        const int deep = deeps[i];
        if (!seenDeeps.empty() && seenDeeps.back() == deep) continue;
        // For layers 3, 3, 2, 3 the last tile, number 3, is reported: layer 3 was left for layer 2
        // and comes back. One such message is enough, so the check ends there.
        if (std::find(seenDeeps.begin(), seenDeeps.end(), deep) != seenDeeps.end()) {
            problems.Add(fmt::format(
                "tile {} returns to layer {} after other layers; list each layer's tiles together", i, deep));
            return;
        }
        seenDeeps.push_back(deep);
    }
}

// Whether any tile is uncovered by the tiles of the layers above it.
bool HasAFreeTile(const LevelTemplate& level, const std::vector<int>& deeps) {
    const int n = static_cast<int>(level.tiles.size());
    for (int i = 0; i < n; ++i) {
        const TemplateTile& t = level.tiles[static_cast<std::size_t>(i)];
        bool covered = false;
        // A smaller layer number lies above a larger one, so only tiles with a smaller number can
        // cover this one. The search stops at the first that does.
        for (int j = 0; j < n && !covered; ++j)
            covered = j != i && deeps[static_cast<std::size_t>(j)] < deeps[static_cast<std::size_t>(i)] &&
                      TilesOverlap(level.tiles[static_cast<std::size_t>(j)], t);
        if (!covered) return true;
    }
    return false;
}

}  // namespace

// Returns one line for each problem, and an empty list when the checks found none. iconTableSize
// is the number of icons there are to deal from.
std::vector<std::string> ValidateTemplate(const LevelTemplate& level, int iconTableSize) {
    // The lines are led by the source file, or by the template's own name when it was not read
    // from a file.
    TemplateProblems problems{level.sourceName.empty() ? level.name : level.sourceName, {}};
    CheckCountsAndRates(level, iconTableSize, problems);
    // The checks below compare tiles pairwise; on a board past the limit they would take hours
    // and say nothing the count has not said.
    const std::size_t n = level.tiles.size();
    if (n > static_cast<std::size_t>(kMaxTemplateTiles)) return problems.lines;
    // Each tile's layer once: the pairs would otherwise work it out a hundred times over.
    std::vector<int> deeps(n);
    // Runs parallel to level.tiles: the checks below look up a tile and its layer by the same
    // index.
    for (std::size_t i = 0; i < n; ++i) deeps[i] = level.tiles[i].GetDeep();
    CheckOverlapsInALayer(level, deeps, problems);
    CheckLayersListedTogether(deeps, problems);
    // An empty template has no free tile either, but it was reported for that above.
    if (n > 0 && !HasAFreeTile(level, deeps)) problems.Add("has no free tile at the start");
    return problems.lines;
}

}  // namespace Puzzle
