/*
 * Checks how a Money amount becomes short text, how it computes and compares, and which events a
 * stored balance raises. In the text tests, an amount too long for its width is divided by a power
 * of a thousand, cut to fit without rounding, and followed by a symbol for that power. The store
 * tests use a balance that starts at 100 and note each event in the order it arrives, so a list of
 * strings shows what one write set off.
 */
#include "persistence/money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "persistence/saved_value_fixture.h"
#include "platform/log.h"

namespace {

using DataManager::Money;

// Width counts the characters before the symbol, including a minus sign and the decimal point. So
// 1234567 at width 6 gives "1234.5K", which is seven characters in all.
struct TextCase {
    double amount;
    int width;
    const char* text;
};

TEST(MoneyTest, CompactTextMatchesWorkedExamples) {
    // For 1234567 at width 6 there is one digit too many, so three places are dropped, 1234.567 is
    // cut to 1234.5 and K is added. Halves round to the even neighbour when no symbol is used (2.5
    // gives 2, 3.5 gives 4). 999999.5 rounds to seven digits and so gets shortened, but the
    // division uses the unrounded amount, giving 999.99K and not 1000K.
    const TextCase cases[] = {
        // Labels (width 6).
        {0, 6, "0"},
        {0.4, 6, "0"},
        {2.5, 6, "2"},
        {3.5, 6, "4"},
        {-2.5, 6, "-2"},
        {999999, 6, "999999"},
        {999999.5, 6, "999.99K"},
        {1000000, 6, "1000K"},
        {1234567, 6, "1234.5K"},
        {12345678, 6, "12345K"},
        {100000000, 6, "100000K"},
        {123456789, 6, "123456K"},
        {1234567890, 6, "1234.5M"},
        {2000000000000, 6, "2000B"},
        {-999999, 6, "-999.9K"},
        {-1234567, 6, "-1234K"},
        {1e15, 6, "1E+15"},
        // Shop prices (width 4).
        {9999, 4, "9999"},
        {10000, 4, "10K"},
        {12500, 4, "12.5K"},
        {999500, 4, "999K"},
        {1000000, 4, "1000K"},
        {1234567, 4, "1234K"},
        {12345678, 4, "12.3M"},
        {20000000000000, 4, "20.0t"},
        // Zero is "0" at any width, other amounts need a positive width.
        {0, 0, "0"},
        {-0.0, -3, "0"},
        {5, 0, ""},
        {-5, -1, ""},
        {0.4, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money(c.amount).ToString(c.width), c.text) << c.amount << " at width " << c.width;
    }
    EXPECT_EQ(Money(1234567).ToString(), "1234.5K");
}

TEST(MoneyTest, DeltaIsWholeThousandsAboveTheWidth) {
    struct Case {
        int width, length, delta;
    };
    // The result is the excess of length over width, raised to the next multiple of three: 10 - 6
    // = 4 gives 6, while 9 - 6 = 3 stays 3.
    const Case cases[] = {{6, 7, 3}, {6, 9, 3}, {6, 10, 6}, {6, 12, 6}, {6, 13, 9}, {4, 5, 3}, {1, 22, 21}};
    for (const auto& c : cases) {
        EXPECT_EQ(Money::FindDeltaStringLength(c.width, c.length), c.delta) << c.width << "/" << c.length;
    }
}

TEST(MoneyTest, NumberPartTruncatesAndNeverRounds) {
    struct Case {
        double d;
        int n;
        const char* text;
    };
    // The second value is the index of the last character kept, so one more character than that
    // remains: 1234.567 with 5 keeps the six characters 1234.5. A minus sign takes up a place too.
    const Case cases[] = {
        {999.9995, 5, "999.99"},
        {1234.567, 5, "1234.5"},
        {12345.678, 5, "12345"},  // the cut lands on the point, which goes too
        {20.00000008192, 3, "20.0"},
        {-999.999, 5, "-999.9"},
        {1.5, 5, "1.5"},                      // short texts stay whole
        {1500000000000, 5, "1500000000000"},  // no point: never cut
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::GetStringNumber(c.d, c.n), c.text) << c.d;
    }
}

TEST(MoneyTest, SymbolsFollowTheTableAndLogBelowThree) {
    Platform::Log::SetEnabled(false);  // captured below, not printed
    EXPECT_EQ(Money::GetSymbolForDeltaStringLength(3), "K");
    // Lengths between multiples of three fall back to the lower one, so 5 gives the same symbol as
    // 3.
    EXPECT_EQ(Money::GetSymbolForDeltaStringLength(5), "K");
    EXPECT_EQ(Money::GetSymbolForDeltaStringLength(12), "t");
    EXPECT_EQ(Money::GetSymbolForDeltaStringLength(45), "Qt");
    EXPECT_EQ(Money::GetSymbolForDeltaStringLength(66), "c");
    {
        // Past the end of the table the symbol is empty and nothing is logged, unlike a length
        // below three. The capture has its own block so that it sees this call alone.
        Platform::LogCapture log;
        EXPECT_EQ(Money::GetSymbolForDeltaStringLength(69), "");
        EXPECT_TRUE(log.Entries().empty());
    }
    for (const int delta : {2, 0, -3}) {
        Platform::LogCapture log;
        EXPECT_EQ(Money::GetSymbolForDeltaStringLength(delta), "");
        EXPECT_TRUE(log.Contains(Platform::LogLevel::Error, "Index < 0; Delta: " + std::to_string(delta)));
    }
    // The switch is global, so it has to be turned on again for later tests. The checks above are
    // EXPECT and not ASSERT, so a failed one still reaches this line.
    Platform::Log::SetEnabled(true);
}

