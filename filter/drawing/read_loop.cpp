// PLACEHOLDER until the slide read loop lands: KxStreamRead.
#include "interface/proc_block.h"

extern "C" int16_t KxStreamRead(HostFile*, void*) { return 0; }
