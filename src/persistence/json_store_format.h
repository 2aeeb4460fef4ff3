#pragma once
// The JSON text form of a DataDict. Layout (UTF-8, written with a byte-order mark):
//
//   {
//     "Version": 7,                 dictionary change counter
//     "HashSize": 17,               dictionary bucket count
//     "KeyValuePairs": [            in enumeration order
//       {"key": "Level", "type": "Int32", "value": 12},
//       {"key": "Music", "type": "Boolean", "value": true},
//       {"key": "Speed", "type": "Single", "value": 0.5, "bits": "0x3f000000"},
//       {"key": "Gold", "type": "Double", "value": 1500.0, "bits": "0x40977000..."},
//       {"key": "Spin", "type": "DateTime", "value": "2024-05-01T10:00:00.0000000", "raw": "0x88d..."},
//       {"key": "Gone", "type": "null"},
//       {"key": "PetAliveData1", "type": "PetList", "id": 1, "size": 1, "version": 1,
//        "items": [{"id": 2, "AwakeTimeRemain": 30.0, "bits": "0x41f00000"}, null, null, null]},
//       {"key": "Sessions", "type": "SessionList", "id": 3, "size": 1, "version": 1,
//        "items": [{"id": 4, "time": "...", "raw": "0x...", "length": 1800000000}, null, null, null]},
//       {"key": "Alias", "type": "PetList", "ref": 1}
//     ]
//   }
//
// "bits"/"raw" are the exact stored bits and win over the readable "value" on reading while both say the same
// number (NaN payloads, the sign of zero, the date kind); a readable number edited by hand wins over stale
// bits, and either alone will do; a date text that contradicts its "raw" word is refused. "items" is the
// whole backing array, spare slots as null, so its length is the capacity; an object met again is written
// as {"ref": id}. "HashSize" is only a hint: the pairs are loaded whatever it says. The file is meant to be
// edited by hand, so what the reader would not keep (unknown or repeated fields) is refused, never dropped.
#include <optional>
#include <string>

#include "persistence/data_dict.h"

namespace DataManager::JsonStoreFormat {

std::string Write(const DataDict& data);  // without the byte-order mark

struct ReadResult {
    std::optional<DataDict> data;
    std::string error;
};
// Accepts the text with or without a leading byte-order mark.
ReadResult Read(const std::string& text);

inline constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace DataManager::JsonStoreFormat
