// Overwriting of freed heap memory, process-wide: copies of the text that libraries (Qt's
// document and layout buffers) free without wiping them are gone once they are freed.
#pragma once

namespace velumo {

// Whether this process overwrites heap memory as it is freed; false in sanitizer builds,
// whose allocator keeps freed memory itself.
bool wipeOnFreeLinked();

// Turns the overwriting on (the default) or off, so that a benchmark can show its cost.
void setWipeOnFree(bool on);

}  // namespace velumo
