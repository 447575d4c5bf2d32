// The common base of the picture kinds that a picture holder can hold.
#pragma once

#include <cstdint>

namespace quorvanel {

class TGraphic {
public:
    virtual ~TGraphic() = default;

    [[nodiscard]] virtual std::uint32_t Width() const = 0;
    [[nodiscard]] virtual std::uint32_t Height() const = 0;

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};

}  // namespace quorvanel
