// The window's image control that is never shown: it only owns the picture holder that every
// conversion loads into, so that the holder lives exactly as long as the window.
#pragma once

#include <QWidget>

#include "conversion/TPicture.h"

namespace quorvanel {

class PictureImage : public QWidget {
    Q_OBJECT

public:
    explicit PictureImage(QWidget* parent = nullptr);

    [[nodiscard]] TPicture& picture() { return picture_; }

private:
    TPicture picture_;
};

}  // namespace quorvanel
