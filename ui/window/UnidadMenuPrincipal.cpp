#include "ui/window/UnidadMenuPrincipal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <string>
#include <string_view>

#include "conversion/Conversion.h"
#include "conversion/PathRules.h"
#include "conversion/model/ProcessorCount.h"
#include "ui/opendialog/OpenPictureDialog.h"
#include "ui/preview/ConversionPreviewWindow.h"
#include "ui/shared/QuorvanelApplication.h"
#include "ui/shared/SystemText.h"
#include "ui/window/BackgroundConversion.h"
#include "ui/window/CaptionFit.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/EnterPress.h"
#include "ui/window/HiddenPictureOwner.h"
#include "ui/window/SpinEditor.h"
#include "ui/window/WebAddress.h"
#include "ui/window/WindowAccessible.h"

namespace quorvanel {

namespace {

// The window was laid out in pixels at 96 dots per inch with an 11-pixel font; Qt scales these
// device-independent pixels and the font on denser screens.
constexpr QSize clientSize{452, 111};
constexpr int fontPixels = 11;

// The caption labels end here, just in front of the fields that start at x = 76.
constexpr int captionRight = 73;

// A caption label sized to its text, its right end at captionRight, narrowed where it would otherwise
// begin left of the window.
QLabel* captionLabel(const QString& text, int top, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    narrowFontToFit(*label, text, captionRight);
    label->adjustSize();
    label->move(std::max(0, captionRight - label->width()), top);
    return label;
}

// A handler as a slot. Qt's code that calls a slot is not built to be unwound by an exception, so
// one that leaves the handler goes to the application's default handler right here.
template <typename Handler>
auto handlerSlot(TformMenuPrincipal* window, Handler handler)
{
    return [window, handler] {
        try {
            (window->*handler)();
        } catch (...) {
            QuorvanelApplication::handleCurrentException();
        }
    };
}

// The dropped file: the one item of a drag, when it is a local file. A drag of several files is not a
// source, as the window converts one.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

// Answers a drag of one file as a copy, whatever its source proposes: a source that honours a move
// would delete the user's file once it is dropped. A drag that cannot be copied, or carries no single
// file, is refused, and the cursor says so.
bool acceptAsCopy(QDropEvent& event)
{
    if (droppedFile(event.mimeData()).isEmpty() || !(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

}  // namespace

TformMenuPrincipal::TformMenuPrincipal(QWidget* parent)
        : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    installWindowAccessible();
    setWindowTitle("Quorvanel");
    QFont windowFont("MS Sans Serif");
    windowFont.setPixelSize(fontPixels);
    setFont(windowFont);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setFixedSize(clientSize);
    setAcceptDrops(true);

    // Created in this order, which is also the order in which they are stacked.
    Label1 = captionLabel("Imagen BMP", 16, this);
    Label2 = captionLabel("Destino (JPEG)", 41, this);
    Label3 = captionLabel("% Calidad", 65, this);

    imagenBMP = new HiddenPictureOwner(this);
    imagenBMP->setGeometry(312, 72, 22, 12);

    createLink();

    txtBMP = new QLineEdit(this);
    txtBMP->setGeometry(76, 13, 350, 21);
    bSeleccionar = new QPushButton("...", this);
    bSeleccionar->setGeometry(428, 13, 19, 21);
    txtJPEG = new QLineEdit(this);
    txtJPEG->setGeometry(76, 38, 371, 21);
    bConvertir = new QPushButton("&Convertir", this);
    bConvertir->setGeometry(123, 62, 54, 23);
    narrowFontToFit(*bConvertir, bConvertir->text(), captionRoom(*bConvertir));
    // In the empty end of the quality row, as high as "Convertir".
    bVistaPrevia = new QPushButton("&Vista previa", this);
    bVistaPrevia->setGeometry(183, 62, 75, 23);
    narrowFontToFit(*bVistaPrevia, bVistaPrevia->text(), captionRoom(*bVistaPrevia));
    txtPorcentajeCompresion = new SpinEditor(this);
    txtPorcentajeCompresion->setGeometry(76, 63, 44, 22);
    txtPorcentajeCompresion->setRange(1, 100);
    txtPorcentajeCompresion->setValue(60);

    dlAbrir = new OpenPictureDialog(this);
    dlAbrir->setNameFilter("Mapa de Bits (*.bmp)");

    conversion_ = new BackgroundConversion(*this, *LWEB);

    nameForScreenReaders();
    // A file dropped on a field goes to the window, which puts its path into txtBMP.
    for (QLineEdit* field : {txtBMP, txtJPEG, static_cast<QLineEdit*>(txtPorcentajeCompresion)})
        field->setAcceptDrops(false);
    setUpKeyboard();
    connectHandlers();

    if (const QScreen* screen = this->screen())
        setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size(), screen->geometry()));
}

void TformMenuPrincipal::createLink()
{
    LWEB = new ClickableLabel(webAddress, this);
    LWEB->setAlignment(Qt::AlignCenter);
    LWEB->setCursor(Qt::PointingHandCursor);
    QPalette link = LWEB->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    LWEB->setPalette(link);
    dockLink();
}

void TformMenuPrincipal::nameForScreenReaders()
{
    // The fields are named by their caption labels, the controls that show no words of their own by
    // these texts.
    Label1->setBuddy(txtBMP);
    Label2->setBuddy(txtJPEG);
    Label3->setBuddy(txtPorcentajeCompresion);
    bSeleccionar->setAccessibleName("Seleccionar el fichero BMP");
    txtPorcentajeCompresion->upButton()->setAccessibleName("Aumentar la calidad");
    txtPorcentajeCompresion->downButton()->setAccessibleName("Disminuir la calidad");
}

void TformMenuPrincipal::setUpKeyboard()
{
    setTabOrder(txtBMP, bSeleccionar);
    setTabOrder(bSeleccionar, txtJPEG);
    setTabOrder(txtJPEG, bConvertir);
    setTabOrder(bConvertir, txtPorcentajeCompresion);
    setTabOrder(txtPorcentajeCompresion, bVistaPrevia);
    txtBMP->setFocus();

    pressOnEnter(*bSeleccionar);
    pressOnEnter(*bConvertir);
    pressOnEnter(*bVistaPrevia);
}

void TformMenuPrincipal::connectHandlers()
{
    connect(txtBMP, &QLineEdit::textChanged, this, handlerSlot(this, &TformMenuPrincipal::txtBMPChange));
    connect(bSeleccionar, &QPushButton::clicked, this, handlerSlot(this, &TformMenuPrincipal::bSeleccionarClick));
    connect(bConvertir, &QPushButton::clicked, this, handlerSlot(this, &TformMenuPrincipal::bConvertirClick));
    connect(bVistaPrevia, &QPushButton::clicked, this, handlerSlot(this, &TformMenuPrincipal::bVistaPreviaClick));
    connect(txtBMP, &QLineEdit::textChanged, this, &TformMenuPrincipal::followPreview);
    connect(txtPorcentajeCompresion, &QLineEdit::textChanged, this, &TformMenuPrincipal::followPreview);
    connect(LWEB, &ClickableLabel::clicked, this, handlerSlot(this, &TformMenuPrincipal::LWEBClick));
}

void TformMenuPrincipal::bSeleccionarClick()
{
    dlAbrir->setWindowTitle("Seleccione el fichero BMP");
    dlAbrir->setSource(txtBMP->text());
    if (executeOpenDialog())
        txtBMP->setText(dlAbrir->fileName());
}

void TformMenuPrincipal::txtBMPChange()
{
    txtJPEG->setText(pathText(derivedDestination(pathBytes(txtBMP->text()))));
}

void TformMenuPrincipal::bConvertirClick()
{
    const int quality = txtPorcentajeCompresion->value();
    const QString destination = txtJPEG->text();
    const QString source = txtBMP->text();
    convertOnWorkerThread(source, destination, quality);
}

void TformMenuPrincipal::convertOnWorkerThread(const QString& source, const QString& destination, int quality)
{
    const OutputSettings output = outputSettings(quality);
    RunSettings run = runSettings();
    const std::string from = pathBytes(source);
    const std::string to = pathBytes(destination);
    try {
        conversion_->run([&](ConversionProgress& progress) {
            run.progress = &progress;
            runConversion(imagenBMP->picture(), from, to, output, run);
        });
    } catch (const ConversionStopped&) {
        // Asked for by the user: the destination is as it was, and there is nothing to say.
    } catch (...) {
        // A user who closed the window during the work is not shown how it failed after it is gone.
        if (!conversion_->closeAsked())
            throw;
    }
    if (conversion_->closeAsked())
        close();
}

void TformMenuPrincipal::runConversion(TPicture& holder, const std::string& source, const std::string& destination,
                                       const OutputSettings& output, const RunSettings& run)
{
    quorvanel::convertirBMPJPEG(holder, source, destination, output, run);
}

OutputSettings TformMenuPrincipal::outputSettings(int quality)
{
    return {.jpeg = atQuality(quality)};
}

RunSettings TformMenuPrincipal::runSettings()
{
    // The window converts one picture at a time, on every processor it may use.
    return {.threads = usableProcessors()};
}

void TformMenuPrincipal::bVistaPreviaClick()
{
    if (!vistaPrevia_) {
        vistaPrevia_ = new ConversionPreviewWindow(this);
        vistaPrevia_->setAttribute(Qt::WA_DeleteOnClose);
        vistaPrevia_->setFont(QApplication::font());
    }
    followPreview();
    vistaPrevia_->show();
    vistaPrevia_->raise();
    vistaPrevia_->activateWindow();
}

ConversionPreviewWindow* TformMenuPrincipal::previewWindow() const
{
    return vistaPrevia_.data();
}

void TformMenuPrincipal::followPreview()
{
    if (vistaPrevia_)
        vistaPrevia_->preview(txtBMP->text(), outputSettings(txtPorcentajeCompresion->value()), runSettings());
}

void TformMenuPrincipal::LWEBClick()
{
    // Whether a browser could be started is not reported, as with any link the desktop cannot open.
    QDesktopServices::openUrl(QUrl(LWEB->text()));
}

bool TformMenuPrincipal::executeOpenDialog()
{
    return dlAbrir->execute();
}

void TformMenuPrincipal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    dockLink();
}

void TformMenuPrincipal::dragEnterEvent(QDragEnterEvent* event)
{
    acceptAsCopy(*event);
}

void TformMenuPrincipal::dragMoveEvent(QDragMoveEvent* event)
{
    acceptAsCopy(*event);
}

void TformMenuPrincipal::dropEvent(QDropEvent* event)
{
    if (acceptAsCopy(*event))
        txtBMP->setText(droppedFile(event->mimeData()));
}

// LWEB keeps the full width of the window's bottom edge, one line of text high.
void TformMenuPrincipal::dockLink()
{
    const int height = LWEB->sizeHint().height();
    LWEB->setGeometry(0, this->height() - height, width(), height);
}

}  // namespace quorvanel
