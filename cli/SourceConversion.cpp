#include "cli/SourceConversion.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/StandardStreams.h"
#include "conversion/Conversion.h"
#include "conversion/PictureStream.h"
#include "conversion/files/FileIdentity.h"
#include "conversion/files/FileLocation.h"
#include "conversion/files/FileStatus.h"
#include "conversion/files/FileTimes.h"
#include "conversion/files/FolderTree.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/MessageFormat.h"
#include "conversion/model/Messages.h"

namespace quorvanel {

std::optional<std::string> failureText(const std::function<void()>& attempt)
{
    try {
        attempt();
        return std::nullopt;
    } catch (const Exception& failure) {
        return messageWithCause(failure);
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

// -o naming an existing file that is not a regular file nor a folder (/dev/null, a FIFO, a device):
// there is no earlier file to protect, and a rename would put a new file in the device's place, so
// the JPEG is written to it directly. A terminal was refused before the batch.
bool writtenDirectly(const PlannedSource& planned, const CommandOptions& options)
{
    return options.output && planned.destination.shown == *options.output &&
           fileKindOf(planned.destination) == FileKind::Other;
}

// A source that cannot be found fails as one that cannot be opened, with the system's reason, before
// its extension is looked at: "fotso.bmp" and a mistyped folder "fotso" alike.
void requireExisting(const FileLocation& source)
{
    if (!openLocation(source, O_PATH).valid())
        throw withCause(EFOpenError(source.shown), unreachableReason(source, errno));
}

// Whether the picture's rows are read more than once: tables made for it are counted in a pass of their
// own, and a size to meet encodes it at several qualities.
bool rowsReadAgain(const CommandOptions& options)
{
    return options.targetSize || (options.jpeg.optimize && !options.jpeg.progressive);
}

// A picture on standard input that can be read again: a JPEG there, decoded as it comes, is first read
// to its end and held in memory, as a bitmap there is anyway.
std::shared_ptr<const ByteSource> heldWhole(std::shared_ptr<const ByteSource> picture)
{
    if (picture->rereadable())
        return picture;
    (void)picture->holds(UINT64_MAX);  // reads to the end of the stream, keeping every byte
    return std::make_shared<const MemorySource>(readBytes(*picture, 0, picture->size()));
}

// Loads the source into the holder: a file, or standard input (which can be read once).
void loadSource(TPicture& holder, const PlannedSource& planned, const CommandOptions& options,
                const ConversionSettings& settings, std::istream& in)
{
    if (isStandardStream(planned.source)) {
        std::shared_ptr<const ByteSource> picture = readPictureStream(in);
        if (rowsReadAgain(options))
            picture = heldWhole(std::move(picture));
        holder.LoadFromData(std::move(picture), settings.jpeg, settings.progress);
    } else {
        holder.LoadFromFile(planned.source, settings.jpeg, settings.progress);
    }
}

std::uint64_t encodedSizeOfLoaded(TPicture& holder, const ConversionSettings& settings)
{
    TJPEGImage jpeg = encoderForPicture(holder, settings);
    jpeg.Compress();
    return jpeg.EncodedData().size();
}

struct ChosenQuality {
    int quality = 0;         // 0: none fits
    std::uint64_t size = 0;  // at that quality, or at quality 1 when none fits
};

// --target-size: the highest quality whose JPEG of the loaded picture takes at most `target` bytes, by
// bisection over 1..100 (the size grows with the quality), each quality encoded in memory.
ChosenQuality highestQualityWithin(TPicture& holder, ConversionSettings settings, std::uint64_t target)
{
    const auto sizeAt = [&](int quality) {
        settings.jpeg.quality = static_cast<std::uint8_t>(quality);
        return encodedSizeOfLoaded(holder, settings);
    };
    ChosenQuality fits{1, sizeAt(1)};
    if (fits.size > target)
        return {0, fits.size};
    int tooLarge = 101;  // the lowest quality known not to fit
    for (int quality = 100; tooLarge - fits.quality > 1; quality = (fits.quality + tooLarge) / 2) {
        if (const std::uint64_t size = sizeAt(quality); size <= target)
            fits = {quality, size};
        else
            tooLarge = quality;
    }
    return fits;
}

}  // namespace

SourceOutcome convertSource(const PlannedSource& planned, const CommandOptions& options, unsigned threads,
                            std::istream& in, std::ostream& out, ConversionProgress* progress)
{
    if (planned.refusal)
        return {.failure = planned.refusal};
    SourceOutcome outcome;
    outcome.quality = options.jpeg.quality;
    std::optional<std::string> doesNotFit;
    outcome.failure = failureText([&] {
        const bool fromInput = isStandardStream(planned.source);
        const bool toOutput = isStandardStream(planned.destination);
        const bool direct = !toOutput && writtenDirectly(planned, options);
        TPicture holder;
        ConversionSettings settings;
        settings.jpeg = options.jpeg;
        settings.threads = threads;
        settings.background = options.background;
        settings.progress = progress;
        bool loaded = false;
        // Under --target-size, loads the source and settles the quality; false when none fits.
        const auto chooseQuality = [&] {
            if (!options.targetSize)
                return true;
            loadSource(holder, planned, options, settings, in);
            loaded = true;
            const ChosenQuality chosen = highestQualityWithin(holder, settings, *options.targetSize);
            if (chosen.quality == 0) {
                doesNotFit = formatMessage(commandMessages::targetSizeUnreachable,
                                           {std::to_string(*options.targetSize), std::to_string(chosen.size)});
                return false;
            }
            settings.jpeg.quality = static_cast<std::uint8_t>(chosen.quality);
            outcome.quality = chosen.quality;
            outcome.bytesWritten = chosen.size;
            return true;
        };
        if (options.dryRun) {
            if (!fromInput) {
                requireExisting(planned.source);
                if (options.update && upToDate(planned)) {
                    outcome.skipped = true;
                    return;
                }
            }
            if (options.targetSize) {
                chooseQuality();
                return;
            }
            loadSource(holder, planned, options, settings, in);
            outcome.bytesWritten = encodedSizeOfLoaded(holder, settings);
            return;
        }
        if (!fromInput && !toOutput && !direct) {
            requireExisting(planned.source);
            if (options.update && upToDate(planned)) {
                outcome.skipped = true;
                return;
            }
            // Read before the source is: a source changed meanwhile leaves its JPEG older than it.
            if (options.preserveTime)
                settings.modificationTime = modificationTimeOf(planned.source);
            if (!chooseQuality())
                return;
            if (planned.makesFolders) {
                if (const int error = makeFoldersFor(planned.destination))
                    throw withCause(EFCreateError(planned.destination.shown), systemReason(error));
            }
            convertirBMPJPEG(holder, planned.source, planned.destination, settings);
            outcome.bytesWritten = fileSizeOf(planned.destination);
            return;
        }
        if (!fromInput)
            requireExisting(planned.source);
        if (!chooseQuality())
            return;
        if (!loaded)
            loadSource(holder, planned, options, settings, in);
        TJPEGImage jpeg = encoderForPicture(holder, settings);
        if (toOutput) {
            OutputStream stream(out);
            jpeg.SaveToStream(stream);
            outcome.bytesWritten = stream.written();
        } else if (direct) {
            DeviceOutput device(planned.destination.shown);
            jpeg.SaveToStream(device);
            outcome.bytesWritten = device.written();
        } else {
            jpeg.SaveToFile(planned.destination);
            outcome.bytesWritten = fileSizeOf(planned.destination);
        }
    });
    if (!outcome.failure && doesNotFit) {
        outcome.failure = std::move(doesNotFit);
        outcome.bytesWritten = 0;
    }
    return outcome;
}

}  // namespace quorvanel
