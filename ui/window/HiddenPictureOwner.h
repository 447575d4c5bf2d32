// The window's image control imagenBMP, never shown: a widget only so that it stands among the form's
// controls, it owns the picture holder that every conversion loads into, so that the holder lives
// exactly as long as the window.
#pragma once

#include <QWidget>

#include "conversion/TPicture.h"

namespace quorvanel {

class HiddenPictureOwner : public QWidget {
    Q_OBJECT

public:
    explicit HiddenPictureOwner(QWidget* parent = nullptr);

    [[nodiscard]] TPicture& picture() { return picture_; }

private:
    TPicture picture_;
};

}  // namespace quorvanel
