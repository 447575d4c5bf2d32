// The main window: a source bitmap path, the destination JPEG path derived from it, the quality, and
// the button that converts. Everything runs in the handlers on the GUI thread, but for the conversion
// itself, which runs on a worker thread while the window stays alive (BackgroundConversion) and can be
// stopped with Esc or by closing the window. The handlers catch nothing but that stop: a failure of the
// conversion goes to the application's default handler, which shows the error box.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

#include "conversion/Conversion.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvanel {

class BackgroundConversion;
class ClickableLabel;
class ConversionPreviewWindow;
class OpenPictureDialog;
class HiddenPictureOwner;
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
    QPushButton* bVistaPrevia = nullptr;
    QLabel* Label3 = nullptr;
    SpinEditor* txtPorcentajeCompresion = nullptr;
    HiddenPictureOwner* imagenBMP = nullptr;  // never shown: owns the picture holder of the conversions
    ClickableLabel* LWEB = nullptr;

    // Asks for the source file in dlAbrir; a confirmed choice becomes the text of txtBMP.
    void bSeleccionarClick();
    // Proposes the destination for the source text: its extension replaced by ".jpg".
    void txtBMPChange();
    // Converts the source to the destination at the editor's quality.
    void bConvertirClick();
    // Converts through the window's own picture holder, which keeps the picture last loaded but lets go
    // of its file when the conversion ends, on a worker thread; returns when the work has ended. A stop
    // asked for (Esc, closing) shows nothing.
    void convertOnWorkerThread(const QString& source, const QString& destination, int quality);
    // What every conversion of the window writes at `quality`, and how it runs, the preview's included.
    [[nodiscard]] static OutputSettings outputSettings(int quality);
    [[nodiscard]] static RunSettings runSettings();
    // Opens the preview window for the source and quality, or brings it forward; it then follows both.
    void bVistaPreviaClick();
    // The preview window once opened; null before.
    [[nodiscard]] ConversionPreviewWindow* previewWindow() const;
    // Opens the web address of the link in the desktop's browser.
    void LWEBClick();

protected:
    // Runs dlAbrir modally; true when the user confirmed a file. Virtual only so that tests can answer
    // the dialog without showing it.
    virtual bool executeOpenDialog();
    // The conversion the worker thread runs. Virtual only so that tests can hold it while they press keys
    // and close the window.
    virtual void runConversion(TPicture& holder, const std::string& source, const std::string& destination,
                               const OutputSettings& output, const RunSettings& run);

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The web address's link, blue, docked at its place.
    void createLink();
    void dockLink();
    // What a screen reader says of each control, without changing anything on screen.
    void nameForScreenReaders();
    // The tab order, the first focus, and Enter pressing the buttons.
    void setUpKeyboard();
    // The controls' events to their handlers.
    void connectHandlers();

    BackgroundConversion* conversion_ = nullptr;
    // Asks an open preview window for the source and quality now in the fields.
    void followPreview();

    QPointer<ConversionPreviewWindow> vistaPrevia_;
};

}  // namespace quorvanel
