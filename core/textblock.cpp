#include "textblock.h"
