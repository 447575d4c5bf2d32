// The dialog that picks the picture to convert: Qt's own (non-native) file dialog with a preview pane
// at its side. One file is chosen; a typed name need not exist. The dialog opens wherever it was, or
// in the folder it was given, and offers the name of the file chosen last again.
#pragma once

#include <QFileDialog>

namespace quorvanel {

class PicturePreview;

class OpenPictureDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit OpenPictureDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; true when the user confirmed a file, which fileName() then holds.
    [[nodiscard]] bool execute();

    [[nodiscard]] const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    [[nodiscard]] PicturePreview* preview() const { return preview_; }

private:
    QString fileName_;
    PicturePreview* preview_ = nullptr;
};

}  // namespace quorvanel
