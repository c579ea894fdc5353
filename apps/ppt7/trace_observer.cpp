// TraceObserver: every routine call, from its argument words, as its line.
#include "trace_observer.h"

#include "core/trace_format.h"

namespace ppt7::cli {

void TraceObserver::OnCall(int routine, const uintptr_t* args, int count) {
    std::string line = trace::LineOfWords(routine, args, count);
    line += '\n';
    out_.Write(line);
}

}  // namespace ppt7::cli
