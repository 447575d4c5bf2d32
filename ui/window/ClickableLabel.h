// A label that reports a click: a left button pressed and released over it. To assistive technology it
// is a link, named by its text unless it has an accessible name of its own, whose press action clicks
// it.
#pragma once

#include <QLabel>

namespace quorvanel {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    // Reports a click, as a click with the mouse does.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace quorvanel
