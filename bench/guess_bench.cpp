// What one guess at the access code costs an attacker who holds a container: decoding the
// first few thousand symbols of its body under the candidate and judging whether the bytes
// could be text. Where gpg is installed, the cost of its passphrase stretching on the same
// machine is measured beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/haystack.h"
#include "core/random.h"
#include "core/shuffle.h"
#include "core/textblock.h"

namespace velumo {
namespace {

using Clock = std::chrono::steady_clock;

// The body symbols a guess decodes: past the lead-in of a code of eight letters, which is
// some 9,000 bits long, they leave a dozen bytes or more of the block to judge.
constexpr size_t kPrefixSymbols = 4096;
constexpr int kGuesses = 20000;

// The container text cut after kPrefixSymbols symbols of its body, as an attacker would read
// it.
std::string containerPrefix() {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("Zeile " + std::to_string(i) + ": Konto, PIN, Kennwort");
    TPassword code{[] { return int64_t{0}; }};
    for (const char c : std::string("Melonen bitte")) code.AddChar(static_cast<uint8_t>(c));
    const int32_t width = BlockWidth(lines);
    const std::string block = BuildBlock(lines, width);
    TDynamicArray table;
    ShufflePositions(static_cast<int32_t>(block.size()), code, table);
    const std::string text = HaystackEncode(ApplyPositions(block, table), code, width);
    const size_t body = text.find('\n') + 1;
    std::string prefix = text.substr(0, body);
    for (size_t i = body;
         i < text.size() && prefix.size() - body < kPrefixSymbols + kPrefixSymbols / 81 * 2; ++i) {
        prefix += text[i];
    }
    return prefix;
}

// The judge: every byte decoded is one a text block holds (filler, printable ASCII, the German
// letters). A random byte passes with a chance of one in two.
bool couldBeText(const std::string& decoded) {
    for (size_t i = 0; i + 1 < decoded.size(); ++i) {
        const auto c = static_cast<uint8_t>(decoded[i]);
        const bool ascii = c >= 9 && c <= 126;
        const bool german =
            c == 0xe4 || c == 0xf6 || c == 0xfc || c == 0xc4 || c == 0xd6 || c == 0xdc || c == 0xdf;
        if (!ascii && !german) return false;
    }
    return true;
}

// Microseconds per guess with candidates of eight lower-case letters. The store is filled
// outside the timing: an attacker needs none.
double microsecondsPerGuess(const std::string& prefix, int& decodedBytes) {
    double seconds = 0;
    int passed = 0;
    long bytes = 0;
    TPassword candidate{[] { return int64_t{0}; }};
    for (int guess = 0; guess < kGuesses; ++guess) {
        candidate.Wipe();
        for (int i = 0; i < 8; ++i) candidate.AddChar(static_cast<uint8_t>('a' + RandomInt(26)));
        const auto start = Clock::now();
        const std::string decoded = HaystackDecode(prefix, candidate);
        passed += couldBeText(decoded);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        bytes += static_cast<long>(decoded.size());
    }
    decodedBytes = static_cast<int>(bytes / kGuesses);
    std::printf("%d of %d candidates passed the judge on %zu symbols\n", passed, kGuesses,
                kPrefixSymbols);
    return seconds / kGuesses * 1e6;
}

// Seconds that a shell command takes; negative when it fails.
double secondsOfCommand(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Milliseconds that gpg's passphrase stretching takes for one passphrase: the decryption of a
// message encrypted with gpg's own iteration count, less that of one with next to no
// iterations; negative when gpg is missing or fails. Runs in a home of its own, whose agent it
// ends.
double gpgStretchingMilliseconds() {
    if (std::system("command -v gpg >/dev/null 2>&1") != 0) return -1;
    char home[] = "/tmp/velumo-gpg-XXXXXX";
    if (mkdtemp(home) == nullptr) return -1;
    const std::string h = home;
    const std::string gpg = "GNUPGHOME=" + h +
                            " gpg --batch --yes --quiet --pinentry-mode loopback --passphrase "
                            "'Melonen bitte' ";
    const std::string quiet = " >/dev/null 2>&1";
    double result = -1;
    if (std::system(("echo geheim >" + h + "/m").c_str()) == 0 &&
        std::system((gpg + "--symmetric -o " + h + "/own.gpg " + h + "/m" + quiet).c_str()) == 0 &&
        std::system((gpg + "--s2k-count 65536 --symmetric -o " + h + "/few.gpg " + h + "/m" + quiet)
                        .c_str()) == 0) {
        double own = 1e9, few = 1e9;
        for (int round = 0; round < 7; ++round) {
            for (const char* file : {"own", "few"}) {
                const double s = secondsOfCommand(gpg + "--no-symkey-cache -d " + h + "/" + file +
                                                  ".gpg" + quiet);
                if (s < 0) return -1;
                double& best = std::string(file) == "own" ? own : few;
                best = std::min(best, s);
            }
        }
        result = (own - few) * 1e3;
        std::printf("gpg: decrypting with its own iteration count %.1f ms, with 65536 %.1f ms\n",
                    own * 1e3, few * 1e3);
        std::fflush(stdout);
        const std::string count = "GNUPGHOME=" + h + " gpg --list-packets " + h +
                                  "/own.gpg 2>/dev/null | grep -m1 -o 'count [0-9]*'";
        if (std::system(count.c_str()) != 0) std::printf("gpg: iteration count not shown\n");
    }
    const std::string end =
        "GNUPGHOME=" + h + " gpgconf --kill gpg-agent >/dev/null 2>&1; rm -rf " + h;
    if (std::system(end.c_str()) != 0) std::printf("gpg: its home %s is left behind\n", home);
    return result;
}

}  // namespace
}  // namespace velumo

int main() {
    using namespace velumo;
    const std::string prefix = containerPrefix();
    int decodedBytes = 0;
    const double us = microsecondsPerGuess(prefix, decodedBytes);
    std::printf("a guess decodes %d bytes on average from %zu symbols\n", decodedBytes,
                kPrefixSymbols);
    std::fflush(stdout);
    const double gpgMs = gpgStretchingMilliseconds();
    if (gpgMs >= 0) {
        std::printf("guess: us_per_guess=%.1f gpg_ms_per_guess=%.1f gpg_vs_guess=%.0f\n", us, gpgMs,
                    gpgMs * 1e3 / us);
    } else {
        std::printf("guess: us_per_guess=%.1f\n", us);
    }
    return 0;
}
