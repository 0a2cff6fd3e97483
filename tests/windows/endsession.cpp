// Ends the session for the running processes of one program, as Windows does
// at logoff and shutdown: WM_QUERYENDSESSION to each of their top-level
// windows, then WM_ENDSESSION, each sent and answered in turn. Wine has no
// session to end; tests/cli runs this beside skelvo-cli.exe instead.
//   endsession logoff|shutdown PROGRAM.exe
// Exit status 0 once every window was told, 1 if a window refused, 2 if the
// program has had no top-level window for a minute, 3 for bad usage.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

std::vector<DWORD> processesOf(const wchar_t *program)
{
    std::vector<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, program) == 0)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

struct Search
{
    std::vector<DWORD> processes;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    for (DWORD process : search->processes) {
        if (process == owner)
            search->windows.push_back(window);
    }
    return TRUE;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || (std::strcmp(argv[1], "logoff") != 0 && std::strcmp(argv[1], "shutdown") != 0)) {
        std::fprintf(stderr, "usage: endsession logoff|shutdown PROGRAM.exe\n");
        return 3;
    }
    const LPARAM reason = std::strcmp(argv[1], "logoff") == 0 ? LPARAM(ENDSESSION_LOGOFF) : 0;
    wchar_t program[MAX_PATH] = {};
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, program, MAX_PATH - 1);
    // A program's windows may come some time after its start: Wine makes
    // the desktop for the first one.
    Search search;
    for (int waited = 0; search.windows.empty() && waited < 60000; waited += 100) {
        if (waited > 0)
            Sleep(100);
        search.processes = processesOf(program);
        EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    }
    if (search.windows.empty()) {
        std::fprintf(stderr, "endsession: %u processes of %s, no top-level window\n", unsigned(search.processes.size()), argv[2]);
        return 2;
    }

    // Each answer is waited for, as a busy machine may keep a program from
    // answering for seconds; a window closed meanwhile has none to give.
    int status = 0;
    for (HWND window : search.windows) {
        DWORD_PTR answer = 0;
        const bool answered = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, 60000, &answer) != 0;
        const bool gone = !answered && !IsWindow(window);
        std::printf("WM_QUERYENDSESSION %p: %s\n", static_cast<void *>(window),
                    answered ? (answer ? "TRUE" : "FALSE") : (gone ? "closed" : "no answer"));
        if (!gone && (!answered || !answer))
            status = 1;
    }
    std::fflush(stdout);
    if (status != 0)
        return status;
    // A program may hold this answer until it has ended (Windows ends it
    // once the answer comes); the send then fails, as the window is gone.
    for (HWND window : search.windows) {
        DWORD_PTR answer = 0;
        const bool answered = SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, reason, SMTO_NORMAL, 60000, &answer) != 0;
        std::printf("WM_ENDSESSION %p: %s\n", static_cast<void *>(window), answered ? "answered" : "ended or no answer");
    }
    return 0;
}
