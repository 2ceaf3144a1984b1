// Winsock's header must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#define SECURITY_WIN32
#include "simulated_network.h"

#include <cstdlib>
#include <schannel.h>
#include <security.h>
#include <vector>
#include <wincrypt.h>
#include <winhttp.h>

namespace simulation {
namespace {

constexpr DWORD socket_timeout_ms = 10000;

NetworkAnswer failed(COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    return { NetworkAnswer::End::Failed, status, 0 };
}

struct Address {
    bool secure { false };
    std::wstring host;
    INTERNET_PORT port { 0 };
    std::wstring path;
};

bool crack(std::wstring const& uri, Address& address)
{
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(uri.c_str(), 0, 0, &parts))
        return false;
    address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    address.path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
        + std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address.path.empty())
        address.path = L"/";
    return true;
}

// What Winsock says of a connection that was not made, as the engine names it.
COREWEBVIEW2_WEB_ERROR_STATUS connection_status(int error)
{
    switch (error) {
    case WSAENETUNREACH:
    case WSAENETDOWN:
        return COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED;
    case WSAEHOSTUNREACH:
        return COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE;
    case WSAETIMEDOUT:
        return COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT;
    default:
        return COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
    }
}

SOCKET connect_to(Address const& address, COREWEBVIEW2_WEB_ERROR_STATUS& status)
{
    addrinfoW hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfoW* found = nullptr;
    if (GetAddrInfoW(address.host.c_str(), std::to_wstring(address.port).c_str(), &hints, &found) != 0) {
        status = COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED;
        return INVALID_SOCKET;
    }
    int last_error = WSAECONNREFUSED;
    SOCKET connected = INVALID_SOCKET;
    for (auto* at = found; at != nullptr && connected == INVALID_SOCKET; at = at->ai_next) {
        SOCKET candidate = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (candidate == INVALID_SOCKET)
            continue;
        if (connect(candidate, at->ai_addr, static_cast<int>(at->ai_addrlen)) == 0) {
            connected = candidate;
        } else {
            last_error = WSAGetLastError();
            closesocket(candidate);
        }
    }
    FreeAddrInfoW(found);
    if (connected == INVALID_SOCKET) {
        status = connection_status(last_error);
        return INVALID_SOCKET;
    }
    setsockopt(connected, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char const*>(&socket_timeout_ms),
        sizeof socket_timeout_ms);
    return connected;
}

bool send_all(SOCKET to, void const* data, unsigned long size)
{
    auto const* bytes = static_cast<char const*>(data);
    while (size > 0) {
        int sent = send(to, bytes, static_cast<int>(size), 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<unsigned long>(sent);
    }
    return true;
}

// Schannel's client handshake, to the point where the server has shown its
// certificate; nothing of the page is asked for. Null when the handshake fails.
PCCERT_CONTEXT server_certificate(SOCKET connection, std::wstring const& host)
{
    SCHANNEL_CRED wanted {};
    wanted.dwVersion = SCHANNEL_CRED_VERSION;
    // The check is ours, below, with the host's name: as a browser's is.
    wanted.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    CredHandle credentials {};
    TimeStamp expiry {};
    if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
            &wanted, nullptr, nullptr, &credentials, &expiry)
        != SEC_E_OK)
        return nullptr;
    CtxtHandle context {};
    bool have_context = false;
    DWORD const asked = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY
        | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
    std::vector<char> incoming;
    PCCERT_CONTEXT certificate = nullptr;
    for (int round = 0; round < 64; ++round) {
        SecBuffer input[2] { { static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, incoming.data() },
            { 0, SECBUFFER_EMPTY, nullptr } };
        SecBufferDesc input_description { SECBUFFER_VERSION, 2, input };
        SecBuffer output[1] { { 0, SECBUFFER_TOKEN, nullptr } };
        SecBufferDesc output_description { SECBUFFER_VERSION, 1, output };
        unsigned long given = 0;
        SECURITY_STATUS status = InitializeSecurityContextW(&credentials, have_context ? &context : nullptr,
            const_cast<wchar_t*>(host.c_str()), asked, 0, 0, have_context ? &input_description : nullptr, 0,
            have_context ? nullptr : &context, &output_description, &given, &expiry);
        have_context = true;
        if (output[0].pvBuffer != nullptr) {
            bool sent = output[0].cbBuffer == 0 || send_all(connection, output[0].pvBuffer, output[0].cbBuffer);
            FreeContextBuffer(output[0].pvBuffer);
            if (!sent)
                break;
        }
        if (status == SEC_E_OK) {
            QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate);
            break;
        }
        if (status == SEC_I_CONTINUE_NEEDED) {
            if (input[1].BufferType == SECBUFFER_EXTRA)
                incoming.erase(incoming.begin(), incoming.end() - input[1].cbBuffer);
            else
                incoming.clear();
        } else if (status != SEC_E_INCOMPLETE_MESSAGE) {
            break;
        }
        if (status == SEC_E_INCOMPLETE_MESSAGE || incoming.empty()) {
            char buffer[16384];
            int got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            incoming.insert(incoming.end(), buffer, buffer + got);
        }
    }
    if (have_context)
        DeleteSecurityContext(&context);
    FreeCredentialsHandle(&credentials);
    return certificate;
}

