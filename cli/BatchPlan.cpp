#include "cli/BatchPlan.h"

#include "cli/CommandMessages.h"
#include "conversion/MessageFormat.h"
#include "conversion/PathRules.h"
#include "conversion/files/FileKey.h"
#include "conversion/files/FolderTree.h"

namespace quorvanel {
namespace {

// A source with its files, once it was let run.
struct Claim {
    const PlannedSource* planned;
    FileKey source;
    FileKey destination;
};

// Why a source with these files must not run after `earlier`, if it must not. A source that is its own destination is left
// to the conversion, which refuses it with the window's text.
std::optional<std::string> conflict(const Claim& earlier, const FileKey& source, const FileKey& destination,
                                    const std::string& destinationText)
{
    namespace text = commandMessages;
    if (destination == earlier.source)
        return formatMessage(text::destinationIsEarlierSource, {destinationText, earlier.planned->source});
    if (source == earlier.destination)
        return formatMessage(text::sourceIsEarlierDestination, {earlier.planned->source});
    if (destination == earlier.destination)
        return formatMessage(text::destinationTaken, {destinationText, earlier.planned->source});
    return std::nullopt;
}

}  // namespace

std::vector<PlannedSource> planBatch(const std::vector<BatchSource>& sources, const BatchOutput& output)
{
    std::vector<PlannedSource> plan;
    plan.reserve(sources.size());
    for (const BatchSource& source : sources) {
        PlannedSource& planned = plan.emplace_back(PlannedSource{source.path, "", source.failure, ""});
        if (planned.refusal)
            continue;  // a folder that could not be read: nothing to write
        if (output.file) {
            planned.destination = *output.file;
        } else if (output.folder) {
            planned.destination = pathBelow(*output.folder, derivedDestination(source.keptPath));
            planned.outputFolder = *output.folder;
        } else {
            planned.destination = derivedDestination(source.path);
        }
    }
    if (plan.size() < 2)
        return plan;  // standard input and output only ever come alone

    std::vector<Claim> claims;
    for (PlannedSource& planned : plan) {
        if (planned.refusal)
            continue;
        const FileKey source = fileKeyOf(planned.source);
        const FileKey destination = fileKeyOf(planned.destination);
        for (const Claim& earlier : claims) {
            planned.refusal = conflict(earlier, source, destination, planned.destination);
            if (planned.refusal)
                break;
        }
        if (!planned.refusal)
            claims.push_back({&planned, source, destination});
    }
    return plan;
}

}  // namespace quorvanel
