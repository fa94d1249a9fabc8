// CParametersTesmarImplementation: the library's IParametersTesmar. Holds one Setup and
// writes a copy of it with one CKivCmdWriteConfigTesmar run on the given session.
#pragma once

#include "kivUtilities/iparameters_tesmar.h"

namespace kivUtilities {

class CParametersTesmarImplementation final : public IParametersTesmar {
public:
    CParametersTesmarImplementation() = default;
    ~CParametersTesmarImplementation() override = default;

    Result writeToDevice(IKiv* kiv, IWaiter* waiter) override;
    Result writeToDevice(IKiv* kiv, WaitFunction waitFunction) override;
    void setIEPE(int32_t index, bool isIEPE) override;
    void setup(const Setup& setup) override;

    const Setup& currentSetup() const { return setup_; }

private:
    Setup setup_;
};

// The factory that the library installs in ICore's createParametersTesmar slot.
IParametersTesmar* newParametersTesmar();

}  // namespace kivUtilities
