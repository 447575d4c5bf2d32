// Numbers written as the window's Spanish texts write them: thousands grouped with a full stop
// ("1.234.567", also for four digits, as a table of sizes reads best) and a decimal comma ("8,4").
#pragma once

#include <QString>

#include <cstdint>

namespace quorvanel {

[[nodiscard]] QString groupedDigits(std::uint64_t number);

// `value` with one decimal, rounded half up: 8.44 is "8,4", 0.05 is "0,1".
[[nodiscard]] QString oneDecimal(double value);

}  // namespace quorvanel
