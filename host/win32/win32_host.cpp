#include "host/win32/win32_host.hpp"

#include <ole2.h>

#include <filesystem>
#include <optional>

#include "host/browser_arguments.hpp"
#include "host/platform.hpp"
#include "host/win32/environment_options.hpp"
#include "host/win32/system_message.hpp"
#include "host/win32/webview2_loader.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

constexpr const char* k_missing_runtime =
    "Could not find the webview runtime, make sure it is installed";
constexpr const wchar_t* k_task_window_class = L"velmora-tasks";

LRESULT CALLBACK task_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == k_run_tasks_message) {
        // The pointer is null before the host's constructor stores it and after its destructor
        // clears it; a wake-up arriving then is dropped.
        if (auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            host->run_posted_tasks();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The message-only window that posted tasks wake.
HWND create_task_window() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = task_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = k_task_window_class;
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, k_task_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Turns the message loop until `done` holds a value: WebView2 completes its creation calls
// through messages to this thread.
template <class Value>
bool pump_until(const std::optional<Value>& done) {
    MSG message;
    while (!done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
            return false;
        }
        if (got < 0) return false;
        if (translate_menu_accelerator(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

Status create_data_folder(const std::string& folder) {
    // Without its folder the engine would keep nothing, and the page would lose its stored
    // data on every start, silently: refuse to start instead.
    std::error_code error;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(std::filesystem::path(to_wide(folder)), error);
    if (error)
        return fail("failed to create webview: cannot create the data folder " + folder + ": " +
                    system_message(static_cast<unsigned long>(error.value())));
    return Ok{};
}

// Each engine of the window is made alike: an environment on the window's data folder with the
// record's browser arguments, then a controller in the window.
EngineFactory make_engine_factory(HWND hwnd, const WindowSetup& setup) {
    return [hwnd, folder = to_wide(setup.data_folder),
            arguments = to_wide(browser_arguments(
                setup.record, MediaAutoplay::RequiresUserGesture))](EngineReady ready) {
        const auto failed = [ready](HRESULT result) {
            ready(fail("failed to create webview: " +
                       webview2_error(FAILED(result) ? result : E_POINTER)));
        };
        const auto controller_created = [ready,
                                         failed](ComPtr<ICoreWebView2Environment> environment) {
            return make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                [ready, failed, environment](HRESULT result, ICoreWebView2Controller* controller) {
                    if (FAILED(result) || controller == nullptr) {
                        failed(result);
                    } else {
                        ready(Engine{environment, controller});
                    }
                    return S_OK;
                });
        };
        if (!webview2_loader()) {
            failed(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
            return;
        }
        const HRESULT started = webview2_loader().create_environment(
            nullptr, folder.c_str(), make_environment_options(arguments).Get(),
            make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                [hwnd, failed, controller_created](HRESULT result,
                                                   ICoreWebView2Environment* environment) {
                    if (FAILED(result) || environment == nullptr) {
                        failed(result);
                        return S_OK;
                    }
                    const HRESULT creating = environment->CreateCoreWebView2Controller(
                        hwnd, controller_created(environment).Get());
                    if (FAILED(creating)) failed(creating);
                    return S_OK;
                })
                .Get());
        if (FAILED(started)) failed(started);
    };
}

}  // namespace

WindowState::~WindowState() {
    webview.reset();
    if (icon) DestroyIcon(icon);
    if (background) DeleteObject(background);
}

Win32Host::Win32Host(bool runtime_available, HWND task_window)
    : m_runtime_available(runtime_available), m_task_window(task_window) {
    SetWindowLongPtrW(m_task_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The events come into this thread's apartment as calls from the system; the retries run
    // from the loop instead, after the call has returned.
    if (m_runtime_available)
        m_network = NetworkMonitor::start([this] { post([this] { network_came_back(); }); });
}

Win32Host::~Win32Host() {
    m_network.reset();
    // Destroying a window calls back into forget_window: take the records out first.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [label, state] : windows) {
        if (state->hwnd) {
            SetWindowLongPtrW(state->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(state->hwnd);
        }
    }
    SetWindowLongPtrW(m_task_window, GWLP_USERDATA, 0);
    DestroyWindow(m_task_window);
}

bool Win32Host::hand_over_to_running_instance(const std::string& instance_name) {
    const std::wstring name = to_wide(instance_name);
    // Local\: one instance per user session, as the data folder is per user.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    if (mutex == nullptr) return false;  // the system cannot tell: run on our own
    const bool running = GetLastError() == ERROR_ALREADY_EXISTS;
    m_instance_mutex.reset(mutex);
    m_present_message = RegisterWindowMessageW(name.c_str());
    if (!running) return false;
    // The running process may take the foreground from this one, which the user just started.
    AllowSetForegroundWindow(ASFW_ANY);
    if (m_present_message != 0) PostMessageW(HWND_BROADCAST, m_present_message, 0, 0);
    return true;
}

void Win32Host::post(std::function<void()> task) {
    // Always queued, never run inline: the task runs on the event-loop thread once the loop
    // turns, whichever thread posts it.
    {
        std::lock_guard lock(m_tasks_lock);
        m_tasks.push_back(std::move(task));
    }
    // Posted after the task is queued, so the wake-up finds it. One message can drain several
    // tasks: after three quick posts the first message may run all three and the other two find an
    // empty queue.
    PostMessageW(m_task_window, k_run_tasks_message, 0, 0);
}

void Win32Host::run_posted_tasks() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_tasks_lock);
        // Taking the whole queue and running it outside the lock lets a task post again without
        // deadlock. What it posts waits for the next message.
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
}

Status Win32Host::create_window(const WindowSetup& setup, WebViewHooks hooks) {
    if (m_windows.count(setup.record.label) != 0)
        return fail("failed to create window: a window labelled " + setup.record.label +
                    " already exists");
    auto state = std::make_unique<WindowState>();
    state->host = this;
    state->label = setup.record.label;
    state->hooks = std::move(hooks);
    auto created = create_native_window(setup.record, *state, setup.icon_rgba, setup.icon_size);
    if (!created) return fail(created.error());
    HWND hwnd = *created;
    // The window procedure finds the record from here on; a failure below destroys the window,
    // which forgets the record.
    WindowState& window = *state;
    m_windows[state->label] = std::move(state);

    if (!m_runtime_available) {
        show_missing_runtime_dialog();
        DestroyWindow(hwnd);
        return fail(k_missing_runtime);
    }
    if (Status folder = create_data_folder(setup.data_folder); !folder) {
        DestroyWindow(hwnd);
        return folder;
    }

    EngineFactory engine_factory = make_engine_factory(hwnd, setup);
    // Shared with the callback, which may outlive this call when the loop quits first.
    auto created_engine = std::make_shared<std::optional<Result<Engine>>>();
    engine_factory(
        [created_engine](Result<Engine> engine) { *created_engine = std::move(engine); });
    if (!pump_until(*created_engine))
        *created_engine = fail("failed to create webview: " + webview2_error(E_ABORT));
    Result<Engine>& engine = **created_engine;
    if (!engine) {
        DestroyWindow(hwnd);
        return fail(engine.error());
    }
    auto binding =
        WebViewBinding::attach(std::move(*engine), std::move(engine_factory), setup, window.hooks,
                               [this](std::function<void()> task) { post(std::move(task)); });
    if (!binding) {
        DestroyWindow(hwnd);
        return fail(binding.error());
    }
    window.webview = std::move(binding).value();
    window.webview->set_failure_display(failure_display(window));
    window.webview->set_accelerator_keys([&window](UINT key, BYTE modifiers) {
        return run_menu_accelerator(window, key, modifiers);
    });
    layout_window(window);
    show_native_window(window, setup.record);
    return Ok{};
}

void Win32Host::evaluate_script(const std::string& webview_label, const std::string& script) {
    auto found = m_windows.find(webview_label);
    // An unknown label, or a window whose web view isn't attached yet, makes this a silent no-op.
    if (found == m_windows.end() || !found->second->webview) return;
    found->second->webview->evaluate(script);
}

bool Win32Host::has_webview(const std::string& webview_label) const {
    auto found = m_windows.find(webview_label);
    // While a window is being created its label is already listed, but this still answers false.
    return found != m_windows.end() && found->second->webview != nullptr;
}

Window* Win32Host::window(const std::string& label) {
    auto found = m_windows.find(label);
    // Points into the record, so it dangles once the window is forgotten.
    return found == m_windows.end() ? nullptr : &found->second->native;
}

std::vector<std::string> Win32Host::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& entry : m_windows) labels.push_back(entry.first);
    return labels;
}

