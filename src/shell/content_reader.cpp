/*
 * Reads JSON content files and gathers what is wrong with them as a list of problems. Load counts
 * and reads the file, Parse checks size and depth before the parser runs, and Root gives the first
 * Node. Indexing a Node reports nothing; the typed readers do, sending their path and reason back
 * to the document through Fail and returning an empty result. Nodes only point into their
 * document, so it must stay alive and in place while they are used.
 */
#include "shell/content_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/files.h"

namespace ContentData {

using Json = nlohmann::json;

namespace {

// The root's path is empty, so its fields have no leading dot: "pets", then "pets.name" one level
// down.
std::string Join(const std::string& path, std::string_view key) {
    if (path.empty()) return std::string(key);
    return fmt::format("{}.{}", path, key);
}

std::string Shown(double d) {
    return fmt::format("{}", d);
}

// Nesting depth outside strings, so a hostile file never reaches the parser's own limits.
int MaxDepth(std::string_view text) {
    // The text {"a":[1]} gives 2. Brackets inside strings do not count, and the character after a
    // backslash is passed over, so an escaped quote does not end the string.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

std::mutex& CountsMutex() {
    static std::mutex m;
    return m;
}
// Hold CountsMutex() for as long as the returned reference is in use.
std::map<std::string, int>& Counts() {
    static std::map<std::string, int> counts;
    return counts;
}

void CountLoad(const std::filesystem::path& path) {
    std::error_code ec;
    // Different spellings of one file share a count: "data/../a.json" and "a.json" give the same
    // key. The path is normalised as text only, so symbolic links are not followed. If no absolute
    // path can be had, the path is counted as given.
    const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    const std::lock_guard lock(CountsMutex());
    ++Counts()[ec ? path.string() : full.string()];
}

}  // namespace

// ---------------------------------------------------------------- Document
Document::Document(std::string source) : _source(std::move(source)) {}
// These are defaulted here, where Json is a complete type, because destroying the tree that _json
// owns needs its full definition.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// The cheap checks come first: size, then a flat scan for depth, and only then the parser. A
// failure in any of them leaves _json null, so Root() can still be called, but readers used on it
// add "missing field" to the first problem.
Document Document::Parse(std::string_view text, std::string source) {
    Document doc(std::move(source));
    if (text.size() > kMaxFileBytes) {
        doc.Fail("", fmt::format("the file has {} bytes; content files are at most {}", text.size(),
                                 kMaxFileBytes));
        return doc;
    }
    if (MaxDepth(text) > kMaxDepth) {
        doc.Fail("", fmt::format("nested deeper than {} levels", kMaxDepth));
        return doc;
    }
    try {
        doc._json = std::make_unique<Json>(Json::parse(text.begin(), text.end()));
    } catch (const Json::parse_error& e) {
        doc.Fail("", fmt::format("not valid JSON: {}", e.what()));
    } catch (const std::exception& e) {
        // Numbers too large for a double ("1e400") and the like.
        doc.Fail("", fmt::format("not valid JSON: {}", e.what()));
    }
    return doc;
}

std::map<std::string, int> Document::LoadCounts() {
    const std::lock_guard lock(CountsMutex());
    // The copy is made while the lock is still held, so the caller can read it without locking.
    return Counts();
}

void Document::ResetLoadCounts() {
    const std::lock_guard lock(CountsMutex());
    Counts().clear();
}

Document Document::Load(const std::filesystem::path& path, std::string source) {
    // Counted before the read, so a load that fails counts too.
    CountLoad(path);
    Platform::FileRead r = Platform::Files::ReadFile(path.string(), kMaxFileBytes);
    if (r.Ok()) return Parse(r.bytes, std::move(source));
    Document doc(std::move(source));
    // The "not a regular file" case is told by the words of the error text; if those words change,
    // the raw error is reported instead.
    if (r.Missing())
        doc.Fail("", "cannot open the file");
    else if (std::error_code ec; r.tooLarge)
        doc.Fail("", fmt::format("the file has {} bytes; content files are at most {}",
                                 std::filesystem::file_size(path, ec), kMaxFileBytes));
    else if (r.error.find("not a regular file") != std::string::npos)
        doc.Fail("", "not a regular file");
    else
        doc.Fail("", r.error);
    return doc;
}

Node Document::Root() {
    // The node keeps this document's address, so take it only once the document has reached its
    // final place: moving the document later would send problems to the old object.
    return Node(this, _json.get(), "");
}

std::string Document::Message() const {
    std::string out;
    for (const std::string& p : _problems) {
        if (!out.empty()) out += '\n';
        out += p;
    }
    return out;
}

void Document::Fail(std::string_view path, std::string_view problem) {
    // Past the limit, one last line counts the rest and is rewritten each time. With a limit of 2,
    // four failures would leave two problems and "... and 2 more problem(s)".
    if (_problems.size() < kMaxProblems) {
        _problems.push_back(path.empty() ? fmt::format("{}: {}", _source, problem)
                                         : fmt::format("{}: {}: {}", _source, path, problem));
        return;
    }
    ++_dropped;
    const std::string more = fmt::format("{}: ... and {} more problem(s)", _source, _dropped);
    if (_dropped == 1)
        _problems.push_back(more);
    else
        _problems.back() = more;
}

// ---------------------------------------------------------------- Node
bool Node::IsObject() const {
    return _json && _json->is_object();
}
bool Node::IsArray() const {
    return _json && _json->is_array();
}
bool Node::IsString() const {
    return _json && _json->is_string();
}
bool Node::IsNumber() const {
    return _json && _json->is_number();
}

Node Node::operator[](std::string_view key) const {
    const std::string path = Join(_path, key);
    // A missing field, or a parent that is no object, gives a node with no value that still knows
    // its path. Lookups can therefore be chained without checks, and the reader at the end names
    // the full path, such as "pets[2].name".
    if (!IsObject()) return Node(_doc, nullptr, path);
    const auto it = _json->find(key);
    return Node(_doc, it == _json->end() ? nullptr : &*it, path);
}

Node Node::operator[](std::size_t index) const {
    std::string path = fmt::format("{}[{}]", _path, index);
    if (!IsArray() || index >= _json->size()) return Node(_doc, nullptr, std::move(path));
    return Node(_doc, &(*_json)[index], std::move(path));
}

void Node::Fail(std::string_view problem) const {
    if (_doc) _doc->Fail(_path, problem);
}

bool Node::Present() const {
    // A JSON null is a value too: it passes here and then fails the type check as "found null".
    if (_json) return true;
    Fail("missing field");
    return false;
}

std::string Node::Found() const {
    return _json ? _json->type_name() : "nothing";
}

std::optional<double> Node::Number(Range range) const {
    if (!Present()) return std::nullopt;
    if (!_json->is_number()) {
        Fail(fmt::format("expected a number, found {}", Found()));
        return std::nullopt;
    }
    const double d = _json->get<double>();
    // Both bounds are allowed values.
    if (!std::isfinite(d) || d < range.min || d > range.max) {
        Fail(fmt::format("{} is outside {} ... {}", Shown(d), Shown(range.min), Shown(range.max)));
        return std::nullopt;
    }
    return d;
}

std::optional<float> Node::Float(Range range) const {
    // A float holds what the game keeps; wider bounds are clamped to what a float can hold.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // This keeps the cast below in range: 1e39 is a fine double but more than a float can hold, so
    // it is reported as outside even when the caller's bounds are wider.
    range.min = std::max(range.min, -kFloatMax);
    range.max = std::min(range.max, kFloatMax);
    const auto d = Number(range);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

std::optional<int> Node::Integer(int min, int max) const {
    if (!Present()) return std::nullopt;
    // The test is on how the number was written: 5.0 is stored as a floating-point value and
    // refused, though it has no fraction.
    if (!_json->is_number_integer()) {
        Fail(fmt::format("expected a whole number, found {}",
                         _json->is_number() ? "a fractional number" : Found()));
        return std::nullopt;
    }
    // Signed and unsigned values are compared apart, since a huge unsigned one would not fit in an
    // int64. A negative max is raised to 0 before its cast, which would otherwise make it an
    // enormous bound, and max < 0 then refuses the value: with -5 ... -1, a 0 fails on that last
    // test alone.
    const bool isUnsigned = _json->is_number_unsigned();
    const auto u = isUnsigned ? _json->get<std::uint64_t>() : 0;
    const auto i = isUnsigned ? 0 : _json->get<std::int64_t>();
    // The parser keeps every non-negative whole number unsigned, so the lower bound matters there
    // too (a count of 0 where at least 1 is needed).
    const bool outside = isUnsigned ? (u > static_cast<std::uint64_t>(std::max(max, 0)) ||
                                       (min > 0 && u < static_cast<std::uint64_t>(min)) || max < 0)
                                    : (i < min || i > max);
    if (outside) {
        Fail(fmt::format("{} is outside {} ... {}", isUnsigned ? fmt::format("{}", u) : fmt::format("{}", i),
                         min, max));
        return std::nullopt;
    }
    return isUnsigned ? static_cast<int>(u) : static_cast<int>(i);
}

std::optional<std::string> Node::String() const {
    if (!Present()) return std::nullopt;
    if (!_json->is_string()) {
        Fail(fmt::format("expected a string, found {}", Found()));
        return std::nullopt;
    }
    return _json->get<std::string>();
}

std::optional<bool> Node::Bool() const {
    if (!Present()) return std::nullopt;
    if (!_json->is_boolean()) {
        Fail(fmt::format("expected true or false, found {}", Found()));
        return std::nullopt;
    }
    return _json->get<bool>();
}

std::optional<std::pair<double, double>> Node::Pair(Range range) const {
    if (!Present()) return std::nullopt;
    if (!_json->is_array() || _json->size() != 2 || !(*_json)[0].is_number() || !(*_json)[1].is_number()) {
        Fail(fmt::format("expected [x, y], two numbers, found {}", Found()));
        return std::nullopt;
    }
    // Both numbers are read before either result is tested, so one pass reports both when both are
    // out of range, each under its own index.
    const auto a = (*this)[std::size_t{0}].Number(range);
    const auto b = (*this)[std::size_t{1}].Number(range);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

bool Node::Object() const {
    if (!Present()) return false;
    if (!_json->is_object()) {
        Fail(fmt::format("expected an object, found {}", Found()));
        return false;
    }
    return true;
}

bool Node::Keys(std::initializer_list<std::string_view> known) const {
    if (!Object()) return false;
    for (auto it = _json->begin(); it != _json->end(); ++it) {
        // A field named "comment" is accepted in every object checked here, so content files can
        // carry notes.
        bool found = it.key() == "comment";
        for (const std::string_view k : known) found = found || it.key() == k;
        if (!found) Node(_doc, &*it, Join(_path, it.key())).Fail("unknown field");
    }
    // Unknown fields are reported but do not make this false, so the caller goes on to read the
    // known ones and one run shows more of the problems.
    return true;
}

std::vector<Node> Node::Items(std::size_t maxEntries) const {
    std::vector<Node> out;
    if (!Present()) return out;
    if (!_json->is_array()) {
        Fail(fmt::format("expected an array, found {}", Found()));
        return out;
    }
    // Too long an array gives no entries at all rather than a shortened list. The caller sees the
    // same empty result as for an empty array; only the reported problem tells them apart.
    if (_json->size() > maxEntries) {
        Fail(fmt::format("has {} entries; at most {} are allowed", _json->size(), maxEntries));
        return out;
    }
    out.reserve(_json->size());
    for (std::size_t i = 0; i < _json->size(); ++i)
        out.push_back(Node(_doc, &(*_json)[i], fmt::format("{}[{}]", _path, i)));
    return out;
}

std::vector<std::pair<std::string, Node>> Node::Members() const {
    std::vector<std::pair<std::string, Node>> out;
    if (!Object()) return out;
    // Json keeps its objects sorted by key, so members come in that order and not in the file's.
    for (auto it = _json->begin(); it != _json->end(); ++it)
        out.emplace_back(it.key(), Node(_doc, &*it, Join(_path, it.key())));
    return out;
}

}  // namespace ContentData
