// The trace command's observer: every output call of the filter as one line,
// in the format of the shared trace library (the recording host's format).
#pragma once

#include "output.h"
#include "ppt7/host/reader.h"

namespace ppt7::cli {

class TraceObserver final : public host::CallObserver, public host::EventSink {
public:
    explicit TraceObserver(Output& out) : out_(out) {}
    void OnCall(int routine, const uintptr_t* args, int count) override;
    void OnEvent(const host::Event&) override {}

private:
    Output& out_;
};

}  // namespace ppt7::cli
