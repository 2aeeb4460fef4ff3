// The arrows between the folders point down only. This reads the #include lines of every source
// file of the game and the link lines of its libraries and fails on an arrow that points the wrong
// way, naming the file, the line and the include.
//
//   apps ← content ← puzzle, pets, rewards (peers) ← services ← shell ← persistence ← platform
//
// Nothing but platform/sdl includes SDL, nothing but platform/web includes emscripten's headers,
// and platform knows no game. The score store (scores)
// stands beside persistence and knows no game either: it includes only itself, and the score
// server, the services and anything above may use it. The peers reach each other
// only through header-only interface headers (every class in them an I… interface) and never link
// each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders as the rules see them. Peer stands for several folders, told apart by Place::peer,
// and the order of the enumerators carries no meaning, since heights come from Rank.
enum class Layer { Platform, Sdl, Web, Persistence, Scores, Shell, Services, Peer, Content, Apps };

// These names go into the violation messages, and the rule tests below compare parts of those
// messages, so a renamed layer needs its expected texts changed too.
const char* LayerName(Layer l) {
    switch (l) {
        case Layer::Platform:
            return "platform";
        case Layer::Sdl:
            return "platform/sdl";
        case Layer::Web:
            return "platform/web";
        case Layer::Persistence:
            return "persistence";
        case Layer::Scores:
            return "scores";
        case Layer::Shell:
            return "shell";
        case Layer::Services:
            return "services";
        case Layer::Peer:
            return "a peer";
        case Layer::Content:
            return "content";
        case Layer::Apps:
            return "apps";
    }
    // Reached only by a value outside the enumerators. The switch has no default case, which lets
    // a compiler warn when a new layer is not handled.
    return "?";
}

// Height of a floor; the backends (SDL, the browser's) stand on the platform floor but are
// reached only from apps.
int Rank(Layer l) {
    // The two checkers read equal ranks differently: an include between layers of the same rank
    // passes the rank test, while a link between them is reported, apart from the special cases
    // for peers and backends.
    switch (l) {
        case Layer::Platform:
        case Layer::Sdl:
        case Layer::Web:
            return 0;
        case Layer::Persistence:
        case Layer::Scores:
            return 1;
        case Layer::Shell:
            return 2;
        case Layer::Services:
            return 3;
        case Layer::Peer:
            return 4;
        case Layer::Content:
            return 5;
        case Layer::Apps:
            return 6;
    }
    // Puts an unknown value above every real floor, so that reaching it from a known layer counts
    // as pointing upwards.
    return 99;
}

// The single list of peer folders: PlaceOfFile builds its prefixes from it, so a folder under src
// that is neither here nor named there has no place and its includes go unchecked.
const std::vector<std::string>& Peers() {
    static const std::vector<std::string> peers{"puzzle", "pets", "rewards"};
    return peers;
}

struct Place {
    Layer layer;
    std::string peer;  // which peer, for Layer::Peer
};

// Where a repository path (src/…, content/…, apps/…) lives.
std::optional<Place> PlaceOfFile(const std::string& path) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The trailing slash in each prefix keeps a folder such as src/shellfish from
    // passing as src/shell.
    auto starts = [&](const std::string& p) { return path.rfind(p, 0) == 0; };
    // The backend folders must be tested before src/platform/, whose prefix matches them as well;
    // the other way round, both would be taken for plain platform.
    if (starts("src/platform/sdl/")) return Place{Layer::Sdl, {}};
    if (starts("src/platform/web/")) return Place{Layer::Web, {}};
    if (starts("src/platform/")) return Place{Layer::Platform, {}};
    if (starts("src/persistence/")) return Place{Layer::Persistence, {}};
    if (starts("src/scores/")) return Place{Layer::Scores, {}};
    if (starts("src/shell/")) return Place{Layer::Shell, {}};
    if (starts("src/services/")) return Place{Layer::Services, {}};
    for (const auto& peer : Peers())
        if (starts("src/" + peer + "/")) return Place{Layer::Peer, peer};
    if (starts("content/")) return Place{Layer::Content, {}};
    if (starts("apps/")) return Place{Layer::Apps, {}};
    return std::nullopt;
}

