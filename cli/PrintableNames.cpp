/*
 * Turns byte strings into text that prints on one line. One classifier measures the character at
 * the front of a view; one loop uses it to see whether a text needs any change, another to cut the
 * text into printable and escaped runs. Names get shell quotes around their printable runs, while
 * messages keep those runs bare.
 */
#include "cli/PrintableNames.h"

#include <cstdint>
#include <cstdio>

namespace quorvanel {
namespace {

// The length of the printable character at the start of `text`: 1 for printable ASCII, the sequence's
// length for a valid UTF-8 character outside the C1 controls, 0 for a byte that must be escaped.
std::size_t printableLength(std::string_view text)
{
    // The text must not be empty, as byte 0 is read at once. The cast keeps bytes from 0x80 up
    // from turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;  // a continuation byte, an overlong lead or past U+10FFFF
    }
    // A sequence cut short by the end of the text is invalid, so its lead byte is escaped.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29, which
        // is 0xE9.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Indexed by length, to refuse characters written longer than needed: E0 80 AF decodes to
    // 0x2F, below the 0x800 that three bytes must reach. Surrogates are refused as well.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    const bool c1Control = code >= 0x80 && code <= 0x9F;
    return valid && !c1Control ? length : 0;
}

// One byte inside $'...': the C escapes a shell knows, octal for the rest.
std::string escapedByte(std::uint8_t byte)
{
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default: {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
        return octal;
    }
    }
}

// Walks `text`, handing each run of printable characters and each run of bytes to escape, as $'...',
// to `printable` and `escaped`.
template <typename Printable, typename Escaped>
void splitRuns(std::string_view text, Printable printable, Escaped escaped)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (printableLength(text.substr(i)) > 0) {
            for (std::size_t length; i < text.size() && (length = printableLength(text.substr(i))) > 0;)
                i += length;
            printable(text.substr(start, i - start));
        } else {
            std::string run = "$'";
            // Moves on by a single byte, so that a broken lead does not swallow the valid
            // character after it: in C3 followed by "a", only C3 is escaped.
            for (; i < text.size() && printableLength(text.substr(i)) == 0; ++i)
                run += escapedByte(static_cast<std::uint8_t>(text[i]));
            escaped(run + "'");
        }
    }
}

bool allPrintable(std::string_view text)
{
    for (std::size_t i = 0, length; i < text.size(); i += length)
        if ((length = printableLength(text.substr(i))) == 0)
            return false;
    return true;
}

}  // namespace

std::string printableName(std::string_view name)
{
    if (allPrintable(name))
        return std::string(name);
    std::string quoted;
    splitRuns(
        name,
        [&](std::string_view run) {
            quoted += '\'';
            // A single quote cannot stand inside single quotes, so the quoting is closed, an
            // escaped quote added and the quoting opened again: it's becomes 'it'\''s'.
            for (const char c : run)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            quoted += '\'';
        },
        [&](const std::string& run) { quoted += run; });
    return quoted;
}

std::string printableText(std::string_view text)
{
    if (allPrintable(text))
        return std::string(text);
    std::string printed;
    splitRuns(
        text, [&](std::string_view run) { printed += run; }, [&](const std::string& run) { printed += run; });
    return printed;
}

std::string printableMessage(std::string_view text, std::initializer_list<std::string_view> names)
{
    std::string message(text);
    for (const std::string_view name : names) {
        // An empty name would be found at the same place for ever. Printable names need no quotes.
        if (name.empty() || allPrintable(name))
            continue;
        const std::string quoted = printableName(name);
        // The search resumes after the inserted text, so a replacement is not searched again.
        for (std::size_t at = message.find(name); at != std::string::npos;
             at = message.find(name, at + quoted.size())) {
            message.replace(at, name.size(), quoted);
        }
    }
    // Quoted names are printable by now and pass unchanged; only raw bytes outside them are still
    // escaped.
    return printableText(message);
}

}  // namespace quorvanel
