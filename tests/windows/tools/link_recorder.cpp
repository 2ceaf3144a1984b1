// Stands in for the user's browser: registered as the handler of web
// addresses in the test's Wine prefix, it writes what it was started with to
// a file: the address, and the window state it was asked to show in.
//
//   link-recorder RECORD-FILE ADDRESS

#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;
    FILE* record = _wfopen(argv[1], L"a");
    if (record == nullptr)
        return 1;
    fwprintf(record, L"%d %ls\n", show, argv[2]);
    fclose(record);
    return 0;
}
