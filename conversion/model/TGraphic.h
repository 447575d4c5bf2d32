// The common base of the picture kinds that a picture holder can hold.
#pragma once

#include <cstdint>

namespace quorvanel {

class TBitmap;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    [[nodiscard]] virtual std::uint32_t Width() const = 0;
    [[nodiscard]] virtual std::uint32_t Height() const = 0;
    // The picture as a bitmap, for a kind that holds one (a decoded source); none otherwise, and taken
    // as a bitmap such a picture becomes an empty one.
    [[nodiscard]] virtual const TBitmap* shownBitmap() const { return nullptr; }

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};

}  // namespace quorvanel
