// The listener directors: library objects that implement a listener interface by calling
// a function of the .NET host. A director holds one host callback, null until connected;
// calling an unconnected director throws Swig::DirectorPureVirtualException. The callback
// field is read on every call without a lock, so the host connects it before handing the
// director to the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/binding_runtime.h"
#include "binding/swig_runtime.h"
#include "kivUtilities/iparameters_tesmar.h"
#include "kivUtilities/iraw_data.h"
#include "kivUtilities/iraw_data_tesmar.h"
#include "kivUtilities/ispectrum.h"
#include "kivUtilities/callbacks.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace binding {

// One director class per interface: the callback type and the connection are shared.
template <typename Callback>
class DirectorCallback {
public:
    void connect(Callback callback) { callback_ = callback; }

protected:
    // The connected callback; throws, naming the method, when there is none.
    Callback require(const char* method) const {
        if (!callback_) throw Swig::DirectorPureVirtualException(method);
        return callback_;
    }

private:
    Callback callback_ = nullptr;
};

}  // namespace binding
}  // namespace kivUtilities

using SwigDirectorWaitCallback = void(KIV_BINDING_CALL*)();
// The line's own characters, valid during the call: the host copies them.
using SwigDirectorTraceCallback = void(KIV_BINDING_CALL*)(uint32_t level, const char* text);
using SwigDirectorProgressCallback = void(KIV_BINDING_CALL*)(int32_t percent);
using SwigDirectorErrorCallback = void(KIV_BINDING_CALL*)(const kivUtilities::Result* result);
using SwigDirectorRawDataCallback = void(KIV_BINDING_CALL*)(int64_t timestampUs, float value);
using SwigDirectorRawDataTesmarCallback = void(KIV_BINDING_CALL*)(int64_t timestampUs, float sensor1, float sensor2,
                                                                   float sensor3, float sensor4, uint32_t input1,
                                                                   uint32_t input2);
using SwigDirectorSpectrumCallback = void(KIV_BINDING_CALL*)(float first, float second,
                                                              const std::vector<float>* lines);

class SwigDirector_IWaiter : public kivUtilities::IWaiter,
                             public Swig::Director,
                             public kivUtilities::binding::DirectorCallback<SwigDirectorWaitCallback> {
public:
    void wait() override;
};

class SwigDirector_ITraceListener : public kivUtilities::ITraceListener,
                                    public Swig::Director,
                                    public kivUtilities::binding::DirectorCallback<SwigDirectorTraceCallback> {
public:
    void trace(uint8_t level, const std::string& text) override;
};

class SwigDirector_IProgressListener : public kivUtilities::IProgressListener,
                                       public Swig::Director,
                                       public kivUtilities::binding::DirectorCallback<SwigDirectorProgressCallback> {
public:
    void progress(int8_t percent) override;
};

class SwigDirector_IErrorListener : public kivUtilities::IErrorListener,
                                    public Swig::Director,
                                    public kivUtilities::binding::DirectorCallback<SwigDirectorErrorCallback> {
public:
    void error(const kivUtilities::Result& result) override;
};

class SwigDirector_IRawDataListener : public kivUtilities::IRawDataListener,
                                      public Swig::Director,
                                      public kivUtilities::binding::DirectorCallback<SwigDirectorRawDataCallback> {
public:
    void onRawData(int64_t timestampUs, float value) override;
};

class SwigDirector_IRawDataTesmarListener
    : public kivUtilities::IRawDataTesmarListener,
      public Swig::Director,
      public kivUtilities::binding::DirectorCallback<SwigDirectorRawDataTesmarCallback> {
public:
    void onRawData(int64_t timestampUs, float sensor1, float sensor2, float sensor3, float sensor4, uint8_t input1,
                   uint8_t input2) override;
};

class SwigDirector_ISpectrumListener : public kivUtilities::ISpectrumListener,
                                       public Swig::Director,
                                       public kivUtilities::binding::DirectorCallback<SwigDirectorSpectrumCallback> {
public:
    void onSpectrum(float first, float second, const std::vector<float>& lines) override;
};

namespace kivUtilities {
namespace binding {

// Connects a director's host callback; an object that is no such director is left alone.
template <typename Director, typename Interface, typename Callback>
void connectDirector(Interface* listener, Callback callback) {
    if (auto* director = dynamic_cast<Director*>(listener)) director->connect(callback);
}

}  // namespace binding
}  // namespace kivUtilities
