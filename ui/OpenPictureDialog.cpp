#include "ui/OpenPictureDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include "ui/PicturePreview.h"

namespace quorvanel {

OpenPictureDialog::OpenPictureDialog(QWidget* parent) : QFileDialog(parent)
{
    // The native dialogs take no extra pane; Qt's own lays its parts out in a grid.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    setSizeGripEnabled(true);

    preview_ = new PicturePreview(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    // A typed name is completed and highlighted in the list without becoming the current file, so
    // the preview follows the name field too. A click in the list changes both; the preview reads
    // the file once.
    connect(this, &QFileDialog::currentChanged, preview_, &PicturePreview::follow);
    if (auto* nameField = findChild<QLineEdit*>("fileNameEdit")) {
        connect(nameField, &QLineEdit::textChanged, this,
                [this](const QString& name) { preview_->follow(directory().absoluteFilePath(name)); });
    }
}

bool OpenPictureDialog::execute()
{
    // The name chosen last is offered in the folder the dialog opens in, which the caller may have
    // set; the dialog is not moved back to where that file was chosen.
    if (!fileName_.isEmpty())
        selectFile(directory().absoluteFilePath(QFileInfo(fileName_).fileName()));
    // What the dialog holds selected from an earlier time, a cancelled one too, is shown from the start.
    preview_->showFile(selectedFiles().value(0));
    if (exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}

}  // namespace quorvanel
