#include "shell/win32/win32_server_probe.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_text.h"

#include <system_error>
#include <thread>
#include <winhttp.h>

namespace tallygrove::shell {
namespace {

// A try that has heard nothing by then counts as no answer, as on Linux.
constexpr int probe_timeout_ms = 15000;

struct InternetHandle {
    HINTERNET handle { nullptr };
    explicit InternetHandle(HINTERNET given)
        : handle(given)
    {
    }
    ~InternetHandle()
    {
        if (handle != nullptr)
            WinHttpCloseHandle(handle);
    }
    InternetHandle(InternetHandle const&) = delete;
    InternetHandle& operator=(InternetHandle const&) = delete;
};


ProbeAnswer ask(std::wstring const& address)
{
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts))
        return read_probe_error(GetLastError());
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
        + std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    InternetHandle session(WinHttpOpen(L"Tallygrove", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
        WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.handle == nullptr)
        return read_probe_error(GetLastError());
    WinHttpSetTimeouts(session.handle, probe_timeout_ms, probe_timeout_ms, probe_timeout_ms, probe_timeout_ms);
    InternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
    if (connection.handle == nullptr)
        return read_probe_error(GetLastError());
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    InternetHandle request(WinHttpOpenRequest(connection.handle, L"HEAD", path.empty() ? L"/" : path.c_str(),
        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (request.handle == nullptr)
        return read_probe_error(GetLastError());
    // Whether this server answers, not where it sends us.
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
    if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return read_probe_error(GetLastError());
    // The server took the request: it answers. Its response ends the exchange
    // properly, whatever it says.
    WinHttpReceiveResponse(request.handle, nullptr);
    return { .answered = true };
}

}

ProbeAnswer read_probe_error(unsigned long error)
{
    ProbeAnswer answer { .message = "WinHTTP error " + std::to_string(error) };
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
        answer.cause = UnreachableCause::ConnectionRefused;
        break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        answer.cause = UnreachableCause::NameNotResolved;
        break;
    case ERROR_WINHTTP_TIMEOUT:
        answer.cause = UnreachableCause::TimedOut;
        break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
        answer.cause = UnreachableCause::ConnectionLost;
        break;
    // A certificate that does not hold, or a handshake that failed: the
    // server is there, and the engine's own check says what it thinks of it.
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        answer.answered = true;
        answer.message.clear();
        break;
    default:
        break;
    }
    return answer;
}

Result<std::unique_ptr<ServerProbe>> ServerProbe::start(std::string const& address,
    std::shared_ptr<LoopDispatcher> const& dispatcher, std::function<void(ProbeAnswer)> done)
{
    std::unique_ptr<ServerProbe> probe(new ServerProbe());
    probe->m_done = std::make_shared<std::function<void(ProbeAnswer)>>(std::move(done));
    std::weak_ptr<std::function<void(ProbeAnswer)>> weak = probe->m_done;
    try {
        // The thread owns nothing of the probe's: a probe that goes before
        // its answer leaves the thread to end by itself, and its answer finds
        // nobody on the loop.
        std::thread([wide = wide_from_utf8(address), dispatcher, weak] {
            // Nothing may leave a thread's entry function.
            run_guarded([&] {
                ProbeAnswer answer;
                if (auto failure = run_guarded([&] { answer = ask(wide); }))
                    answer = { .message = "the try failed with an " + *failure };
                dispatcher->post_task([weak, answer = std::move(answer)] {
                    if (auto done = weak.lock())
                        (*done)(answer);
                });
            });
        }).detach();
    } catch (std::system_error const& error) {
        return make_error(std::string("cannot start a try in the background: ") + error.what());
    }
    return probe;
}

}
