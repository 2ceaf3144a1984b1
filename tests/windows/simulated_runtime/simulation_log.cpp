#include "simulation_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace simulation {
namespace {

std::mutex log_file_lock;
std::atomic<long> live_objects { 0 };

}

void record(nlohmann::json entry)
{
    char const* path = std::getenv("TALLYGROVE_SIMULATION_LOG");
    if (path == nullptr)
        return;
    auto line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard guard(log_file_lock);
    // Opened for each line, so that the test reads every line as soon as it is written.
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

HRESULT unimplemented(char const* method)
{
    record({ { "call", "unimplemented" }, { "method", method } });
    return E_NOTIMPL;
}

std::string utf8(LPCWSTR text)
{
    if (text == nullptr)
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring wide(std::string const& text)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

HRESULT give(std::wstring const& text, LPWSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    auto bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

void object_made(char const*)
{
    ++live_objects;
}

void object_gone(char const* kind)
{
    long left = --live_objects;
    record({ { "call", "released" }, { "object", kind }, { "live", left } });
}

}
