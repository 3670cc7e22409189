#pragma once
// LeakSanitizer cannot run beside the embedded Firebird engine's threads: it
// crashes at exit. The other AddressSanitizer checks and UBSan stay on.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1"; }
