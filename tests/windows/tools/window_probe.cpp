// Reads and drives the windows of other programs from inside Wine, the way
// the window system sees them: texts by WM_GETTEXT, geometry by
// GetWindowRect, commands by the same calls any other program could make.
//
//   window-probe list                  every visible toplevel as JSON
//   window-probe move HWND X Y         outer top-left corner
//   window-probe size HWND W H         client-area size
//   window-probe maximize HWND
//   window-probe end-session HWND      WM_QUERYENDSESSION, then WM_ENDSESSION
//   window-probe post-quit HWND CODE   a quit message to the window's thread
//   window-probe window-menu HWND      opens the window menu, as Alt+Space does
//
// HWND is written in decimal, as list prints it.

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string utf8(std::wstring const& wide)
{
    if (wide.empty())
        return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
        nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
        nullptr);
    return text;
}

std::string json_string(std::wstring const& wide)
{
    std::string out = "\"";
    for (unsigned char c : utf8(wide)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::wstring text_of(HWND window)
{
    // Asked of the window itself, as any program may; the answer is what the
    // control holds, not what some other party thinks it shows.
    auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    auto got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring class_of(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::string rect_json(RECT const& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom) + "]";
}

std::string window_json(HWND window, bool with_children);

// A 32 x 32 DIB to draw into, and its pixels.
struct Canvas {
    HDC context { CreateCompatibleDC(nullptr) };
    HBITMAP bitmap { nullptr };
    HGDIOBJ previous { nullptr };
    std::uint32_t* bits { nullptr };

    Canvas()
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 32;
        info.bmiHeader.biHeight = -32;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint32_t*>(memory);
        previous = SelectObject(context, bitmap);
    }
    ~Canvas()
    {
        SelectObject(context, previous);
        DeleteObject(bitmap);
        DeleteDC(context);
    }
    std::vector<std::uint32_t> pixels() const
    {
        std::vector<std::uint32_t> copy(bits, bits + 32 * 32);
        for (auto& pixel : copy)
            pixel &= 0x00FFFFFF;
        return copy;
    }
};

// Which of the system's message icons a 32 x 32 static control shows. An icon
// of another process cannot be read, so the control is read off the screen
// and compared with each system icon drawn on the same background.
std::string icon_kind(HWND control)
{
    if (SendMessageW(control, STM_GETICON, 0, 0) == 0)
        return "null";
    RECT area {};
    GetWindowRect(control, &area);
    Canvas shown;
    HDC screen = GetDC(nullptr);
    BitBlt(shown.context, 0, 0, 32, 32, screen, area.left, area.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    auto shown_pixels = shown.pixels();
    // The icons are round: the corner is the background.
    std::uint32_t background = shown_pixels[0];
    struct Known {
        wchar_t const* id;
        char const* name;
    };
    for (Known known : { Known { IDI_ERROR, "\"error\"" }, Known { IDI_WARNING, "\"warning\"" },
             Known { IDI_INFORMATION, "\"information\"" }, Known { IDI_QUESTION, "\"question\"" } }) {
        Canvas drawn;
        for (int at = 0; at < 32 * 32; ++at)
            drawn.bits[at] = background;
        DrawIconEx(drawn.context, 0, 0, LoadIconW(nullptr, known.id), 32, 32, 0, nullptr, DI_NORMAL);
        if (drawn.pixels() == shown_pixels)
            return known.name;
    }
    return "\"other\"";
}

BOOL CALLBACK add_child(HWND child, LPARAM data)
{
    auto& children = *reinterpret_cast<std::vector<std::string>*>(data);
    children.push_back(window_json(child, false));
    return TRUE;
}

std::string window_json(HWND window, bool toplevel)
{
    RECT outer {};
    RECT client {};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::string json = "{\"hwnd\":" + std::to_string(reinterpret_cast<std::uintptr_t>(window))
        + ",\"pid\":" + std::to_string(process) + ",\"class\":" + json_string(class_of(window))
        + ",\"text\":" + json_string(text_of(window)) + ",\"rect\":" + rect_json(outer)
        + ",\"client\":[" + std::to_string(client.right) + "," + std::to_string(client.bottom) + "]"
        + ",\"visible\":" + (IsWindowVisible(window) ? "true" : "false")
        + ",\"id\":" + std::to_string(GetDlgCtrlID(window));
    if (!toplevel && class_of(window) == L"Static")
        json += ",\"icon\":" + icon_kind(window);
    // A check box's state, as its owner reads it.
    if (!toplevel && class_of(window) == L"Button")
        json += std::string(",\"checked\":") + (SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false");
    if (toplevel) {
        json += ",\"owner\":" + std::to_string(reinterpret_cast<std::uintptr_t>(GetWindow(window, GW_OWNER)));
        json += std::string(",\"maximized\":") + (IsZoomed(window) ? "true" : "false");
        json += std::string(",\"minimized\":") + (IsIconic(window) ? "true" : "false");
        json += ",\"style\":" + std::to_string(GetWindowLongPtrW(window, GWL_STYLE) & 0xFFFFFFFF);
        auto small_icon = SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
        auto big_icon = SendMessageW(window, WM_GETICON, ICON_BIG, 0);
        json += std::string(",\"icons\":[") + (small_icon ? "true" : "false") + "," + (big_icon ? "true" : "false") + "]";
        std::vector<std::string> children;
        EnumChildWindows(window, add_child, reinterpret_cast<LPARAM>(&children));
        json += ",\"children\":[";
        for (std::size_t at = 0; at < children.size(); ++at)
            json += (at ? "," : "") + children[at];
        json += "]";
    }
    return json + "}";
}

BOOL CALLBACK add_toplevel(HWND window, LPARAM data)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<std::string>*>(data)->push_back(window_json(window, true));
    return TRUE;
}

HWND window_argument(char const* text)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
}

int fail(char const* what)
{
    std::fprintf(stderr, "window-probe: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

}

int main(int argc, char** argv)
{
    // Physical pixels, as the program under test sees them.
    SetProcessDPIAware();
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "list") {
        std::vector<std::string> windows;
        EnumWindows(add_toplevel, reinterpret_cast<LPARAM>(&windows));
        std::string json = "[";
        for (std::size_t at = 0; at < windows.size(); ++at)
            json += (at ? ",\n" : "") + windows[at];
        std::printf("%s]\n", json.c_str());
        return 0;
    }
    if (argc < 3)
        return fail("reading the command line");
    HWND window = window_argument(argv[2]);
    if (!IsWindow(window))
        return fail("finding the window");
    if (command == "move" && argc == 5) {
        if (!SetWindowPos(window, nullptr, std::atoi(argv[3]), std::atoi(argv[4]), 0, 0,
                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
            return fail("SetWindowPos");
        return 0;
    }
    if (command == "size" && argc == 5) {
        RECT outer { 0, 0, std::atoi(argv[3]), std::atoi(argv[4]) };
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
            static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        if (!SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
            return fail("SetWindowPos");
        return 0;
    }
    if (command == "maximize") {
        ShowWindow(window, SW_MAXIMIZE);
        return 0;
    }
    if (command == "end-session") {
        // What Windows sends each toplevel at logoff; it ends the process
        // once the second message has been answered.
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, &answer))
            return fail("WM_QUERYENDSESSION");
        std::printf("query answered %lu\n", static_cast<unsigned long>(answer));
        std::fflush(stdout);
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, &answer);
        return 0;
    }
    if (command == "post-quit" && argc == 4) {
        DWORD thread = GetWindowThreadProcessId(window, nullptr);
        if (!PostThreadMessageW(thread, WM_QUIT, static_cast<WPARAM>(std::atoi(argv[3])), 0))
            return fail("PostThreadMessageW");
        return 0;
    }
    if (command == "window-menu") {
        // What Windows makes of Alt+Space; the window manager here takes that key for its own menu.
        if (!PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, L' '))
            return fail("PostMessageW");
        return 0;
    }
    return fail("reading the command line");
}
