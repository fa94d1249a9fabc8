#include "session/commands/kiv_cmd_synchronize_date_and_time.h"

namespace kivUtilities {

uint32_t CKivCmdSynchronizeDateAndTime::execute() {
    static const systemRecord::Progress kProgress{16, 33, 50, 66, -1, 83};
    return systemRecord::rewrite(*this, "CKivCmdSynchronizeDateAndTime::execute", systemRecord::Edit{true, false},
                                 kProgress, timeSource);
}

}  // namespace kivUtilities
