/* Stands in for netsh.exe in the Windows stage's Wine prefix: appends its
 * command line, less the program's own name, as one UTF-8 line to
 * C:\netsh-calls.txt, so the stage sees exactly what an installer asked of
 * the firewall. Built there with MinGW-w64; not part of the program. */
#include <windows.h>

int main(void)
{
    const wchar_t *line = GetCommandLineW();
    /* The program's name, quoted or not, then the blanks after it. */
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;

    char text[8192];
    int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof text - 2, NULL, NULL);
    if (length <= 0)
        return 1;
    length -= 1; /* the terminating zero */
    text[length++] = '\r';
    text[length++] = '\n';
    HANDLE file = CreateFileW(L"C:\\netsh-calls.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text, (DWORD)length, &written, NULL);
    CloseHandle(file);
    return ok && written == (DWORD)length ? 0 : 1;
}
