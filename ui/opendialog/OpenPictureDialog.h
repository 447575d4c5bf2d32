// The dialog that picks the picture to convert: Qt's own (non-native) file dialog with a preview pane
// at its side. One file is chosen; a typed name need not exist. The dialog offers the window's source
// when that file exists, else the file chosen last, always in that file's own folder; with neither it
// opens where it was, with no name. Cancelling leaves nothing behind: the next opening is as if the
// cancelled one had not happened. It opens wide enough for its filter's text and for the columns of
// its file list, as far as the screen allows.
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

    // The file the window names as its source, offered at the next opening when it exists.
    void setSource(const QString& source) { source_ = source; }

    [[nodiscard]] const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    [[nodiscard]] PicturePreview* preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Widens the size, kind and date columns to what the folder shown holds, never narrower, and the
    // dialog with them.
    void fitColumns();
    // Widens the dialog by what its list's columns or its filter lack, within the screen.
    void growToFit();

    // The window's source when it is an existing file, otherwise the file chosen last.
    [[nodiscard]] QString fileToOffer() const;
    // Opens in the folder of `file` with its name filled in; without a file, or when its folder is
    // gone, stays where it is with no name and nothing selected.
    void offer(const QString& file);

    QString source_;
    QString fileName_;
    PicturePreview* preview_ = nullptr;
};

}  // namespace quorvanel
