#include "cli/SourceConversion.h"

#include <new>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/StandardStreams.h"
#include "conversion/Conversion.h"
#include "conversion/Exceptions.h"
#include "conversion/Messages.h"
#include "conversion/files/FileIdentity.h"
#include "conversion/files/FileTimes.h"
#include "conversion/files/FolderTree.h"

namespace quorvanel {

std::optional<std::string> failureText(const std::function<void()>& attempt)
{
    try {
        attempt();
        return std::nullopt;
    } catch (const Exception& failure) {
        return failure.what();
    } catch (const std::bad_alloc&) {
        return std::string(messages::outOfMemory);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return std::string(commandMessages::unknownFailure);
    }
}

namespace {

// Under -u: the destination is a regular file whose modification time is not before the source's. A
// JPEG source that is its own destination is not up to date but refused, as without -u.
bool upToDate(const PlannedSource& planned)
{
    const auto sourceTime = modificationTimeOf(planned.source);
    const auto destinationTime = modificationTimeOf(planned.destination);
    return sourceTime && destinationTime && notEarlier(*destinationTime, *sourceTime) &&
           !sameExistingFile(planned.source, planned.destination);
}

}  // namespace

SourceOutcome convertSource(const PlannedSource& planned, const CommandOptions& options, unsigned threads,
                            std::istream& in, std::ostream& out)
{
    if (planned.refusal)
        return {.failure = planned.refusal};
    SourceOutcome outcome;
    outcome.failure = failureText([&] {
        const bool fromInput = planned.source == standardStreamName;
        const bool toOutput = planned.destination == standardStreamName;
        TPicture holder;
        ConversionSettings settings;
        settings.threads = threads;
        settings.form = options.form;
        settings.background = options.background;
        if (!fromInput && !toOutput) {
            if (options.update && upToDate(planned)) {
                outcome.skipped = true;
                return;
            }
            // Read before the source is: a source changed meanwhile leaves its JPEG older than it.
            if (options.preserveTime)
                settings.modificationTime = modificationTimeOf(planned.source);
            if (!planned.outputFolder.empty())
                makeFoldersBelow(planned.outputFolder, planned.destination);
            convertirBMPJPEG(holder, planned.source, planned.destination, options.quality, settings);
            return;
        }
        if (fromInput)
            holder.LoadFromData(readWholeStream(in), jpegSettingsFor(options.quality, settings));
        else
            holder.LoadFromFile(planned.source, jpegSettingsFor(options.quality, settings));
        TJPEGImage jpeg = encoderForPicture(holder, options.quality, settings);
        if (toOutput) {
            OutputStream stream(out);
            jpeg.SaveToStream(stream);
        } else {
            jpeg.SaveToFile(planned.destination);
        }
    });
    return outcome;
}

}  // namespace quorvanel
