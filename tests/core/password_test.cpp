/*
 * Tests TPassword, which stores typed code characters and uses the typing pauses around a space to
 * decide whether later characters are stored with their top bit inverted. A FakeClock passed in as
 * the time function lets each case set the pause before every AddChar. Results are read back
 * through Count and CharAt from position 1. Further tests cover Wipe, the capacity limit, locked
 * memory, the limit on stores alive at once, and SameCode.
 */
#include "core/password.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using testing::FakeClock;

// One entry: a character and the milliseconds that pass before it is typed.
struct Keystroke {
    uint8_t ch;
    int64_t pauseBefore;
};

struct PauseCase {
    const char* name;
    std::vector<Keystroke> keys;
    // Expected values as CharAt returns them; for example 226 is 'b' (98) with its top bit
    // inverted.
    std::vector<int> stored;
};

class PauseRule : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseRule, StoresEachCharacterUnderTheVerdictInForce) {
    FakeClock clock;
    TPassword password(clock.function());
    for (const auto& key : GetParam().keys) {
        clock.now += key.pauseBefore;
        password.AddChar(key.ch);
    }
    std::vector<int> stored;
    for (int32_t p = 1; p <= password.Count(); ++p) stored.push_back(password.CharAt(p));
    EXPECT_EQ(stored, GetParam().stored);
}

// In the first case the pause before the space (900) exceeds the one after it (100), so 'b' is
// stored as 98 ^ 128 = 226; with 10 then 900, or equal pauses of 250, it stays 98. In the sixth
// case the shift holds for 'c' (227) and for the second space itself (160), and the pause of 10
// before and 900 after that space leaves 'd' plain at 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, PauseRule,
    ::testing::Values(
        PauseCase{"LongBeforeSpaceShifts", {{'a', 0}, {' ', 900}, {'b', 100}}, {97, 32, 226}},
        PauseCase{"LongAfterSpaceDoesNot", {{'a', 0}, {' ', 10}, {'b', 900}}, {97, 32, 98}},
        PauseCase{"EqualPausesAreNotLong", {{'a', 0}, {' ', 250}, {'b', 250}}, {97, 32, 98}},
        PauseCase{"SpaceFirstNeverDecides", {{' ', 0}, {'b', 0}, {'c', 0}}, {32, 98, 99}},
        PauseCase{"SpaceFirstWithLongPauseBefore", {{' ', 5000}, {'b', 1}}, {32, 98}},
        PauseCase{"VerdictPersistsAndSecondSpaceIsStillASpace",
                  {{'a', 0}, {' ', 900}, {'b', 100}, {'c', 10}, {' ', 10}, {'d', 900}},
                  {97, 32, 226, 227, 160, 100}},
        PauseCase{"TopBitIsInvertedNotSet", {{'a', 0}, {' ', 900}, {228, 100}}, {97, 32, 100}},
        PauseCase{"ControlCharactersAreStoredLikeOthers", {{8, 0}, {27, 0}, {9, 0}}, {8, 27, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Password, NewAndWipedStoresAreEmptyAndForgetTheVerdict) {
    FakeClock clock;
    TPassword password(clock.function());
    EXPECT_EQ(password.Count(), 0);
    password.AddChar('a');
    clock.now += 900;
    password.AddChar(' ');
    clock.now += 100;
    password.AddChar('b');
    password.Wipe();
    EXPECT_EQ(password.Count(), 0);
    // After a wipe neither the verdict nor the last character carry over.
    password.AddChar('c');
    clock.now += 900;
    password.AddChar('d');
    // If the old verdict were still in force, 'c' would read 227 here.
    EXPECT_EQ(password.CharAt(1), 'c');
    EXPECT_EQ(password.CharAt(2), 'd');
}

TEST(Password, EachWipeScattersTheCodeAnew) {
    TPassword password;
    auto snapshot = [&] {
        std::string bytes;
        // Reads every slot up to kCapacity, including position 0 and those past Count, so the test
        // expects Wipe to refill all of them with new bytes.
        for (int32_t p = 0; p <= TPassword::kCapacity; ++p) {
            bytes += static_cast<char>(password.CharAt(p));
        }
        return bytes;
    };
    const std::string first = snapshot();
    password.Wipe();
    EXPECT_NE(snapshot(), first);
}

TEST(Password, StoresNothingBeyondItsCapacity) {
    TPassword password;
    // Character i is 'a' + i % 26, so position p holds 'a' + (p - 1) % 26; the 50 extra calls must
    // change nothing.
    for (int i = 0; i < TPassword::kCapacity + 50; ++i)
        password.AddChar(static_cast<uint8_t>('a' + i % 26));
    EXPECT_EQ(password.Count(), TPassword::kCapacity);
    EXPECT_EQ(password.CharAt(TPassword::kCapacity), 'a' + (TPassword::kCapacity - 1) % 26);
    EXPECT_EQ(password.CharAt(1), 'a');
}

// On Windows the pages are locked by VirtualLock, which Wine carries out too.
TEST(Password, CodesLiveInLockedMemory) { EXPECT_TRUE(TPassword::PrepareLockedMemory()); }

TEST(Password, TooManyStoresAtOnceFailWithAMessage) {
    // The program holds two at once: the code and its confirmation.
    std::vector<std::unique_ptr<TPassword>> stores;
    try {
        // The exact limit is not known to the test, so it only requires the failure to come after
        // at least two stores and before 64.
        for (int i = 0; i < 64; ++i) stores.push_back(std::make_unique<TPassword>());
        FAIL() << "64 stores fit";
    } catch (const Error& error) {
        EXPECT_GE(stores.size(), 2u);
        EXPECT_NE(std::string(error.what()).find("Zugangscodes zugleich"), std::string::npos);
    }
    stores.clear();
    // Released stores make room again.
    EXPECT_NO_THROW(TPassword{});
}

struct SameCodeCase {
    const char* name;
    std::vector<Keystroke> first, second;
    bool same;
};

// Only the stored characters count. In the second case 800 > 50 and 900 > 100 give the same
// shifted 'b', while the third case stores 'b' plain on one side and shifted on the other.
const SameCodeCase kSameCodes[] = {
    {"BothEmpty", {}, {}, true},
    {"SameKeysAndRhythm",
     {{'a', 0}, {' ', 900}, {'b', 100}},
     {{'a', 0}, {' ', 800}, {'b', 50}},
     true},
    {"OtherRhythmAtTheSpace",
     {{'a', 0}, {' ', 900}, {'b', 100}},
     {{'a', 0}, {' ', 100}, {'b', 900}},
     false},
    {"OneCharacterMore", {{'a', 0}, {'b', 0}}, {{'a', 0}, {'b', 0}, {'c', 0}}, false},
    {"OtherLastCharacter", {{'a', 0}, {'b', 0}}, {{'a', 0}, {'c', 0}}, false},
};

class SameCode : public ::testing::TestWithParam<SameCodeCase> {};

TEST_P(SameCode, ComparesTheCharactersAsStored) {
    FakeClock clock;
    auto fill = [&](TPassword& password, const std::vector<Keystroke>& keys) {
        for (const Keystroke& key : keys) {
            clock.now += key.pauseBefore;
            password.AddChar(key.ch);
        }
    };
    TPassword first(clock.function()), second(clock.function());
    fill(first, GetParam().first);
    fill(second, GetParam().second);
    // Both argument orders are checked, so the comparison must be symmetric.
    EXPECT_EQ(velumo::SameCode(first, second), GetParam().same);
    EXPECT_EQ(velumo::SameCode(second, first), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Codes, SameCode, ::testing::ValuesIn(kSameCodes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velumo
