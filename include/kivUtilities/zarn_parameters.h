// kivUtilities::ZarnParameters: how a host names a Zarn data file and its creator. A value
// type; copies are deep and independent.
#pragma once

#include <string>
#include <utility>

namespace kivUtilities {

class ZarnParameters {
public:
    ZarnParameters() = default;
    ZarnParameters(std::string fileName, std::string application, std::string company,
                   std::string remark = std::string())
        : name(std::move(fileName)),
          appName(std::move(application)),
          companyName(std::move(company)),
          comment(std::move(remark)) {}

    std::string name = "Zarn file";
    std::string appName;
    std::string companyName;
    std::string comment;
};

}  // namespace kivUtilities
