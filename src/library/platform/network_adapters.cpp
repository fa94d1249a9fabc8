#include "platform/network_adapters.h"

#include <mutex>

#include "platform/network_adapters_linux.h"
#include <utility>

namespace kivUtilities {
namespace {

std::mutex gSourceMutex;

std::shared_ptr<INetworkAdapterSource>& installedSource() {
    static std::shared_ptr<INetworkAdapterSource> source;
    return source;
}

std::shared_ptr<INetworkAdapterSource> systemSource() {
    static const std::shared_ptr<INetworkAdapterSource> source = makeSystemNetworkAdapterSource();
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
