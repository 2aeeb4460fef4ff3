#pragma once
// Reading and writing DataDict save files in the binary object stream format (MS-NRBF), laid out record
// for record the way the runtime's binary formatter lays out the same object graph, so files move freely
// between that runtime and us.
//
// The reader takes any stream that formatter (or a compatible one) writes for a DataDict of the store value
// types and refuses everything else with an error message: unknown record or value types, counts larger
// than the bytes that are left, deep nesting, dangling or cyclic references, inconsistent dictionaries.
// It never throws, checks the header before it allocates anything, and never allocates more than a small
// multiple of the input size.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persistence/data_dict.h"

namespace DataManager::Nrbf {

// The code library our record types claim to come from.
inline constexpr const char* kLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> Write(const DataDict& data);

struct ReadResult {
    std::optional<DataDict> data;  // empty on failure
    std::string error;             // why it failed
    std::size_t endOffset = 0;     // where the end record finished (bytes after it are ignored)
};
ReadResult Read(std::span<const std::uint8_t> bytes);

// Limits of the reader, public so tests can probe right at them.
inline constexpr int kMaxNesting = 32;
inline constexpr std::int32_t kMaxRank = 32;

// The largest store file we read, far beyond any real store (the game's stores take kilobytes). Whoever
// reads a store file from disk reads at most kMaxFileBytes + 1 bytes, so that one byte more tells a file
// that is too large, and hands that to Read, which refuses it with kTooLargeError.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
inline constexpr const char* kTooLargeError = "file larger than any store can be (over 64 MB)";

}  // namespace DataManager::Nrbf
