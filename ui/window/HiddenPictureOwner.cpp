#include "ui/window/HiddenPictureOwner.h"

namespace quorvanel {

HiddenPictureOwner::HiddenPictureOwner(QWidget* parent) : QWidget(parent)
{
    // Hidden explicitly, so showing the window does not show it.
    setVisible(false);
}

}  // namespace quorvanel
