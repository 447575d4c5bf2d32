/*
 * Keeps one status line on a terminal by rewriting it in place, with lasting lines printed above
 * it. Counts and elapsed time become a list of parts, which is cut to the width and drawn from the
 * start of the row. Drawing sets shown_ and printing a lasting line clears it, so the row is
 * erased only when a status is on it. Time and width come from the callables given to the
 * constructor, and the width is asked for again at each drawing.
 */
#include "cli/ProgressLine.h"

#include <cmath>
#include <cstdio>

#include "cli/CommandMessages.h"
#include "conversion/model/MessageFormat.h"

namespace quorvanel {
namespace {

namespace text = commandMessages;

constexpr std::chrono::milliseconds redrawInterval{100};
// Clears what a longer earlier status left to the right of the new one.
constexpr std::string_view eraseToEndOfLine = "\x1b[K";

// "0:07", "12:30", "1:05:00"
std::string clockTime(double seconds)
{
    // Rounded before the format is chosen, so 3599.6 seconds reads 1:00:00 and not 60:00.
    const long long whole = std::llround(seconds);
    char time[32];
    if (whole >= 3600)
        std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(time, sizeof time, "%lld:%02lld", whole / 60, whole % 60);
    return time;
}

std::string oneDecimal(double value)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", value);
    return number;
}

// "3 converted", then "1 failed" and "2 skipped" when there are any.
std::vector<std::string> countParts(const BatchCounts& counts)
{
    std::vector<std::string> parts{formatMessage(text::countConverted, {std::to_string(counts.converted)})};
    if (counts.failed > 0)
        parts.push_back(formatMessage(text::countFailed, {std::to_string(counts.failed)}));
    if (counts.skipped > 0)
        parts.push_back(formatMessage(text::countSkipped, {std::to_string(counts.skipped)}));
    return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : ", ") + part;
    return line;
}

}  // namespace

// start_ calls now_, and lastDrawn_ copies start_, so the class must keep declaring them in that
// order.
ProgressLine::ProgressLine(std::ostream& err, std::size_t total, Clock now, Columns columns)
        : err_(err), total_(total), now_(std::move(now)), columns_(std::move(columns)), start_(now_()),
          lastDrawn_(start_)
{
    draw(fitted(statusParts({}, 0), columns_()));
}

std::vector<std::string> ProgressLine::statusParts(const BatchCounts& counts, double seconds, double underWay) const
{
    std::vector<std::string> parts = countParts(counts);
    const std::string done = std::to_string(counts.done());
    const std::string total = std::to_string(total_);
    if (underWay > 0) {
        // Work under way counts as a fraction of sources: 3 done and 0.5 under way out of 10 gives
        // 35 percent.
        const double share = (static_cast<double>(counts.done()) + underWay) / static_cast<double>(total_);
        const std::string percent = std::to_string(std::lround(100 * share));
        parts.front() = formatMessage(text::progressDoneWithShare, {done, total, percent}) + parts.front();
    } else {
        parts.front() = formatMessage(text::progressDone, {done, total}) + parts.front();
    }
    const double worked = static_cast<double>(counts.converted + counts.failed) + underWay;
    // Without work there is no speed to divide by, so speed and time left are omitted. With 3
    // converted, 1 failed and 2 skipped of 10 after 2 seconds, the speed is 4 / 2 = 2.0 and the 4
    // remaining take 0:02.
    if (worked > 0) {
        const double perSecond = worked / seconds;
        parts.push_back(formatMessage(text::progressSpeed, {oneDecimal(perSecond)}));
        const double left = (static_cast<double>(total_ - counts.done()) - underWay) / perSecond;
        parts.push_back(formatMessage(text::progressLeft, {clockTime(left)}));
    }
    return parts;
}

std::string ProgressLine::fitted(const std::vector<std::string>& parts, std::size_t width)
{
    if (width == 0)
        return joined(parts);
    const std::size_t room = width - 1;
    std::string line = parts.empty() ? "" : parts.front().substr(0, room);
    // Stops at the first part that does not fit, even if a later one would. At width 20 the room
    // is 19: "6/10: 3 converted" takes 17, and ", 1 failed" would make it 27.
    for (std::size_t i = 1; i < parts.size() && line.size() + 2 + parts[i].size() <= room; ++i)
        line += ", " + parts[i];
    return line;
}

void ProgressLine::update(const BatchCounts& counts, double underWay)
{
    const auto now = now_();
    // Returning once all are done also keeps the unsigned total_ - done() in statusParts from
    // wrapping round.
    if (counts.done() >= total_ || now - lastDrawn_ < redrawInterval)
        return;
    draw(fitted(statusParts(counts, std::chrono::duration<double>(now - start_).count(), underWay), columns_()));
    lastDrawn_ = now;
}

void ProgressLine::printAbove(const std::string& line)
{
    if (shown_)
        err_ << '\r' << eraseToEndOfLine;
    err_ << line << '\n' << std::flush;
    // A second line printed before the next drawing then erases nothing.
    shown_ = false;
}

void ProgressLine::finish(const BatchCounts& counts)
{
    const double seconds = std::chrono::duration<double>(now_() - start_).count();
    const std::string took = seconds < 60 ? oneDecimal(seconds) + " s" : clockTime(seconds);
    printAbove(formatMessage(text::summary, {joined(countParts(counts)), took}));
}

void ProgressLine::draw(const std::string& status)
{
    // The erase follows the text, so the row is not blank in between. The flush is needed because
    // no newline ends the status.
    err_ << '\r' << status << eraseToEndOfLine << std::flush;
    shown_ = true;
}

}  // namespace quorvanel