// Where a quoted include points, as written (the include roots are src/, the repository and
// content/). Null for a file beside the includer.
std::optional<Place> PlaceOfInclude(const std::string& include) {
    // Most includes are written from src, so "shell/a.h" is tried as "src/shell/a.h" and found to
    // be shell.
    if (auto p = PlaceOfFile("src/" + include)) return p;
    // An include written from the repository root fails the first attempt, since "src/shell/a.h"
    // became "src/src/shell/a.h", and is placed here exactly as it stands.
    if (include.rfind("src/", 0) == 0 || include.rfind("apps/", 0) == 0) return PlaceOfFile(include);
    if (include.rfind("scenes/", 0) == 0 || include.rfind("content/", 0) == 0)
        return Place{Layer::Content, {}};
    return std::nullopt;
}

struct SourceFile {
    std::string path;  // from the repository root, with forward slashes
    std::string text;
};

struct Include {
    int line;
    std::string target;
    bool system;  // <…> rather than "…"
};

std::vector<Include> Includes(const std::string& text) {
    // Group 1 is the opening delimiter and group 2 the target. Blanks are accepted before and
    // after the hash sign, and the anchor at the line start leaves out an include behind a line
    // comment.
    static const std::regex re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::istringstream in(text);
    std::string line;
    // Lines count from 1, and the counter also advances on lines without an include, so the number
    // matches what an editor shows.
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, re)) out.push_back({n, m[2].str(), m[1].str() == "<"});
    }
    return out;
}

bool IsSdlHeader(const std::string& target) {
    return target.rfind("SDL", 0) == 0 || target.rfind("SDL2/", 0) == 0;
}

bool IsEmscriptenHeader(const std::string& target) {
    // A prefix test, so that both "emscripten.h" and "emscripten/html5.h" are caught.
    return target.rfind("emscripten", 0) == 0;
}

// Both backends share rank 0 with platform, so rank alone can't tell them apart; LinkViolations
// uses this to let them link the platform and nothing else.
bool IsBackend(Layer l) {
    return l == Layer::Sdl || l == Layer::Web;
}

// A header another peer may include: no source file of its own and every class or struct defined
// in it an interface (I followed by a capital), and it pulls in no concrete header of its peer.
bool IsInterfaceHeader(const std::string& path, const std::map<std::string, const SourceFile*>& files) {
    // The length test comes first because the subtraction would wrap around for a path shorter
    // than two characters.
    if (path.size() < 2 || path.substr(path.size() - 2) != ".h") return false;
    const auto it = files.find(path);
    // A header that is not among the given files can't be inspected and is refused, so a test tree
    // has to contain each interface header it wants accepted.
    if (it == files.end()) return false;
    if (files.count(path.substr(0, path.size() - 2) + ".cpp")) return false;
    // Finds a class or struct that starts a line and has a body. A forward declaration such as
    // "class PetArea;" does not match, because the part before the brace may not cross a
    // semicolon.
    static const std::regex cls(R"((?:^|\n)\s*(?:class|struct)\s+(\w+)[^;{]*\{)");
    const std::string& text = it->second->text;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), cls); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1].str();
        // "IGift" passes, while "PopupGift" fails on its first letter and "Item" on its second.
        // The cast is needed because isupper is undefined for negative char values.
        if (name.size() < 2 || name[0] != 'I' || !std::isupper(static_cast<unsigned char>(name[1])))
            return false;
    }
    const auto self = PlaceOfFile(path);
    for (const Include& inc : Includes(text)) {
        if (inc.system) continue;
        const auto to = PlaceOfInclude(inc.target);
        // Follows only headers of the same peer, since a concrete class reached through the
        // interface header would reach the other peer too. Includes of other layers are judged
        // when IncludeViolations comes to this header itself.
        if (to && self && to->layer == Layer::Peer && to->peer == self->peer &&
            !IsInterfaceHeader("src/" + inc.target, files))
            return false;
    }
    return true;
}

