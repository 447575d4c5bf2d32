// The main window: a source bitmap path, the destination JPEG path derived from it, the quality, and
// the button that converts. Everything runs in the handlers on the GUI thread. They catch nothing: a
// failure of the conversion goes to the application's default handler, which shows the error box.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvanel {

class ClickableLabel;
class OpenPictureDialog;
class PictureImage;
class SpinEditor;

class TformMenuPrincipal : public QWidget {
    Q_OBJECT

public:
    explicit TformMenuPrincipal(QWidget* parent = nullptr);

    // The controls, owned by the window through Qt's parent links.
    QLabel* Label1 = nullptr;
    QLineEdit* txtBMP = nullptr;
    QPushButton* bSeleccionar = nullptr;
    OpenPictureDialog* dlAbrir = nullptr;
    QLineEdit* txtJPEG = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* bConvertir = nullptr;
    QLabel* Label3 = nullptr;
    SpinEditor* txtPorcentajeCompresion = nullptr;
    PictureImage* imagenBMP = nullptr;  // never shown: owns the picture holder of the conversions
    ClickableLabel* LWEB = nullptr;

    // Asks for the source file in dlAbrir; a confirmed choice becomes the text of txtBMP.
    void bSeleccionarClick();
    // Proposes the destination for the source text: its extension replaced by ".jpg".
    void txtBMPChange();
    // Converts the source to the destination at the editor's quality.
    void bConvertirClick();
    // Converts through the window's own picture holder, which keeps the picture last loaded but lets go
    // of its file when the conversion ends.
    void convertirBMPJPEG(const QString& source, const QString& destination, int quality);
    // Opens the web address of the link in the desktop's browser.
    void LWEBClick();

protected:
    // Runs dlAbrir modally; true when the user confirmed a file.
    virtual bool executeOpenDialog();

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void dockLink();
};

}  // namespace quorvanel
