#pragma once
// The one reader of the game's design-time JSON (levels, icons, texts, layouts, and the tables to
// come). A document is read whole, then walked field by field; every problem names the file and
// the field path ("levels/loop_03.json: tiles[12].x: expected a number, found string") and is
// collected in the document, never thrown. A field that is missing or of the wrong kind yields
// nothing, so a caller reads on and learns every problem of a file at once.
//
//   ContentData::Document doc = ContentData::Document::Load(path, "levels/loop_03.json");
//   ContentData::Node root = doc.Root();
//   root.Keys({"name", "tiles"});                       // unknown keys are problems
//   auto name = root["name"].String();
//   for (ContentData::Node tile : root["tiles"].Items(256)) auto x = tile["x"].Float({-100, 100});
//   if (!doc.Ok()) ... doc.Problems() ...
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ContentData {

// Bounds a number must lie in, both inclusive. Numbers are always finite.
struct Range {
    double min = -std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::max();
};

// Content files are small; anything far larger is a mistake, not a design.
inline constexpr std::size_t kMaxFileBytes = 16u * 1024 * 1024;
// Nesting deeper than this is refused before parsing.
inline constexpr int kMaxDepth = 64;
// A file with many problems reports this many, then how many more there were.
inline constexpr std::size_t kMaxProblems = 20;

class Document;

// A place in a document: a field that may or may not exist. Copies are cheap; a node must not
// outlive its document.
class Node {
  public:
    // "tiles[12].x"; "" for the top of the document.
    const std::string& Path() const { return _path; }
    bool Exists() const { return _json != nullptr; }
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    // What the value is, for messages: "object", "array", "string", "number", "boolean", "null";
    // "nothing" for an absent field.
    std::string Kind() const { return Found(); }

    // A field of an object (an absent field when this is not an object or has no such key).
    Node operator[](std::string_view key) const;
    // An entry of an array.
    Node operator[](std::size_t index) const;

    // Values; each reports a missing field or a value of the wrong kind or outside the range.
    std::optional<double> Number(Range range = {}) const;
    std::optional<float> Float(Range range = {}) const;
    std::optional<int> Integer(int min = std::numeric_limits<int>::min(),
                               int max = std::numeric_limits<int>::max()) const;
    std::optional<std::string> String() const;
    std::optional<bool> Bool() const;
    // A pair [a, b] of numbers in the range.
    std::optional<std::pair<double, double>> Pair(Range range = {}) const;

    // Checks that this is an object whose keys are all among `known` ("comment" is always
    // allowed, for the designers' notes). False (reported) when it is not an object.
    bool Keys(std::initializer_list<std::string_view> known) const;
    // Checks that this is an object; its keys are free.
    bool Object() const;
    // The entries of an array of at most maxEntries (reported and none when longer or not an
    // array).
    std::vector<Node> Items(std::size_t maxEntries = 100000) const;
    // The keys and values of an object, in key order (none, reported, when not an object).
    std::vector<std::pair<std::string, Node>> Members() const;

    // Reports a problem at this field.
    void Fail(std::string_view problem) const;

  private:
    friend class Document;
    Node(Document* doc, const nlohmann::json* json, std::string path)
        : _doc(doc), _json(json), _path(std::move(path)) {}
    bool Present() const;  // reports a missing field
    std::string Found() const;

    Document* _doc = nullptr;
    const nlohmann::json* _json = nullptr;
    std::string _path;
};

class Document {
  public:
    // `source` is how messages name the file.
    static Document Parse(std::string_view text, std::string source);
    static Document Load(const std::filesystem::path& path, std::string source);
    static Document Load(const std::filesystem::path& path) { return Load(path, path.string()); }
    // How often each file was loaded since the last reset, by its absolute path: content is read
    // once at start-up, and a file read twice is work (and a chance to disagree) to remove.
    static std::map<std::string, int> LoadCounts();
    static void ResetLoadCounts();

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The top of the document; absent when the file could not be read or parsed.
    Node Root();
    const std::string& Source() const { return _source; }
    bool Ok() const { return _problems.empty(); }
    // "<source>: <path>: <problem>" lines, in the order met.
    const std::vector<std::string>& Problems() const { return _problems; }
    // The problems, one a line ("" when none).
    std::string Message() const;
    // A problem that belongs to no field (the path is left out when empty).
    void Fail(std::string_view path, std::string_view problem);

  private:
    explicit Document(std::string source);
    std::string _source;
    std::unique_ptr<nlohmann::json> _json;
    std::vector<std::string> _problems;
    std::size_t _dropped = 0;
};

}  // namespace ContentData
