#include "ui/OpenPictureDialog.h"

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
    connect(this, &QFileDialog::currentChanged, preview_, &PicturePreview::showFile);
    // A typed name is completed and highlighted in the list without becoming the current file, so
    // the preview follows the name field too.
    if (auto* nameField = findChild<QLineEdit*>("fileNameEdit")) {
        connect(nameField, &QLineEdit::textChanged, this,
                [this](const QString& name) { preview_->showFile(directory().absoluteFilePath(name)); });
    }
}

bool OpenPictureDialog::execute()
{
    if (!fileName_.isEmpty())
        selectFile(fileName_);
    preview_->showFile(fileName_);
    if (exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}

}  // namespace quorvanel
