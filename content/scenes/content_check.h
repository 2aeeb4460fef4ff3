#pragma once
// The start-up check of the game's content: every file the game reads, through the same reader
// and the same design checks as the level tool, before anything runs. A broken file would
// otherwise start a game with no levels or an interface of default sizes.
#include <cstdio>
#include <string>
#include <vector>

namespace Content {

// The text files the scenes take their texts from (content/texts/<name>.json).
inline constexpr const char* kTextFileNames[] = {"challenge", "diagnostics", "leaderboard", "pet_collection",
                                                 "pets",      "puzzle",      "reminders",   "rewards",
                                                 "shell",     "shops"};

struct ContentCatalogue;

// Every problem of the content, each naming the file and the field; empty when sound.
std::vector<std::string> CheckContent(const ContentCatalogue& content);
// The same for a folder read afresh.
std::vector<std::string> CheckContent(const std::string& dir);

// Checks the content; on a problem writes every problem and one closing line to `err` and gives
// false (the game then exits with code 2).
bool ContentIsSound(const ContentCatalogue& content, std::FILE* err);

}  // namespace Content
