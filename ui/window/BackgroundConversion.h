// One conversion run on a worker thread while the window stays alive. The window's thread goes on
// running its event loop, so the window repaints and can be moved; the busy cursor shows; every input to
// the window (clicks, keys, wheel, drops, shortcuts) is ignored but Esc and closing, which ask the
// conversion to stop (closing then closes once it has). When the work lasts longer than about half a
// second a progress bar takes the place of the link in the bottom strip until it ends; a shorter one
// shows nothing.
//
// run() returns when the work has ended, with what it threw, so the handler that started it goes on
// exactly as if it had converted on the window's thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "conversion/model/ConversionProgress.h"

class QProgressBar;
class QTimer;

namespace quorvanel {

class BackgroundConversion : public QObject {
    Q_OBJECT

public:
    // `window` is the one whose input is held back; the bar covers `strip` while it shows.
    BackgroundConversion(QWidget& window, QWidget& strip);
    ~BackgroundConversion() override;

    // Runs `work` on a worker thread with a fresh progress, and returns when it has ended; throws what it
    // threw (ConversionStopped after a stop). While one runs, another call (from assistive technology,
    // which presses buttons without input events) does nothing.
    void run(const std::function<void(ConversionProgress&)>& work);

    [[nodiscard]] bool running() const { return progress_ != nullptr; }
    // Whether the window was asked to close during the last run; it closes after run() returns.
    [[nodiscard]] bool closeAsked() const { return closeAsked_; }

    // How long the work runs before the bar shows, and how often the bar is brought up to date.
    static constexpr int barDelayMs = 500;
    static constexpr int barUpdateMs = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBar();
    void updateBar();
    void hideBar();

    QWidget& window_;
    QWidget& strip_;
    ConversionProgress* progress_ = nullptr;  // the running work's, null between runs
    bool closeAsked_ = false;
    QPointer<QProgressBar> bar_;
    QTimer* barTimer_;
};

}  // namespace quorvanel
