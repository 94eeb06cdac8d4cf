#include "haystack.h"
