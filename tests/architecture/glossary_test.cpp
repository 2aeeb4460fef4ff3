// The glossary in docs/ARCHITECTURE.md is the newcomer's map of the classes: every class defined
// in a header of src/ or content/ has one line there, no line names a class that is gone or
// leaves open which class it means, and no two definitions share a qualified name.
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
    std::string qualified;  // Namespace::Name
    std::string where;      // path:line
};

// Classes defined at namespace scope: a line that starts with "class" (after an optional
// template head) and is not a forward declaration. Nested classes are part of their outer
// class's line, so an indented definition does not count. Namespaces are followed by the
// braces: one ends when the depth falls back to where it was opened.
std::vector<ClassDef> ClassesIn(const std::vector<Header>& headers) {
    static const std::regex def(R"(^(?:template\s*<.*>\s*)?class\s+(?:\[\[\w+\]\]\s+)?([A-Z]\w*)\b)");
    static const std::regex open(R"(^namespace\s*([\w:]*)\s*\{)");
    static const std::regex quoted(R"("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')");
    std::vector<ClassDef> out;
    for (const Header& h : headers) {
        struct Open {
            std::string name;
            int depth;
        };
        std::vector<Open> namespaces;
        int depth = 0;
        std::istringstream in(h.text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (std::regex_search(line, m, def)) {
                const auto last = line.find_last_not_of(" \t");
                if (line[last] != ';' || line.find('{') != std::string::npos) {
                    std::string qualified;
                    for (const Open& ns : namespaces)
                        if (!ns.name.empty()) qualified += ns.name + "::";
                    out.push_back({qualified + m[1].str(), h.path + ":" + std::to_string(n)});
                }
            }
            if (std::regex_search(line, m, open)) namespaces.push_back({m[1].str(), depth});
            std::string code = std::regex_replace(line.substr(0, line.find("//")), quoted, "");
            for (char c : code) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            while (!namespaces.empty() && depth <= namespaces.back().depth) namespaces.pop_back();
        }
    }
    return out;
}

// The names the glossary gives, one per "- `Name`: ..." line of its section; a name may carry
// the end of its namespace ("Gold::GoldView") where the bare name is not enough.
std::set<std::string> GlossaryNames(const std::string& architecture) {
    const auto start = architecture.find("\n## Glossary");
    if (start == std::string::npos) return {};
    const auto end = architecture.find("\n## ", start + 1);
    std::istringstream in(
        architecture.substr(start, end == std::string::npos ? std::string::npos : end - start));
    static const std::regex entry(R"(^- `([\w:]+)`: )");
    std::set<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, entry)) out.insert(m[1].str());
    }
    return out;
}

// Whether a glossary name names this class: its whole qualified name or a tail of it that starts
// at a "::".
bool Names(const std::string& entry, const std::string& qualified) {
    return qualified == entry || (qualified.size() > entry.size() && qualified.ends_with(entry) &&
                                  qualified.compare(qualified.size() - entry.size() - 2, 2, "::") == 0);
}

std::vector<std::string> GlossaryFaults(const std::vector<ClassDef>& classes,
                                        const std::set<std::string>& glossary) {
    std::vector<std::string> out;
    std::map<std::string, std::vector<std::string>> byName;
    for (const ClassDef& c : classes) byName[c.qualified].push_back(c.where);
    std::map<std::string, int> matches;
    for (const auto& [qualified, places] : byName) {
        bool listed = false;
        for (const std::string& entry : glossary)
            if (Names(entry, qualified)) {
                listed = true;
                ++matches[entry];
            }
        if (!listed) out.push_back(places.front() + ": class " + qualified + " has no glossary line");
        if (places.size() > 1) {
            std::string all;
            for (const std::string& p : places) all += (all.empty() ? "" : ", ") + p;
            out.push_back("class " + qualified + " is defined " + std::to_string(places.size()) +
                          " times: " + all);
        }
    }
    for (const std::string& entry : glossary) {
        if (!matches.contains(entry))
            out.push_back("docs/ARCHITECTURE.md: glossary line for " + entry + ", which no header defines");
        else if (matches[entry] > 1)
            out.push_back("docs/ARCHITECTURE.md: glossary line for " + entry + " fits " +
                          std::to_string(matches[entry]) + " classes: name each with its namespace");
    }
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

TEST(GlossaryRulesTest, NamesMissingStaleSharedAndAmbiguousClassesByPlace) {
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
         "namespace Inner {\n"
         "class Item {};\n"
         "}  // namespace Inner\n"
         "class Item {};\n"
         "}  // namespace A\n"},
        {"src/b/two.h",
         "namespace Other {\nclass Forward;\n}\nnamespace A {\nclass [[nodiscard]] Listed {};\ninline int "
         "F() {\n    return '}';\n}\n}  "
         "// namespace A\nclass Item {};\n"},
    };
    const std::vector<ClassDef> classes = ClassesIn(headers);
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(classes[1].qualified, "A::Unlisted");
    EXPECT_EQ(classes[1].where, "src/a/one.h:7");
    EXPECT_EQ(classes[2].qualified, "A::Inner::Item");
    EXPECT_EQ(classes[3].qualified, "A::Item");
    EXPECT_EQ(classes[5].qualified, "Item");

    const std::set<std::string> glossary = GlossaryNames(
        "# Map\n## Glossary\n\n- `Listed`: listed.\n- `Inner::Item`: qualified.\n- `Item`: ambiguous.\n"
        "- `Gone`: gone.\n## After\n- `Later`: not in the glossary.\n");
    EXPECT_EQ(glossary, (std::set<std::string>{"Listed", "Inner::Item", "Item", "Gone"}));

    EXPECT_EQ(GlossaryFaults(classes, glossary),
              (std::vector<std::string>{
                  "class A::Listed is defined 2 times: src/a/one.h:3, src/b/two.h:5",
                  "src/a/one.h:7: class A::Unlisted has no glossary line",
                  "docs/ARCHITECTURE.md: glossary line for Gone, which no header defines",
                  "docs/ARCHITECTURE.md: glossary line for Item fits 3 classes: name each with its namespace",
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