// Every wrong-way include of the given files, one line each: "file:line: #include … (why)".
std::vector<std::string> IncludeViolations(const std::vector<SourceFile>& sources) {
    // The map points into the caller's vector instead of copying the texts, so it is valid only as
    // long as that vector is unchanged. It is filled completely first, because a file may include
    // one that comes later in the list.
    std::map<std::string, const SourceFile*> byPath;
    for (const auto& f : sources) byPath[f.path] = &f;
    std::vector<std::string> out;
    for (const auto& f : sources) {
        const auto from = PlaceOfFile(f.path);
        // A file outside the known folders has no rank to compare with, so its includes are not
        // judged.
        if (!from) continue;
        for (const Include& inc : Includes(f.text)) {
            const std::string where = f.path + ":" + std::to_string(inc.line) + ": #include " +
                                      (inc.system ? "<" + inc.target + ">" : "\"" + inc.target + "\"");
            // Includes in angle brackets are tested only against the two backend rules; the
            // standard library and other outside headers have no floor.
            if (inc.system) {
                if (IsSdlHeader(inc.target) && from->layer != Layer::Sdl)
                    out.push_back(where + " (only platform/sdl includes SDL)");
                if (IsEmscriptenHeader(inc.target) && from->layer != Layer::Web)
                    out.push_back(where + " (only platform/web includes emscripten)");
                continue;
            }
            const auto to = PlaceOfInclude(inc.target);
            // No place means a file beside the includer or an unknown folder, neither of which can
            // be ranked.
            if (!to) continue;
            // The first matching rule reports, so a quoted include yields at most one line. The
            // backend rules have to come before the rank test: services at rank 3 including
            // platform/web at rank 0 would look like a proper downward include.
            if (to->layer == Layer::Sdl && from->layer != Layer::Sdl && from->layer != Layer::Apps) {
                out.push_back(where + " (only apps reach the SDL backend)");
            } else if (to->layer == Layer::Web && from->layer != Layer::Web && from->layer != Layer::Apps) {
                out.push_back(where + " (only apps reach the browser backend)");
            } else if (from->layer == Layer::Platform && to->layer != Layer::Platform) {
                out.push_back(where + " (platform includes only platform)");
            } else if (from->layer == Layer::Scores && to->layer != Layer::Scores) {
                // The rank test alone would miss this: platform at 0 lies below scores at 1, and
                // persistence shares rank 1, so neither include points upwards.
                out.push_back(where + " (the score store knows no game: scores includes only scores)");
            } else if (Rank(to->layer) > Rank(from->layer)) {
                // Only a strictly higher rank is refused. Two peers both have rank 4 and pass this
                // test, which leaves them to the next branch.
                out.push_back(where + " (" + LayerName(from->layer) + " may not include " +
                              LayerName(to->layer) + ", which sits above it)");
            } else if (from->layer == Layer::Peer && to->layer == Layer::Peer && from->peer != to->peer &&
                       !IsInterfaceHeader("src/" + inc.target, byPath)) {
                // Includes within one peer do not get here, because the branch requires the two
                // peer names to differ.
                out.push_back(where + " (" + from->peer + " may reach " + to->peer +
                              " only through its header-only I… interface headers)");
            }
        }
    }
    return out;
}

