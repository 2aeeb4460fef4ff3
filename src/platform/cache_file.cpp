/*
 * Keeps generated sounds and pictures in files, so a later run can read them back instead of
 * making them again. CachedSamples and CachedPicture build a key from the name and the rate or
 * size, turn it into a file path, and try ReadCacheFile first. On any mismatch they ask the
 * provider and pass the result to WriteCacheFile. A file is a fixed header, then the key, then the
 * payload, and reader and writer must agree on that layout. The cache folder setting is shared
 * between threads behind a mutex.
 */
#include "platform/cache_file.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"

namespace Platform {
namespace {

// "TMCACHE" and a format number; the byte-order word below tells a file of another machine.
constexpr char kMagic[8] = {'T', 'M', 'C', 'A', 'C', 'H', 'E', '1'};
// Written in the machine's own byte order. A machine of the opposite order reads 0x04030201
// instead, and the file is refused before its other numbers are used.
constexpr std::uint32_t kByteOrder = 0x01020304u;
constexpr std::uint32_t kSoundKind = 0x31444e53u;    // "SND1"
constexpr std::uint32_t kPictureKind = 0x31434950u;  // "PIC1"

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}
// Callers must hold FolderMutex while they use the returned reference.
std::string& FolderPath() {
    static std::string dir;
    return dir;
}

// Each byte is mixed in before the multiplication, so the order of bytes matters. With n of 0
// nothing is read and h comes back unchanged, which is the checksum of an empty payload.
std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Copied to and from disk as raw memory. The fields add up to 40 bytes with no gaps on common
// platforms; a change of order or size makes existing files unreadable, so it needs a new format
// number in kMagic.
struct Header {
    char magic[8];
    std::uint32_t byteOrder;
    std::uint32_t kind;
    std::uint32_t version;
    std::uint32_t keyBytes;
    std::uint64_t payloadBytes;
    std::uint64_t checksum;
};

// Files bigger than this are not ours (the largest, a music loop, is under 2 MB).
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

}  // namespace

std::string CacheFolder::Path() {
    std::lock_guard<std::mutex> lock(FolderMutex());
    // Returns a copy, made while the lock is still held, so a later Set cannot change it under the
    // caller.
    return FolderPath();
}
void CacheFolder::Set(const std::string& dir) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderPath() = dir;
}
std::string CacheFolder::Default() {
    // A variable that is set but empty counts as not set.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return Files::Combine(xdg, "tile-meadow");
    if (const char* home = std::getenv("HOME"); home && *home)
        return Files::Combine(Files::Combine(home, ".cache"), "tile-meadow");
    return {};
}

// Replacing characters can make two keys look alike: "a b" and "a/b" both become "a_b". The hash
// is taken from the original key and tells them apart. Replacing slashes also keeps the key from
// adding folders to the path.
std::string CacheFileFor(const std::string& folder, const std::string& kind, const std::string& key) {
    std::string readable;
    for (char c : key)
        readable +=
            (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '@') ? c : '_';
    char hash[20];
    // The cast keeps the low 32 bits of the hash, so a dash, eight hex digits and the terminator
    // take 10 of the 20 bytes.
    std::snprintf(
        hash, sizeof hash, "-%08x",
        static_cast<unsigned>(Fnv1a(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));
    return Files::Combine(Files::Combine(folder, kind), readable + hash + ".bin");
}

std::optional<std::vector<std::uint8_t>> ReadCacheFile(const std::string& file, std::uint32_t kind,
                                                       std::uint32_t version, const std::string& key) {
    auto refuse = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
        Log::Warning("Cache file {0} {1}; made afresh", file, why);
        return std::nullopt;
    };
    FileRead r = Files::ReadFile(file, kMaxFileBytes);
    if (r.Missing()) return std::nullopt;  // not made yet
    if (r.tooLarge) return refuse("is damaged or not ours");
    // A cache file is only ever made by us: what is in its place is not ours to move.
    if (r.Refused()) return refuse(r.error.substr(file.size() + 1));
    const std::string& bytes = r.bytes;
    const std::size_t size = bytes.size();
    if (size < sizeof(Header)) return refuse("is damaged or not ours");
    Header h{};
    // Copied out rather than cast in place, since the string's buffer promises no alignment for
    // Header.
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.byteOrder != kByteOrder || h.kind != kind)
        return refuse("is damaged or not ours");
    if (h.version != version) return refuse("was made by another version of the game");
    if (sizeof(Header) + h.keyBytes + h.payloadBytes != size || h.keyBytes != key.size())
        return refuse("is damaged or not ours");
    // The file name holds only a shortened hash, so the full key stored in the file has the last
    // word on what it contains.
    if (bytes.compare(sizeof(Header), h.keyBytes, key) != 0) return refuse("holds something else");
    const auto* payload = reinterpret_cast<const std::uint8_t*>(bytes.data()) + sizeof(Header) + h.keyBytes;
    if (Fnv1a(payload, static_cast<std::size_t>(h.payloadBytes)) != h.checksum)
        return refuse("is damaged or not ours");
    return std::vector<std::uint8_t>(payload, payload + h.payloadBytes);
}

