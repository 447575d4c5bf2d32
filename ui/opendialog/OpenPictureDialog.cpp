#include "ui/opendialog/OpenPictureDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

#include "ui/opendialog/PicturePreview.h"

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
    // Qt sizes the list's columns from sample texts ("128.88 GB") that a large font, a long date format
    // or a translated kind outgrow; what the folder really shows is known once it has been read.
    if (auto* files = findChild<QFileSystemModel*>())
        connect(files, &QFileSystemModel::directoryLoaded, this, &OpenPictureDialog::fitColumns, Qt::QueuedConnection);
}

bool OpenPictureDialog::execute()
{
    const QString openedIn = directory().absolutePath();
    offer(fileToOffer());
    preview_->showFile(selectedFiles().value(0));
    const bool confirmed = exec() == QDialog::Accepted && !selectedFiles().isEmpty();
    if (!confirmed) {
        setDirectory(openedIn);
        return false;
    }
    fileName_ = selectedFiles().first();
    return true;
}

QString OpenPictureDialog::fileToOffer() const
{
    if (const QFileInfo source(source_); !source_.isEmpty() && source.isFile())
        return source.absoluteFilePath();
    return fileName_;
}

void OpenPictureDialog::offer(const QString& file)
{
    if (const QFileInfo offered(file); !file.isEmpty() && offered.absoluteDir().exists()) {
        setDirectory(offered.absolutePath());
        selectFile(offered.absoluteFilePath());
        return;
    }
    // What a cancelled opening selected or typed is not offered again.
    if (auto* nameField = findChild<QLineEdit*>("fileNameEdit"))
        nameField->clear();
    for (const char* viewName : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(viewName))
            view->clearSelection();
    }
}

void OpenPictureDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    growToFit();
}

void OpenPictureDialog::fitColumns()
{
    auto* view = findChild<QTreeView*>("treeView");
    if (!view)
        return;
    // The name column keeps its width: a name may be any length, and the others come first.
    for (int column = 1; column < view->header()->count(); ++column) {
        const int before = view->header()->sectionSize(column);
        view->resizeColumnToContents(column);
        if (view->header()->sectionSize(column) < before)
            view->header()->resizeSection(column, before);
    }
    if (isVisible())
        growToFit();
}

void OpenPictureDialog::growToFit()
{
    int lacking = 0;
    if (const auto* view = findChild<QTreeView*>("treeView"))
        lacking = view->header()->length() - view->viewport()->width();
    if (const auto* filter = findChild<QComboBox*>("fileTypeCombo"))
        lacking = std::max(lacking, filter->sizeHint().width() - filter->width());
    const QScreen* screen = this->screen();
    if (lacking <= 0 || !screen)
        return;
    const QRect room = screen->availableGeometry();
    QRect frame = geometry();
    frame.setWidth(std::min(frame.width() + lacking, room.width()));
    if (frame.right() > room.right())
        frame.moveRight(room.right());
    setGeometry(frame);
}

}  // namespace quorvanel
