/*
 * Holds the type names that identify the records of a save file, in two spellings. The full names
 * carry assembly qualifications and are what the reader's ClassifyExact tries first; the bare ones
 * are what its Bare function leaves of such a name, tried by Classify when the first comparison
 * misses. Both are compared character for character, so a bare name has to stay exactly the
 * reduced form of its full partner.
 */
#pragma once
// Type and member names the binary stream carries for our object graph.
namespace DataManager::Nrbf::Names {

inline constexpr const char* kCorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr const char* kDataDict = "DataManager.BaseDataStorage.DataDict";
// The number after the backquote counts the type arguments. Each argument has its own brackets
// inside the outer pair, because its assembly qualification contains commas itself.
inline constexpr const char* kDictionary =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
inline constexpr const char* kComparer =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
inline constexpr const char* kKeyValuePair =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
// The pair type's full name with [] appended; the element part has to stay the same as
// kKeyValuePair.
inline constexpr const char* kKeyValuePairArray =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]][]";
inline constexpr const char* kDateTime = "System.DateTime";
inline constexpr const char* kPetAliveData = "Pet.PetAliveData";
inline constexpr const char* kPetAliveDataArray = "Pet.PetAliveData[]";
inline constexpr const char* kPetList =
    "System.Collections.Generic.List`1[[Pet.PetAliveData, Assembly-CSharp, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
// The plus sign separates a nested class from the class around it. With no qualification inside,
// this name serves both the exact and the bare comparison.
inline constexpr const char* kSessionData = "Packs.NotificationManager.NotificationDailySchedule+SessionData";
inline constexpr const char* kSessionDataArray =
    "Packs.NotificationManager.NotificationDailySchedule+SessionData[]";
inline constexpr const char* kSessionList =
    "System.Collections.Generic.List`1[[Packs.NotificationManager.NotificationDailySchedule+SessionData, "
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]";

// The same names with every assembly qualification removed, which is how the reader compares them (other
// runtimes name their core library differently).
inline constexpr const char* kBareDictionary =
    "System.Collections.Generic.Dictionary`2[[System.String],[System.Object]]";
// Reducing kKeyValuePair gives this: the text from the first comma inside an argument up to its
// closing bracket goes, the brackets and the comma between arguments stay.
inline constexpr const char* kBareKeyValuePair =
    "System.Collections.Generic.KeyValuePair`2[[System.String],[System.Object]]";
inline constexpr const char* kBarePetList = "System.Collections.Generic.List`1[[Pet.PetAliveData]]";
inline constexpr const char* kBareSessionList =
    "System.Collections.Generic.List`1[[Packs.NotificationManager.NotificationDailySchedule+SessionData]]";

}  // namespace DataManager::Nrbf::Names
