#include "session/commands/kiv_cmd_read_object_name.h"

#include <algorithm>

#include "session/commands/object_records.h"

namespace kivUtilities {

uint32_t CKivCmdReadObjectName::execute() {
    static const char* const kLocation = "CKivCmdReadObjectName::execute";
    uint32_t r = objectRecords::checkObjectNumber(kLocation, objectNumber);
    if (r != 0) return r;
    RawMessage object;
    r = objectRecords::readObjectRecord(*this, kLocation, objectRecords::kGetObject, objectRecords::kObject,
                                        objectNumber, objectRecords::kObjectSize, 100u, object);
    if (r != 0) return r;
    // Byte for byte up to the first zero, the whole record when there is none.
    const auto end = object.payload.begin() + objectRecords::kObjectSize;
    objectName.assign(object.payload.begin(), std::find(object.payload.begin(), end, uint8_t{0}));
    return 0;
}

}  // namespace kivUtilities
