// The entry export GetKIVUtilitiesAPI and the accessor ICore::instance.
#include "kivUtilities/kivUtilities.h"

#include "core/base.h"
#include "core/core_loader.h"

// Accepts exactly one version number, with no range of compatible ones; a mismatch yields null,
// which ICore::instance reports as ERR_UNSUPPORTED_API_VERSION.
extern "C" KIV_API kivUtilities::ICore* GetKIVUtilitiesAPI(uint32_t apiVersion) {
    if (apiVersion != kivUtilities::KIV_UTILITIES_API_VERSION) return nullptr;
    return &kivUtilities::CBase::instance();
}

namespace kivUtilities {
namespace {

// Callers of ICore::instance may pass null when they do not want the details.
void store(Result* result, uint32_t code, const char* text) {
    if (result) *result = Result(code, text);
}

}  // namespace

ICore* ICore::instance(Result* result) {
    using EntryFunction = ICore* (*)(uint32_t);
    try {
        // A private copy, so no loader lock is held during the calls below and a concurrent
        // setCoreLoader cannot change it halfway.
        const CoreLoader loader = currentCoreLoader();
        void* library = loader.openLibrary();
        if (!library) {
            store(result, ResultCode::ERR_LOAD_LIBRARY, "Loading the dynamic library failed");
            return nullptr;
        }
        void* entry = loader.resolve(library, "GetKIVUtilitiesAPI");
        if (!entry) {
            store(result, ResultCode::ERR_GET_PROC_ADDRESS, "Resolving the entrance function failed");
            return nullptr;
        }
        // The cast must match the signature of GetKIVUtilitiesAPI, since the resolved address
        // carries no type.
        ICore* core = reinterpret_cast<EntryFunction>(entry)(KIV_UTILITIES_API_VERSION);
        if (!core) {
            store(result, ResultCode::ERR_UNSUPPORTED_API_VERSION, "The requested API version is not supported");
            return nullptr;
        }
        store(result, ResultCode::OK, "");
        return core;
    } catch (...) {
        store(result, ResultCode::ERR_INTERNAL_ERROR, "Unspecified internal error");
        return nullptr;
    }
}

}  // namespace kivUtilities
