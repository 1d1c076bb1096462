#pragma once
// Numbers written for people and for addresses (coordinates, map links, query items).
#include <string>

namespace base {

// The shortest decimal text that reads back as the same double, never with an exponent, and
// with ".0" on a whole number: 34.0, 32.0853, -0.5, 0.0000001.
std::string shortest_decimal(double value);

}  // namespace base