// Every wrong-way link of the libraries: a tm_subsystem(name dir deps…) or
// target_link_libraries(name … deps…) that links a library of its own floor or one above, and a
// library defined before one it links.
std::vector<std::string> LinkViolations(const std::string& cmakePath, const std::string& text,
                                        std::map<std::string, Place>& libraries) {
    // The groups are the library name, its folder and the remaining arguments up to the first
    // closing parenthesis. "tm_subsystem(tm_shell src/shell tm_platform)" gives "tm_shell",
    // "src/shell" and " tm_platform".
    static const std::regex subsystem(R"(tm_subsystem\(\s*(\w+)\s+([^\s)]+)([^)]*)\))");
    static const std::regex links(R"(target_link_libraries\(\s*(\w+)([^)]*)\))");
    // Picks only the game's own libraries out of the arguments, so keywords such as PUBLIC and
    // outside targets such as fmt::fmt are passed over.
    static const std::regex lib(R"(\btm_\w+)");
    static const std::regex sdl(R"(add_library\(\s*tm_sdl\b)");
    static const std::regex web(R"(add_library\(\s*tm_web\b)");
    std::vector<std::string> out;
    auto lineOf = [&](std::ptrdiff_t pos) {
        // One more than the number of line breaks before the match, so a call spread over several
        // lines is reported at the line where it begins.
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
    };
    auto check = [&](const std::string& name, const Place& self, const std::string& deps, int line) {
        for (auto d = std::sregex_iterator(deps.begin(), deps.end(), lib); d != std::sregex_iterator(); ++d) {
            const std::string dep = d->str();
            // This target is no floor of the game and is not entered in the map, so without the
            // exception each use of it would be reported as undefined.
            if (dep == "tm_warnings") continue;
            const std::string where = cmakePath + ":" + std::to_string(line) + ": " + name + " links " + dep;
            const auto it = libraries.find(dep);
            // The map grows as the calls are read, so a dependency missing here is either unknown
            // or defined further down. That is how the puzzle linking rewards is reported when
            // rewards comes after it.
            if (it == libraries.end()) {
                out.push_back(where + " (not defined before it)");
                continue;
            }
            const Place& to = it->second;
            // Peers come first to get their own message, since their equal rank would be refused
            // below anyway. For other layers an equal rank is refused too, except that a backend
            // may link the platform on its own floor and nothing else.
            if (self.layer == Layer::Peer && to.layer == Layer::Peer)
                out.push_back(where + " (peers never link each other)");
            else if (Rank(to.layer) > Rank(self.layer) ||
                     (Rank(to.layer) == Rank(self.layer) && !IsBackend(self.layer)) ||
                     (IsBackend(self.layer) && to.layer != Layer::Platform))
                out.push_back(where + " (" + LayerName(to.layer) + " does not sit below " +
                              LayerName(self.layer) + ")");
        }
    };
    for (auto m = std::sregex_iterator(text.begin(), text.end(), subsystem); m != std::sregex_iterator();
         ++m) {
        const std::string name = (*m)[1].str();
        // The folder is written without a closing slash in the build file, while the prefixes in
        // PlaceOfFile end in one.
        const auto place = PlaceOfFile((*m)[2].str() + "/");
        if (!place) {
            out.push_back(cmakePath + ":" + std::to_string(lineOf(m->position())) + ": " + name +
                          " builds a folder outside the layers");
            // The library stays out of the map, so a later library that links it is reported as
            // well.
            continue;
        }
        // Checked before it is entered in the map, so a library that lists itself is reported as
        // not defined before it.
        check(name, *place, (*m)[3].str(), lineOf(m->position()));
        libraries[name] = *place;
    }
    // The backends are made with add_library and are not seen by the loop above. They have to be
    // in the map before the next loop, which skips names it does not know.
    if (std::regex_search(text, sdl)) libraries["tm_sdl"] = Place{Layer::Sdl, {}};
    if (std::regex_search(text, web)) libraries["tm_web"] = Place{Layer::Web, {}};
    for (auto m = std::sregex_iterator(text.begin(), text.end(), links); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1].str();
        const auto it = libraries.find(name);
        if (it == libraries.end()) continue;  // an executable or a library checked elsewhere
        check(name, it->second, (*m)[2].str(), lineOf(m->position()));
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

// Returns an empty string when the file can't be opened, which the link test below turns into a
// failure. Binary mode keeps the bytes as they are on each platform.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The build has to define TM_SOURCE_DIR as the path of the repository root; the tests of the
// game's own tree read their files from there.
const fs::path kRoot = TM_SOURCE_DIR;

std::vector<SourceFile> TreeSources() {
    std::vector<SourceFile> out;
    for (const char* top : {"src", "content", "apps"}) {
        // A missing top folder is skipped here because iterating over it would throw.
        if (!fs::exists(kRoot / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inc") continue;
            // Paths are made relative and written with forward slashes on each platform, because
            // PlaceOfFile compares them with prefixes of that form.
            out.push_back({fs::relative(e.path(), kRoot).generic_string(), ReadFile(e.path())});
        }
    }
    return out;
}

// Lines that read a file past the one guarded reader (src/platform/files.cpp): a plain stream or
// C file opened for reading waits for ever on a pipe and swallows /dev/zero whole.
std::vector<std::string> PlainReaderViolations(const std::vector<SourceFile>& files) {
    // Matches the input stream types and an fopen whose arguments contain a quoted text starting
    // with r, such as "rb". Output streams and a plain mode of "w" do not match, and neither does
    // the line that includes the fstream header.
    static const std::regex reader(
        R"((\bstd::ifstream\b|\bstd::fstream\b|\bifstream\b|\bfopen\s*\([^;]*"r))");
    std::vector<std::string> out;
    for (const SourceFile& f : files) {
        // The guarded reader itself has to open files, so it is the one exemption.
        if (f.path == "src/platform/files.cpp") continue;
        std::istringstream in(f.text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const auto first = line.find_first_not_of(" \t");
            // Skips lines that are nothing but a line comment. A comment behind code is still
            // searched, so naming one of these types there counts as a use.
            if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
            if (std::regex_search(line, reader))
                out.push_back(f.path + ":" + std::to_string(n) +
                              ": reads a file past Platform::Files::ReadFile");
        }
    }
    return out;
}

// --- the checker itself, on small made-up trees -------------------------------------------

TEST(ArchitectureRulesTest, WrongWayIncludesAreNamedByFileAndLine) {
    // The files of a case are the whole tree the checker sees, so the peer cases also list the
    // included header and, where it matters, its source file.
    struct Case {
        const char* what;
        std::vector<SourceFile> files;
        std::vector<std::string> expected;  // substrings, one per violation, in order
    };
    const std::vector<Case> cases = {
        {"downward includes are fine",
         {{"src/shell/a.h", "#include \"persistence/b.h\"\n#include \"platform/c.h\"\n"},
          {"src/puzzle/d.cpp", "#include \"services/e.h\"\n#include \"shell/a.h\"\n#include <vector>\n"},
          {"content/scenes/s.cpp", "#include \"puzzle/d.h\"\n#include \"rewards/g.h\"\n"},
          {"apps/x/main.cpp",
           "#include \"scenes/game_content.h\"\n#include \"platform/sdl/sdl_backend.h\"\n"}},
         {}},
        {"persistence reaching up into the shell",
         {{"src/persistence/money.h", "#pragma once\n\n#include \"shell/money_views.h\"\n"}},
         {"src/persistence/money.h:3: #include \"shell/money_views.h\" (persistence may not include shell"}},
        {"platform knows no game",
         {{"src/platform/ads.cpp",
           "#include \"platform/ads.h\"\n#include \"services/standins/local_ads.h\"\n"}},
         {"src/platform/ads.cpp:2: #include \"services/standins/local_ads.h\" (platform includes only "
          "platform)"}},
        {"SDL outside the backend",
         {{"src/platform/audio.cpp", "#include <SDL.h>\n"},
          {"src/platform/sdl/sdl_audio.cpp", "#include <SDL.h>\n#include <SDL_mixer.h>\n"},
          {"content/scenes/s.cpp", "  #  include \"platform/sdl/art.h\"\n"}},
         {"src/platform/audio.cpp:1: #include <SDL.h> (only platform/sdl includes SDL)",
          "content/scenes/s.cpp:1: #include \"platform/sdl/art.h\" (only apps reach the SDL backend)"}},
        {"emscripten outside the browser backend",
         {{"src/platform/web/web_backend.cpp", "#include <emscripten.h>\n#include \"platform/app.h\"\n"},
          {"apps/tile-meadow-web/main.cpp", "#include \"platform/web/web_backend.h\"\n"},
          {"src/platform/files.cpp", "#include <emscripten/html5.h>\n"},
          {"src/services/share.cpp", "#include \"platform/web/web_backend.h\"\n"},
          {"src/platform/sdl/sdl_backend.cpp", "#include \"platform/web/web_backend.h\"\n"}},
         {"src/platform/files.cpp:1: #include <emscripten/html5.h> (only platform/web includes emscripten)",
          "src/services/share.cpp:1: #include \"platform/web/web_backend.h\" (only apps reach the browser "
          "backend)",
          "src/platform/sdl/sdl_backend.cpp:1: #include \"platform/web/web_backend.h\" (only apps reach"}},
        {"a peer's concrete class, then its interface header",
         {{"src/puzzle/level_generator.cpp", "#include \"rewards/gifts.h\"\n#include \"rewards/i_gift.h\"\n"},
          {"src/rewards/gifts.h", "#pragma once\nclass PopupGift {};\n"},
          {"src/rewards/gifts.cpp", "#include \"rewards/gifts.h\"\n"},
          {"src/rewards/i_gift.h",
           "#pragma once\nclass IGift {\n  public:\n    virtual ~IGift() = default;\n};\n"}},
         {"src/puzzle/level_generator.cpp:1: #include \"rewards/gifts.h\" (puzzle may reach rewards only "
          "through"}},
        {"an interface header with a source file of its own is not header-only",
         {{"src/rewards/spin.cpp", "#include \"pets/i_pet_area.h\"\n"},
          {"src/pets/i_pet_area.h", "class IPetAreaView {};\n"},
          {"src/pets/i_pet_area.cpp", "\n"}},
         {"src/rewards/spin.cpp:1: #include \"pets/i_pet_area.h\" (rewards may reach pets only"}},
        {"an interface header that drags in a concrete header of its peer",
         {{"src/rewards/spin.cpp", "#include \"pets/i_pet_area.h\"\n"},
          {"src/pets/i_pet_area.h", "#include \"pets/pet_area.h\"\nclass IPetAreaView {};\n"},
          {"src/pets/pet_area.h", "class PetArea {};\n"},
          {"src/pets/pet_area.cpp", "\n"}},
         {"src/rewards/spin.cpp:1: #include \"pets/i_pet_area.h\""}},
        {"the score store knows no game",
         {{"src/scores/score_store.cpp", "#include \"scores/score_store.h\"\n#include \"platform/log.h\"\n"},
          {"src/services/leaderboard.cpp", "#include \"scores/score_store.h\"\n"},
          {"apps/tile-meadow-scores/main.cpp", "#include \"scores/score_server.h\"\n"}},
         {"src/scores/score_store.cpp:2: #include \"platform/log.h\" (the score store knows no game"}},
        {"content and apps above the peers",
         {{"src/services/ads_manager.cpp", "#include \"scenes/puzzle_scene.h\"\n"},
          {"content/scenes/s.cpp", "#include \"apps/tile-meadow/x.h\"\n"}},
         {"src/services/ads_manager.cpp:1: #include \"scenes/puzzle_scene.h\" (services may not include "
          "content",
          "content/scenes/s.cpp:1: #include \"apps/tile-meadow/x.h\" (content may not include apps"}},
    };
    for (const Case& c : cases) {
        const auto got = IncludeViolations(c.files);
        // Compares the counts with an assertion that ends the test, because the loop below indexes
        // both lists with the same i. The case name and the full list of violations go into the
        // failure message.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what << "\n" << Join(got);
        // The expected texts are only searched for, so a case may cut the reason short; their
        // order still has to follow the files and, within a file, the lines.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NE(got[i].find(c.expected[i]), std::string::npos) << c.what << "\n" << got[i];
    }
}

// Runs LinkViolations on made-up build texts. In the case of two peers linking each other the two
// directions give different messages: the first finds its partner not yet defined, the second
// finds it defined and refuses it as a peer.
TEST(ArchitectureRulesTest, LibrariesLinkOnlyTheFloorsBelowThemInOrder) {
    struct Case {
        const char* what;
        std::string cmake;
        std::vector<std::string> expected;
    };
    const std::string base =
        "tm_subsystem(tm_platform src/platform fmt::fmt)\n"
        "tm_subsystem(tm_persistence src/persistence tm_platform)\n"
        "tm_subsystem(tm_shell src/shell tm_persistence tm_platform)\n"
        "tm_subsystem(tm_services src/services tm_shell tm_persistence tm_platform)\n";
    const std::vector<Case> cases = {
        {"the one-way order",
         base + "tm_subsystem(tm_puzzle src/puzzle tm_services tm_shell)\n"
                "tm_subsystem(tm_rewards src/rewards tm_services tm_shell)\n"
                "add_library(tm_sdl STATIC x)\ntarget_link_libraries(tm_sdl PUBLIC tm_platform PRIVATE "
                "tm_warnings)\n"
                "add_library(tm_web STATIC x)\ntarget_link_libraries(tm_web PUBLIC tm_platform PRIVATE "
                "tm_warnings)\n",
         {}},
        {"a backend standing on more than the platform",
         base + "add_library(tm_web STATIC x)\ntarget_link_libraries(tm_web PUBLIC tm_platform tm_shell)\n",
         {"CMakeLists.txt:6: tm_web links tm_shell (shell does not sit below platform/web)"}},
        {"two peers linking each other",
         base + "tm_subsystem(tm_puzzle src/puzzle tm_services tm_rewards)\n"
                "tm_subsystem(tm_rewards src/rewards tm_puzzle tm_services)\n",
         {"CMakeLists.txt:5: tm_puzzle links tm_rewards (not defined before it)",
          "CMakeLists.txt:6: tm_rewards links tm_puzzle (peers never link each other)"}},
        {"the score store linking a floor of the game",
         base + "tm_subsystem(tm_scores src/scores tm_persistence)\n"
                "tm_subsystem(tm_services2 src/services tm_scores tm_shell)\n",
         {"CMakeLists.txt:5: tm_scores links tm_persistence (persistence does not sit below scores)"}},
        {"services linking the puzzle",
         "tm_subsystem(tm_platform src/platform)\ntm_subsystem(tm_puzzle src/puzzle tm_platform)\n"
         "tm_subsystem(tm_services src/services tm_puzzle tm_platform)\n",
         {"CMakeLists.txt:3: tm_services links tm_puzzle (a peer does not sit below services)"}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty map; libraries left over from an earlier case would hide
        // a missing definition.
        std::map<std::string, Place> libraries;
        const auto got = LinkViolations("CMakeLists.txt", c.cmake, libraries);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what << "\n" << Join(got);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NE(got[i].find(c.expected[i]), std::string::npos) << c.what << "\n" << got[i];
    }
}

TEST(ArchitectureRulesTest, PlainFileReadersAreNamedByFileAndLine) {
    const std::vector<SourceFile> files = {
        {"src/services/a.cpp", "#include <fstream>\nstd::ifstream in(path);\n"},
        {"src/shell/b.cpp", "  // std::ifstream is not used here\nauto* f = std::fopen(p, \"rb\");\n"},
        {"apps/c.cpp", "std::ofstream out(p);\nstd::FILE* f = fopen(p, \"w\");\n"},
        {"src/platform/files.cpp", "std::ifstream allowed(p);\n"},
    };
    const auto got = PlainReaderViolations(files);
    ASSERT_EQ(got.size(), 2u) << Join(got);
    EXPECT_NE(got[0].find("src/services/a.cpp:2:"), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("src/shell/b.cpp:2:"), std::string::npos) << got[1];
}

// --- the game's own tree ------------------------------------------------------------------

TEST(ArchitectureTest, EveryIncludeOfTheGamePointsDown) {
    const auto sources = TreeSources();
    // A wrong root would give an empty list and so no violations, and the test would pass without
    // having looked at anything.
    ASSERT_GT(sources.size(), 50u) << "no sources found under " << kRoot;
    const auto violations = IncludeViolations(sources);
    EXPECT_TRUE(violations.empty()) << violations.size() << " include(s) point the wrong way:\n"
                                    << Join(violations);
}

TEST(ArchitectureTest, EveryFileTheGameReadsGoesThroughTheGuardedReader) {
    const auto violations = PlainReaderViolations(TreeSources());
    EXPECT_TRUE(violations.empty()) << violations.size() << " plain file reader(s):\n" << Join(violations);
}

TEST(ArchitectureTest, EveryLibraryOfTheGameLinksOnlyTheFloorsBelow) {
    // Shared by both build files, so the libraries found in the first are known when the content
    // library's links are checked. The order of the two files in the loop therefore matters.
    std::map<std::string, Place> libraries;
    std::vector<std::string> violations;
    // The subsystem libraries first, then the content library that stands on them.
    for (const char* file : {"src/CMakeLists.txt", "content/CMakeLists.txt"}) {
        const std::string text = ReadFile(kRoot / file);
        ASSERT_FALSE(text.empty()) << file;
        // The link loop skips names it does not know, so the content library is entered by hand to
        // have its links checked.
        if (std::string(file) == "content/CMakeLists.txt")
            libraries["tm_content"] = Place{Layer::Content, {}};
        const auto found = LinkViolations(file, text, libraries);
        violations.insert(violations.end(), found.begin(), found.end());
    }
    for (const char* lib : {"tm_platform", "tm_persistence", "tm_scores", "tm_shell", "tm_services",
                            "tm_puzzle", "tm_rewards"}) {
        // If the pattern in LinkViolations stopped matching the build file, there would be no
        // violations to report; requiring these libraries in the map makes that show as a failure.
        EXPECT_TRUE(libraries.count(lib)) << lib << " is not built by src/CMakeLists.txt";
    }
    // The farm's folder, once there, is a peer with a library of its own.
    if (fs::exists(kRoot / "src/pets")) {
        EXPECT_TRUE(libraries.count("tm_pets")) << "src/pets has no tm_pets library";
    }
    EXPECT_TRUE(violations.empty()) << violations.size() << " link(s) point the wrong way:\n"
                                    << Join(violations);
}

}  // namespace
