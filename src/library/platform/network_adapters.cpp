#include "platform/network_adapters.h"

#include <mutex>
#include <utility>

namespace kivUtilities {
namespace {

// The system's adapters. Enumerating the interfaces is not wired in yet, so the system
// reports no adapter and every broadcast list stays empty.
class CSystemNetworkAdapterSource : public INetworkAdapterSource {
public:
    NetworkAdapterQuery queryAdapters() override { return NetworkAdapterQuery(); }
};

std::mutex gSourceMutex;

std::shared_ptr<INetworkAdapterSource>& installedSource() {
    static std::shared_ptr<INetworkAdapterSource> source;
    return source;
}

std::shared_ptr<INetworkAdapterSource> systemSource() {
    static const std::shared_ptr<INetworkAdapterSource> source = std::make_shared<CSystemNetworkAdapterSource>();
    return source;
}

}  // namespace

std::shared_ptr<INetworkAdapterSource> networkAdapterSource() {
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        if (installedSource()) return installedSource();
    }
    return systemSource();
}

std::shared_ptr<INetworkAdapterSource> setNetworkAdapterSource(std::shared_ptr<INetworkAdapterSource> source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    return std::exchange(installedSource(), std::move(source));
}

}  // namespace kivUtilities
