// A core file that asks for its platform: the check must name this line.
#include <string>

#if defined(_WIN32)
std::string separator() { return "\\"; }
#else
std::string separator() { return "/"; }
#endif
