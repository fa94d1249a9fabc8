// Network adapters listed in place of the machine's, each on a loopback /24 subnet, so
// that the operations that reach every local network reach only responders inside the
// test's namespace (the broadcast of 127.0.1.1 is 127.0.1.255). The guard installs the
// list for its lifetime and then puts the previous source back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/network_adapters.h"

namespace kivtest {

class LoopbackAdapters : public kivUtilities::INetworkAdapterSource {
public:
    explicit LoopbackAdapters(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}
    kivUtilities::NetworkAdapterQuery queryAdapters() override {
        kivUtilities::NetworkAdapterQuery query;
        for (size_t i = 0; i < addresses_.size(); ++i) {
            kivUtilities::NetworkAdapterInfo adapter;
            adapter.name = "sim" + std::to_string(i);
            adapter.type = kivUtilities::kAdapterTypeEthernet;
            adapter.ipAddresses.push_back({addresses_[i], "255.255.255.0"});
            query.adapters.push_back(adapter);
        }
        return query;
    }

private:
    std::vector<std::string> addresses_;
};

class LoopbackAdaptersInstalled {
public:
    explicit LoopbackAdaptersInstalled(std::vector<std::string> addresses)
        : previous_(kivUtilities::setNetworkAdapterSource(std::make_shared<LoopbackAdapters>(std::move(addresses)))) {}
    ~LoopbackAdaptersInstalled() { kivUtilities::setNetworkAdapterSource(previous_); }
    LoopbackAdaptersInstalled(const LoopbackAdaptersInstalled&) = delete;
    LoopbackAdaptersInstalled& operator=(const LoopbackAdaptersInstalled&) = delete;

private:
    std::shared_ptr<kivUtilities::INetworkAdapterSource> previous_;
};

}  // namespace kivtest
