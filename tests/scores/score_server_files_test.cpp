// The score server hosting the browser build beside the board: the files a browser needs under
// the types it insists on, nothing outside the folder however the path is spelled, and pages of
// other origins kept out unless one is allowed. Each test starts its own server on a free
// loopback port; every exchange has a deadline.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/score_server_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What Exchange could make of one answer. A status of 0 means no whole HTTP/1.1 header came back,
// so the status checks in the tests fail on it without a separate error flag. `raw` keeps whatever
// did arrive, for failure messages and for searches over header and body together.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string raw;
    // A missing header and an empty one both read as "". Where the difference matters, the tests
    // count the key in `headers` instead.
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One request on a connection of its own, written byte for byte as given (no client library
// tidies the path first), read until the server closes or five seconds pass.
Reply Exchange(int port, const std::string& request) {
    Reply r;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        return r;
    }
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test program.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // Leaves the loop but not the function: a server may refuse and close before it has read
        // everything, and its answer can still be read below.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // One deadline for the whole answer. Each poll gets only the time that is left, so a server
    // sending a byte now and then cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    char buf[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is the server's orderly close, which is the normal end here; below zero is an
        // error. Either way, what has arrived so far is parsed.
        if (n <= 0) break;
        r.raw.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The blank line ends the header. Without it, or without an HTTP/1.1 status line, the reply
    // goes back unparsed with status 0 and only `raw` filled in.
    const auto end = r.raw.find("\r\n\r\n");
    if (r.raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    // "HTTP/1.1 " is nine characters, so atoi starts at the code and stops at the space after it:
    // "HTTP/1.1 404 Not Found" gives 404.
    r.status = std::atoi(r.raw.c_str() + 9);
    std::size_t at = r.raw.find("\r\n") + 2;
    // `end` is where the last header line stops. That line's own "\r\n" is the first half of the
    // blank line, so after it `at` becomes end + 2 and the loop is over.
    while (at < end) {
        const std::size_t eol = r.raw.find("\r\n", at);
        const std::string line = r.raw.substr(at, eol - at);
        const auto colon = line.find(':');
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive, so they are stored in one form. The cast to unsigned
        // char matters because tolower is undefined for negative values, which a plain char can
        // hold.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Takes the value from the first character that is not a space. In "Content-Type:
        // font/ttf" the colon is at 12, the search starts at 13 and the value at 14. A header sent
        // twice keeps its last value.
        r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        at = eol + 2;
    }
    // Everything after the four bytes of the blank line, just as it came over the wire. It is not
    // cut to Content-Length, so stray bytes after a 304 or a HEAD answer would show up here.
    r.body = r.raw.substr(end + 4);
    return r;
}

// `extra` goes in before the blank line, so it must be empty or made of whole header lines that
// each end in "\r\n". "Connection: close" is what lets Exchange finish when the answer is done
// instead of sitting out its five seconds.
std::string Request(const std::string& method, const std::string& target, const std::string& extra = {},
                    const std::string& body = {}) {
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra;
    // text/plain is one of the types a page may post to another origin without a preflight. The
    // cross-origin cases depend on that: the server has to judge the POST itself.
    if (!body.empty())
        out += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

// Makes missing parent folders and replaces an existing file. The stream is a temporary, closed at
// the end of its statement, so the bytes are in the file before a request asks for it.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class ScoreServerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test programs that run side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("tm-score-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // A build as small as it can be, a secret beside it, and links that lead in and out.
        const fs::path web = dir / "web";
        // These bytes are repeated in the expectations: tile-meadow.js is 11 bytes, which the HEAD
        // check counts on, and tile-meadow.wasm is 8, which the log check counts on.
        Write(web / "index.html", "<!doctype html><title>Tile Meadow</title>");
        Write(web / "sw.js", "// worker");
        Write(web / "tile-meadow.js", "var Module;");
        // The length is given because the bytes begin with a zero; built from the literal alone,
        // the string would be empty.
        Write(web / "tile-meadow.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(web / "manifest.webmanifest", R"({"name":"Tile Meadow"})");
        Write(web / "fonts" / "ui.ttf", "ttf");
        Write(web / "icons" / "icon-192.png", "\x89PNG");
        Write(web / ".hidden", "a dot file");
        Write(dir / "secret.txt", "SECRET");
        fs::create_directory_symlink(dir, web / "up");
        fs::create_symlink(dir / "secret.txt", web / "out.txt");
        fs::create_symlink("fonts/ui.ttf", web / "in.ttf");
        // A pipe where a file should be: a reader that opened it would wait for a writer forever.
        ASSERT_EQ(::mkfifo((web / "pipe.js").c_str(), 0600), 0);
    }
    void TearDown() override {
        // The server goes first, since its database lies in the folder that is removed next.
        server.reset();
        fs::remove_all(dir);
    }
    // The database path stays the same for the whole test, so a second Start in one test opens the
    // same scores. The function returns void because ASSERT_TRUE needs that.
    void Start(std::vector<std::string> args) {
        server = std::make_unique<TestSupport::ScoreServerProcess>(
            TM_SCORES_EXE, (dir / "scores.db").string(), std::move(args));
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
    }
    Reply Get(const std::string& target, const std::string& extra = {}) {
        return Exchange(server->Port(), Request("GET", target, extra));
    }

    // Holds the web folder, the database, the secret and, in the last test, the captured error
    // output. Only `web` below it is meant to be served.
    fs::path dir;
    std::unique_ptr<TestSupport::ScoreServerProcess> server;
};

TEST_F(ScoreServerFilesTest, EachFileComesUnderTheTypeABrowserNeeds) {
    Start({"--web", (dir / "web").string()});
    struct Case {
        const char* target;
        const char* type;
        const char* body;
    };
    // A null body means the body is not compared in the loop. The wasm file needs that because a C
    // string ends at its first zero byte; it is compared below as a string with a length. %2F is
    // an encoded slash, and everything from the question mark on is a query, not part of the file
    // name.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html><title>Tile Meadow</title>"},
        {"/index.html", "text/html; charset=utf-8", "<!doctype html><title>Tile Meadow</title>"},
        {"/tile-meadow.js", "text/javascript; charset=utf-8", "var Module;"},
        {"/tile-meadow.wasm", "application/wasm", nullptr},
        {"/manifest.webmanifest", "application/manifest+json", R"({"name":"Tile Meadow"})"},
        {"/sw.js", "text/javascript; charset=utf-8", "// worker"},
        {"/fonts/ui.ttf", "font/ttf", "ttf"},
        {"/icons/icon-192.png", "image/png", "\x89PNG"},
        {"/in.ttf", "font/ttf", "ttf"},  // a link that stays inside
        {"/fonts%2Fui.ttf", "font/ttf", "ttf"},
        {"/index.html?autoplay&levels=3", "text/html; charset=utf-8", nullptr},
    };
    for (const Case& c : cases) {
        const Reply r = Get(c.target);
        EXPECT_EQ(r.status, 200) << c.target << "\n" << r.raw;
        EXPECT_EQ(r.Header("content-type"), c.type) << c.target;
        if (c.body) {
            EXPECT_EQ(r.body, c.body) << c.target;
        }
    }
    EXPECT_EQ(Get("/tile-meadow.wasm").body, std::string("\0asm\1\0\0\0", 8));
    // Each file's line in the log says what it sent.
    EXPECT_NE(server->Log().find("GET /tile-meadow.wasm 200 "), std::string::npos);
    // The eight bytes are the size of the wasm file requested just above.
    EXPECT_NE(server->Log().find("ms, 8 bytes"), std::string::npos) << server->Log();
}

