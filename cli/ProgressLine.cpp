#include "cli/ProgressLine.h"

#include <cmath>
#include <cstdio>

#include "cli/CommandMessages.h"
#include "conversion/MessageFormat.h"

namespace quorvanel {
namespace {

constexpr std::chrono::milliseconds redrawInterval{100};
constexpr std::string_view eraseToEndOfLine = "\x1b[K";

// "0:07", "12:30", "1:05:00"
std::string clockTime(double seconds)
{
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string oneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, std::size_t total, Clock now)
    : err_(err), total_(total), now_(std::move(now)), start_(now_()), lastDrawn_(start_)
{
    draw(formatMessage(commandMessages::progressDone, {"0", std::to_string(total_)}));
}

void ProgressLine::update(std::size_t done, std::size_t skipped, double underWay)
{
    const auto now = now_();
    if (done >= total_ || now - lastDrawn_ < redrawInterval)
        return;
    namespace text = commandMessages;
    std::string status = formatMessage(text::progressDone, {std::to_string(done), std::to_string(total_)});
    if (underWay > 0) {
        const double share = (static_cast<double>(done) + underWay) / static_cast<double>(total_);
        status += formatMessage(text::progressShare, {std::to_string(std::lround(100 * share))});
    }
    if (skipped > 0)
        status += formatMessage(text::progressSkipped, {std::to_string(skipped)});
    if (static_cast<double>(done - skipped) + underWay > 0) {
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double perSecond = (static_cast<double>(done - skipped) + underWay) / elapsed;
        const double left = (static_cast<double>(total_ - done) - underWay) / perSecond;
        status += formatMessage(text::progressSpeed, {oneDecimal(perSecond), clockTime(left)});
    }
    draw(status);
    lastDrawn_ = now;
}

void ProgressLine::printAbove(const std::string& line)
{
    if (shown_)
        err_ << '\r' << eraseToEndOfLine;
    err_ << line << '\n' << std::flush;
    shown_ = false;
}

void ProgressLine::clear()
{
    if (shown_)
        err_ << '\r' << eraseToEndOfLine << std::flush;
    shown_ = false;
}

void ProgressLine::draw(const std::string& status)
{
    err_ << '\r' << status << eraseToEndOfLine << std::flush;
    shown_ = true;
}

}  // namespace quorvanel