TEST(MoneyTest, ArithmeticAndComparisonWorkOnTheAmount) {
    Money gold(100.5);
    gold = gold + 5;
    EXPECT_DOUBLE_EQ(gold, 105.5);
    EXPECT_DOUBLE_EQ(Money(3) * Money(2.5), 7.5);
    EXPECT_DOUBLE_EQ(10.0 - Money(2.25), 7.75);
    EXPECT_TRUE(gold >= 105.5);
    EXPECT_TRUE(gold <= Money(105.5));
    EXPECT_FALSE(Money(-1) >= 0);
    const double back = Money(-0.125);
    EXPECT_EQ(back, -0.125);
}

TEST(MoneyTest, EqualsOnlyForEqualMoneyAmounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Money(1.5).Equals(Money(1.5)));
    EXPECT_TRUE(Money(0.0).Equals(Money(-0.0)));
    // nextafter gives the closest larger double, so this shows that the comparison has no
    // tolerance.
    EXPECT_FALSE(Money(1.5).Equals(Money(std::nextafter(1.5, 2.0))));
    EXPECT_FALSE(Money(1.5).Equals(1.5));  // a bare double is not a Money
    EXPECT_FALSE(Money(nan).Equals(Money(nan)));

    // The value equals the upper 32 bits of the double 1.5 (0x3FF80000); its lower 32 bits are
    // zero.
    EXPECT_EQ(Money(1.5).GetHashCode(), 1073217536);
    EXPECT_EQ(Money(0.0).GetHashCode(), 0);
    // Both zeros compare equal, so they must share a hash although their bits differ in the sign.
    EXPECT_EQ(Money(-0.0).GetHashCode(), 0);
    EXPECT_EQ(Money(nan).GetHashCode(), Money(-nan).GetHashCode());
}

class MoneyStoreTest : public SavedValueTesting::SavedValueTest {
  protected:
    MoneyStoreTest() {
        gold = MakeSaved<DataManager::MoneyStoreObject>("Gold", 100.0);
        // Subscribed after the object is made, so events raised during creation are not noted.
        // std::to_string prints six decimals, hence "250.500000" in the expected lists.
        gold->OnDataChanged.Subscribe([this](double v) { seen.push_back("data " + std::to_string(v)); });
        gold->OnDataObjectChanged.Subscribe([this] { seen.push_back("object"); });
        gold->OnMoneyChanged.Subscribe([this] { seen.push_back("money"); });
    }

    DataManager::MoneyStoreObject* gold = nullptr;
    std::vector<std::string> seen;
};

TEST_F(MoneyStoreTest, WriteThroughMoneyRaisesMoneyChangedTwiceAfterTheSavedValueEvents) {
    EXPECT_DOUBLE_EQ(gold->Money(), 100.0);
    gold->SetMoney(250.5);
    // One "money" comes with the saved-value write, as the plain SetValue below shows, and
    // SetMoney adds the second.
    EXPECT_EQ(seen, (std::vector<std::string>{"data 250.500000", "object", "money", "money"}));
    EXPECT_EQ(std::get<double>(*store->data.Dict().Find("Gold")), 250.5);

    seen.clear();
    // Writing the amount already held still raises the events; equal values are not filtered out.
    gold->SetValue(250.5);  // the plain saved-value write, same amount
    EXPECT_EQ(seen, (std::vector<std::string>{"data 250.500000", "object", "money"}));

    // Through the interface, as shops and drops reach it.
    seen.clear();
    DataManager::IMoneyStore& wallet = *gold;
    int interfaceCalls = 0;
    const auto id = wallet.SubscribeOnMoneyChanged([&] { ++interfaceCalls; });
    // 250.5 - 300 is -49.5, which is below the allowed range, so 0 is stored and the rejected sum
    // appears in the log.
    wallet.SetMoney(wallet.Money() - 300);
    // A sum below zero is a fault of the caller: the balance stops at zero and the fault is logged.
    EXPECT_DOUBLE_EQ(wallet.Money(), 0.0);
    EXPECT_TRUE(logs.Contains("Gold of -49.5 is out of range; 0 is kept"));
    EXPECT_EQ(interfaceCalls, 2);
    wallet.UnsubscribeOnMoneyChanged(id);
    wallet.SetMoney(0);
    EXPECT_EQ(interfaceCalls, 2);
}

TEST_F(MoneyStoreTest, AddResetAndMaxAreWritesThroughMoney) {
    struct Case {
        const char* what;
        void (*apply)(DataManager::MoneyStoreObject&);
        double before, after;
    };
    // Adding -30 to 10 would give -20 and stops at 0. MaxMoney adds a million to the balance
    // instead of setting a fixed amount, so 0.5 becomes 1000000.5.
    const Case cases[] = {
        {"add 5", [](DataManager::MoneyStoreObject& m) { m.AddMoney(5); }, 100.25, 105.25},
        {"add -30", [](DataManager::MoneyStoreObject& m) { m.AddMoney(-30); }, 10, 0},
        {"reset", [](DataManager::MoneyStoreObject& m) { m.ResetMoney(); }, 123, 0},
        {"max", [](DataManager::MoneyStoreObject& m) { m.MaxMoney(); }, 0.5, 1000000.5},
    };
    for (const Case& c : cases) {
        gold->SetValue(c.before);
        // Setting the starting balance raises events of its own, so the record is emptied before
        // the call under test.
        seen.clear();
        c.apply(*gold);
        EXPECT_DOUBLE_EQ(gold->Money(), c.after) << c.what;
        // Two "money" events are the mark of a write through SetMoney; a plain SetValue would
        // leave one.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "money"), 2) << c.what;
    }
}

}  // namespace