TEST_F(ScoreServerFilesTest, NoSpellingOfAPathReachesOutsideTheFolder) {
    Start({"--web", (dir / "web").string()});
    // The same few escapes in different spellings: %2e is a dot, %2f a slash, %5c a backslash and
    // %00 a zero byte. Some climb with "..", some name an absolute path after a double slash, and
    // some go through links whose own path lies inside the folder. The last few stay inside but
    // are not files to be served.
    const std::string targets[] = {
        "/../secret.txt",
        "/fonts/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/fonts/%2e%2e/%2e%2e/secret.txt",
        "/up/secret.txt",  // a link to a folder outside
        "/out.txt",        // a link to a file outside
        "//etc/passwd",
        "/%2fetc%2fpasswd",
        "/" + (dir / "secret.txt").string(),
        "http://127.0.0.1/../secret.txt",
        "/..%5csecret.txt",
        "/.hidden",
        "/fonts",  // a folder is no file
        "/nothing-here.js",
        "/index.html%00.png",
        "/pipe.js",
    };
    for (const std::string& target : targets) {
        const Reply r = Get(target);
        // Any 4xx will do, since the spellings may be refused for different reasons. The lower
        // bound also catches a server that hung or dropped the connection, because Exchange then
        // reports status 0.
        EXPECT_GE(r.status, 400) << target << "\n" << r.raw;
        EXPECT_LT(r.status, 500) << target;
        EXPECT_EQ(r.raw.find("SECRET"), std::string::npos) << target;
        // A passwd file normally has a line starting with "root:", so this notices /etc/passwd
        // leaking through the double-slash targets.
        EXPECT_EQ(r.raw.find("root:"), std::string::npos) << target;
    }
    // Each refusal says in the log why, and the server goes on serving.
    EXPECT_NE(server->Log().find("GET /out.txt 404"), std::string::npos) << server->Log();
    EXPECT_NE(server->Log().find("leads out of the served folder"), std::string::npos);
    EXPECT_EQ(Get("/").status, 200);
}

