#pragma once

// The simulated runtime's records: one JSON object per line in the file
// that TALLYGROVE_SIMULATION_LOG names, for the tests to read; and the
// count of its live COM objects, written with each object that goes.

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

namespace simulation {

void record(nlohmann::json entry);
HRESULT unimplemented(char const* method);

std::string utf8(LPCWSTR text);
std::wstring wide(std::string const& text);
// A copy the caller frees with CoTaskMemFree, as the engine's getters give.
HRESULT give(std::wstring const& text, LPWSTR* out);

// Every simulated object counts itself while it lives.
void object_made(char const* kind);
void object_gone(char const* kind);

}
