/*
 * Keeps a Setup in memory and sends it to a device on request. setup and setIEPE change only
 * setup_; writeToDevice hands a copy to a command and runs it on the session, so later changes
 * need another write.
 */
#include "acquisition/parameters_tesmar_implementation.h"

#include <memory>
#include <string>

#include "acquisition/kiv_cmd_write_config_tesmar.h"
#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "session/kiv.h"

namespace kivUtilities {

IParametersTesmar* newParametersTesmar() { return new CParametersTesmarImplementation(); }

IParametersTesmar* IParametersTesmar::create() {
    ICore* core = ICore::instance();
    // Goes through the core's factory slot instead of calling newParametersTesmar, and gives null
    // while there is no core.
    return core ? core->createParametersTesmar() : nullptr;
}

Result CParametersTesmarImplementation::writeToDevice(IKiv* kiv, IWaiter* waiter) {
    WaitFunction wait;
    if (waiter != nullptr) wait = [&waiter] { waiter->wait(); };
    return writeToDevice(kiv, wait);
}

Result CParametersTesmarImplementation::writeToDevice(IKiv* kiv, WaitFunction waitFunction) {
    static const char* const kLocation = "kivUtilities::CParametersTesmarImplementation::writeToDevice";
    uint32_t r = 0;
    CKiv* session = dynamic_cast<CKiv*>(kiv);
    // The cast of a null pointer is null as well, so a missing session is told apart here from one
    // that is not a CKiv.
    if (kiv == nullptr) {
        r = ResultCode::ERR_INVALID_ARGUMENT;
    } else if (session == nullptr) {
        r = ResultCode::ERR_INTERNAL_ERROR;
    } else {
        auto command = std::make_shared<CKivCmdWriteConfigTesmar>(&session->commStack(), setup_);
        session->setupCommand(command.get());
        std::shared_ptr<CAbstractKivCmd> run = command;
        r = session->runCommandSynchronous(run, waitFunction);
    }
    if (r != 0) KIV_TRACE_ERROR_CODE(kLocation, r);
    return Result(r);
}

void CParametersTesmarImplementation::setIEPE(int32_t index, bool isIEPE) {
    if (index < 0 || index >= Setup::Sensor_Count) {
        KIV_TRACE(trace::kWarning, "kivUtilities::CParametersTesmarImplementation::setIEPE",
                  "Sensor index " + std::to_string(index) + " is outside 0..3; nothing changed");
        return;
    }
    Setup::Sensor& sensor = setup_.sensor[index];
    sensor.isIEPE = isIEPE;
    // In mode 2 the write command picks code 1 or 0 by isIEPE and sends an offset of 0. The
    // default scale replaces whatever scale was set before.
    sensor.mode = 2;
    sensor.scale = static_cast<float>(isIEPE ? DEFAULT_SCALE_IEPE : DEFAULT_SCALE_SENSOR);
}

void CParametersTesmarImplementation::setup(const Setup& setup) { setup_ = setup; }

}  // namespace kivUtilities
