#include "cli/SourceConversion.h"

#include <new>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/StandardStreams.h"
#include "conversion/Conversion.h"
#include "conversion/Exceptions.h"
#include "conversion/Messages.h"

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

std::optional<std::string> convertSource(const PlannedSource& planned, int quality, unsigned threads,
                                         Colour background, std::istream& in, std::ostream& out)
{
    if (planned.refusal)
        return planned.refusal;
    return failureText([&] {
        const bool fromInput = planned.source == standardStreamName;
        const bool toOutput = planned.destination == standardStreamName;
        TPicture holder;
        if (!fromInput && !toOutput) {
            convertirBMPJPEG(holder, planned.source, planned.destination, quality, threads, background);
            return;
        }
        if (fromInput)
            holder.LoadFromData(readWholeStream(in));
        else
            holder.LoadFromFile(planned.source);
        TJPEGImage jpeg = encoderForPicture(holder, quality, threads, background);
        if (toOutput) {
            OutputStream stream(out);
            jpeg.SaveToStream(stream);
        } else {
            jpeg.SaveToFile(planned.destination);
        }
    });
}

}  // namespace quorvanel
