// The preview window's status line: one line of text that is cut short with "…" where the window is
// too narrow for it, rather than widening the window. A screen reader reads the whole text, as the
// label's text and its text value, with the JPEG's size in bytes as its number value, and is told when a
// new result replaces the last (announce()).
#pragma once

#include <QLabel>
#include <QString>

#include <cstdint>

namespace quorvanel {

class PreviewStatusLine : public QLabel {
    Q_OBJECT

public:
    explicit PreviewStatusLine(QWidget* parent = nullptr);

    // The whole text; what shows may be cut short.
    void setFullText(const QString& text);
    [[nodiscard]] const QString& fullText() const { return fullText_; }
    // Tells assistive technology that the text now holds a new result, a JPEG of `jpegBytes` bytes (0
    // for none): the line's value, a number, changes to it.
    void announce(std::uint64_t jpegBytes);
    [[nodiscard]] std::uint64_t jpegBytes() const { return jpegBytes_; }

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitting();

    QString fullText_;
    std::uint64_t jpegBytes_ = 0;
};

}  // namespace quorvanel
