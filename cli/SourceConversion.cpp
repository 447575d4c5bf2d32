#include "cli/SourceConversion.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/StandardStreams.h"
#include "cli/TargetSize.h"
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
    if (!openLocationToLook(source).valid())
        throw withCause(EFOpenError(source.shown), unreachableReason(source, errno));
}

// A dry run's destination: counts the bytes and keeps none.
class CountingStream final : public TStream {
public:
    void WriteBuffer(std::span<const std::uint8_t> bytes) override { counted_ += bytes.size(); }
    [[nodiscard]] std::uint64_t counted() const { return counted_; }

private:
    std::uint64_t counted_ = 0;
};

// Where a source's JPEG goes (under -n, where it would go).
enum class Destination : std::uint8_t {
    file,            // a file replaced all at once
    standardOutput,  // -o -, or standard input's JPEG
    device,          // -o naming a device, a FIFO, /dev/null
};

Destination destinationOf(const PlannedSource& planned, const CommandOptions& options)
{
    if (isStandardStream(planned.destination))
        return Destination::standardOutput;
    return writtenDirectly(planned, options) ? Destination::device : Destination::file;
}

// Whether a JPEG on standard input is held whole, to be decoded again: tables made for the picture are
// counted in a pass of their own, the trellis counts its choices too (also before a progressive file),
// and a sampling chosen for the picture is measured in one. A size to meet decodes the picture once into
// memory instead.
StreamJpeg standardInputJpeg(const CommandOptions& options)
{
    const bool readTwice =
        (options.jpeg.countsBeforeCoding() || options.jpeg.measuresBeforeCoding()) && !options.targetSize;
    return readTwice ? StreamJpeg::heldWhole : StreamJpeg::decodedAsItComes;
}

// The source's picture, read once: a file, or standard input (which can be read once).
TBitmap loadPicture(const PlannedSource& planned, const CommandOptions& options, ConversionProgress* progress,
                    std::istream& in)
{
    TPicture holder;
    if (isStandardStream(planned.source))
        holder.loadFromData(readPictureStream(in, standardInputJpeg(options)), options.jpeg, progress);
    else
        holder.LoadFromFile(planned.source, options.jpeg, progress);
    return holder.Bitmap();
}

// Writes the JPEG where it goes, or under -n counts its bytes; the bytes it took.
std::uint64_t save(TJPEGImage& jpeg, Destination destination, const PlannedSource& planned,
                   const CommandOptions& options, const DestinationMetadata& metadata, std::ostream& out)
{
    if (options.dryRun) {
        CountingStream counted;
        jpeg.SaveToStream(counted);
        return counted.counted();
    }
    switch (destination) {
    case Destination::standardOutput: {
        OutputStream stream(out);
        jpeg.SaveToStream(stream);
        return stream.written();
    }
    case Destination::device: {
        DeviceOutput device(planned.destination.shown);
        jpeg.SaveToStream(device);
        return device.written();
    }
    case Destination::file:
        break;
    }
    if (planned.makesFolders) {
        if (const int error = makeFoldersFor(planned.destination))
            throw withCause(EFCreateError(planned.destination.shown), systemReason(error));
    }
    jpeg.SaveToFile(planned.destination, metadata.modificationTime);
    return fileSizeOf(planned.destination);
}

// The opening every source shares, before it is read: a source file must exist; one whose JPEG goes to
// a file is checked against -u (true: skipped) and against being its own destination, and gives -p its
// time to `metadata`.
bool skippedAtOpening(const PlannedSource& planned, const CommandOptions& options, Destination destination,
                      DestinationMetadata& metadata)
{
    if (isStandardStream(planned.source))
        return false;
    requireExisting(planned.source);
    if (destination != Destination::file)
        return false;
    if (options.update && upToDate(planned))
        return true;
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(planned.source, planned.destination))
        throw EInvalidOperation::sameFile(planned.destination.shown);
    // Read before the source is: a source changed meanwhile leaves its JPEG older than it.
    if (options.preserveTime)
        metadata.modificationTime = modificationTimeOf(planned.source);
    return false;
}

// The conversion of one planned source, every destination alike (under -n, a counting one): the opening,
// the source loaded once, its JPEG encoded (at the quality --target-size chooses) and saved. Throws what
// the conversion throws.
SourceOutcome convertPlanned(const PlannedSource& planned, const CommandOptions& options, unsigned threads,
                             std::istream& in, std::ostream& out, ConversionProgress* progress)
{
    const Destination destination = destinationOf(planned, options);
    DestinationMetadata metadata;
    if (skippedAtOpening(planned, options, destination, metadata))
        return {.skipped = true, .failure = std::nullopt, .bytesWritten = 0, .quality = options.jpeg.quality};
    throwIfStopped(progress);
    TBitmap picture = loadPicture(planned, options, progress, in);
    const OutputSettings output{.jpeg = options.jpeg, .background = options.background};
    const RunSettings run{.threads = threads, .progress = progress};
    std::optional<TJPEGImage> jpeg;
    if (options.targetSize) {
        FittingJpeg fitting = highestQualityWithin(std::move(picture), output, run, *options.targetSize);
        if (!fitting.jpeg)
            return {.failure =
                        formatMessage(commandMessages::targetSizeUnreachable,
                                      {std::to_string(*options.targetSize), std::to_string(fitting.sizeAtLowest)}),
                    .quality = options.jpeg.quality};
        jpeg = std::move(fitting.jpeg);
    } else {
        jpeg = encoderForBitmap(std::move(picture), output, run);
    }
    SourceOutcome outcome{.skipped = false,
                          .failure = std::nullopt,
                          .bytesWritten = save(*jpeg, destination, planned, options, metadata, out),
                          .quality = jpeg->CompressionQuality()};
    if (options.jpeg.measuresBeforeCoding()) {
        const auto [horizontal, vertical] = jpeg->encodedSampling();
        outcome.chosenSampling = std::to_string(horizontal) + "x" + std::to_string(vertical);
    }
    return outcome;
}

}  // namespace

SourceOutcome convertSource(const PlannedSource& planned, const CommandOptions& options, unsigned threads,
                            std::istream& in, std::ostream& out, ConversionProgress* progress)
{
    if (planned.refusal)
        return {.failure = planned.refusal};
    SourceOutcome outcome;
    if (auto failure = failureText([&] { outcome = convertPlanned(planned, options, threads, in, out, progress); }))
        return {.failure = std::move(failure), .quality = options.jpeg.quality};
    return outcome;
}

}  // namespace quorvanel
