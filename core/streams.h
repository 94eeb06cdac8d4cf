// Bit and symbol streams: bytes to bits, bits to alphabet symbols in lines, and back.
#pragma once
