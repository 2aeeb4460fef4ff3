#pragma once
// A canonical, line-per-key text form of a DataDict: what the interop checks compare between our code and
// the reference runtime, and what the save tool prints for a quick look. Every bit that reaches the file
// shows (float and date bits in hex, list capacity and version, shared objects as @n back-references).
#include <string>

#include "persistence/data_dict.h"

namespace DataManager {

std::string CanonicalDump(const DataDict& data);
// A JSON string literal body for a UTF-8 key, escaping like the dump does (\uXXXX for anything outside
// printable ASCII, quotes and backslashes).
std::string QuoteKey(const std::string& key);

}  // namespace DataManager
