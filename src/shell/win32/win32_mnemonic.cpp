#include "shell/win32/win32_mnemonic.h"

#include "platform/windows_text.h"

namespace tallygrove::shell {

std::wstring win32_label(std::string_view gtk_label)
{
    std::string marked;
    for (std::size_t at = 0; at < gtk_label.size(); ++at) {
        char c = gtk_label[at];
        if (c == '&') {
            marked += "&&";
        } else if (c == '_' && at + 1 < gtk_label.size() && gtk_label[at + 1] == '_') {
            marked += '_';
            ++at;
        } else if (c == '_' && at + 1 < gtk_label.size()) {
            marked += '&';
        } else {
            marked += c;
        }
    }
    return wide_from_utf8(marked);
}

}
