// The program's version and the project's addresses, for every window that
// names them. The addresses are the project's pages on its code host.
#pragma once

// "Tavik 2000" in the about window and the crash log; the main window's
// title shows it as 2.0.
inline constexpr int TavikVersion = 2000;

inline constexpr const char* TavikCodeURL = "https://github.com/tavik-project/tavik";
inline constexpr const char* TavikIssuesURL = "https://github.com/tavik-project/tavik/issues";
// Format: the build's commit.
inline constexpr const char* TavikCommitURL = "https://github.com/tavik-project/tavik/commit/%s";
// The online documentation's home page; the pages of the library's
// sections lie below it (the function list opens them).
inline constexpr const char* TavikDocumentationURL = "https://tavik-project.github.io/tavik";
