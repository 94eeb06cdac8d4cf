#include "shuffle.h"
