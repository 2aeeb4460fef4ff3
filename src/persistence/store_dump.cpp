/*
 * Writes a store as text: a header line with the dictionary's counters, then for each pair in slot
 * order the quoted key, the type name and the value. Floating-point values go out by their bits,
 * so 0.0 and -0.0 differ in the text. One Dumper serves the whole dump, which lets a list or
 * record shared between keys show the same number wherever it turns up.
 */
#include "persistence/store_dump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace DataManager {
namespace {

// UTF-8 -> UTF-16 code units; a malformed byte becomes U+FFFD.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xF5) {
            // Lead bytes C0 and C1, which could only start overlong forms, and those from F5 up
            // stay outside this branch and become one U+FFFD each.
            n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + n > s.size()) {
                // A sequence cut off by the end of the string gives up one byte at a time, so a
                // final E2 82 yields two U+FFFD.
                n = 1;
            } else {
                // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two,
                // three or four bytes. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
                cp = c & (0x3F >> (n - 1));
                for (std::size_t k = 1; k < n; ++k) {
                    const auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Only the bytes accepted so far are consumed, so the one that broke the
                        // sequence is decoded afresh: E2 82 41 gives one U+FFFD, then A.
                        n = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        i += n;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Hex(std::uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*" PRIx64, digits, v);
    return buf;
}

class Dumper {
  public:
    std::string Record(const std::shared_ptr<Pet::PetAliveData>& p) {
        if (!p) return "null";
        auto [id, fresh] = Id(p.get());
        if (!fresh) return "@" + std::to_string(id);
        // Copying the bytes gives the exact bit pattern, which a numeric conversion would not.
        std::uint32_t bits;
        std::memcpy(&bits, &p->AwakeTimeRemain, 4);
        return "@" + std::to_string(id) + "(" + Hex(bits, 8) + ")";
    }
    std::string Record(const std::shared_ptr<Packs::NotificationManager::SessionData>& s) {
        if (!s) return "null";
        auto [id, fresh] = Id(s.get());
        if (!fresh) return "@" + std::to_string(id);
        return "@" + std::to_string(id) + "(" + Hex(s->time.Raw(), 16) + "," +
               std::to_string(s->length.Ticks()) + ")";
    }
    template <typename T>
    std::string List(const char* kind, const StoreList<T>& list) {
        // The list takes its number before its items do, so the first list of a dump is @1 and its
        // first new record @2. A null item takes no number.
        auto [id, fresh] = Id(&list);
        std::string out = std::string(kind) + " @" + std::to_string(id);
        if (!fresh) return out;
        out += " size=" + std::to_string(list.Count()) + " cap=" + std::to_string(list.Capacity()) +
               " version=" + std::to_string(list.Version()) + " [";
        bool first = true;
        for (const auto& item : list.RawItems()) {
            out += first ? "" : ", ";
            first = false;
            out += Record(item);
        }
        return out + "]";
    }

  private:
    std::pair<int, bool> Id(const void* p) {
        // The size is read before the new entry goes in, so numbers run from 1 in order of first
        // sight. For a known pointer emplace changes nothing and the old number comes back.
        auto [it, fresh] = _ids.emplace(p, static_cast<int>(_ids.size()) + 1);
        return {it->second, fresh};
    }
    // Keyed by address, with lists and records sharing one count.
    std::unordered_map<const void*, int> _ids;
};

}  // namespace

std::string QuoteKey(const std::string& key) {
    std::string out = "\"";
    char buf[8];
    // Going by UTF-16 units makes a character above U+FFFF come out as two escapes, the form JSON
    // asks for.
    for (char16_t c : Utf16(key)) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

std::string CanonicalDump(const DataDict& data) {
    const StoreDictionary& d = data.Dict();
    std::string out = "Version=" + std::to_string(d.Version()) + " HashSize=" + std::to_string(d.HashSize()) +
                      " Count=" + std::to_string(d.Count()) + " FreeCount=" + std::to_string(d.FreeCount()) +
                      "\n";
    Dumper dumper;
    d.ForEach([&](const std::string& key, const StoreValue& v) {
        out += QuoteKey(key) + " = ";
        switch (v.index()) {
            case 0:
                out += "null";
                break;
            case 1:
                out += "Int32 " + std::to_string(std::get<std::int32_t>(v));
                break;
            case 2:
                out += std::string("Boolean ") + (std::get<bool>(v) ? "true" : "false");
                break;
            case 3: {
                std::uint32_t bits;
                const float f = std::get<float>(v);
                std::memcpy(&bits, &f, 4);
                out += "Single " + Hex(bits, 8);
                break;
            }
            case 4: {
                std::uint64_t bits;
                const double x = std::get<double>(v);
                std::memcpy(&bits, &x, 8);
                out += "Double " + Hex(bits, 16);
                break;
            }
            case 5:
                out += "DateTime " + Hex(std::get<Platform::DateTime>(v).Raw(), 16);
                break;
            case 6: {
                const auto& l = std::get<PetAliveListPtr>(v);
                // A null list pointer prints as null without a type name, just like an entry that
                // holds no value.
                out += l ? dumper.List("PetList", *l) : "null";
                break;
            }
            default: {
                const auto& l = std::get<SessionListPtr>(v);
                out += l ? dumper.List("SessionList", *l) : "null";
                break;
            }
        }
        out += "\n";
    });
    return out;
}

}  // namespace DataManager
