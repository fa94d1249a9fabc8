// The device address that the example programs take on their command line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// "host:port" into its parts; false unless the port is a number from 1 to 65535.
inline bool splitAddress(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || number == 0 || number > 65535) return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(number);
    return true;
}
