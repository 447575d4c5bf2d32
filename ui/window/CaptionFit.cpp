#include "ui/window/CaptionFit.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace quorvanel {

namespace {

constexpr int stretchStep = 5;
constexpr int narrowestStretch = 75;

int textWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).size(Qt::TextShowMnemonic, text).width();
}

}  // namespace

void narrowFontToFit(QWidget& widget, const QString& text, int room)
{
    QFont font = widget.font();
    for (int stretch = QFont::Unstretched - stretchStep; stretch >= narrowestStretch && textWidth(font, text) > room;
         stretch -= stretchStep) {
        font.setStretch(stretch);
        widget.setFont(font);
    }
}

int captionRoom(const QPushButton& button)
{
    // Asked without a text, the style gives the frame and margins alone, without the minimum width
    // that some styles set for a button with a caption.
    QStyleOptionButton option;
    option.initFrom(&button);
    const QSize frameAndMargins = button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(), &button);
    return button.width() - frameAndMargins.width();
}

}  // namespace quorvanel
