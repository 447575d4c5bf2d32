/*
 * Builds the texts digit by digit, independent of any locale.
 */
#include "ui/preview/SpanishNumbers.h"

#include <cmath>

namespace quorvanel {

QString groupedDigits(std::uint64_t number)
{
    const QString digits = QString::number(number);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1234, three remain at index 1, giving "1.234".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += digits[i];
    }
    return grouped;
}

QString oneDecimal(double value)
{
    // Rounds before splitting, so a carry reaches the whole part: 8.96 becomes 90 tenths, "9,0".
    const auto tenths = static_cast<std::uint64_t>(std::floor(value * 10.0 + 0.5));
    return groupedDigits(tenths / 10) + u',' + QString::number(tenths % 10);
}

}  // namespace quorvanel
