#include "password.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <string>

#include "error.h"
#include "random.h"

namespace velumo {

struct TPassword::State {
    int32_t Slots[TPassword::kCapacity + 1];
    uint8_t Bytes[TPassword::kCapacity + 1];
    int64_t KeyTime;
    int64_t PrevKeyTime;
    int64_t PrevPrevKeyTime;
    uint8_t LastChar;
    bool LongPause;
    int32_t Count;
};

namespace {

// The stores alive at once: the program holds the code and, while a save asks for it again, its
// confirmation; tests hold a few more.
constexpr size_t kStoresAtOnce = 8;

// Whether the secure heap's pages are locked into memory, as its set-up found.
bool heapLocked = false;

// The secure heap is locked into RAM (mlock, VirtualLock), guarded by inaccessible pages and
// left out of core dumps; where the system refuses it, OpenSSL falls back to the ordinary heap.
// It hands out blocks of a power of two, and OpenSSL's random generator keeps its own state
// there too.
void ensureSecureHeap(size_t storeSize) {
    if (CRYPTO_secure_malloc_initialized()) return;
    // 1: set up and locked; 2: set up, but the pages could not be locked; 0: not set up.
    heapLocked = CRYPTO_secure_malloc_init(
                     std::bit_ceil((kStoresAtOnce + 1) * std::bit_ceil(storeSize)), 16) == 1;
}

}  // namespace

bool TPassword::PrepareLockedMemory() {
    ensureSecureHeap(sizeof(State));
    return heapLocked;
}

TPassword::TPassword(KeyClock clock) : clock_(std::move(clock)) {
    ensureSecureHeap(sizeof(State));
    state_ = static_cast<State*>(CRYPTO_secure_zalloc(sizeof(State), __FILE__, __LINE__));
    if (state_ == nullptr) {
        throw Error("Der geschützte Speicher für Zugangscodes ist voll; es können höchstens " +
                    std::to_string(kStoresAtOnce) + " Zugangscodes zugleich gehalten werden");
    }
    Wipe();
}

TPassword::~TPassword() {
    Wipe();
    CRYPTO_secure_clear_free(state_, sizeof(State), __FILE__, __LINE__);
}

void TPassword::AddChar(uint8_t c) {
    State& s = *state_;
    if (s.Count >= kCapacity) return;
    s.PrevPrevKeyTime = s.PrevKeyTime;
    s.PrevKeyTime = s.KeyTime;
    s.KeyTime = clock_();
    if (s.LastChar == ' ') {
        const int64_t before = s.PrevKeyTime - s.PrevPrevKeyTime;
        const int64_t after = s.KeyTime - s.PrevKeyTime;
        s.LongPause = before > after && s.Count > 1;
    }
    s.LastChar = c;
    s.Count += 1;
    s.Bytes[s.Slots[s.Count]] = s.LongPause ? static_cast<uint8_t>(c + 128) : c;
}

uint8_t TPassword::CharAt(int32_t position) const {
    if (position < 0 || position > kCapacity) return 0;
    return state_->Bytes[state_->Slots[position]];
}

void TPassword::Wipe() {
    State& s = *state_;
    s.Count = 0;
    rng().bytes(s.Bytes, sizeof s.Bytes);
    for (int32_t i = 0; i <= kCapacity; ++i) s.Slots[i] = i;
    for (int32_t i = 0; i <= kCapacity; ++i) {
        const auto j = static_cast<int32_t>(RandomInt(kCapacity + 1));
        const int32_t t = s.Slots[i];
        s.Slots[i] = s.Slots[j];
        s.Slots[j] = t;
    }
    s.LastChar = 0;
    s.LongPause = false;
    s.PrevKeyTime = clock_();
    s.PrevPrevKeyTime = clock_();
}

int32_t TPassword::Count() const { return state_->Count; }

bool SameCode(const TPassword& a, const TPassword& b) {
    uint8_t difference = a.Count() == b.Count() ? 0 : 1;
    const int32_t count = std::max(a.Count(), b.Count());
    for (int32_t i = 1; i <= count; ++i) difference |= a.CharAt(i) ^ b.CharAt(i);
    return difference == 0;
}

}  // namespace velumo
