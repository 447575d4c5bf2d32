#include "ui/window/BackgroundConversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

namespace quorvanel {
namespace {

// What a user does to a window: pointer, keys, wheel, touch, drag and drop, menus, shortcuts.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The bar counts in per cent, which is also what a screen reader says of it.
constexpr int barSteps = 100;

}  // namespace

BackgroundConversion::BackgroundConversion(QWidget& window, QWidget& strip)
        : QObject(&window), window_(window), strip_(strip), barTimer_(new QTimer(this))
{
    connect(barTimer_, &QTimer::timeout, this, [this] { bar_ ? updateBar() : showBar(); });
}

BackgroundConversion::~BackgroundConversion() = default;

void BackgroundConversion::run(const std::function<void(ConversionProgress&)>& work)
{
    if (running())
        return;
    ConversionProgress progress;
    progress_ = &progress;
    closeAsked_ = false;
    std::exception_ptr thrown;
    std::atomic<bool> ended{false};
    QEventLoop loop;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    barTimer_->start(barDelayMs);
    const auto restore = qScopeGuard([this] {
        barTimer_->stop();
        hideBar();
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        progress_ = nullptr;
    });

    {
        std::jthread worker([&] {
            try {
                work(progress);
            } catch (...) {
                thrown = std::current_exception();
            }
            ended = true;
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        // The loop also ends when the application quits: the work is stopped then, and waited for.
        if (!ended)
            progress.requestStop();
    }  // joins the worker
    if (thrown)
        std::rethrow_exception(thrown);
}

bool BackgroundConversion::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!progress_ || !widget || widget->window() != &window_)
        return false;
    if (event->type() == QEvent::Close && widget == &window_) {
        closeAsked_ = true;
        progress_->requestStop();
        event->ignore();  // the window closes once the work has stopped
        return true;
    }
    if (!isInput(event->type()))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        progress_->requestStop();
    // Taken, so that a shortcut (Alt+C) is not triggered by it either.
    event->accept();
    return true;
}

void BackgroundConversion::showBar()
{
    bar_ = new QProgressBar(&window_);
    bar_->setAccessibleName(QStringLiteral("Progreso de la conversión"));
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    bar_->setGeometry(strip_.geometry());
    updateBar();
    strip_.hide();
    bar_->show();
    barTimer_->start(barUpdateMs);
}

void BackgroundConversion::updateBar()
{
    if (bar_ && progress_)
        bar_->setValue(static_cast<int>(progress_->fraction() * barSteps));
}

void BackgroundConversion::hideBar()
{
    if (!bar_)
        return;
    delete bar_;
    strip_.show();
}

}  // namespace quorvanel
