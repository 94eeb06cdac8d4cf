#include "replacefile.h"

#include <openssl/rand.h>

#include "error.h"

namespace velumo {

std::string TemporaryReplacementPrefix(const std::string& name) {
    return '.' + name + ".velumo-tmp-";
}

std::string NewTemporaryReplacementName(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    // Drawn apart from the program's generator: a name taken before a save (where the system
    // gives no unnamed files) leaves the values the save draws as they would be without it.
    unsigned char drawn[4] = {};
    RAND_bytes(drawn, sizeof drawn);
    std::string result = TemporaryReplacementPrefix(name);
    for (const unsigned char byte : drawn) {
        result += digits[byte >> 4];
        result += digits[byte & 15];
    }
    return result;
}

std::string FileReplacement::writeError() const {
    return "Stream-Write-Fehler (" + causeOf(error_) + ") beim Schreiben von " + path_ + "; " +
           failureNote_;
}

void FileReplacement::fail(int error) {
    error_ = error;
    throw Error(writeError());
}

ReplacementTestHooks& replacementTestHooks() {
    static ReplacementTestHooks hooks;
    return hooks;
}

}  // namespace velumo
