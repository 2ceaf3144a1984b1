#pragma once

#include "shell/missing_runtime_text.h"

namespace tallygrove::shell {

// Tells the user why the browser engine cannot run, and waits until the
// dialog is dismissed. Modal and without an owner: no window exists, or the
// shell has closed them first.
void show_missing_runtime_dialog(MissingRuntimeCause cause);

}
