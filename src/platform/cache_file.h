#pragma once
// Things the game makes in code and can always make again (synthesised sounds, painted
// backgrounds), kept in the user's cache folder so that a later start reads them instead of
// making them. A cache file names what it holds (a kind, the version of the code that made it
// and a key such as "music_meadow@44100") and carries a checksum; anything that does not match
// exactly is made afresh, with one log line when the file was damaged or not ours. Files are
// written to a temporary name and renamed, so a reader never sees half a file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/pictures.h"

namespace Platform {

class CacheFolder {
  public:
    // Where cache files go; empty (the default, as in tests) means nothing is cached. The game
    // sets Default() at start.
    static std::string Path();
    static void Set(const std::string& dir);
    // $XDG_CACHE_HOME/tile-meadow, else ~/.cache/tile-meadow; empty without either.
    static std::string Default();
};

// The payload of a cache file when its kind, version and key match and its checksum holds;
// nothing when there is no such file (silently) or it does not match (one log line).
std::optional<std::vector<std::uint8_t>> ReadCacheFile(const std::string& file, std::uint32_t kind,
                                                       std::uint32_t version, const std::string& key);
// False (logged once per run) when the file cannot be written; nothing else changes then.
bool WriteCacheFile(const std::string& file, std::uint32_t kind, std::uint32_t version,
                    const std::string& key, const void* data, std::size_t bytes);
// The file in `folder` that holds `key` of `kind` ("sounds", "pictures"): a readable name with a
// hash of the key, so two keys never share a file.
std::string CacheFileFor(const std::string& folder, const std::string& kind, const std::string& key);

// The provider's samples of a clip, read from the cache folder when a file of this provider's
// version is there, else made and stored. A provider of version 0 is never cached. Safe to call
// from a worker thread (the provider's Samples must be, as GameSounds' is).
std::vector<std::int16_t> CachedSamples(const ISoundProvider& sounds, const std::string& name, int sampleRate,
                                        const std::string& folder);
// The picture at that size, likewise, for the pictures worth keeping (full-screen backgrounds).
Bitmap CachedPicture(const IArtProvider& art, const std::string& name, int width, int height,
                     const std::string& folder);

}  // namespace Platform
