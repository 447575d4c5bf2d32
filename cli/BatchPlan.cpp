#include "cli/BatchPlan.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/PrintableNames.h"
#include "conversion/PathRules.h"
#include "conversion/files/FileKey.h"
#include "conversion/files/FolderTree.h"
#include "conversion/model/MessageFormat.h"

namespace quorvanel {
namespace {

// A source with its files, once it was let run.
struct Claim {
    const PlannedSource* planned;
    FileKey source;
    FileKey destination;
};

// Why a source with these files must not run after `earlier`, if it must not. A source that is its own destination is
// left to the conversion, which refuses it with the window's text.
std::optional<std::string> conflict(const Claim& earlier, const FileKey& source, const FileKey& destination,
                                    const std::string& destinationText)
{
    namespace text = commandMessages;
    // The earlier source is quoted here; the report quotes the source's own names.
    const std::string earlierSource = printableName(earlier.planned->source.shown);
    if (destination == earlier.source)
        return formatMessage(text::destinationIsEarlierSource, {destinationText, earlierSource});
    if (source == earlier.destination)
        return formatMessage(text::sourceIsEarlierDestination, {earlierSource});
    if (destination == earlier.destination)
        return formatMessage(text::destinationTaken, {destinationText, earlierSource});
    return std::nullopt;
}

// The last component of a path, trailing slashes aside.
std::string fileNameOf(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept
    {
        std::size_t hash = std::hash<std::string>{}(key.name);
        for (const std::size_t part : {static_cast<std::size_t>(key.device), static_cast<std::size_t>(key.inode)})
            hash = hash * 1'000'003 ^ part;
        return hash;
    }
};

// The claims so far, in command-line order, found by either of their files, so that a batch of many
// thousand sources is planned in linear time.
class Claims {
public:
    // The earliest claim that a source with these files conflicts with, if any.
    [[nodiscard]] const Claim* earliestConflict(const FileKey& source, const FileKey& destination) const
    {
        std::optional<std::size_t> earliest;
        const auto consider = [&](const Index& index, const FileKey& key) {
            const auto found = index.find(key);
            if (found != index.end() && (!earliest || found->second < *earliest))
                earliest = found->second;
        };
        consider(bySource_, destination);
        consider(byDestination_, source);
        consider(byDestination_, destination);
        return earliest ? &claims_[*earliest] : nullptr;
    }

    void add(Claim claim)
    {
        bySource_.try_emplace(claim.source, claims_.size());  // an earlier claim of the same file stays
        byDestination_.try_emplace(claim.destination, claims_.size());
        claims_.push_back(std::move(claim));
    }

private:
    using Index = std::unordered_map<FileKey, std::size_t, FileKeyHash>;

    std::vector<Claim> claims_;
    Index bySource_;
    Index byDestination_;
};

// -d's folder, opened once for the whole batch (a link named on the command line is followed); none
// when it cannot be, so that each destination fails naming its path.
std::shared_ptr<const FileDescriptor> openOutputFolder(const BatchOutput& output)
{
    if (!output.folder)
        return nullptr;
    return openFolderOfLocations(*output.folder);
}

// Where a source's JPEG goes. A destination is written through a link in its place, as the user made it:
// beneath a folder, only where the link leads beneath it.
FileLocation destinationOf(const BatchSource& source, const BatchOutput& output,
                           const std::shared_ptr<const FileDescriptor>& outputFolder)
{
    if (output.file)
        return *output.file;
    if (output.folder) {
        std::string below = derivedDestination(source.keptPath);
        std::string shown = pathBelow(*output.folder, below);
        if (!outputFolder)
            return shown;
        return {outputFolder, std::move(below), std::move(shown), true};
    }
    std::string shown = derivedDestination(source.file.shown);
    if (!source.file.folder)
        return shown;
    return {source.file.folder, derivedDestination(source.keptPath), std::move(shown), true};
}

}  // namespace

bool isStandardStream(const FileLocation& file)
{
    return !file.folder && file.shown == standardStreamName;
}

std::vector<PlannedSource> planBatch(const std::vector<BatchSource>& sources, const BatchOutput& output)
{
    const auto outputFolder = openOutputFolder(output);
    std::vector<PlannedSource> plan;
    plan.reserve(sources.size());
    for (const BatchSource& source : sources) {
        if (source.failure) {  // a folder that could not be read: nothing to write
            plan.push_back({source.file, std::string(), source.failure});
            continue;
        }
        plan.push_back(
            {source.file, destinationOf(source, output, outputFolder), std::nullopt, output.folder.has_value()});
    }
    if (plan.size() < 2)
        return plan;  // standard input and output only ever come alone

    // One file named again by a path of the same file name ("a.bmp" and "./a.bmp", or met again on the
    // walk of a folder below a named one) is the same source: its first place in the batch is kept. A
    // link of another name is a source of its own, with a destination of its own name.
    std::unordered_set<FileKey, FileKeyHash> sourcesSoFar;
    std::vector<bool> repeated(plan.size(), false);
    Claims claims;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        PlannedSource& planned = plan[i];
        if (planned.refusal)
            continue;
        FileKey source = fileKeyOf(planned.source);
        FileKey named = source;  // the file and the name it is named by ('/' parts them: no name holds one)
        named.name += '/' + fileNameOf(planned.source.shown);
        if (!sourcesSoFar.insert(std::move(named)).second) {
            repeated[i] = true;
            continue;
        }
        FileKey destination = fileKeyOf(planned.destination);
        if (const Claim* earlier = claims.earliestConflict(source, destination))
            planned.refusal = conflict(*earlier, source, destination, planned.destination.shown);
        else
            claims.add({&planned, std::move(source), std::move(destination)});
    }
    std::vector<PlannedSource> kept;
    kept.reserve(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (!repeated[i])
            kept.push_back(std::move(plan[i]));
    return kept;
}

}  // namespace quorvanel
