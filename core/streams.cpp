/*
 * Converts between bytes, six-bit symbols of SymbolAlphabet and bits. Tverpacker packs bits into
 * symbols with CR LF after each 81, and Tentpacker reads such symbols back as bits through a
 * decode table. Tbitobj and Tbyteobj do the same for plain bytes. Each class takes or gives bits
 * lowest first and wipes its held text when reset, given new text or destroyed.
 */
#include "streams.h"

#include "secret.h"

namespace velumo {

void BuildDecodeTable(DecodeTable& table) {
    // Zeroing first gives every character outside the alphabet the value 0, the same as '0'.
    table.fill(0);
    for (size_t v = 0; v < SymbolAlphabet.size(); ++v) {
        table[static_cast<uint8_t>(SymbolAlphabet[v])] = static_cast<uint8_t>(v);
    }
}

const DecodeTable& SymbolDecodeTable() {
    // The local static is initialised only once, even when first calls run concurrently.
    static const DecodeTable table = [] {
        DecodeTable t;
        BuildDecodeTable(t);
        return t;
    }();
    return table;
}

Tverpacker::~Tverpacker() { wipe(text_); }

void Tverpacker::Reset() {
    wipe(text_);
    mask_ = 1;
    current_ = 0;
    lineCount_ = 0;
}

void Tverpacker::PutBit(bool bit) {
    if (bit) current_ |= mask_;
    mask_ = static_cast<uint8_t>(mask_ * 2);
    // The mask runs 1, 2, …, 32, 64, so only the sixth bit passes 32 and emits a symbol; current_
    // then holds 0..63.
    if (mask_ <= 32) return;
    const char symbol = SymbolAlphabet[current_];
    appendSecret(text_, std::string_view(&symbol, 1));
    // lineCount_ reaches 81 with the 81st symbol, so the break follows each full line and never a
    // partial one.
    if (++lineCount_ > kSymbolsPerLine - 1) {
        lineCount_ = 0;
        appendSecret(text_, "\r\n");
    }
    current_ = 0;
    mask_ = 1;
}

std::string Tverpacker::GetText() const {
    std::string text;
    text.reserve(text_.size() + 1);
    text = text_;
    if (mask_ != 1) text += SymbolAlphabet[current_];
    return text;
}

Tentpacker::~Tentpacker() { wipe(data_); }

void Tentpacker::SetText(std::string_view s) {
    wipe(data_);
    data_.assign(s);
    mask_ = 1;
    index_ = 0;
    eof_ = false;
}

bool Tentpacker::GetBit() {
    while (index_ < data_.size() && static_cast<uint8_t>(data_[index_]) < 32) ++index_;
    if (index_ >= data_.size()) {
        eof_ = true;
        return false;
    }
    const bool bit = ((*table_)[static_cast<uint8_t>(data_[index_])] & mask_) != 0;
    mask_ = static_cast<uint8_t>(mask_ * 2);
    if (mask_ > 32) {
        mask_ = 1;
        ++index_;
    }
    return bit;
}

Tbitobj::~Tbitobj() { wipe(data_); }

void Tbitobj::SetText(std::string_view s) {
    wipe(data_);
    data_.assign(s);
    mask_ = 1;
    index_ = 0;
    eof_ = s.empty();
}

bool Tbitobj::GetBit() {
    if (index_ >= data_.size()) {
        eof_ = true;
        return false;
    }
    const bool bit = (static_cast<uint8_t>(data_[index_]) & mask_) != 0;
    // A 16-bit mask reaches 256 after the eighth bit; an 8-bit one would wrap to 0 and never
    // finish the byte.
    mask_ = static_cast<uint16_t>(mask_ * 2);
    if (mask_ > 255) {
        mask_ = 1;
        ++index_;
    }
    return bit;
}

Tbyteobj::~Tbyteobj() { wipe(text_); }

void Tbyteobj::Reset() {
    wipe(text_);
    mask_ = 1;
    current_ = 0;
}

void Tbyteobj::PutBit(bool bit) {
    if (bit) current_ |= static_cast<uint8_t>(mask_);
    mask_ = static_cast<uint16_t>(mask_ * 2);
    if (mask_ > 255) {
        const char byte = static_cast<char>(current_);
        appendSecret(text_, std::string_view(&byte, 1));
        current_ = 0;
        mask_ = 1;
    }
}

std::string Tbyteobj::GetText() const {
    std::string text;
    text.reserve(text_.size() + 1);
    text = text_;
    if (mask_ != 1) text += static_cast<char>(current_);
    return text;
}

}  // namespace velumo
