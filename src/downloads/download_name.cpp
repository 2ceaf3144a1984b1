#include "downloads/download_name.h"

namespace tallygrove::downloads {
namespace {

constexpr std::string_view fallback_name = "download";

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool is_trimmed(char c)
{
    return c == ' ' || c == '.';
}

// Where the extension starts, or npos. A name that is all extension
// (".profile") has none: its dot was trimmed away before this runs anyway.
std::size_t extension_start(std::string_view name)
{
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string_view::npos;
    // "archive.tar.gz": the ".tar" belongs to the extension.
    constexpr std::string_view tar = ".tar";
    if (dot >= tar.size() + 1 && name.substr(dot - tar.size(), tar.size()) == tar)
        return dot - tar.size();
    return dot;
}

// The length of the longest prefix of `text` that is at most `limit` bytes
// and does not end inside a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // Continuation bytes are 10xxxxxx: step back to the start of the sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

bool refused_by_windows(char c)
{
    return std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
}

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether Windows takes `name` for a device: the part before the first dot,
// without trailing spaces, is one of the names it keeps, in any case.
bool names_a_device(std::string_view name)
{
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string upper;
    for (char c : stem)
        upper.push_back(ascii_upper(c));
    for (std::string_view device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" }) {
        if (upper == device)
            return true;
    }
    // COM1 to COM9 and LPT1 to LPT9.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
        && upper[3] <= '9';
}

std::string shorten(std::string name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    auto extension_at = extension_start(name);
    std::string extension = extension_at == std::string::npos ? std::string() : name.substr(extension_at);
    // An extension that would leave no room for a stem is not worth keeping.
    if (extension.size() * 2 > limit)
        extension.clear();
    std::string_view stem(name.data(), extension_at == std::string::npos || extension.empty() ? name.size() : extension_at);
    auto kept = utf8_prefix(stem, limit - extension.size());
    return std::string(stem.substr(0, kept)) + extension;
}

}

std::string safe_download_name(std::string_view suggested)
{
    // Only the last component of a path; a backslash is a separator too, for
    // names a Windows server suggests.
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);

    std::string name;
    name.reserve(suggested.size());
    for (char c : suggested) {
        if (!is_control(static_cast<unsigned char>(c)))
            name.push_back(c);
    }
    // Leading dots would hide the file; trailing dots and spaces confuse
    // other systems the file may travel to.
    auto first = name.find_first_not_of(" .");
    if (first == std::string::npos)
        return std::string(fallback_name);
    auto last = name.size();
    while (last > first && is_trimmed(name[last - 1]))
        --last;
    name = name.substr(first, last - first);
    return shorten(std::move(name), longest_file_name - name_reserve);
}

std::string safe_windows_download_name(std::string_view suggested)
{
    auto name = safe_download_name(suggested);
    for (char& c : name) {
        if (refused_by_windows(c))
            c = '_';
    }
    if (names_a_device(name))
        name.insert(name.begin(), '_');
    return name;
}

std::string numbered_name(std::string_view name, unsigned attempt)
{
    if (attempt == 0)
        return std::string(name);
    auto extension_at = extension_start(name);
    auto stem = name.substr(0, extension_at);
    auto extension = extension_at == std::string_view::npos ? std::string_view() : name.substr(extension_at);
    return std::string(stem) + " (" + std::to_string(attempt) + ")" + std::string(extension);
}

}
