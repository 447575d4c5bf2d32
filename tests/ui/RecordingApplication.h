// The application object for the window tests: an error box is recorded instead of being run, so a
// test sees what the user would have been shown without a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <vector>

#include "ui/shared/QuorvanelApplication.h"

namespace quorvanel::test {

struct ShownBox {
    QString title;
    QString text;
    QString informativeText;
    QString accessibleDescription;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
};

class RecordingApplication : public QuorvanelApplication {
    Q_OBJECT

public:
    using QuorvanelApplication::QuorvanelApplication;

    std::vector<ShownBox> boxes;

    [[nodiscard]] static RecordingApplication& instance();

protected:
    void runErrorBox(QMessageBox& box) override;
};

}  // namespace quorvanel::test
