#include "cli/BatchPlan.h"

#include "cli/CommandMessages.h"
#include "conversion/MessageFormat.h"
#include "conversion/PathRules.h"
#include "conversion/files/FileKey.h"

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

std::vector<PlannedSource> planBatch(const std::vector<std::string>& sources, const std::optional<std::string>& output)
{
    std::vector<PlannedSource> plan;
    plan.reserve(sources.size());
    for (const std::string& source : sources)
        plan.push_back({source, output.value_or(derivedDestination(source)), std::nullopt});
    if (plan.size() < 2)
        return plan;  // standard input and output only ever come alone

    std::vector<Claim> claims;
    for (PlannedSource& planned : plan) {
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
