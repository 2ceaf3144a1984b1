#include "shell/win32/win32_system_handler.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_text.h"

// shellapi.h and shlobj.h need windows.h before them.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <system_error>
#include <thread>

namespace tallygrove::shell {
namespace {

// ShellExecuteW's answer: above 32 is success, below one of its error codes.
bool executed(HINSTANCE answer)
{
    return reinterpret_cast<INT_PTR>(answer) > 32;
}

std::string answer_text(HINSTANCE answer)
{
    return "ShellExecuteW answered " + std::to_string(reinterpret_cast<INT_PTR>(answer));
}

void open_folder(std::filesystem::path const& folder)
{
    HINSTANCE answer = ShellExecuteW(nullptr, nullptr, folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (!executed(answer))
        report_failure("cannot open the download folder " + utf8_path(folder), answer_text(answer));
}

void select_in_explorer(std::filesystem::path const& file)
{
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HRESULT shown = E_FAIL;
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(file.c_str())) {
        shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (FAILED(shown))
        open_folder(file.parent_path());
    if (SUCCEEDED(initialised))
        CoUninitialize();
}

}

void hand_to_system(std::string const& address)
{
    auto kind = address_kind(address);
    // ShellExecuteW would as readily start a program named by a file: address.
    if (kind != AddressKind::Web && kind != AddressKind::SystemHandled) {
        report_refusal(NavigationStart { .address = address });
        return;
    }
    auto wide = wide_from_utf8(address);
    HINSTANCE answer = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (!executed(answer))
        report_hand_on_failure(address, answer_text(answer));
}

void open_with_its_program(std::filesystem::path const& file)
{
    // The default verb: a type may have no "open", only its own first verb.
    HINSTANCE answer = ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, file.parent_path().c_str(),
        SW_SHOWNORMAL);
    if (!executed(answer))
        report_failure("cannot open the downloaded file " + utf8_path(file), answer_text(answer));
}

void show_in_its_folder(std::filesystem::path const& file)
{
    auto run = [file] {
        if (auto failure = run_guarded([&] { select_in_explorer(file); }))
            run_guarded([&] { report_failure("cannot show the download in its folder", *failure); });
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (std::system_error const& error) {
        report_failure("cannot show the download in its folder", error.what());
    }
}

}
