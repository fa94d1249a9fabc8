#include "session/commands/kiv_cmd_read_object_warning_damage.h"

#include "session/commands/object_records.h"

namespace kivUtilities {
namespace {

constexpr uint32_t kWarningFactor = 84;
constexpr uint32_t kDamageFactor = 88;
constexpr uint32_t kReferenceValue = 0;

}  // namespace

uint32_t CKivCmdReadObjectWarningDamage::execute() {
    static const char* const kLocation = "CKivCmdReadObjectWarningDamage::execute";
    uint32_t r = objectRecords::checkObjectNumber(kLocation, objectNumber);
    if (r != 0) return r;
    RawMessage object;
    r = objectRecords::readObjectRecord(*this, kLocation, objectRecords::kGetObject, objectRecords::kObject,
                                        objectNumber, objectRecords::kObjectSize, 50u, object);
    if (r != 0) return r;
    RawMessage teach;
    r = objectRecords::readObjectRecord(*this, kLocation, objectRecords::kGetTeach, objectRecords::kTeach,
                                        objectNumber, objectRecords::kTeachSize, 100u, teach);
    if (r != 0) return r;
    uint32_t offset = kReferenceValue;
    const float reference = ByteArray::readFloat(teach.payload, offset);
    offset = kWarningFactor;
    const float warningFactor = ByteArray::readFloat(object.payload, offset);
    offset = kDamageFactor;
    const float damageFactor = ByteArray::readFloat(object.payload, offset);
    warning = reference * warningFactor;
    damage = reference * damageFactor;
    return 0;
}

}  // namespace kivUtilities
