#include "shell/win32/win32_window_icon.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <cstring>

namespace tallygrove::shell {

std::vector<std::uint8_t> bgra_pixels(DefaultWindowIcon const& icon)
{
    std::vector<std::uint8_t> pixels(icon.rgba.size());
    for (std::size_t at = 0; at + 3 < icon.rgba.size(); at += 4) {
        pixels[at] = icon.rgba[at + 2];
        pixels[at + 1] = icon.rgba[at + 1];
        pixels[at + 2] = icon.rgba[at];
        pixels[at + 3] = icon.rgba[at + 3];
    }
    return pixels;
}

Result<UniqueIcon> make_window_icon(DefaultWindowIcon const& icon)
{
    auto const byte_count = static_cast<std::size_t>(icon.width) * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != byte_count)
        return make_error("the default window icon holds " + std::to_string(icon.rgba.size()) + " bytes for "
            + std::to_string(icon.width) + "x" + std::to_string(icon.height) + " pixels");

    BITMAPV5HEADER header {};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    // Negative: rows from top to bottom, as the icon keeps them.
    header.bV5Height = -static_cast<LONG>(icon.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    UniqueScreenDeviceContext screen(GetDC(nullptr));
    UniqueBitmap colour(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
        nullptr, 0));
    if (!colour || bits == nullptr)
        return last_windows_error("CreateDIBSection for the window icon");
    auto pixels = bgra_pixels(icon);
    std::memcpy(bits, pixels.data(), pixels.size());

    // The mask is unused where the colour bitmap has alpha, but must exist.
    UniqueBitmap mask(CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr));
    if (!mask)
        return last_windows_error("CreateBitmap for the window icon's mask");

    ICONINFO info {};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    UniqueIcon made(CreateIconIndirect(&info));
    if (!made)
        return last_windows_error("CreateIconIndirect for the window icon");
    return made;
}

void apply_window_icon(HWND window, HICON icon)
{
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

}
