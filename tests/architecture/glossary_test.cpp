// The glossary in docs/ARCHITECTURE.md is the newcomer's map of the classes: every class defined
// in a header of src/ or content/ has one line there, no line names a class that is gone, and no
// two classes share a name (a search for a name finds one thing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Header {
    std::string path;
    std::string text;
};

struct ClassDef {
    std::string name;
    std::string where;  // path:line
};

// Classes defined at namespace scope: a line that starts with "class" (after an optional
// template head) and is not a forward declaration. Nested classes are part of their outer
// class's line, so an indented definition does not count.
std::vector<ClassDef> ClassesIn(const std::vector<Header>& headers) {
    static const std::regex def(R"(^(?:template\s*<.*>\s*)?class\s+(?:\[\[\w+\]\]\s+)?([A-Z]\w*)\b)");
    std::vector<ClassDef> out;
    for (const Header& h : headers) {
        std::istringstream in(h.text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, def)) continue;
            const auto last = line.find_last_not_of(" \t");
            if (line[last] == ';' && line.find('{') == std::string::npos) continue;
            out.push_back({m[1].str(), h.path + ":" + std::to_string(n)});
        }
    }
    return out;
}

// The names the glossary gives, one per "- `Name`: ..." line of its section.
std::set<std::string> GlossaryNames(const std::string& architecture) {
    const auto start = architecture.find("\n## Glossary");
    if (start == std::string::npos) return {};
    const auto end = architecture.find("\n## ", start + 1);
    std::istringstream in(
        architecture.substr(start, end == std::string::npos ? std::string::npos : end - start));
    static const std::regex entry(R"(^- `(\w+)`: )");
    std::set<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, entry)) out.insert(m[1].str());
    }
    return out;
}

std::vector<std::string> GlossaryFaults(const std::vector<ClassDef>& classes,
                                        const std::set<std::string>& glossary) {
    std::vector<std::string> out;
    std::map<std::string, std::vector<std::string>> byName;
    for (const ClassDef& c : classes) byName[c.name].push_back(c.where);
    for (const auto& [name, places] : byName) {
        if (!glossary.count(name))
            out.push_back(places.front() + ": class " + name + " has no glossary line");
        if (places.size() > 1) {
            std::string all;
            for (const std::string& p : places) all += (all.empty() ? "" : ", ") + p;
            out.push_back("class " + name + " is defined " + std::to_string(places.size()) +
                          " times: " + all);
        }
    }
    for (const std::string& name : glossary)
        if (!byName.count(name))
            out.push_back("docs/ARCHITECTURE.md: glossary line for " + name + ", which no header defines");
    return out;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(GlossaryRulesTest, NamesMissingStaleAndSharedClassesByPlace) {
    const std::vector<Header> headers = {
        {"src/a/one.h",
         "namespace A {\n"
         "class Forward;\n"  // a declaration, not a definition
         "class Listed final : public Base {\n"
         "    class Nested {};\n"  // part of its outer class
         "};\n"
         "template <typename T>\n"
         "class Unlisted {\n"
         "};\n"
         "}\n"},
        {"src/b/two.h", "class [[nodiscard]] Listed {};\n"},
    };
    const std::vector<ClassDef> classes = ClassesIn(headers);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[1].name, "Unlisted");
    EXPECT_EQ(classes[1].where, "src/a/one.h:7");

    const std::set<std::string> glossary = GlossaryNames(
        "# Map\n## Glossary\n\n- `Listed`: listed.\n- `Gone`: gone.\n## After\n- `Later`: not in the "
        "glossary.\n");
    EXPECT_EQ(glossary, (std::set<std::string>{"Listed", "Gone"}));

    EXPECT_EQ(GlossaryFaults(classes, glossary),
              (std::vector<std::string>{
                  "class Listed is defined 2 times: src/a/one.h:3, src/b/two.h:1",
                  "src/a/one.h:7: class Unlisted has no glossary line",
                  "docs/ARCHITECTURE.md: glossary line for Gone, which no header defines",
              }));
}

TEST(GlossaryTest, EveryClassOfTheGameHasOneGlossaryLineAndItsOwnName) {
    const fs::path root = TM_SOURCE_DIR;
    std::vector<Header> headers;
    for (const char* top : {"src", "content"})
        for (const auto& e : fs::recursive_directory_iterator(root / top))
            if (e.is_regular_file() && e.path().extension() == ".h")
                headers.push_back({fs::relative(e.path(), root).generic_string(), ReadText(e.path())});
    const std::vector<ClassDef> classes = ClassesIn(headers);
    ASSERT_GT(classes.size(), 100u) << "the headers were not found under " << root;
    const std::set<std::string> glossary = GlossaryNames(ReadText(root / "docs/ARCHITECTURE.md"));
    EXPECT_EQ(Joined(GlossaryFaults(classes, glossary)), "");
}

}  // namespace