// Windows' verdict on the certificate for this host, as the engine names it;
// UNKNOWN when it holds.
COREWEBVIEW2_WEB_ERROR_STATUS check_certificate(PCCERT_CONTEXT certificate, std::wstring const& host)
{
    char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = { server_auth };
    CERT_CHAIN_PARA chain_parameters {};
    chain_parameters.cbSize = sizeof chain_parameters;
    chain_parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chain_parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chain_parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chain_parameters, 0,
            nullptr, &chain))
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl {};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy {};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS verdict {};
    verdict.cbSize = sizeof verdict;
    BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict);
    CertFreeCertificateChain(chain);
    if (!checked)
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    switch (static_cast<HRESULT>(verdict.dwError)) {
    case S_OK:
        return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    case CERT_E_CN_NO_MATCH:
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT;
    case CERT_E_EXPIRED:
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED;
    case CRYPT_E_REVOKED:
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED;
    default:
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    }
}

// The page itself, once the server is known to be who it says.
NetworkAnswer get_page(Address const& address)
{
    NetworkAnswer answer { NetworkAnswer::End::Failed, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 0 };
    HINTERNET session = WinHttpOpen(L"Simulated WebView2", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
        WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection
        = session != nullptr ? WinHttpConnect(session, address.host.c_str(), address.port, 0) : nullptr;
    HINTERNET request = connection != nullptr
        ? WinHttpOpenRequest(connection, L"GET", address.path.c_str(), nullptr, WINHTTP_NO_REFERER,
              WINHTTP_DEFAULT_ACCEPT_TYPES, address.secure ? WINHTTP_FLAG_SECURE : 0)
        : nullptr;
    if (request != nullptr && WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0)
        && WinHttpReceiveResponse(request, nullptr)) {
        DWORD code = 0;
        DWORD size = sizeof code;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &code, &size,
            nullptr);
        answer = { NetworkAnswer::End::Shown, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, static_cast<int>(code) };
    }
    for (HINTERNET handle : { request, connection, session }) {
        if (handle != nullptr)
            WinHttpCloseHandle(handle);
    }
    return answer;
}

}

bool network_simulated()
{
    char const* wanted = std::getenv("TALLYGROVE_SIMULATION_NETWORK");
    return wanted != nullptr && std::string(wanted) == "1";
}

bool reaches_network(std::wstring const& uri)
{
    return network_simulated() && (uri.rfind(L"https:", 0) == 0 || uri.rfind(L"http:", 0) == 0);
}

NetworkAnswer fetch(std::wstring const& uri)
{
    Address address;
    if (!crack(uri, address))
        return failed(COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return failed(COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    NetworkAnswer answer;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    SOCKET connection = connect_to(address, status);
    if (connection == INVALID_SOCKET) {
        answer = failed(status);
    } else if (address.secure) {
        PCCERT_CONTEXT certificate = server_certificate(connection, address.host);
        closesocket(connection);
        if (certificate == nullptr) {
            answer = failed(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET);
        } else {
            status = check_certificate(certificate, address.host);
            CertFreeCertificateContext(certificate);
            answer = status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                ? get_page(address)
                : NetworkAnswer { NetworkAnswer::End::CertificateRefused, status, 0 };
        }
    } else {
        closesocket(connection);
        answer = get_page(address);
    }
    WSACleanup();
    return answer;
}

}