bool Win32Host::on_loop_thread() const {
    return std::this_thread::get_id() == m_loop_thread;
}

void Win32Host::network_came_back() {
    for (auto& [label, state] : m_windows)
        if (state->webview) state->webview->network_came_back();
}

void Win32Host::forget_window(HWND hwnd) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        // The map is keyed by label, so the handle needs a linear search. Erasing the record also
        // closes its web view, and the loop must stop there because the iterator is no longer
        // valid.
        if (it->second->hwnd == hwnd) {
            m_windows.erase(it);
            break;
        }
    }
    // The last window is gone: nothing holds the exit back.
    if (m_windows.empty()) PostQuitMessage(0);
}

int Win32Host::run(std::function<void()> ready) {
    post(std::move(ready));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (translate_menu_accelerator(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace velmora::host::win32

namespace velmora::host {

RuntimeProbe default_runtime_probe() {
    return [] { return win32::runtime_installed(win32::webview2_loader()); };
}

Result<std::unique_ptr<Host>> create_event_loop(const RuntimeProbe& probe) {
    // WebView2 runs its callbacks in this thread's single-threaded apartment. OLE rather than
    // bare COM: the part of the web view that lives in this process may take part in drag and
    // drop, which needs OLE on its thread, and costs nothing when it does not.
    const HRESULT com = OleInitialize(nullptr);
    // An apartment already initialised on this thread passes; one of the other threading model
    // fails.
    if (FAILED(com)) return fail(win32::system_message(static_cast<unsigned long>(com)));
    HWND task_window = win32::create_task_window();
    if (task_window == nullptr) return fail(win32::system_message(GetLastError()));
    // Without a probe the runtime counts as available.
    const bool available = probe ? probe() : true;
    // The constructing thread becomes the loop thread. It also owns the task window, so `run` has
    // to be called on it.
    return std::unique_ptr<Host>(std::make_unique<win32::Win32Host>(available, task_window));
}

}  // namespace velmora::host
