// How well the code check tells a mistyped access code from the right one: the share of codes
// one slip away from the saving code that it flags, the share of random codes, and the saves
// it takes for another code's (which must be none).
//
// A code is given here as the store keeps it: a character typed while the longer pause before a
// space is in force carries its top bit flipped, up to and including the next space.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codecheck.h"
#include "core/haystack.h"
#include "core/random.h"
#include "core/shuffle.h"
#include "core/textblock.h"

namespace velumo {
namespace {

// The characters of the on-screen keys that a plain keyboard also types: printable ASCII and
// the German letters, in Windows-1252.
const std::string& keys() {
    static const std::string k = [] {
        std::string s;
        for (int c = 33; c <= 126; ++c) s += static_cast<char>(c);
        return s + "\xe4\xf6\xfc\xc4\xd6\xdc\xdf";
    }();
    return k;
}

char randomKey() { return keys()[RandomInt(static_cast<uint32_t>(keys().size()))]; }

// Flips the rhythm at the space at index space: every character after it, up to and including
// the next space, takes the other pause verdict.
void flipRhythm(std::string& code, size_t space) {
    for (size_t i = space + 1; i < code.size(); ++i) {
        code[i] = static_cast<char>(code[i] ^ 0x80);
        if ((code[i] & 0x7f) == ' ') break;
    }
}

std::vector<size_t> spacesIn(const std::string& code) {
    std::vector<size_t> spaces;
    for (size_t i = 1; i < code.size(); ++i) {
        if ((code[i] & 0x7f) == ' ') spaces.push_back(i);
    }
    return spaces;
}

// A code as people choose one: 8 to 16 keys with one to three spaces inside, each space typed
// with either rhythm.
std::string randomCode(bool withSpaces) {
    std::string code;
    const uint32_t length = 8 + RandomInt(9);
    for (uint32_t i = 0; i < length; ++i) code += randomKey();
    if (withSpaces) {
        for (uint32_t n = 1 + RandomInt(3); n > 0; --n) code[1 + RandomInt(length - 2)] = ' ';
        for (size_t space : spacesIn(code)) {
            if (RandomInt(2) == 1) flipRhythm(code, space);
        }
    }
    return code;
}

enum class Slip { Changed, Added, Dropped, Rhythm };
constexpr const char* kSlipNames[] = {"changed", "added", "dropped", "rhythm"};

// The code with one slip, as the store would hold it.
std::string slipped(const std::string& code, Slip slip) {
    std::string near = code;
    const auto at = static_cast<size_t>(RandomInt(static_cast<uint32_t>(code.size())));
    const char shift = static_cast<char>(code[at] & 0x80);
    switch (slip) {
        case Slip::Changed: {
            char key;
            do key = static_cast<char>(randomKey() ^ shift);
            while (key == code[at]);
            near[at] = key;
            break;
        }
        case Slip::Added: {
            // Backspace and Escape are characters of the code, like any key.
            const uint32_t pick = RandomInt(static_cast<uint32_t>(keys().size() + 2));
            const char key = pick == keys().size()       ? '\x08'
                             : pick == keys().size() + 1 ? '\x1b'
                                                         : keys()[pick];
            near.insert(at, 1, static_cast<char>(key ^ shift));
            break;
        }
        case Slip::Dropped:
            near.erase(at, 1);
            break;
        case Slip::Rhythm: {
            const std::vector<size_t> spaces = spacesIn(code);
            flipRhythm(near, spaces[RandomInt(static_cast<uint32_t>(spaces.size()))]);
            break;
        }
    }
    return near;
}

// The store holding code's bytes as they stand: every character at the same instant, so that
// no pause shifts one again.
struct Code {
    explicit Code(const std::string& bytes) {
        for (const char c : bytes) password.AddChar(static_cast<uint8_t>(c));
    }
    TPassword password{[] { return int64_t{0}; }};
};

// True when the check flags the container text under code.
bool flags(const std::string& container, const std::string& code, int32_t width) {
    const Code reader(code);
    const std::string decoded = HaystackDecode(container, reader.password);
    TDynamicArray table;
    ShufflePositions(static_cast<int32_t>(decoded.size()) - 1, reader.password, table);
    return !DecodedBlockFitsCode(decoded, table, width);
}

struct Tally {
    int rightFlagged = 0;
    int nearFlagged[4] = {};
    int nearTried[4] = {};
    int randomFlagged = 0;
    int trials = 0;

