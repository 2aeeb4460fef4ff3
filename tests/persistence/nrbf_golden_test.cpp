// The binary writer's bytes for a large, varied store are pinned: any change to how objects are numbered,
// queued or described shows up as a different digest (the reference peer reads these files, so the
// bytes are the format). The digests were taken from the writer before its tables were made flat.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "persistence/nrbf.h"

using namespace DataManager;
using Platform::DateTime;

namespace {

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// Every shape the writer numbers differently: a date as the first value, removed keys whose slots are
// reused, aliased lists, records shared between lists, null runs of every length class, lists without
// capacity (sharing one empty array), spare capacity, session lists, and thousands of plain keys.
DataDict BigVariedStore() {
    DataDict d;
    const DateTime when(2024, 5, 1, 20, 30, 0, Platform::DateTimeKind::Local);
    d.SetData("First", when);
    for (int i = 0; i < 3000; ++i) d.SetData("Counter" + std::to_string(i), i);
    for (int i = 0; i < 3000; i += 7) d.Dict().Remove("Counter" + std::to_string(i));
    d.SetData("Gold", 1234.5);
    d.SetData("Volume", 0.5f);
    d.SetData("Flag", true);
    d.SetData("Nothing", std::monostate{});
    std::vector<PetAliveListPtr> herds;
    for (int l = 0; l < 40; ++l) {
        auto pets = std::make_shared<PetAliveList>();
        const int n = 50 + l * 37;
        for (int i = 0; i < n; ++i) {
            if (i % 97 == 3) {
                for (int k = 0; k < (l % 3 == 0 ? 1 : l % 3 == 1 ? 20 : 300); ++k) pets->Add(nullptr);
            } else if (l > 0 && i % 11 == 0) {
                pets->Add(herds[static_cast<std::size_t>(l - 1)]->At(i % herds[l - 1]->Count()));
            } else {
                pets->Add(std::make_shared<Pet::PetAliveData>(static_cast<float>(i) * 0.25f - 3.0f));
            }
        }
        herds.push_back(pets);
        d.SetData("Herd" + std::to_string(l), pets);
        if (l % 5 == 0) d.SetData("Alias" + std::to_string(l), pets);
        if (l % 8 == 0) d.SetData("Empty" + std::to_string(l), std::make_shared<PetAliveList>());
    }
    for (int l = 0; l < 5; ++l) {
        auto sessions = std::make_shared<SessionList>();
        for (int i = 0; i < 100 * l; ++i)
            sessions->Add(std::make_shared<Packs::NotificationManager::SessionData>(
                when.AddDays(-i), Platform::TimeSpan::FromMinutes(i)));
        if (l == 2) sessions->Add(nullptr);
        d.SetData("Sessions" + std::to_string(l), sessions);
    }
    d.SetData("NoSessions", std::make_shared<SessionList>());
    return d;
}

TEST(NrbfGolden, BigStoreWritesTheSameBytesAndRoundTrips) {
    const auto bytes = Nrbf::Write(BigVariedStore());
    EXPECT_EQ(bytes.size(), 625890u);
    EXPECT_EQ(Fnv1a(bytes), 14562697996041485582ull);
    // Loading and saving again gives the very same bytes, as the reference runtime's round trip does.
    const auto loaded = Nrbf::Read(bytes);
    ASSERT_TRUE(loaded.data) << loaded.error;
    EXPECT_EQ(loaded.endOffset, bytes.size());
    EXPECT_EQ(Nrbf::Write(*loaded.data), bytes);
}

}  // namespace
