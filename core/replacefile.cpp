#include "replacefile.h"

#include "error.h"
#include "random.h"

namespace velumo {

std::string TemporaryReplacementPrefix(const std::string& name) {
    return '.' + name + ".velumo-tmp-";
}

std::string NewTemporaryReplacementName(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    std::string result = TemporaryReplacementPrefix(name);
    for (int k = 0; k < 8; ++k) result += digits[RandomInt(16)];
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
