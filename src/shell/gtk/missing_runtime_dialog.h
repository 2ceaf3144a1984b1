#pragma once

namespace tallygrove::shell {

// Tells the user that the browser engine is missing, and waits until the
// dialog is dismissed. Modal and without an owner: no window exists yet.
void show_missing_runtime_dialog();

}
