// The Win32 backend's pieces that work without a display: the runtime's
// version check, the icon's pixel order, logical to physical pixels, and a
// button's words with Win32's mark of its access key.

#include "shell/win32/webview2_detection.h"
#include "shell/win32/win32_download_bar.h"
#include "shell/win32/win32_dpi.h"
#include "shell/win32/win32_mnemonic.h"
#include "shell/win32/win32_window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tallygrove::shell {
namespace {

TEST(WebView2Detection, OnlyAVersionThatIsNeitherEmptyNorZerosNamesAnInstalledRuntime)
{
    struct Case {
        wchar_t const* version;
        bool installed;
    };
    for (auto [version, installed] : { Case { L"120.0.2210.91", true }, Case { L"0.0.0.1", true },
             Case { L"", false }, Case { L"0.0.0.0", false } })
        EXPECT_EQ(names_installed_runtime(version), installed) << "version \"" << std::string(version, version + wcslen(version)) << "\"";
}

DefaultWindowIcon two_pixel_icon()
{
    // Red half transparent, then a blue-green that is opaque.
    return { 2, 1, { 0xFF, 0x00, 0x00, 0x80, 0x00, 0x40, 0xC0, 0xFF } };
}

TEST(WindowIcon, PixelsAreReorderedToBlueGreenRedAlphaAndAlphaIsKept)
{
    EXPECT_EQ(bgra_pixels(two_pixel_icon()), (std::vector<std::uint8_t> { 0x00, 0x00, 0xFF, 0x80, 0xC0, 0x40, 0x00, 0xFF }));
}

TEST(WindowIcon, TheIconBitmapHoldsTheReorderedPixelsTopRowFirst)
{
    DefaultWindowIcon icon { 2, 2, { 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255 } };
    auto made = make_window_icon(icon);
    ASSERT_TRUE(made.ok()) << made.error().message;
    ICONINFO info {};
    ASSERT_TRUE(GetIconInfo(made.value().get(), &info));
    UniqueBitmap colour(info.hbmColor);
    UniqueBitmap mask(info.hbmMask);
    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 2;
    format.bmiHeader.biHeight = -2;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<std::uint8_t> bits(16);
    UniqueScreenDeviceContext screen(GetDC(nullptr));
    ASSERT_EQ(GetDIBits(screen.get(), colour.get(), 0, 2, bits.data(), &format, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits, bgra_pixels(icon));
}

TEST(WindowIcon, AnIconWhosePixelsDoNotFillItsSizeIsRefused)
{
    for (auto icon : { DefaultWindowIcon { 2, 2, std::vector<std::uint8_t>(12) }, DefaultWindowIcon { 0, 0, {} },
             DefaultWindowIcon { 1, 1, std::vector<std::uint8_t>(5) } }) {
        auto made = make_window_icon(icon);
        EXPECT_FALSE(made.ok()) << icon.width << "x" << icon.height << " with " << icon.rgba.size() << " bytes";
    }
}

TEST(WindowDpi, LogicalFiguresBecomePhysicalPixelsAtTheWindowsDpi)
{
    struct Case {
        double logical;
        UINT dpi;
        int physical;
    };
    for (auto [logical, dpi, physical] : { Case { 1280, 96, 1280 }, Case { 1280, 144, 1920 }, Case { 800, 144, 1200 },
             Case { 900, 120, 1125 }, Case { 600, 192, 1200 }, Case { 901, 144, 1352 } })
        EXPECT_EQ(physical_pixels(logical, dpi), physical) << logical << " at " << dpi << " DPI";
}

TEST(Win32Label, TheCatalogsAccessKeyBecomesWin32sAndLiteralMarksStayLiteral)
{
    struct Case {
        char const* gtk;
        wchar_t const* win32;
    };
    for (auto [gtk, win32] : { Case { "_Forget", L"&Forget" }, Case { "Ö_ffnen", L"Ö&ffnen" },
             Case { "Save & _Close", L"Save && &Close" }, Case { "snake__case", L"snake_case" },
             Case { "No key", L"No key" }, Case { "trailing_", L"trailing_" } })
        EXPECT_EQ(win32_label(gtk), win32) << gtk;
}

}

TEST(ButtonText, GtksAccessKeyMarkBecomesWin32s)
{
    struct Case {
        char const* words;
        char const* text;
    };
    for (auto [words, text] : { Case { "_Open", "&Open" }, Case { "Show in _Folder", "Show in &Folder" },
             Case { "\u00d6_ffnen", "\u00d6&ffnen" }, Case { "Save & _Close", "Save && &Close" },
             Case { "No mark", "No mark" }, Case { "_One _two", "&One _two" } })
        EXPECT_EQ(win32_button_text(words), text) << words;
}

}
