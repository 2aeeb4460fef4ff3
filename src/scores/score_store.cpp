/*
 * Sets the rules every score passes through: which names, device ids, scores and counts are taken,
 * how high a report may go, and how scores and refusals read as text. The functions keep no state
 * between calls, so threads may run them at once without a lock. Each check stops at the first
 * rule broken and answers with an Outcome that can be handed straight back to the caller. NewToken
 * has no Outcome to give and throws instead.
 */
#include "scores/score_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Scores {

const char* StatusName(Status s) {
    switch (s) {
        case Status::Ok:
            return "ok";
        case Status::BadRequest:
            return "bad request";
        case Status::Unauthorized:
            return "unauthorized";
        case Status::Forbidden:
            return "forbidden";
        case Status::NotFound:
            return "not found";
        case Status::Conflict:
            return "conflict";
        case Status::Unavailable:
            return "unavailable";
    }
    return "?";
}

std::int64_t ReportBound::Ceiling(std::int64_t base, std::int64_t elapsedMillis) const {
    // In doubles and clamped, so a board left for years or a huge margin cannot overflow.
    const double seconds = static_cast<double>(std::max<std::int64_t>(0, elapsedMillis)) / 1000.0;
    // With base 1000, perSecond 2, margin 50 and 30000 ms gone this is 1000 + 60 + 50 = 1110.
    const double ceiling = static_cast<double>(base) + perSecond * seconds + static_cast<double>(margin);
    // Written as a negated "less than" so that a NaN, which compares false with everything, also
    // ends here. The cast below is undefined for a double that does not fit the integer.
    if (!(ceiling < static_cast<double>(kMaxScore))) return kMaxScore;
    // A negative margin can pull the sum below zero, and then only a score of 0 passes. Fractions
    // are cut, so 1110.9 allows 1110.
    return ceiling < 0 ? 0 : static_cast<std::int64_t>(ceiling);
}

std::string BoundMessage(std::int64_t score, std::int64_t ceiling, std::int64_t base,
                         std::int64_t elapsedMillis, bool firstReport) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(std::max<std::int64_t>(0, elapsedMillis)) / 1000.0);
    return "a score of " + std::to_string(score) + " is more than can be reached since " +
           (firstReport ? std::string("the first sign-in")
                        : "the last report (" + std::to_string(base) + ")") +
           " " + seconds + " s ago: at most " + std::to_string(ceiling);
}

// Decodes one character per turn: the lead byte gives the length and the top bits, each following
// byte adds six more. On false, codePoints holds only the count up to the bad byte.
bool IsUtf8(std::string_view text, std::size_t& codePoints) {
    codePoints = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which would otherwise read past the end of a text cut
        // off in mid-character.
        if (static_cast<std::size_t>(end - p) < len) return false;
        for (std::size_t i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The least value that needs each length, indexed by len. The bytes C0 80 decode to 0,
        // below the 0x80 that two bytes must reach, and are refused as overlong; E2 82 AC gives
        // 0x20AC, above 0x800, and passes.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += len;
        ++codePoints;
    }
    return true;
}

// The trimming only narrows the view, and `cleaned` is written after the last check, so a refusal
// leaves it as it was.
Outcome CheckName(std::string_view name, std::string& cleaned) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
    if (name.empty()) return Outcome::Fail(Status::BadRequest, "the name is empty");
    if (name.size() > kMaxNameBytes) return Outcome::Fail(Status::BadRequest, "the name is too long");
    std::size_t codePoints = 0;
    if (!IsUtf8(name, codePoints)) return Outcome::Fail(Status::BadRequest, "the name is not UTF-8 text");
    if (codePoints > kMaxNameCodePoints)
        return Outcome::Fail(Status::BadRequest,
                             "the name is longer than " + std::to_string(kMaxNameCodePoints) + " characters");
    for (char ch : name) {
        // Bytes of multi-byte characters are negative where char is signed; without the cast they
        // would count as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return Outcome::Fail(Status::BadRequest, "the name holds control characters");
    }
    cleaned.assign(name);
    return Outcome::Ok();
}

Outcome CheckDeviceId(std::string_view device) {
    if (device.empty() || device.size() > kMaxDeviceIdBytes)
        return Outcome::Fail(Status::BadRequest, "the device id must be 1 to 64 characters");
    const bool plain = std::all_of(device.begin(), device.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
    if (!plain)
        return Outcome::Fail(Status::BadRequest, "the device id holds other than letters, digits, - and _");
    return Outcome::Ok();
}

Outcome CheckScore(std::int64_t score) {
    if (score < 0) return Outcome::Fail(Status::BadRequest, "a score is never negative");
    if (score > kMaxScore) return Outcome::Fail(Status::BadRequest, "the score is too large");
    return Outcome::Ok();
}

Outcome CheckCount(int count) {
    if (count < 1 || count > kMaxListCount)
        return Outcome::Fail(Status::BadRequest, "count must be 1 to " + std::to_string(kMaxListCount));
    return Outcome::Ok();
}

std::string FormatScore(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    // The sign is taken off the text, since negating the smallest 64-bit value would overflow.
    if (negative) digits.erase(0, 1);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes wherever a multiple of three digits is left: for 1234567 that is before i =
        // 1 and i = 4.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

std::string NewToken() {
    // getentropy gives up to 256 bytes in one call and is there on glibc and in the browser
    // build alike (there it asks the page's crypto).
    unsigned char bytes[32];
    if (::getentropy(bytes, sizeof bytes) != 0) throw std::runtime_error("no random source");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

}  // namespace Scores
