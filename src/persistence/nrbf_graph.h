#pragma once
// A store as the binary stream sees it, in flat tables: the pairs in order, every distinct list once, every
// distinct record once, and identity as an index instead of an address. The writer numbers and lays out
// objects from this form only, so a DataDict and a store read straight from a file (the save tool's
// binary-to-binary convert, which never builds the DataDict) give the very same bytes; a 5 MB store takes
// a few MB here instead of a shared object per record.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/data_dict.h"

namespace DataManager::Nrbf {

struct Graph {
    // What StoreValue holds, by the same index (0 null ... 7 session list).
    enum Type : std::uint8_t { Null, Int32, Boolean, Single, Double, DateTime, PetList, SessionList };
    struct Value {
        Type type = Null;
        std::uint64_t raw = 0;  // the value's bits; for a list, its index in petLists or sessionLists
    };
    struct Pair {
        std::string_view key;  // into the DataDict or the file it came from, which outlive the graph
        Value value;
    };
    struct List {
        std::uint32_t first = 0;    // its backing array: slots[first, first + capacity)
        std::int32_t capacity = 0;  // the array's length, as the file holds it
        std::int32_t size = 0;
        std::int32_t version = 0;
    };
    struct Session {
        std::uint64_t time = 0;   // DateTime raw word
        std::int64_t length = 0;  // ticks
    };
    static constexpr std::int32_t kNoRecord = -1;

    std::int32_t version = 0;
    std::int32_t hashSize = 0;  // 0: the dictionary never had a table (and holds no pairs)
    std::vector<Pair> pairs;
    std::vector<List> petLists, sessionLists;
    std::vector<std::int32_t> petSlots, sessionSlots;  // record index or kNoRecord
    std::vector<std::uint32_t> pets;                   // AwakeTimeRemain bits
    std::vector<Session> sessions;
};

// The graph of a DataDict, pointing into it.
Graph Flatten(const DataDict& data);
// The DataDict a graph describes (fresh records, shared where the graph shares them).
DataDict Inflate(const Graph& graph);

std::vector<std::uint8_t> WriteGraph(const Graph& graph);

// Reads a stream into a graph, with every check Read makes (the pairs' keys point into bytes). False with
// the reason in error on failure; endOffset as in ReadResult.
bool ReadGraph(std::span<const std::uint8_t> bytes, Graph& graph, std::string& error, std::size_t& endOffset);

}  // namespace DataManager::Nrbf
