// What the record handlers of both formats share while one file plays.
#pragma once

#include <cstdint>

#include "platform/metafile/dc/device_context.h"

namespace metafile {

struct PlayContext {
    DeviceContext& dc;
    bool ended = false;  // the end-of-file record seen

    // Charged to the device context's work budget.
    void Spend(uint64_t units) { dc.Spend(units); }
};

}  // namespace metafile
