// SPDX-License-Identifier: MIT
// The holder of the suites' precompiled GoogleTest headers (tests/CMakeLists.txt):
// the headers come in through the build's forced include.
