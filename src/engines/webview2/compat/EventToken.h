// WebView2.h includes this name; mingw-w64 ships the same header in lower
// case only. Goes when mingw-w64 ships EventToken.h.
#include <eventtoken.h>
