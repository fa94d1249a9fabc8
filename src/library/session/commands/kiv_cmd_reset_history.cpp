#include "session/commands/kiv_cmd_reset_history.h"

namespace kivUtilities {

uint32_t CKivCmdResetHistory::execute() {
    // Five steps of 20 % without the date and time, six of 16 % with them.
    static const systemRecord::Progress kWithoutDate{20, -1, 40, -1, 60, 80};
    static const systemRecord::Progress kWithDate{16, -1, 33, 50, 66, 83};
    return systemRecord::rewrite(*this, "CKivCmdResetHistory::execute", systemRecord::Edit{setDateAndTime, true},
                                 setDateAndTime ? kWithDate : kWithoutDate, timeSource);
}

}  // namespace kivUtilities