    int nearFlaggedAll() const {
        return nearFlagged[0] + nearFlagged[1] + nearFlagged[2] + nearFlagged[3];
    }
};

double percent(int part, int whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

// Each trial saves the text under a fresh code, then opens it under that code, under the code
// with one slip (the four kinds in turn) and under an unrelated random code.
Tally run(const std::vector<std::string>& lines, int trials) {
    const int32_t width = BlockWidth(lines);
    const std::string block = BuildBlock(lines, width);
    Tally tally;
    tally.trials = trials;
    for (int trial = 0; trial < trials; ++trial) {
        const std::string code = randomCode(true);
        const Code writer(code);
        TDynamicArray table;
        ShufflePositions(static_cast<int32_t>(block.size()), writer.password, table);
        const std::string container =
            HaystackEncode(ApplyPositions(block, table), writer.password, width);
        tally.rightFlagged += flags(container, code, width);
        const int kind = trial % 4;
        ++tally.nearTried[kind];
        tally.nearFlagged[kind] += flags(container, slipped(code, static_cast<Slip>(kind)), width);
        tally.randomFlagged += flags(container, randomCode(RandomInt(2) == 1), width);
    }
    return tally;
}

void report(const char* what, const std::vector<std::string>& lines, const Tally& t) {
    std::printf("%s (%zu lines, width %d): right code flagged %d of %d; near codes flagged %.2f %%",
                what, lines.size(), BlockWidth(lines), t.rightFlagged, t.trials,
                percent(t.nearFlaggedAll(), t.trials));
    for (int k = 0; k < 4; ++k) {
        std::printf(" (%s %d of %d)", kSlipNames[k], t.nearFlagged[k], t.nearTried[k]);
    }
    std::printf("; random codes flagged %.2f %% (%d of %d)\n", percent(t.randomFlagged, t.trials),
                t.randomFlagged, t.trials);
    std::fflush(stdout);
}

}  // namespace
}  // namespace velumo

int main() {
    using namespace velumo;
    // A short note of the kind the program keeps, with a tab and a control character.
    const std::vector<std::string> note = {"Zugangsdaten",
                                           "",
                                           "Bank: Konto 1234 5678 90, PIN 4711",
                                           "Mail: anna@example.org",
                                           "Kennwort\tSommer-Regen-42",
                                           "Tresor: links 3, rechts 17, links 9",
                                           "",
                                           "\x01 nicht vergessen: Schl\xfcssel bei Nachbarn",
                                           "Versicherung Nr. 55-210-77",
                                           "WLAN: Gr\xfcnerWald#88",
                                           "Notiz vom 3. M\xe4rz",
                                           "Ende"};
    const auto start = std::chrono::steady_clock::now();
    const Tally main = run(note, 10000);
    report("note", note, main);
    const std::vector<std::string> threeLines(note.begin() + 2, note.begin() + 5);
    report("three lines", threeLines, run(threeLines, 10000));
    const std::vector<std::string> oneLine(note.begin() + 2, note.begin() + 3);
    report("one line", oneLine, run(oneLine, 10000));
    std::printf("%.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::printf("codecheck: near_flagged=%.2f%% random_flagged=%.2f%% right_flagged=%d of %d\n",
                percent(main.nearFlaggedAll(), main.trials),
                percent(main.randomFlagged, main.trials), main.rightFlagged, main.trials);
    return 0;
}