bool WriteCacheFile(const std::string& file, std::uint32_t kind, std::uint32_t version,
                    const std::string& key, const void* data, std::size_t bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(file);
    // The error is not checked here: if the folder is not there, opening the temporary file fails
    // and ok stays false.
    fs::create_directories(target.parent_path(), ec);
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.byteOrder = kByteOrder;
    h.kind = kind;
    h.version = version;
    h.keyBytes = static_cast<std::uint32_t>(key.size());
    h.payloadBytes = bytes;
    h.checksum = Fnv1a(static_cast<const std::uint8_t*>(data), bytes);
    // A name of this process and thread: two starts (or two workers) never write one file.
    const std::string temp = file + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    bool ok = false;
    {
        // The inner block closes the stream before the rename, so the file is no longer open when
        // it gets its final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        ok = out && out.write(reinterpret_cast<const char*>(&h), sizeof h) &&
             out.write(key.data(), static_cast<std::streamsize>(key.size())) &&
             out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes)) && out.flush();
    }
    if (ok) {
        // The temporary file lies in the same folder as the target, so the rename stays on one
        // file system and replaces an older cache file in one step.
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        // Removes a partly written file. Overwriting ec does no harm, as ok already holds the
        // result.
        fs::remove(temp, ec);
        static std::once_flag warned;
        std::call_once(warned,
                       [&] { Log::Warning("Cannot write the cache file {0}; nothing is kept", file); });
    }
    return ok;
}

std::vector<std::int16_t> CachedSamples(const ISoundProvider& sounds, const std::string& name, int sampleRate,
                                        const std::string& folder) {
    const std::uint32_t version = sounds.Version();
    if (folder.empty() || version == 0) return sounds.Samples(name, sampleRate);
    // The rate is part of the key, so the same clip at 44100 and at 22050 gets two files.
    const std::string key = name + "@" + std::to_string(sampleRate);
    const std::string file = CacheFileFor(folder, "sounds", key);
    // Samples are two bytes each; a payload of odd size cannot be whole samples and is made again.
    if (auto bytes = ReadCacheFile(file, kSoundKind, version, key); bytes && bytes->size() % 2 == 0) {
        std::vector<std::int16_t> samples(bytes->size() / 2);
        std::memcpy(samples.data(), bytes->data(), bytes->size());
        return samples;
    }
    std::vector<std::int16_t> samples = sounds.Samples(name, sampleRate);
    // An empty result, as for an unknown name, is not stored, so the provider is asked again next
    // time.
    if (!samples.empty())
        WriteCacheFile(file, kSoundKind, version, key, samples.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

Bitmap CachedPicture(const IArtProvider& art, const std::string& name, int width, int height,
                     const std::string& folder) {
    const std::uint32_t version = art.Version();
    if (folder.empty() || version == 0 || width <= 0 || height <= 0) return art.Draw(name, width, height);
    const std::string key = name + "@" + std::to_string(width) + "x" + std::to_string(height);
    const std::string file = CacheFileFor(folder, "pictures", key);
    static_assert(sizeof(Pixel) == 4);
    // Widened before multiplying so that large sizes do not overflow int. A 320 by 180 picture
    // needs 230400 bytes.
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(Pixel);
    // The size must match exactly, because the copy below fills the whole bitmap from the payload.
    if (auto payload = ReadCacheFile(file, kPictureKind, version, key); payload && payload->size() == bytes) {
        Bitmap img(width, height);
        std::memcpy(img.pixels.data(), payload->data(), bytes);
        return img;
    }
    Bitmap img = art.Draw(name, width, height);
    // The provider may return another size than asked for. Such a picture is handed back but not
    // stored, since the byte count was worked out from the requested size.
    if (img.width == width && img.height == height)
        WriteCacheFile(file, kPictureKind, version, key, img.pixels.data(), bytes);
    return img;
}

}  // namespace Platform
