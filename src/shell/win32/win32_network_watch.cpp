// Winsock's header must come before windows.h, which the others include.
#include <winsock2.h>

#include "shell/win32/win32_network_watch.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_error.h"

#include <atomic>
#include <system_error>
#include <vector>

namespace tallygrove::shell {

struct NetworkWatch::Listener {
    std::shared_ptr<LoopDispatcher> dispatcher;
    std::function<void()> changed;
    // A change is on its way to the loop: the next ones ride with it.
    std::atomic<bool> queued { false };
};

namespace {

// One family's request to hear of the next change of its addresses.
class AddressListRequest {
public:
    explicit AddressListRequest(int family)
        : m_socket(WSASocketW(family, SOCK_DGRAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED))
    {
        m_overlapped.hEvent = WSACreateEvent();
    }
    ~AddressListRequest()
    {
        if (m_socket != INVALID_SOCKET) {
            // Closing the socket ends the request; Winsock writes into the
            // overlapped block until then, so wait for it before letting go.
            closesocket(m_socket);
            if (m_pending)
                WaitForSingleObject(m_overlapped.hEvent, 1000);
        }
        if (m_overlapped.hEvent != WSA_INVALID_EVENT)
            WSACloseEvent(m_overlapped.hEvent);
    }
    AddressListRequest(AddressListRequest const&) = delete;
    AddressListRequest& operator=(AddressListRequest const&) = delete;

    bool usable() const { return m_socket != INVALID_SOCKET && m_overlapped.hEvent != WSA_INVALID_EVENT; }
    HANDLE event() const { return m_overlapped.hEvent; }

    // Asks again; false when Winsock refuses, and the family is left alone.
    bool ask()
    {
        DWORD bytes = 0;
        WSAResetEvent(m_overlapped.hEvent);
        int result = WSAIoctl(m_socket, SIO_ADDRESS_LIST_CHANGE, nullptr, 0, nullptr, 0, &bytes, &m_overlapped,
            nullptr);
        if (result == SOCKET_ERROR && WSAGetLastError() != WSA_IO_PENDING)
            return false;
        // Finished at once, the event is set already and the wait sees it.
        m_pending = true;
        return true;
    }
    void answered() { m_pending = false; }

private:
    SOCKET m_socket;
    WSAOVERLAPPED m_overlapped {};
    bool m_pending { false };
};

void tell_the_loop(std::shared_ptr<NetworkWatch::Listener> const& listener)
{
    if (listener->queued.exchange(true))
        return;
    std::weak_ptr<NetworkWatch::Listener> weak = listener;
    listener->dispatcher->post_task([weak] {
        if (auto alive = weak.lock()) {
            alive->queued = false;
            alive->changed();
        }
    });
}

void watch(std::shared_ptr<NetworkWatch::Listener> listener, HANDLE stop)
{
    WSADATA data;
    if (int failed = WSAStartup(MAKEWORD(2, 2), &data); failed != 0) {
        report_failure("the program cannot hear of network changes", "WSAStartup: " + windows_error_text(failed));
        return;
    }
    {
        std::vector<std::unique_ptr<AddressListRequest>> requests;
        for (int family : { AF_INET, AF_INET6 }) {
            auto request = std::make_unique<AddressListRequest>(family);
            if (request->usable() && request->ask())
                requests.push_back(std::move(request));
        }
        if (requests.empty())
            report_failure("the program cannot hear of network changes",
                "SIO_ADDRESS_LIST_CHANGE: " + windows_error_text(static_cast<unsigned long>(WSAGetLastError())));
        std::vector<HANDLE> waited { stop };
        for (auto const& request : requests)
            waited.push_back(request->event());
        for (;;) {
            DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), FALSE, INFINITE);
            if (woke < WAIT_OBJECT_0 + 1 || woke >= WAIT_OBJECT_0 + waited.size())
                break;
            auto& request = *requests[woke - WAIT_OBJECT_0 - 1];
            request.answered();
            tell_the_loop(listener);
            if (!request.ask())
                break;
        }
    }
    WSACleanup();
}

}

Result<std::unique_ptr<NetworkWatch>> NetworkWatch::start(std::shared_ptr<LoopDispatcher> dispatcher,
    std::function<void()> changed)
{
    std::unique_ptr<NetworkWatch> made(new NetworkWatch());
    made->m_listener = std::make_shared<Listener>();
    made->m_listener->dispatcher = std::move(dispatcher);
    made->m_listener->changed = std::move(changed);
    made->m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (made->m_stop == nullptr)
        return last_windows_error("CreateEventW for the network watch");
    try {
        made->m_thread = std::thread([listener = made->m_listener, stop = made->m_stop] {
            // Nothing may leave a thread's entry function.
            if (auto failure = run_guarded([&] { watch(listener, stop); }))
                run_guarded([&] { report_failure("the network watch ended", "with an " + *failure); });
        });
    } catch (std::system_error const& error) {
        CloseHandle(made->m_stop);
        made->m_stop = nullptr;
        return make_error(std::string("cannot start the network watch's thread: ") + error.what());
    }
    return made;
}

NetworkWatch::~NetworkWatch()
{
    if (m_stop == nullptr)
        return;
    SetEvent(m_stop);
    if (m_thread.joinable())
        m_thread.join();
    CloseHandle(m_stop);
}

}
