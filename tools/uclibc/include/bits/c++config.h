// SPDX-License-Identifier: MIT
// libstdc++'s configuration for arm-linux-gnueabihf describes glibc. This
// header comes first in the search path of the uClibc-ng build and corrects
// what differs in uClibc-ng 1.0.35 built without locale support, as far as
// the driver's headers (<array>, <algorithm>, <iterator>, <ctime>, <cstdio>,
// <cstring>) reach it.
#ifndef AR0330_UCLIBC_CXXCONFIG_H
#define AR0330_UCLIBC_CXXCONFIG_H

#include_next <bits/c++config.h>

#include <bits/uClibc_config.h>

// Not in uClibc-ng: <ctime> would declare std::timespec_get, <cstdlib>
// std::quick_exit and std::at_quick_exit, <cstdio> std::tmpnam (a legacy
// function left out of this build).
#undef _GLIBCXX_HAVE_TIMESPEC_GET
#undef _GLIBCXX_USE_TMPNAM
#undef _GLIBCXX_HAVE_QUICK_EXIT
#undef _GLIBCXX_HAVE_AT_QUICK_EXIT

// libstdc++'s locale model names the C library's locale handle, which
// uClibc-ng declares only with locale support; <iterator> reaches it through
// <streambuf>. The same incomplete type uClibc-ng would declare.
#ifndef __UCLIBC_HAS_LOCALE__
struct __uclibc_locale_struct;
typedef struct __uclibc_locale_struct *__locale_t;
#endif

#endif
