#include "ui/PictureImage.h"

namespace quorvanel {

PictureImage::PictureImage(QWidget* parent) : QWidget(parent)
{
    // Hidden explicitly, so showing the window does not show it.
    setVisible(false);
}

}  // namespace quorvanel