TEST_F(ScoreServerFilesTest, ThePageAndTheWorkerAreNeverKeptAndTheRestIsCheckedOnEachUse) {
    Start({"--web", (dir / "web").string()});
    // no-store forbids keeping a copy at all. no-cache, expected for the wasm below, allows a copy
    // but makes the browser ask again before each use, which is what the tag is for.
    EXPECT_EQ(Get("/").Header("cache-control"), "no-store");
    EXPECT_EQ(Get("/sw.js").Header("cache-control"), "no-store");
    const Reply wasm = Get("/tile-meadow.wasm");
    EXPECT_EQ(wasm.Header("cache-control"), "no-cache");
    const std::string tag = wasm.Header("etag");
    ASSERT_FALSE(tag.empty());
    // Sends the tag back as a browser with a stored copy would. The 304 tells it to use that copy,
    // so no body may follow.
    const Reply same = Get("/tile-meadow.wasm", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    // A new build under the same name is a new tag, so a browser's old copy is not reused.
    Write(dir / "web" / "tile-meadow.wasm", std::string("\0asm\1\0\0\0new", 11));
    EXPECT_EQ(Get("/tile-meadow.wasm", "If-None-Match: " + tag + "\r\n").status, 200);
    // HEAD must give the headers a GET would, including the length of "var Module;", which is 11,
    // but none of the bytes.
    const Reply head = Exchange(server->Port(), Request("HEAD", "/tile-meadow.js"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-length"), "11");
    EXPECT_TRUE(head.body.empty());
}

TEST_F(ScoreServerFilesTest, TheBoardAnswersBesideTheFilesAndFilesOnlyWhenAsked) {
    Start({"--web", (dir / "web").string()});
    EXPECT_EQ(Get("/health").body, R"({"status":"ok"})");
    const Reply in =
        Exchange(server->Port(), Request("POST", "/signin", {}, R"({"name":"Anna","device":"d1"})"));
    EXPECT_EQ(in.status, 200) << in.raw;
    EXPECT_EQ(Get("/boards/7/top").status, 200);
    EXPECT_EQ(Get("/boards/7/nothing").status, 404) << "a route's path is never a file";
    // The second server runs without --web on the same database, so the 404s below come from the
    // missing option and not from missing files.
    server.reset();
    Start({});
    EXPECT_EQ(Get("/").status, 404);
    EXPECT_EQ(Get("/index.html").status, 404);
}

TEST_F(ScoreServerFilesTest, OnlyTheAllowedOriginsPagesMayCallTheBoard) {
    // An origin is scheme, host and port together. The port is given here so that the whole string
    // has to survive from the command line to the answer's header.
    const std::string allowed = "https://meadow.example:8443";
    // What a browser asks before a POST with a token or a JSON body. Each line ends in "\r\n", as
    // Request needs of its extra headers.
    const std::string preflight =
        "Access-Control-Request-Method: POST\r\n"
        "Access-Control-Request-Headers: authorization, content-type\r\n";
    Start({"--web", (dir / "web").string(), "--allow-origin", allowed});
    {
        const Reply r = Exchange(server->Port(),
                                 Request("OPTIONS", "/signin", "Origin: " + allowed + "\r\n" + preflight));
        EXPECT_EQ(r.status, 204) << r.raw;
        EXPECT_EQ(r.Header("access-control-allow-origin"), allowed);
        EXPECT_NE(r.Header("access-control-allow-headers").find("Authorization"), std::string::npos);
        EXPECT_NE(r.Header("access-control-allow-methods").find("POST"), std::string::npos);
    }
    struct Case {
        const char* what;
        std::string method, target, headers, body;
        int status;
        bool shared;  // carries Access-Control-Allow-Origin
    };
    const std::string signIn = R"({"name":"Ben","device":"d2"})";
    // A read from elsewhere is answered, but without the header, so the browser keeps the answer
    // from the page. A POST could already have changed something by then, so it is refused
    // outright with 403. The page's own origin matches the Host that Request sends and needs no
    // sharing header.
    const Case cases[] = {
        {"preflight from elsewhere",
         "OPTIONS",
         "/signin",
         "Origin: https://other.example\r\n" + preflight,
         {},
         403,
         false},
        {"read from the allowed origin",
         "GET",
         "/boards/1/top",
         "Origin: " + allowed + "\r\n",
         {},
         200,
         true},
        {"a file for the allowed origin", "GET", "/sw.js", "Origin: " + allowed + "\r\n", {}, 200, true},
        {"read from elsewhere", "GET", "/boards/1/top", "Origin: https://other.example\r\n", {}, 200, false},
        {"plain POST from elsewhere", "POST", "/signin", "Origin: https://other.example\r\n", signIn, 403,
         false},
        {"POST from the allowed origin", "POST", "/signin", "Origin: " + allowed + "\r\n", signIn, 200, true},
        {"POST from the page's own origin", "POST", "/signin", "Origin: http://127.0.0.1\r\n",
         R"({"name":"Cy","device":"d3"})", 200, false},
    };
    for (const Case& c : cases) {
        const Reply r = Exchange(server->Port(), Request(c.method, c.target, c.headers, c.body));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.raw;
        // Counts the key instead of reading the value, so a header that is present but empty would
        // still be caught.
        EXPECT_EQ(r.headers.count("access-control-allow-origin"), c.shared ? 1u : 0u) << c.what;
    }
    EXPECT_NE(server->Log().find("pages of https://other.example may not call this server"),
              std::string::npos);
    // The refused sign-in made no player.
    const auto top = nlohmann::json::parse(Get("/boards/1/top").body);
    EXPECT_TRUE(top["entries"].empty());
    server.reset();
    // By default no other origin is let in at all.
    Start({"--web", (dir / "web").string()});
    const Reply r =
        Exchange(server->Port(), Request("OPTIONS", "/signin", "Origin: " + allowed + "\r\n" + preflight));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.headers.count("access-control-allow-origin"), 0u);
}

TEST_F(ScoreServerFilesTest, AFolderOrOriginItCannotUseStopsItAtStartWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--web", (dir / "missing").string()}, "cannot serve the folder"},
        {{"--web", (dir / "web" / "index.html").string()}, "not a folder"},
        {{"--web", "/"}, "whole file system"},
        {{"--allow-origin", "meadow.example"}, "--allow-origin wants scheme://host[:port]"},
        {{"--allow-origin", "https://meadow.example/"}, "--allow-origin wants scheme://host[:port]"},
    };
    for (const Case& c : cases) {
        // Port 0 lets the system choose a free port, so a busy port cannot be the reason the
        // server stops.
        std::string command =
            std::string(TM_SCORES_EXE) + " --listen 127.0.0.1:0 --db " + (dir / "scores.db").string();
        // The command goes through a shell, so each argument is put in single quotes to arrive in
        // one piece.
        for (const auto& a : c.args) command += " '" + a + "'";
        command += " >/dev/null 2>" + (dir / "err.txt").string() + " </dev/null";
        // std::system waits for the command to end, so the case depends on the server giving up by
        // itself. The result is a wait status, not the exit code: exit code 2 arrives as 512 on
        // Linux and has to be unpacked with the macros.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command;
        std::ifstream in(dir / "err.txt");
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(err.find(c.says), std::string::npos) << command << "\n" << err;
    }
}

}  // namespace
