// Every text of quorvanel-convert's own, in one place. The failures of a conversion keep the window's
// texts (conversion/model/Messages.h); these are the command line's: its usage, its complaints about the
// command line, collisions in a batch, and the progress line. "%s" markers are filled by
// formatMessage.
#pragma once

#include <string_view>

namespace quorvanel::commandMessages {

inline constexpr std::string_view programName = "quorvanel-convert";

inline constexpr std::string_view usage =
    "Usage: quorvanel-convert [OPTION]... SOURCE...\n"
    "Converts Windows bitmap files (and JPEG files) to JPEG files. Each SOURCE.bmp becomes\n"
    "SOURCE.jpg beside it.\n"
    "\n"
    "  -q, --quality=QUALITY  JPEG quality from 1 to 100 (default 60)\n"
    "      --grayscale        write one grey component instead of colour\n"
    "      --progressive      write a progressive JPEG instead of a baseline one\n"
    "      --optimize         Huffman tables made for each picture: a smaller file, the same pixels\n"
    "                         (the default)\n"
    "      --standard-tables  the standard Huffman tables instead: a larger file, a little faster\n"
    "      --smallest         each block's values chosen for size and look together (trellis), then\n"
    "                         tables made for it: the smallest file for the look; slower\n"
    "      --sample=HxV       the luma's sampling against the chroma's: 2x2 (default), 2x1 or 1x1\n"
    "                         (full colour resolution, for text and line art); auto: 2x2 or 1x1,\n"
    "                         as the colour detail of each picture asks (a pass more over its rows)\n"
    "      --target-size=SIZE the highest quality whose JPEG takes at most SIZE bytes (k, K, KiB:\n"
    "                         1024; M, MiB: 1024 x 1024; kB, KB: 1000; MB: 1000 x 1000; 1.5M\n"
    "                         allowed); not with -q\n"
    "      --keep-density     keep the bitmap's resolution as the JPEG's density (dots per cm)\n"
    "      --strip            write none of a JPEG source's EXIF (GPS position included), XMP and\n"
    "                         comments, which are carried over otherwise\n"
    "  -o, --output=DEST      destination file, with a single SOURCE only; - is standard output\n"
    "  -j, --jobs=JOBS        how many sources to convert at once (default: the number of processors)\n"
    "      --background=COLOR what transparent pixels are flattened onto: #RRGGBB, white (default)\n"
    "                         or black\n"
    "  -d, --output-dir=DIR   put each JPEG in the existing folder DIR instead of beside its source\n"
    "  -r, --recursive        convert the bitmaps in each SOURCE folder and the folders below it\n"
    "                         (with -d, the tree of folders is made again below DIR)\n"
    "  -p, --preserve-time    give each JPEG its source's modification time\n"
    "  -u, --update           skip a source whose JPEG exists and is not older than it\n"
    "  -v, --verbose          a line for each source converted: its destination, quality and size\n"
    "  -n, --dry-run          convert but write nothing; print each source's JPEG size on standard\n"
    "                         output (not with -o -)\n"
    "      --quiet            no progress line or summary on a terminal\n"
    "  -h, --help             show this text and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "A SOURCE of - (the only one) reads standard input; its JPEG goes to standard output unless -o is\n"
    "given. A JPEG is never written to a terminal.\n"
    "\n"
    "Exit status: 0 when every source converted, 1 when any failed, 2 for a usage error.\n";

// What is wrong with a command line; each is followed by the pointer to the help.
inline constexpr std::string_view tryHelp = "Try 'quorvanel-convert --help' for more information.";
inline constexpr std::string_view missingValue = "option %s needs a value";
inline constexpr std::string_view unknownOption = "unknown option %s";
inline constexpr std::string_view valueNotAllowed = "option %s takes no value";
inline constexpr std::string_view badQuality = "quality must be a whole number from 1 to 100, not '%s'";
inline constexpr std::string_view badBackground = "background must be #RRGGBB, white or black, not '%s'";
inline constexpr std::string_view badSample = "sampling must be 2x2, 2x1, 1x1 or auto, not '%s'";
inline constexpr std::string_view badTargetSize =
    "target size must be a number of bytes from 1, or of k, K, M (1024s) or kB, MB (1000s), not '%s'";
inline constexpr std::string_view targetSizeWithQuality = "--target-size cannot be used with -q";
inline constexpr std::string_view badJobs = "jobs must be a whole number from 1 to %s, not '%s'";
inline constexpr std::string_view outputTwice = "-o can be given only once";
inline constexpr std::string_view outputEmpty = "-o needs a file name";
inline constexpr std::string_view outputWithManySources = "-o can only be used with a single source";
inline constexpr std::string_view standardInputNotAlone = "- (standard input) must be the only source";
inline constexpr std::string_view noSource = "no source file given";
inline constexpr std::string_view outputFolderTwice = "-d can be given only once";
inline constexpr std::string_view outputFolderEmpty = "-d needs a folder name";
inline constexpr std::string_view outputWithOutputFolder = "-o and -d cannot be used together";
inline constexpr std::string_view outputWithRecursive = "-o cannot be used with -r";
inline constexpr std::string_view dryRunToStandardOutput = "-n cannot be used with -o -";
inline constexpr std::string_view outputFolderWithStandardInput = "-d cannot be used with - (standard input)";

// Refusals that are not about the usage.
inline constexpr std::string_view outputIsTerminal =
    "will not write a JPEG to a terminal; redirect standard output or use -o FILE";
inline constexpr std::string_view cannotWriteOutput = "cannot write to standard output";
// -d's folder, checked before any work, the text after "DIR: "; the system's reason follows it.
inline constexpr std::string_view outputFolderUnusable = "Cannot use as the output folder";

// Collisions in a batch, the text after "SOURCE: ".
inline constexpr std::string_view destinationTaken = "Destination %s is also the destination of %s";
inline constexpr std::string_view destinationIsEarlierSource = "Destination %s would overwrite the earlier source %s";
inline constexpr std::string_view sourceIsEarlierDestination = "Source is the destination of the earlier source %s";

// The cause given to a folder named without -r ("Cannot open file fotos (...)").
inline constexpr std::string_view folderWithoutRecursive = "a folder: use -r to convert what it holds";

// --target-size: a source whose JPEG does not fit at any quality, the text after "SOURCE: ".
inline constexpr std::string_view targetSizeUnreachable = "Does not fit in %s bytes: %s bytes at quality 1";

// What a conversion threw when it was none of our failures and carried no text.
inline constexpr std::string_view unknownFailure = "Unknown error";

// The progress line: sources done of the total (with the share of the batch done while pictures are
// under way), how they ended (failed and skipped when there are any), then the speed and the time left
// (once a picture was worked on); and the summary at the end, "422 converted, 2 failed, 10 skipped in
// 3.1 s".
inline constexpr std::string_view progressDone = "%s/%s: ";
inline constexpr std::string_view progressDoneWithShare = "%s/%s (%s%): ";
inline constexpr std::string_view countConverted = "%s converted";
inline constexpr std::string_view countFailed = "%s failed";
inline constexpr std::string_view countSkipped = "%s skipped";
inline constexpr std::string_view progressSpeed = "%s pictures/s";
inline constexpr std::string_view progressLeft = "%s left";
inline constexpr std::string_view summary = "%s in %s";

// -v: a source converted, its destination, its quality and the bytes written.
inline constexpr std::string_view convertedVerbose = "%s -> %s, quality %s, %s bytes";
// -v under -n: the same, for a destination left unwritten.
inline constexpr std::string_view wouldWriteVerbose = "%s would write %s, quality %s, %s bytes";
// The same two under --sample=auto, with the sampling chosen for the picture.
inline constexpr std::string_view convertedVerboseSampling = "%s -> %s, quality %s, sampling %s, %s bytes";
inline constexpr std::string_view wouldWriteVerboseSampling = "%s would write %s, quality %s, sampling %s, %s bytes";

// -n: a source's JPEG as it would have been written, on standard output.
inline constexpr std::string_view dryRunSize = "%s: %s bytes at quality %s";

}  // namespace quorvanel::commandMessages
