// The program's hidden console under its Windows names, carried out with
// pseudo-terminals:
// - AllocConsole makes the console; it has no window. Each screen buffer
//   (CreateConsoleScreenBuffer) is one pseudo-terminal, with echo off and flow
//   control off, whose output is read and dropped continuously on the
//   user-interface thread, so that a program writing to it never blocks.
// - SetConsoleActiveScreenBuffer chooses the buffer that receives typed input.
//   It also chooses the terminal of the next child started without a console
//   of its own (CreateProcessA without CREATE_NEW_CONSOLE), unless input is
//   typed first: that child controls the buffer's pseudo-terminal, so a Perl
//   debugger in it talks through /dev/tty while its standard input stays
//   whatever its start-up record names. A child started at any other time
//   gets no terminal. Input still waiting in the terminal from an earlier
//   child is dropped when a new child takes it. While a child still holds a
//   buffer's terminal, a start meant to take it fails (ERROR_ACCESS_DENIED):
//   a second debugger could not read from it.
// - WriteConsoleInputA types the characters of key-down records into the
//   active buffer. A typed CR, or CR LF, is one Enter (a newline); a lone LF
//   is one Enter too.
// - FreeConsole closes what is left of the buffers.
#pragma once

#include <string>

#include "platform/win/Process.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CONSOLE_TEXTMODE_BUFFER = 1;

constexpr WORD KEY_EVENT = 0x0001;

struct KEY_EVENT_RECORD {
    bool bKeyDown = false;
    WORD wRepeatCount = 0;
    WORD wVirtualKeyCode = 0;
    WORD wVirtualScanCode = 0;
    union {
        wchar_t UnicodeChar;
        char AsciiChar;
    } uChar{};
    DWORD dwControlKeyState = 0;
};

struct INPUT_RECORD {
    WORD EventType = 0;
    union {
        KEY_EVENT_RECORD KeyEvent;
    } Event{};
};

// Makes the program's console; false when it has one already.
bool AllocConsole();
// Closes the console's remaining screen buffers and the console itself.
bool FreeConsole();

// The console's title: copies up to size - 1 bytes and a terminating zero,
// returns the title's length; 0 when there is no console. A new console is
// titled with the program's path.
DWORD GetConsoleTitleA(char* title, DWORD size);
bool SetConsoleTitleA(const std::string& title);

// A new screen buffer (one pseudo-terminal); INVALID_HANDLE_VALUE when there
// is no console or no terminal can be had. The arguments besides the console
// are accepted and ignored.
HANDLE CreateConsoleScreenBuffer(DWORD desiredAccess, DWORD shareMode, const SECURITY_ATTRIBUTES* attributes,
                                 DWORD flags, void* screenBufferData);
bool SetConsoleActiveScreenBuffer(HANDLE screenBuffer);

// Types the key-down records (each as its character, wRepeatCount times) into
// the active screen buffer; key-up and other records are taken and ignored.
// input must be the console input (GetStdHandle(STD_INPUT_HANDLE) while the
// console exists). With no active buffer the records are taken and dropped.
bool WriteConsoleInputA(HANDLE input, const INPUT_RECORD* records, DWORD count, DWORD* written);
