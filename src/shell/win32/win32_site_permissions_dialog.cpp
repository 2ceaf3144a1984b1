#include "shell/win32/win32_site_permissions_dialog.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_text.h"
#include "shell/permission_words.h"
#include "shell/translation.h"
#include "shell/win32/win32_mnemonic.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tallygrove::shell {
namespace {

using site_permissions::Answer;
using site_permissions::SitePermission;
using site_permissions::SitePermissionMemory;

// Places in dialog units, which follow the dialog's font and the monitor's DPI.
constexpr int margin = 7;
constexpr int width = 280;
constexpr int intro_height = 26;
constexpr int row_height = 18;
constexpr int control_height = 14;
constexpr int button_width = 54;
constexpr int first_row_control = 1000;
// A row is forgotten once its button's click has been handled, since the
// button goes with its row.
constexpr UINT forget_row = WM_APP + 1;

struct Row {
    std::string origin;
    SitePermission permission;
};

struct DialogState {
    SitePermissionMemory& memory;
    std::vector<Row> rows;
    std::vector<HWND> row_controls;
};

static_assert(sizeof(DLGTEMPLATE) == 18, "a dialog template's header is packed to words");

// A dialog template with no controls of its own: they depend on the answers
// and are made when the dialog starts. DLGTEMPLATE must start on a DWORD.
std::vector<DWORD> empty_template(std::wstring const& title)
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header {};
    header.style = DS_MODALFRAME | DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    header.cx = width;
    header.cy = 60;
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    words.insert(words.end(), title.begin(), title.end());
    words.push_back(0);
    words.push_back(8); // the shell font's size, in points
    std::wstring face = L"MS Shell Dlg";
    words.insert(words.end(), face.begin(), face.end());
    words.push_back(0);
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    return aligned;
}

RECT pixels(HWND dialog, int x, int y, int w, int h)
{
    RECT place { x, y, x + w, y + h };
    MapDialogRect(dialog, &place);
    return place;
}

HWND add_control(HWND dialog, wchar_t const* kind, std::wstring const& text, DWORD style, int id, RECT place)
{
    HWND control = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void report(Result<void> const& written)
{
    // The change holds for this run in any case.
    if (!written)
        report_failure("cannot keep the changed permission answer", written.error().message);
}

// The rows as the memory now holds them, the dialog sized to them, and the
// close button below them, last in the order of Tab.
void fill(HWND dialog, DialogState& state)
{
    for (HWND control : state.row_controls)
        DestroyWindow(control);
    state.row_controls.clear();
    state.rows.clear();
    for (auto const& [origin, answers] : state.memory.all()) {
        for (auto const& [permission, answer] : answers)
            state.rows.push_back({ origin, permission });
    }
    int y = margin + intro_height + 4;
    int id = first_row_control;
    for (auto const& row : state.rows) {
        auto answer = state.memory.answers_for(row.origin).at(row.permission);
        HWND box = add_control(dialog, L"BUTTON", wide_from_utf8(permission_switch_name(row.permission, row.origin)),
            BS_AUTOCHECKBOX | WS_TABSTOP, id++, pixels(dialog, margin, y, width - 3 * margin - button_width, control_height));
        SendMessageW(box, BM_SETCHECK, answer == Answer::Allow ? BST_CHECKED : BST_UNCHECKED, 0);
        HWND forget = add_control(dialog, L"BUTTON", win32_label(tr("_Forget")), BS_PUSHBUTTON | WS_TABSTOP, id++,
            pixels(dialog, width - margin - button_width, y, button_width, control_height));
        state.row_controls.insert(state.row_controls.end(), { box, forget });
        y += row_height;
    }
    if (state.rows.empty()) {
        state.row_controls.push_back(add_control(dialog, L"STATIC", wide_from_utf8(tr("No answers are remembered.")),
            SS_LEFT, -1, pixels(dialog, margin, y + 2, width - 2 * margin, control_height)));
        y += row_height;
    }
    HWND close = GetDlgItem(dialog, IDCANCEL);
    RECT place = pixels(dialog, width - margin - button_width, y + 4, button_width, control_height);
    SetWindowPos(close, HWND_BOTTOM, place.left, place.top, place.right - place.left, place.bottom - place.top,
        SWP_NOACTIVATE);
    RECT client = pixels(dialog, 0, 0, width, y + 4 + control_height + margin);
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
        static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void start(HWND dialog, DialogState& state)
{
    add_control(dialog, L"STATIC",
        wide_from_utf8(tr("The answers you gave the application's pages. Forget one, and the page asks again "
                          "the next time it wants it.")),
        SS_LEFT, -1, pixels(dialog, margin, margin, width - 2 * margin, intro_height));
    add_control(dialog, L"BUTTON", win32_label(tr("_Close")), BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL,
        pixels(dialog, 0, 0, button_width, control_height));
    fill(dialog, state);
}

void command(HWND dialog, DialogState& state, int id)
{
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    auto index = static_cast<std::size_t>(id - first_row_control);
    if (id < first_row_control || index / 2 >= state.rows.size())
        return;
    auto const& row = state.rows[index / 2];
    if (index % 2 == 0) {
        bool allowed = SendMessageW(state.row_controls[index], BM_GETCHECK, 0, 0) == BST_CHECKED;
        report(state.memory.remember(row.origin, { row.permission }, allowed ? Answer::Allow : Answer::Deny));
        return;
    }
    // Disabled, it cannot be clicked a second time before its row goes.
    EnableWindow(state.row_controls[index], FALSE);
    PostMessageW(dialog, forget_row, index / 2, 0);
}

void forget(HWND dialog, DialogState& state, std::size_t row_index)
{
    if (row_index >= state.rows.size())
        return;
    auto row = state.rows[row_index];
    report(state.memory.forget(row.origin, row.permission));
    fill(dialog, state);
    // The keyboard stays in the list where the row went, and goes to the close button when none is left.
    HWND focus = GetDlgItem(dialog, IDCANCEL);
    if (!state.rows.empty())
        focus = state.row_controls[std::min(row_index, state.rows.size() - 1) * 2 + 1];
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
}

INT_PTR CALLBACK dialog_procedure(HWND dialog, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(dialog, DWLP_USER, l);
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (state == nullptr)
        return FALSE;
    INT_PTR handled = FALSE;
    // A dialog procedure is a C boundary: nothing may unwind out of it.
    auto failure = run_guarded([&] {
        switch (message) {
        case WM_INITDIALOG:
            start(dialog, *state);
            handled = TRUE;
            return;
        case WM_COMMAND:
            if (HIWORD(w) == BN_CLICKED) {
                command(dialog, *state, LOWORD(w));
                handled = TRUE;
            }
            return;
        case forget_row:
            forget(dialog, *state, static_cast<std::size_t>(w));
            handled = TRUE;
            return;
        default:
            return;
        }
    });
    if (failure)
        run_guarded([&] { report_failure("the site permissions failed", *failure); });
    return handled;
}

}

void show_site_permissions(HWND owner, SitePermissionMemory& memory)
{
    DialogState state { memory, {}, {} };
    auto layout = empty_template(wide_from_utf8(tr("Site Permissions")));
    if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE const*>(layout.data()),
            owner, dialog_procedure, reinterpret_cast<LPARAM>(&state))
        == -1)
        report_failure("cannot show the site permissions", "the window system refused the dialog");
}

}
