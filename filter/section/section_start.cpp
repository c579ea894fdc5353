// PLACEHOLDER until the section start lands: KxStreamSection.
#include "interface/proc_block.h"

extern "C" int16_t KxStreamSection(HostFile*, void*) { return 0; }
